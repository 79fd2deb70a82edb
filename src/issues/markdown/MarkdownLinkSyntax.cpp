/*
 * Hand-written parsers that recognise link syntax at one index of a text and return a filled
 * struct or nothing. Each walks an index forward and copies text out only once the bounds of the
 * address are known. The inline form goes through address, optional title and closing parenthesis
 * in that order, and the angle-bracket form tries a scheme first and then a mail address. Neither
 * decides whether the address may be opened.
 */
#include "issues/markdown/MarkdownLinkSyntax.h"

#include "issues/markdown/MarkdownChars.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly::MarkdownLinkSyntax {

using MarkdownChars::isAsciiPunctuation;

std::optional<InlineLink> inlineLink(QStringView s, qsizetype at, qsizetype& looked)
{
    const qsizetype n = s.size();
    looked = 0;
    if (at >= n || s[at] != u'(')
        return std::nullopt;
    qsizetype i = at + 1;
    // Counts from the "(" through the character the reader stopped at: for "(b c" it stops at
    // index 3 and reports 4. On success, or when there is no "(" at all, `looked` stays 0.
    const auto fail = [&]() -> std::optional<InlineLink> {
        looked = std::min(i, n) - at + 1;
        return std::nullopt;
    };
    // Takes one line break per call, so a blank line stops it and the checks that follow fail. The
    // result tells whether anything was skipped, which a title depends on.
    const auto skipSpace = [&] {
        bool lineBreak = false;
        const qsizetype from = i;
        while (i < n && (s[i] == u' ' || s[i] == u'\t' || (s[i] == u'\n' && !lineBreak))) {
            lineBreak = lineBreak || s[i] == u'\n';
            ++i;
        }
        return i > from;
    };
    // A backslash goes only before ASCII punctuation: `a\)b\c` becomes `a)b\c`.
    const auto unescaped = [](QStringView raw) {
        QString out;
        out.reserve(raw.size());
        for (qsizetype k = 0; k < raw.size(); ++k) {
            if (raw[k] == u'\\' && k + 1 < raw.size() && isAsciiPunctuation(raw[k + 1]))
                ++k;
            out.append(raw[k]);
        }
        return out;
    };
    skipSpace();
    QString address;
    if (i < n && s[i] == u'<') {
        const qsizetype start = ++i;
        while (i < n && s[i] != u'>') {
            if (s[i] == u'\n' || s[i] == u'<')
                return fail();
            // Steps over an escaped pair as one, so that `\>` does not end the address.
            i += s[i] == u'\\' && i + 1 < n && isAsciiPunctuation(s[i + 1]) ? 2 : 1;
        }
        if (i >= n)
            return fail();
        address = unescaped(s.sliced(start, i - start));
        ++i;
    } else {
        const qsizetype start = i;
        int depth = 0;
        while (i < n) {
            const QChar c = s[i];
            if (c == u'\\' && i + 1 < n && isAsciiPunctuation(s[i + 1])) {
                i += 2;
                continue;
            }
            if (c == u'(') {
                if (++depth > 32)
                    return fail();
            } else if (c == u')') {
                // At depth 0 the ")" belongs to the link itself: in "(a(b)c)" the inner pair goes
                // to 1 and back to 0, and the last one ends the address "a(b)c".
                if (depth == 0)
                    break;
                --depth;
            } else if (c.unicode() <= 0x20 || c.unicode() == 0x7F) {
                break;
            }
            ++i;
        }
        if (depth != 0)
            return fail();
        address = unescaped(s.sliced(start, i - start));
    }
    // skipSpace() must come first in the condition: it also consumes the spaces before a ")" when
    // no title follows. A quote directly after the address opens no title.
    if (skipSpace() && i < n && (s[i] == u'"' || s[i] == u'\'' || s[i] == u'(')) {
        const QChar close = s[i] == u'(' ? u')' : s[i];
        const QChar open = s[i];
        ++i;
        while (i < n && s[i] != close) {
            if (open == u'(' && s[i] == u'(')
                return fail();
            if (s[i] == u'\n' && i + 1 < n && s[i + 1] == u'\n')
                return fail();
            // Any escaped character is skipped here, not just punctuation, because the title is
            // dropped and only its end matters.
            i += s[i] == u'\\' && i + 1 < n ? 2 : 1;
        }
        if (i >= n)
            return fail();
        ++i;
        skipSpace();
    }
    if (i >= n || s[i] != u')')
        return fail();
    return InlineLink{i + 1, address};
}

std::optional<Autolink> autolink(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    // The range test comes before the cast, so `test` sees only characters that fit a char.
    const auto ascii = [&](qsizetype k, auto test) { return k < n && s[k].unicode() < 0x80 && test(char(s[k].unicode())); };
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto alnum = [&](char c) { return letter(c) || (c >= '0' && c <= '9'); };
    qsizetype j = i + 1;
    if (ascii(j, letter)) {
        while (j - i - 1 < 32 && ascii(j, [&](char c) { return alnum(c) || c == '+' || c == '.' || c == '-'; }))
            ++j;
        const qsizetype scheme = j - i - 1;
        // With one letter, as in "<a:b>", the scheme is too short; the mail reading below then
        // stops at the ":" and gives nothing.
        if (scheme >= 2 && scheme <= 32 && j < n && s[j] == u':') {
            while (j < n && s[j] != u'>' && s[j] != u'<' && s[j].unicode() > 0x20 && s[j].unicode() != 0x7F)
                ++j;
            if (j < n && s[j] == u'>')
                return Autolink{i + 1, j - i - 1, j + 1, QUrl(s.sliced(i + 1, j - i - 1).toString(), QUrl::TolerantMode)};
        }
    }
    static constexpr QStringView localExtra = u".!#$%&'*+/=?^_`{|}~-";
    // Starts over behind the "<", since the scheme attempt has moved `j`.
    j = i + 1;
    while (j < n && (ascii(j, alnum) || localExtra.contains(s[j])))
        ++j;
    if (j == i + 1 || j >= n || s[j] != u'@')
        return std::nullopt;
    ++j;
    while (true) {
        const qsizetype label = j;
        while (j < n && (ascii(j, alnum) || s[j] == u'-'))
            ++j;
        // The empty check must come first, as it guards the two reads after it. It also refuses a
        // domain ending in a dot.
        if (j == label || j - label > 63 || s[label] == u'-' || s[j - 1] == u'-')
            return std::nullopt;
        if (j < n && s[j] == u'.') {
            ++j;
            continue;
        }
        break;
    }
    if (j >= n || s[j] != u'>')
        return std::nullopt;
    return Autolink{i + 1, j - i - 1, j + 1, QUrl(u"mailto:"_s + s.sliced(i + 1, j - i - 1).toString(), QUrl::TolerantMode)};
}

} // namespace tessaly::MarkdownLinkSyntax
