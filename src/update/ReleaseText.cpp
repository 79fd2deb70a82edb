#include "update/ReleaseText.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tessaly::ReleaseText {

namespace {
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

// Control characters out, line breaks as line feeds.
QString plain(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += c;
        } else if (c == u'\t') {
            out += u' ';
        } else if (c.category() != QChar::Other_Control) {
            out += c;
        }
    }
    return out;
}

// One line between U+2068 and U+2069, its own isolates balanced.
QString isolate(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QChar(firstStrongIsolate);
    int open = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x2066 || u == 0x2067 || u == firstStrongIsolate) {
            ++open;
        } else if (u == popDirectionalIsolate) {
            // One that would close the isolate around the text.
            if (open == 0)
                continue;
            --open;
        }
        out += c;
    }
    out += QString(open, QChar(popDirectionalIsolate));
    out += QChar(popDirectionalIsolate);
    return out;
}
} // namespace

QString line(const QString& text)
{
    QString flat = plain(text);
    flat.replace(u'\n', u' ');
    return isolate(flat);
}

QString lines(const QString& text)
{
    QStringList out;
    for (const QString& l : plain(text).split(u'\n'))
        out.append(isolate(l));
    return out.join(u'\n');
}

} // namespace tessaly::ReleaseText
