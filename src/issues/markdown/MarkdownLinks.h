#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

// Links found in plain text, and the rule for which links may be opened.
namespace tessaly::MarkdownLinks {

// Whether a link may be offered to the user: an http or https address with
// a host, or a mailto address. Everything else (files, scripts, other
// applications' schemes, relative addresses) is not.
bool isOpenable(const QUrl& url);

struct Found {
    qsizetype start = 0;
    qsizetype length = 0;
    QUrl url;

    friend bool operator==(const Found&, const Found&) = default;
};

// Bare addresses in `text`, in order and not overlapping: "http://" and
// "https://" addresses, "www." addresses (as http) and e-mail addresses (as
// mailto). An address ends at white space, "<", ">", a quote or a non-ASCII
// punctuation mark ("。", "）"); trailing punctuation and unbalanced closing
// brackets are left out.
QList<Found> addresses(QStringView text);

// Issue references "#N" in `text`, each linked to
// <root of site>/<repo>/issues/N. None when `repo` is not "owner/name".
QList<Found> issueReferences(QStringView text, const QString& repo, const QUrl& site);

} // namespace tessaly::MarkdownLinks
