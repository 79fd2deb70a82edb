#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace tessaly {

// Where the tokens live. The status codes follow the original keychain's:
// 0 success, -25300 item not found, anything else a failure.
class SecretStore {
public:
    static constexpr int Success = 0;
    static constexpr int ItemNotFound = -25300;
    static constexpr int Failure = -1;

    virtual ~SecretStore() = default;
    // The raw bytes of the item (service, account), or empty when there is none.
    virtual std::optional<QByteArray> copy(const QString& service, const QString& account) = 0;
    virtual int update(const QString& service, const QString& account, const QByteArray& data) = 0;
    virtual int add(const QString& service, const QString& account, const QByteArray& data) = 0;
    virtual int remove(const QString& service, const QString& account) = 0;
};

// The freedesktop Secret Service through libsecret's synchronous calls.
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
