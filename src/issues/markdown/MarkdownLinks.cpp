/*
 * Finds links in plain text with regular expressions, each built on first use and then kept. Web
 * and mail addresses are searched for separately and merged into one list, while issue references
 * are turned into addresses under the root of a given site. Every address found passes
 * isOpenable() before it is returned. The positions refer to the text as passed in, even where the
 * URL has something added in front.
 */
#include "issues/markdown/MarkdownLinks.h"

#include "issues/markdown/MarkdownChars.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly::MarkdownLinks {

namespace {

// An address starts after anything but a letter or digit of ASCII or part
// of a longer address, so that Japanese text may run straight into it.
const QRegularExpression& webAddress()
{
    static const QRegularExpression re =
        MarkdownChars::unicodeExpression(u"(?<![A-Za-z0-9@/.:+\\-])(?:[Hh][Tt][Tt][Pp][Ss]?://|[Ww][Ww][Ww]\\.)[^\\s<>\"]+"_s);
    return re;
}

// The domain needs at least one dot, so a name with a single-label host is not taken.
const QRegularExpression& mailAddress()
{
    static const QRegularExpression re =
        MarkdownChars::unicodeExpression(u"(?<![A-Za-z0-9._%+\\-])[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+"_s);
    return re;
}

// The lookbehind keeps out numbers glued to a word or path, and character entities such as
// "&#39;".
const QRegularExpression& issueReference()
{
    static const QRegularExpression re = MarkdownChars::unicodeExpression(u"(?<![\\w/&#])#(\\d+)\\b"_s);
    return re;
}

const QRegularExpression& repoName()
{
    static const QRegularExpression re = MarkdownChars::unicodeExpression(u"^[A-Za-z0-9_.\\-]+/[A-Za-z0-9_.\\-]+$"_s);
    return re;
}

// The length of a web address once what reads as the sentence around it is
// left out: from the first non-ASCII punctuation mark on, then trailing
// punctuation and closing brackets that have no opening one inside.
qsizetype addressLength(QStringView match)
{
    qsizetype length = match.size();
    for (qsizetype i = 0; i < length; ++i) {
        if (match[i].unicode() > 0x7F && match[i].isPunct()) {
            length = i;
            break;
        }
    }
    // Counted over what the first cut left. A negative balance is the number of closing brackets
    // without a partner, and only that many may be dropped below.
    qsizetype parens = 0;
    qsizetype brackets = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = match[i];
        parens += c == u'(' ? 1 : c == u')' ? -1 : 0;
        brackets += c == u'[' ? 1 : c == u']' ? -1 : 0;
    }
    static constexpr QStringView trailing = u"?!.,:;*_~'\"";
    // Marks and brackets are peeled off in whatever mix they come: from "b(c))." the "." goes,
    // then one ")" brings the balance from -1 to 0, and "b(c)" remains.
    while (length > 0) {
        const QChar c = match[length - 1];
        if (trailing.contains(c)) {
            --length;
        } else if (c == u')' && parens < 0) {
            ++parens;
            --length;
        } else if (c == u']' && brackets < 0) {
            ++brackets;
            --length;
        } else {
            break;
        }
    }
    return length;
}

} // namespace

bool isOpenable(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "http"_L1 || scheme == "https"_L1)
        return !url.host().isEmpty();
    // A "mailto:" with nothing behind it has an empty path and is refused.
    return scheme == "mailto"_L1 && !url.path().isEmpty();
}

QList<Found> addresses(QStringView text)
{
    QList<Found> found;
    for (auto it = webAddress().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QStringView match = m.capturedView();
        const qsizetype length = addressLength(match);
        const bool bare = match.startsWith(u"www.", Qt::CaseInsensitive);
        const qsizetype prefix = bare ? 4 : match.indexOf(u"://") + 3;
        if (length <= prefix)
            continue;
        const QString address = match.first(length).toString();
        // The scheme is added to the URL only; start and length keep describing the text as shown.
        const QUrl url(bare ? u"http://"_s + address : address, QUrl::TolerantMode);
        if (isOpenable(url))
            found.append({m.capturedStart(), length, url});
    }
    QList<Found> mail;
    for (auto it = mailAddress().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QUrl url(u"mailto:"_s + m.captured(), QUrl::TolerantMode);
        if (isOpenable(url))
            mail.append({m.capturedStart(), m.capturedLength(), url});
    }
    if (mail.isEmpty())
        return found;
    // One list in reading order; where two overlap, the earlier start wins.
    QList<Found> all;
    all.reserve(found.size() + mail.size());
    // Both lists are sorted by start already, as matching runs from left to right, and std::merge
    // relies on that. At equal starts it takes the web address first, so the mail address there is
    // the one dropped.
    std::merge(found.begin(), found.end(), mail.begin(), mail.end(), std::back_inserter(all),
               [](const Found& a, const Found& b) { return a.start < b.start; });
    QList<Found> out;
    qsizetype end = 0;
    for (const Found& f : all) {
        // A web address covering 0 to 21 sets `end` to 21, so a mail address found at 15 inside
        // its query is left out.
        if (f.start < end)
            continue;
        out.append(f);
        end = f.start + f.length;
    }
    return out;
}

QList<Found> issueReferences(QStringView text, const QString& repo, const QUrl& site)
{
    QList<Found> found;
    if (!repoName().match(repo).hasMatch() || !isOpenable(site))
        return found;
    // Scheme, host and port are what remains of the site, so a path or user name in it never
    // reaches the links.
    const QString root =
        site.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) + u'/';
    for (auto it = issueReference().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QStringView digits = m.capturedView(1);
        // Whatever the expression accepts as a digit, only 0 to 9 may go into the address.
        if (std::any_of(digits.begin(), digits.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
            continue;
        // Strict mode makes a malformed address invalid where tolerant mode would try to correct
        // it, and isOpenable() then drops it.
        const QUrl url(root + repo + u"/issues/"_s + digits.toString(), QUrl::StrictMode);
        if (isOpenable(url))
            found.append({m.capturedStart(), m.capturedLength(), url});
    }
    return found;
}

} // namespace tessaly::MarkdownLinks
