/*
 * Turns the feed's JSON into a release record and back, and checks the record's Ed25519 signature.
 * Decoding leaves the signature unchecked, so a decoded record proves nothing until isValid()
 * returns true. That check turns the key and the signature from Base64 into bytes, rebuilds the
 * signed text from the fields and hands all three to OpenSSL.
 */
#include "update/MorvikRelease.h"

#include "core/Json.h"

#include <QJsonDocument>
#include <QStringList>

#include <openssl/evp.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tessaly {

std::optional<MorvikRelease> MorvikRelease::decode(const QByteArray& json)
{
    try {
        const JsonObject o = JsonObject::parse(json);
        MorvikRelease r;
        r.app = o.string("app"_L1);
        r.name = o.string("name"_L1);
        r.version = o.string("version"_L1);
        r.build = o.integer("build"_L1);
        r.url = o.string("url"_L1);
        r.sha256 = o.string("sha256"_L1);
        r.size = o.integer("size"_L1);
        r.notes = o.string("notes"_L1);
        r.published = o.string("published"_L1);
        r.signature = o.string("signature"_L1);
        return r;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

QJsonObject MorvikRelease::encode() const
{
    return QJsonObject{
        {u"app"_s, app},
        {u"name"_s, name},
        {u"version"_s, version},
        {u"build"_s, build},
        {u"url"_s, url},
        {u"sha256"_s, sha256},
        {u"size"_s, size},
        {u"notes"_s, notes},
        {u"published"_s, published},
        {u"signature"_s, signature},
    };
}

QString MorvikRelease::signedText() const
{
    // The signature covers these exact bytes: another order, separator or number format would make
    // valid signatures fail.
    return QStringList{app, name, version, QString::number(build), url, sha256, QString::number(size), notes,
                       published}
        .join(u'\n');
}

bool MorvikRelease::isValid(const QString& publicKeyBase64) const
{
    const std::optional<QByteArray> key = decodeBase64Strictly(publicKeyBase64);
    const std::optional<QByteArray> sig = decodeBase64Strictly(signature);
    if (!key || !sig)
        return false;
    return verifyEd25519(*key, *sig, signedText().toUtf8());
}

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message)
{
    // The key call below is told 32 bytes whatever the array holds, so the length must be known
    // first. Empty text, which decodes without error, ends here.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named, since Ed25519 does its own hashing.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL answers 1 for a match, 0 for a mismatch and possibly a negative number for an error,
    // so only 1 passes.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size()))
        == 1;
}

// A 32-byte key takes 44 characters with its closing "="; without it, 43 % 4 is 3 and the text is
// refused.
std::optional<QByteArray> decodeBase64Strictly(const QString& text)
{
    // Qt's strict mode still passes a missing padding; standard Base64 of
    // whole bytes always comes in groups of four.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // An "=" passes here at any place; the decoder below refuses it anywhere but at the end.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+'
            || u == '/' || u == '=';
        if (!ok)
            return std::nullopt;
    }
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace tessaly
