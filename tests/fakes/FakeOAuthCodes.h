#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>

namespace tessaly::test {

// What the fake authorization servers hand out and check, computed here on
// their own (RFC 7636), never with the application's code.

// `bytes` random bytes in Base64URL without "=": codes and tokens.
inline QString fakeRandomToken(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::global()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The S256 challenge of a PKCE verifier.
inline QString fakeS256(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Whether `text` may be a PKCE verifier or challenge: 43 to 128 characters
// of [A-Za-z0-9-._~].
inline bool isPkceText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9\\-._~]{43,128}$"));
    return pattern.match(text).hasMatch();
}

} // namespace tessaly::test
