/*
 * Produces the styled, clickable runs of one block's inline text. MarkdownInlineReader first
 * resolves the markup into plain text plus ordered segments; bareLinks() then searches that plain
 * text for addresses and issue references, and parse() cuts the segments where those links begin
 * and end. Segments and bare links are both sorted by start and share offsets into the same plain
 * text, which the binary searches and the single forward walk in parse() rely on.
 */
#include "issues/markdown/MarkdownInline.h"

#include "issues/markdown/MarkdownChars.h"
#include "issues/markdown/MarkdownInlineReader.h"
#include "issues/markdown/MarkdownLinks.h"

#include <QTextBoundaryFinder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

using Segment = MarkdownInlineReader::Segment;
using Found = MarkdownLinks::Found;

// The segment holding `at`, in segments ordered by start.
std::vector<Segment>::const_iterator segmentAt(const std::vector<Segment>& segments, qsizetype at)
{
    // Finds the first segment starting after `at` and steps back one: with starts 0, 5 and 9,
    // position 7 gives the segment at 5. For an empty list the result is end(), so callers must
    // check before reading it.
    auto it = std::upper_bound(segments.begin(), segments.end(), at,
                               [](qsizetype pos, const Segment& s) { return pos < s.start; });
    return it == segments.begin() ? it : it - 1;
}

bool overlapsLink(const std::vector<Segment>& segments, const Found& f)
{
    // Starts at the segment holding the first character and stops at the first one beginning at or
    // past the end, so a link touched anywhere along the stretch counts.
    for (auto it = segmentAt(segments, f.start); it != segments.end() && it->start < f.start + f.length; ++it) {
        if (it->link != MarkdownInlineReader::noLink)
            return true;
    }
    return false;
}

bool overlapsAny(const QList<Found>& taken, const Found& f)
{
    // `taken` is ordered and its entries do not overlap one another.
    auto it = std::upper_bound(taken.begin(), taken.end(), f.start,
                               [](qsizetype pos, const Found& t) { return pos < t.start; });
    // Only the two neighbours can collide. An entry at 5 of length 10 ends at 15, so a candidate
    // at 12 overlaps it and one at 15 does not.
    if (it != taken.begin() && (it - 1)->start + (it - 1)->length > f.start)
        return true;
    return it != taken.end() && it->start < f.start + f.length;
}

// Bare addresses first, then issue references, each kept only where no link
// is yet and only on whole characters; ordered by start.
QList<Found> bareLinks(const MarkdownInlineReader::Result& read, const std::optional<QString>& repo, const QUrl& site)
{
    const QString& plain = read.plain;
    QList<Found> candidates;
    // These tests only spare texts without a telling character the full searches.
    if (plain.contains(u"://"_s) || plain.contains(u"www."_s, Qt::CaseInsensitive) || plain.contains(u'@'))
        candidates = MarkdownLinks::addresses(plain);
    // Candidates below this index are addresses, the rest issue references. References yield to
    // addresses, so the "#12" at the end of a web address does not become a link of its own.
    const qsizetype addresses = candidates.size();
    if (repo && !repo->isEmpty() && plain.contains(u'#'))
        candidates += MarkdownLinks::issueReferences(plain, *repo, site);
    if (candidates.isEmpty())
        return {};

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, plain);
    // A candidate that would split a grapheme is dropped, not shortened: "#12" followed by a
    // combining accent stays text.
    const auto boundary = [&](qsizetype at) {
        graphemes.setPosition(at);
        return graphemes.isAtBoundary();
    };
    QList<Found> taken;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const Found& f = candidates[i];
        if (!boundary(f.start) || !boundary(f.start + f.length) || overlapsLink(read.segments, f))
            continue;
        if (i >= addresses && overlapsAny(taken, f))
            continue;
        if (i >= addresses) {
            // References are found in a second search, so each is inserted at its sorted place;
            // appending would break the order overlapsAny() and parse() need.
            const auto at = std::upper_bound(taken.begin(), taken.end(), f.start,
                                             [](qsizetype pos, const Found& t) { return pos < t.start; });
            taken.insert(at - taken.begin(), f);
        } else {
            taken.append(f);
        }
    }
    return taken;
}

// Links are compared by address, not by the reader's index, so adjacent stretches with the same
// look and target become one run.
void append(MarkdownText& runs, QStringView text, MarkdownRun::Styles styles, const QUrl& link)
{
    // Text of a link that may not be opened reads as its neighbours do.
    if (!runs.isEmpty() && runs.last().styles == styles && runs.last().link == link)
        runs.last().text.append(text);
    else
        runs.append({text.toString(), styles, link});
}

} // namespace

QUrl MarkdownInline::defaultSite()
{
    return QUrl(u"https://github.com/"_s);
}

MarkdownText MarkdownInline::parse(const QString& text, const std::optional<QString>& repo, const QUrl& site)
{
    const QString source = MarkdownChars::wellFormed(text);
    const MarkdownInlineReader::Result read = MarkdownInlineReader::read(source);
    const QList<Found> links = bareLinks(read, repo, site);

    MarkdownText runs;
    const QStringView plain = read.plain;
    auto next = links.begin();
    for (const Segment& s : read.segments) {
        const QUrl own = s.link >= 0 ? read.urls[s.link] : QUrl();
        const qsizetype end = s.start + s.length;
        // Each step ends at the nearest edge of a segment or bare link. With segments 0–4 and 4–10
        // and a bare link over 2–8, the cuts fall at 2, 4, 8 and 10. `next` only moves forward and
        // is kept across segments, so a link can continue into the next one.
        for (qsizetype at = s.start; at < end;) {
            while (next != links.end() && next->start + next->length <= at)
                ++next;
            // A bare link may run over segments of different looks.
            const bool inside = next != links.end() && next->start <= at;
            const qsizetype stop =
                inside ? std::min(end, next->start + next->length) : next != links.end() ? std::min(end, next->start) : end;
            // The bare link's address never displaces `own`, since bareLinks() refuses stretches
            // that touch a link.
            append(runs, plain.sliced(at, stop - at), s.styles, inside ? next->url : own);
            at = stop;
        }
    }
    return runs;
}

QString MarkdownInline::plainText(const MarkdownText& runs)
{
    QString out;
    for (const MarkdownRun& run : runs)
        out.append(run.text);
    return out;
}

} // namespace tessaly
