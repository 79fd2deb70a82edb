#pragma once

#include "update/MorvikRelease.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// Where the release record comes from, which key signs it, and how one reply
// of the feed is judged.
namespace UpdateFeed {

// The feed's public key, built in.
QString builtInKey();
// The development key override (a development tree only).
inline constexpr char testKeyVariable[] = "MORVIK_UPDATE_TEST_KEY";
// The feed address override.
inline constexpr char feedVariable[] = "MORVIK_UPDATE_FEED";

// True when the application folder lies in a build tree (its path contains
// "/.build/").
bool isDevelopmentTree(const QString& applicationFolder);

// MORVIK_UPDATE_FEED when set (empty when it is no URL), else the maker's
// feed for `appID`.
std::optional<QUrl> feedUrl(const QString& appID, const QProcessEnvironment& environment);

// The key text records are checked with: MORVIK_UPDATE_TEST_KEY in a
// development tree when set, else the built-in key.
QString keyText(const QProcessEnvironment& environment, const QString& applicationFolder);

// One reply of the feed: the HTTP status (0 without an HTTP answer), the
// body when one came, the transport's error text when there was one, and
// the address that answered (after redirects), which a failure names.
struct Reply {
    int status = 0;
    std::optional<QByteArray> body;
    std::optional<QString> error;
    QUrl url = {};
};

struct Outcome {
    enum class Kind { UpToDate, Failed, Available };
    Kind kind = Kind::UpToDate;
    QString message;
    MorvikRelease release;
};

// The judgement of a reply. A running build that cannot be read
// (`currentBuild` empty) never lets a release count as newer.
Outcome judge(const Reply& reply, const QString& appID, const QString& keyText, std::optional<qint64> currentBuild);

QString signatureMessage();
// A failed check, its reason (`detail`) in brackets.
Outcome failed(const QString& detail);

// Where a release's archive may be fetched from: its address when it parses
// with a host and uses https (any scheme with MORVIK_UPDATE_FEED set).
std::optional<QUrl> archiveUrl(const MorvikRelease& release, const QProcessEnvironment& environment);

} // namespace UpdateFeed

} // namespace tessaly
