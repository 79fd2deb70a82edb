/*
 * Cleans outside text for display in two passes: control characters are dropped or turned into
 * line breaks and spaces, then each line is wrapped in its own directional isolate. A separate
 * function strips the isolating marks again for speech.
 */
#include "core/DisplayText.h"

#include <QStringList>

namespace tessaly::DisplayText {

namespace {

constexpr char16_t lineFeed = u'\n';
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

bool opensIsolate(char16_t c)
{
    // LEFT-TO-RIGHT, RIGHT-TO-LEFT and FIRST STRONG ISOLATE.
    return c >= 0x2066 && c <= 0x2068;
}

QString isolatedLine(QStringView line)
{
    QString out;
    out.reserve(line.size() + 2);
    out += QChar(firstStrongIsolate);
    // Counts the isolates the line has opened and not yet closed; it never falls below zero,
    // because a closing without an opening is skipped.
    qsizetype open = 0;
    for (const QChar c : line) {
        if (c.unicode() == popDirectionalIsolate) {
            // One without an opening in the line would close ours.
            if (open == 0)
                continue;
            --open;
        } else if (opensIsolate(c.unicode())) {
            ++open;
        }
        out += c;
    }
    // Ours must close ours, not one the line left open.
    for (qsizetype i = 0; i < open; ++i)
        out += QChar(popDirectionalIsolate);
    // A line with one unclosed isolate thus ends in two closing marks, the last of them matching
    // the mark put in front.
    out += QChar(popDirectionalIsolate);
    return out;
}

} // namespace

QString withoutControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            out += QChar(lineFeed);
            // Skips the LF of a CR LF pair so that it gives one break; CR CR LF gives two.
            if (i + 1 < size && text.at(i + 1).unicode() == u'\n')
                ++i;
        } else if (c == 0x0085 || c == 0x2029) {
            out += QChar(lineFeed);
        } else if (c == u'\t') {
            out += QChar(u' ');
        } else if (c == lineFeed || !(c < 0x20 || (c >= 0x7f && c <= 0x9f))) {
            out += QChar(c);
        }
    }
    return out;
}

QString isolated(const QString& text)
{
    QStringList lines;
    for (const QStringView line : QStringView(text).split(QChar(lineFeed)))
        lines << (line.isEmpty() ? QString() : isolatedLine(line));
    return lines.join(QChar(lineFeed));
}

// Controls go first because isolated() splits at LF alone: a CR or NEL still in the text would
// leave two lines inside one isolate.
QString forDisplay(const QString& text)
{
    return isolated(withoutControls(text));
}

QString spoken(const QString& text)
{
    QString out = text;
    // Removes isolating marks that were in the text from the start as well as those isolated()
    // added.
    out.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return out;
}

} // namespace tessaly::DisplayText
