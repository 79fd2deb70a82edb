#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace tessaly::test {

// A fresh Ed25519 key pair for one test, made with OpenSSL.
class TestSigningKey {
public:
    TestSigningKey();
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    // The public half as the Base64 text of its 32 bytes.
    QString publicKeyBase64() const;
    // The Base64 text of the 64-byte signature over `message`.
    QString sign(const QByteArray& message) const;

private:
    EVP_PKEY* m_key = nullptr;
};

} // namespace tessaly::test
