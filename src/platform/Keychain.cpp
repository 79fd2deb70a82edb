/*
 * Stores text secrets as UTF-8 bytes behind a replaceable store. Keychain turns a key into a
 * service and account pair, then calls whichever SecretStore currentStore() holds, creating the
 * Secret Service one on first use. That store builds a fresh attribute table for each libsecret
 * call and reduces GError results to the three statuses; the in-memory store gives the same
 * answers from a hash. write() depends on those statuses to choose between updating and adding.
 */
#include "platform/Keychain.h"

#include <libsecret/secret.h>

#include <QStringDecoder>

namespace tessaly {

namespace {

// Holds null until store() fills it or setStore() puts a store in.
std::unique_ptr<SecretStore>& currentStore()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}

const SecretSchema* schema()
{
    // With DONT_MATCH_NAME, a search compares the attributes alone, so an item saved under another
    // schema name is found too.
    static const SecretSchema s = {
        "app.tessaly.Token",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

// Attribute table for one item; exact matches on both attributes only.
GHashTable* attributes(const QByteArray& service, const QByteArray& account)
{
    // The table has no free functions and only borrows its strings, so both byte arrays must
    // outlive it. Callers therefore keep them in named locals until the libsecret call is over.
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(service.constData()));
    g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(account.constData()));
    return table;
}

// Shared by add() and update(), because storing under attributes already in use replaces that
// item.
int storeBytes(const QString& service, const QString& account, const QByteArray& data)
{
    const QByteArray svc = service.toUtf8();
    const QByteArray acc = account.toUtf8();
    // The label is what keyring tools display; lookups do not use it.
    const QByteArray label = "Tessaly: " + acc;
    // The size is passed explicitly, so data containing zero bytes is stored whole.
    SecretValue* value = secret_value_new(data.constData(), data.size(), "text/plain");
    GHashTable* attrs = attributes(svc, acc);
    GError* error = nullptr;
    const gboolean ok = secret_password_storev_binary_sync(schema(), attrs, SECRET_COLLECTION_DEFAULT,
                                                           label.constData(), value, nullptr, &error);
    g_hash_table_unref(attrs);
    secret_value_unref(value);
    if (error) {
        g_error_free(error);
        return SecretStore::Failure;
    }
    return ok ? SecretStore::Success : SecretStore::Failure;
}

} // namespace

// Secret Service -------------------------------------------------------------

std::optional<QByteArray> SecretServiceStore::copy(const QString& service, const QString& account)
{
    const QByteArray svc = service.toUtf8();
    const QByteArray acc = account.toUtf8();
    GHashTable* attrs = attributes(svc, acc);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookupv_binary_sync(schema(), attrs, nullptr, &error);
    g_hash_table_unref(attrs);
    if (error) {
        g_error_free(error);
        if (value)
            secret_value_unref(value);
        // A failed lookup and a missing item look the same to the caller of copy(); update() keeps
        // them apart.
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Copies the bytes, since the buffer belongs to the secret value released on the next line.
    QByteArray out(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return out;
}

int SecretServiceStore::update(const QString& service, const QString& account, const QByteArray& data)
{
    // The Secret Service has no update call: storing an item with the same
    // attributes replaces its secret in place. Look first, so a missing item
    // reports "not found" as the logic above expects.
    const QByteArray svc = service.toUtf8();
    const QByteArray acc = account.toUtf8();
    GHashTable* attrs = attributes(svc, acc);
    GError* error = nullptr;
    SecretValue* existing = secret_password_lookupv_binary_sync(schema(), attrs, nullptr, &error);
    g_hash_table_unref(attrs);
    if (error) {
        g_error_free(error);
        if (existing)
            secret_value_unref(existing);
        // Must not be ItemNotFound, or Keychain::write() would go on to add an item after a failed
        // lookup.
        return Failure;
    }
    if (!existing)
        return ItemNotFound;
    // Only the item's existence matters here; its old secret is never looked at.
    secret_value_unref(existing);
    return storeBytes(service, account, data);
}

int SecretServiceStore::add(const QString& service, const QString& account, const QByteArray& data)
{
    return storeBytes(service, account, data);
}

int SecretServiceStore::remove(const QString& service, const QString& account)
{
    const QByteArray svc = service.toUtf8();
    const QByteArray acc = account.toUtf8();
    GHashTable* attrs = attributes(svc, acc);
    GError* error = nullptr;
    const gboolean removed = secret_password_clearv_sync(schema(), attrs, nullptr, &error);
    g_hash_table_unref(attrs);
    if (error) {
        g_error_free(error);
        return Failure;
    }
    // Without an error, false means that nothing matched the attributes.
    return removed ? Success : ItemNotFound;
}

// In memory -------------------------------------------------------------------

std::optional<QByteArray> MemorySecretStore::copy(const QString& service, const QString& account)
{
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

int MemorySecretStore::update(const QString& service, const QString& account, const QByteArray& data)
{
    const auto it = m_items.find({service, account});
    if (it == m_items.end())
        return ItemNotFound;
    *it = data;
    return Success;
}

int MemorySecretStore::add(const QString& service, const QString& account, const QByteArray& data)
{
    // Inserting over an existing pair replaces its value, as storing does in the Secret Service,
    // so count() does not grow.
    m_items.insert({service, account}, data);
    return Success;
}

int MemorySecretStore::remove(const QString& service, const QString& account)
{
    return m_items.remove({service, account}) ? Success : ItemNotFound;
}

// Keychain --------------------------------------------------------------------

QString Keychain::service()
{
    return QStringLiteral("app.tessaly.Tessaly");
}

SecretStore& Keychain::store()
{
    // A reference to the slot itself, so that the store made below is kept for later calls.
    auto& s = currentStore();
    if (!s)
        s = std::make_unique<SecretServiceStore>();
    return *s;
}

void Keychain::setStore(std::unique_ptr<SecretStore> store)
{
    // Destroys the previous store, so references obtained earlier from store() become invalid.
    // Passing null makes the next store() call create a SecretServiceStore.
    currentStore() = std::move(store);
}

Keychain::Query Keychain::base(const QString& key)
{
    return {service(), key};
}

std::optional<QString> Keychain::read(const QString& key)
{
    const Query q = base(key);
    const auto bytes = store().copy(q.service, q.account);
    if (!bytes)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // later call: the bytes 61 C3 give no value rather than "a".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool Keychain::write(const QString& key, const QString& value)
{
    const Query q = base(key);
    const QByteArray bytes = value.toUtf8();
    int status = store().update(q.service, q.account, bytes);
    // For a new key, update() answers 1 (ItemNotFound) and add() decides the outcome; an answer of
    // 2 (Failure) skips add() and returns false.
    if (status == SecretStore::ItemNotFound)
        status = store().add(q.service, q.account, bytes);
    return status == SecretStore::Success;
}

void Keychain::remove(const QString& key)
{
    const Query q = base(key);
    // The status is dropped, so removing a key that has no item is not treated as an error.
    store().remove(q.service, q.account);
}

} // namespace tessaly
