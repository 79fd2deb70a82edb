#include "github/DueMarker.h"

#include <QStringView>

using namespace Qt::StringLiterals;

namespace tessaly::DueMarker {

namespace {

struct Found {
    qsizetype start; // index of "<!--"
    qsizetype end;   // one past "-->"
    qsizetype day;   // index of the day
};

bool hasAt(QStringView text, qsizetype at, QStringView literal)
{
    return at <= text.size() && text.sliced(at).startsWith(literal);
}

qsizetype skipSpace(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at].isSpace())
        ++at;
    return at;
}

// The first marker at or after `from`. Hand-written rather than a regular
// expression so that text with unpaired surrogates (which JSON escapes can
// produce) is matched like any other text instead of failing the match.
std::optional<Found> find(QStringView text, qsizetype from)
{
    static constexpr QStringView open = u"<!--";
    static constexpr QStringView key = u"tessaly-due:";
    static constexpr QStringView close = u"-->";
    for (qsizetype start = text.indexOf(open, from); start >= 0; start = text.indexOf(open, start + 1)) {
        qsizetype at = skipSpace(text, start + open.size());
        if (!hasAt(text, at, key))
            continue;
        at = skipSpace(text, at + key.size());
        if (at + 10 > text.size() || !DayFormatter::hasDayShape(text.sliced(at, 10)))
            continue;
        const qsizetype day = at;
        at = skipSpace(text, at + 10);
        if (!hasAt(text, at, close))
            continue;
        return Found{start, at + close.size(), day};
    }
    return std::nullopt;
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Removes every marker with the line breaks directly before it. Removing
// one can join the text around it into a new marker
// ("<!-- tessaly-due: " + marker + "2025-01-01 -->"), which would leave a day
// in a body whose marker is gone; such a marker begins at the last "<!--"
// before the join, so the search goes on from there.
void removeMarkers(QString& text)
{
    qsizetype from = 0;
    while (const auto found = find(text, from)) {
        qsizetype start = found->start;
        while (start > 0 && isLineBreak(text[start - 1]))
            --start;
        text.remove(start, found->end - start);
        const qsizetype before = start > 0 ? text.lastIndexOf(u"<!--", start - 1) : -1;
        from = before >= 0 ? before : start;
    }
}

} // namespace

std::optional<QString> read(const std::optional<QString>& body)
{
    if (!body)
        return std::nullopt;
    const auto found = find(*body, 0);
    if (!found)
        return std::nullopt;
    return body->sliced(found->day, 10);
}

QString marker(const QString& day)
{
    return u"<!-- tessaly-due: "_s + day + u" -->"_s;
}

QString write(const QString& body, const std::optional<QString>& day)
{
    QString text = body;
    removeMarkers(text);
    // Trailing blanks and line breaks go. Bodies fetched from GitHub may end
    // lines in CRLF; a CR is a line break here too, so that the "\n\n" put
    // before the marker can never join a CR left behind.
    while (!text.isEmpty() && (text.back() == u' ' || isLineBreak(text.back())))
        text.chop(1);
    if (!day)
        return text;
    if (text.isEmpty())
        return marker(*day);
    return text + u"\n\n"_s + marker(*day);
}

} // namespace tessaly::DueMarker
