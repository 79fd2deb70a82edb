#pragma once

#include <QNetworkReply>
#include <QString>
#include <QUrl>

namespace tessaly {

// What went wrong with a request to the update feed host, in the user's
// words, naming the service and the host (with its port, when the address
// has one): the detail that the feed's and the download's failure messages
// put in brackets. Qt's own error texts are English and never shown.
namespace UpdateNetworkText {

// "更新の配信元"
QString service();
// For a request that got no (complete) answer.
QString detail(QNetworkReply::NetworkError code, const QUrl& url);
// The answer did not end within the overall time allowed.
QString deadline(const QUrl& url);
// The answer was larger than allowed.
QString tooLarge(const QUrl& url);
// The host announced an archive of `announced` bytes, less than the
// `signedSize` of the release record.
QString announcedSize(qint64 announced, qint64 signedSize, const QUrl& url);
// The host answered with an HTTP status that was not the one wanted.
QString status(int status, const QUrl& url);
// The host answered 200 with something that is not a release record.
QString notARecord(const QUrl& url);
// The host's answer could not be read at all (whatever went wrong in
// reading it).
QString unreadable(const QUrl& url);

} // namespace UpdateNetworkText

} // namespace tessaly
