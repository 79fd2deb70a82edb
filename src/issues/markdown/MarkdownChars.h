#pragma once

#include <QChar>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <algorithm>

// Character classes shared by the Markdown reader.
namespace tessaly::MarkdownChars {

// A blank: tab or a Unicode space separator (general category Zs). Lines
// and cells are trimmed of blanks; line breaks are not blanks.
inline bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

inline QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// What "\s" of a Unicode-aware regular expression matches: blanks, line
// breaks, form and line feeds and the other Unicode separators.
inline bool isSpace(QChar c)
{
    return c.isSpace();
}

// A compiled regular expression whose \w, \d, \s and \b take in all of
// Unicode, as the reader's patterns are written for.
inline QRegularExpression unicodeExpression(const QString& pattern)
{
    QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

inline bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'!' && u <= u'/') || (u >= u':' && u <= u'@') || (u >= u'[' && u <= u'`')
        || (u >= u'{' && u <= u'~');
}

// `text` with every unpaired surrogate replaced by U+FFFD, so that regular
// expressions (which refuse ill-formed UTF-16) match it like any other text.
inline QString wellFormed(const QString& text)
{
    const auto surrogate = [](QChar c) { return (c.unicode() & 0xF800) == 0xD800; };
    if (std::none_of(text.cbegin(), text.cend(), surrogate))
        return text;
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        bool bad = false;
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                if (!out.isNull())
                    out.append(text.sliced(i, 2));
                ++i;
                continue;
            }
            bad = true;
        } else if (c.isLowSurrogate()) {
            bad = true;
        }
        if (bad && out.isNull()) {
            out.reserve(n);
            out.append(text.first(i));
        }
        if (!out.isNull())
            out.append(bad ? QChar(QChar::ReplacementCharacter) : c);
    }
    return out.isNull() ? text : out;
}

// The code point starting at `i` (a lone surrogate stands for itself).
inline char32_t codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

// The code point ending just before `i`.
inline char32_t codePointBefore(QStringView text, qsizetype i)
{
    const QChar c = text[i - 1];
    if (c.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], c);
    return c.unicode();
}

} // namespace tessaly::MarkdownChars
