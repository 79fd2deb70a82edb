#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace tessaly {

// Where the tokens live: small secret items, each found by exactly two
// attributes, "service" and "account". Every call but copy() answers with
// one of three statuses:
//   Success       the call did what it says;
//   ItemNotFound  no item has these attributes (update() and remove() only:
//                 libsecret's lookup or clear found nothing), so nothing
//                 was changed;
//   Failure       anything else: no Secret Service on the session bus, a
//                 locked collection that was not unlocked, a D-Bus error.
// Keychain::write() relies on ItemNotFound being told apart from Failure: it
// adds the item only when there was none.
class SecretStore {
public:
    static constexpr int Success = 0;
    static constexpr int ItemNotFound = 1;
    static constexpr int Failure = 2;

    virtual ~SecretStore() = default;
    // The raw bytes of the item (service, account), or empty when there is
    // none or it cannot be read.
    virtual std::optional<QByteArray> copy(const QString& service, const QString& account) = 0;
    // Replaces the secret of an existing item; ItemNotFound when there is none.
    virtual int update(const QString& service, const QString& account, const QByteArray& data) = 0;
    // Stores a new item (in the default collection of the Secret Service).
    virtual int add(const QString& service, const QString& account, const QByteArray& data) = 0;
    virtual int remove(const QString& service, const QString& account) = 0;
};

// The freedesktop Secret Service through libsecret's synchronous calls, in
// the default collection (the login keyring on most desktops), which keeps
// the items encrypted at rest and unlocks them with the user's session.
class SecretServiceStore final : public SecretStore {
public:
    std::optional<QByteArray> copy(const QString& service, const QString& account) override;
    int update(const QString& service, const QString& account, const QByteArray& data) override;
    int add(const QString& service, const QString& account, const QByteArray& data) override;
    int remove(const QString& service, const QString& account) override;
};

// Items kept in memory only; the unit tests' keyring.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<QByteArray> copy(const QString& service, const QString& account) override;
    int update(const QString& service, const QString& account, const QByteArray& data) override;
    int add(const QString& service, const QString& account, const QByteArray& data) override;
    int remove(const QString& service, const QString& account) override;

    int count() const { return static_cast<int>(m_items.size()); }

private:
    QHash<QPair<QString, QString>, QByteArray> m_items;
};

// The application's long-lived tokens, one item per account key
// ("google-refresh-token", "github-token", "zoom-refresh-token").
class Keychain {
public:
    struct Query {
        QString service;
        QString account;
        bool operator==(const Query&) const = default;
    };

    // The fixed service name of every item.
    static QString service();

    static Query base(const QString& key);
    static std::optional<QString> read(const QString& key);
    // Updates the item in place, adding it when missing; true when stored.
    static bool write(const QString& key, const QString& value);
    static void remove(const QString& key);

    // The store behind the operations; the Secret Service unless replaced.
    static SecretStore& store();
    static void setStore(std::unique_ptr<SecretStore> store);
};

} // namespace tessaly
