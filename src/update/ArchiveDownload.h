#pragma once

#include "core/Cancel.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessaly {

// Fetches a release archive into a file as it arrives, never holding more
// than a piece of it in memory, and stops as soon as more bytes come than the
// signed size allows.
namespace ArchiveDownload {

struct Result {
    bool ok = false;
    // When not ok: the sentence for the user.
    QString message;
};

// A new, private (0600) file name in the temporary folder:
// "morvik-update-<UUID>.zip".
QString newArchivePath();

// Redirects to other hosts followed at most (nothing secret is sent; the
// signed size and SHA-256 bind what comes).
inline constexpr int maxRedirects = 5;

// Streams `url` into `path` (created anew); `progress` gets the fraction
// done. The file is removed unless the result is ok. Throws Cancelled when
// `cancel` fires; when `deadline` fires first, the download fails as too
// slow.
QCoro::Task<Result> fetch(QUrl url, QString path, qint64 signedSize, std::function<void(double)> progress,
                          CancelFlag cancel, CancelFlag deadline);

QString tamperedMessage();

} // namespace ArchiveDownload

} // namespace tessaly
