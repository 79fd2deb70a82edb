#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tessaly {

// One release as the update feed announces it: what it is, where its zip
// archive lies, the archive's SHA-256 and length, and an Ed25519 signature
// over the other nine fields. Releases are ordered by `build` alone.
struct MorvikRelease {
    QString app;
    QString name;
    QString version;
    qint64 build = 0;
    QString url;
    QString sha256;
    qint64 size = 0;
    QString notes;
    QString published;
    QString signature;

    bool operator==(const MorvikRelease&) const = default;

    // The record from the feed's JSON: all ten keys present with their types
    // (strings, and integers for build and size); other keys are ignored.
    // Empty for anything else.
    static std::optional<MorvikRelease> decode(const QByteArray& json);
    QJsonObject encode() const;

    // The nine signed fields, one per line, in order, with no line feed
    // after the last.
    QString signedText() const;
    // True only when `signature` verifies over signedText() with the public
    // key given as the Base64 text of its 32 bytes.
    bool isValid(const QString& publicKeyBase64) const;
};

// Ed25519 (RFC 8032) verification of `signature` over `message`; false for a
// key that is not 32 bytes or a signature that is not 64.
bool verifyEd25519(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message);

// Strict standard Base64: no line breaks or other stray characters.
std::optional<QByteArray> decodeBase64Strictly(const QString& text);

} // namespace tessaly
