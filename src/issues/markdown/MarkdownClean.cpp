#include "issues/markdown/MarkdownClean.h"

#include "issues/markdown/MarkdownChars.h"

#include <QStringView>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace tessaly::MarkdownClean {

namespace {

using MarkdownChars::isSpace;

// The next position of one character at or after a position, remembered so
// that a pass asking with growing positions searches each stretch of the
// text once.
class NextOf {
public:
    NextOf(QStringView text, QChar c) : m_text(text), m_char(c) { }

    qsizetype from(qsizetype at)
    {
        if (at >= m_text.size())
            return -1;
        if (m_searchedFrom >= 0 && m_searchedFrom <= at && (m_found < 0 || m_found >= at))
            return m_found;
        m_searchedFrom = at;
        m_found = m_text.indexOf(m_char, at);
        return m_found;
    }

private:
    QStringView m_text;
    QChar m_char;
    qsizetype m_searchedFrom = -1;
    qsizetype m_found = -1;
};

// The result of one rewrite over `source`: the text stays shared with the
// source until the first replacement.
class Output {
public:
    explicit Output(const QString& source) : m_source(source) { }

    qsizetype copied() const { return m_copied; }

    // The source up to `from` unchanged, then `pieces` in place of the
    // source from `from` to `to`.
    void replace(qsizetype from, qsizetype to, std::initializer_list<QStringView> pieces)
    {
        if (m_out.isNull())
            m_out.reserve(m_source.size());
        m_out.append(QStringView(m_source).sliced(m_copied, from - m_copied));
        for (const QStringView piece : pieces)
            m_out.append(piece);
        m_copied = to;
    }

    QString finish()
    {
        if (m_out.isNull())
            return m_source;
        m_out.append(QStringView(m_source).sliced(m_copied));
        return m_out;
    }

private:
    const QString& m_source;
    QString m_out;
    qsizetype m_copied = 0;
};

bool hasAtFolded(QStringView text, qsizetype at, QStringView word)
{
    return at >= 0 && at + word.size() <= text.size()
        && text.sliced(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The first "<" at or after `from` followed by `word` (letter case folded).
qsizetype findTag(QStringView text, qsizetype from, QStringView word)
{
    for (qsizetype at = text.indexOf(u'<', from); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (hasAtFolded(text, at + 1, word))
            return at;
    }
    return -1;
}

QString removeComments(const QString& source)
{
    const QStringView text = source;
    Output out(source);
    while (true) {
        const qsizetype open = text.indexOf(u"<!--", out.copied());
        if (open < 0)
            break;
        // Without a "-->" after this opening, none after it has one either.
        const qsizetype close = text.indexOf(u"-->", open + 4);
        if (close < 0)
            break;
        out.replace(open, close + 3, {});
    }
    return out.finish();
}

QString replaceBreaks(const QString& source)
{
    const QStringView text = source;
    Output out(source);
    for (qsizetype at = findTag(text, 0, u"br"); at >= 0; at = findTag(text, at + 1, u"br")) {
        qsizetype end = at + 3;
        while (end < text.size() && isSpace(text[end]))
            ++end;
        if (end < text.size() && text[end] == u'/')
            ++end;
        if (end >= text.size() || text[end] != u'>')
            continue;
        out.replace(at, end + 1, {u"\n"});
        at = end;
    }
    return out.finish();
}

QString replaceSummaries(const QString& source)
{
    const QStringView text = source;
    Output out(source);
    while (true) {
        const qsizetype open = findTag(text, out.copied(), u"summary>");
        if (open < 0)
            break;
        const qsizetype inner = open + 9;
        const qsizetype close = findTag(text, inner, u"/summary>");
        if (close < 0)
            break; // no later opening can be closed either
        out.replace(open, close + 10, {u"**", text.sliced(inner, close - inner), u"**\n"});
    }
    return out.finish();
}

QString dropTags(const QString& source)
{
    const QStringView text = source;
    Output out(source);
    static constexpr QStringView names[] = {u"details", u"p", u"div", u"span", u"sup", u"sub"};
    NextOf closing(text, u'>');
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        qsizetype name = at + 1;
        if (name < text.size() && text[name] == u'/')
            ++name;
        bool named = false;
        for (QStringView candidate : names)
            named = named || hasAtFolded(text, name, candidate);
        if (!named)
            continue;
        // The tag runs to the first ">" after its name; without one, no
        // later tag can end either.
        const qsizetype end = closing.from(name + 1);
        if (end < 0)
            break;
        out.replace(at, end + 1, {});
        at = end;
    }
    return out.finish();
}

QString replaceHtmlImages(const QString& source)
{
    const QStringView text = source;
    Output out(source);
    NextOf closing(text, u'>');
    NextOf quote(text, u'"');
    qsizetype at = findTag(text, 0, u"img");
    while (at >= 0) {
        // The address must be named before the tag's first ">"; its value
        // (not empty) runs to the next quote, and the tag to the next ">"
        // after that quote.
        const qsizetype firstClose = closing.from(at + 4);
        const qsizetype limit = firstClose < 0 ? text.size() : firstClose;
        qsizetype value = -1;
        qsizetype valueEnd = -1;
        qsizetype end = -1;
        bool hopeless = false; // no "<img" from here on can match
        for (qsizetype src = at + 4; src + 5 <= limit; ++src) {
            if (!hasAtFolded(text, src, u"src=\""))
                continue;
            valueEnd = quote.from(src + 5);
            if (valueEnd < 0) {
                hopeless = true;
                break;
            }
            if (valueEnd == src + 5)
                continue;
            end = closing.from(valueEnd + 1);
            if (end < 0) {
                hopeless = true;
                break;
            }
            value = src + 5;
            break;
        }
        if (hopeless)
            break;
        if (value < 0) {
            // Every "<img" before that first ">" sees the same stretch and
            // fails the same way.
            if (firstClose < 0)
                break;
            at = findTag(text, firstClose + 1, u"img");
            continue;
        }
        out.replace(at, end + 1, {u"[画像](", text.sliced(value, valueEnd - value), u")"});
        at = findTag(text, end + 1, u"img");
    }
    return out.finish();
}

QString replaceMarkdownImages(const QString& source)
{
    const QStringView text = source;
    Output out(source);
    NextOf bracket(text, u']');
    NextOf paren(text, u')');
    qsizetype at = text.indexOf(u"![");
    while (at >= 0) {
        const qsizetype altEnd = bracket.from(at + 2);
        if (altEnd < 0)
            break;
        if (altEnd + 1 < text.size() && text[altEnd + 1] == u'(') {
            const qsizetype open = altEnd + 2;
            const qsizetype close = paren.from(open);
            if (close < 0)
                break;
            if (close > open && !isSpace(text[open])) {
                qsizetype addressEnd = open;
                while (addressEnd < close && !isSpace(text[addressEnd]))
                    ++addressEnd;
                out.replace(at, close + 1,
                            {u"[画像 ", text.sliced(at + 2, altEnd - at - 2), u"](",
                             text.sliced(open, addressEnd - open), u")"});
                at = text.indexOf(u"![", close + 1);
                continue;
            }
        }
        // Every "![" before the "]" ends its text at the same "]" and fails
        // the same way.
        at = text.indexOf(u"![", altEnd + 1);
    }
    return out.finish();
}

} // namespace

QString clean(const QString& text)
{
    QString s = text;
    if (s.contains(u"\r\n"_s))
        s.replace(u"\r\n"_s, u"\n"_s);
    s = removeComments(s);
    s = replaceBreaks(s);
    s = replaceSummaries(s);
    s = dropTags(s);
    s = replaceHtmlImages(s);
    s = replaceMarkdownImages(s);
    return s;
}

} // namespace tessaly::MarkdownClean
