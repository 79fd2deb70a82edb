/*
 * Holds an Ed25519 key pair made in memory by OpenSSL, and gives out its public half and its
 * signatures as Base64 text, empty when OpenSSL fails.
 */
#include "support/TestSigningKey.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tessaly::test {

TestSigningKey::TestSigningKey()
    : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    if (!m_key)
        throw std::runtime_error("no Ed25519 key");
}

TestSigningKey::~TestSigningKey()
{
    EVP_PKEY_free(m_key);
}

QString TestSigningKey::publicKeyBase64() const
{
    unsigned char raw[32];
    size_t length = sizeof(raw);
    if (EVP_PKEY_get_raw_public_key(m_key, raw, &length) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), int(length)).toBase64());
}

QString TestSigningKey::sign(const QByteArray& message) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t length = sizeof(signature);
    // Ed25519 does its own hashing, so no digest is named and the message is signed in one call.
    // `length` goes in as the buffer's size and comes back as the signature's.
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key) == 1
        && EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(message.constData()),
                          size_t(message.size()))
            == 1;
    // Freed before the result is looked at, so both paths release it; null is accepted.
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(signature), int(length)).toBase64());
}

} // namespace tessaly::test
