#include "platform/SystemVersion.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace tessaly::SystemVersion {

namespace {
// os-release files are a few hundred bytes; more is not one.
constexpr qint64 maxFileBytes = 64 * 1024;
// A name longer than this is cut: the text goes into every report.
constexpr qsizetype maxNameLength = 200;

// A shell-style value: quoted in "…" or '…', or bare; backslash escapes
// "\"", "\\", "\$" and "\`" inside double quotes and in bare values.
QString unquote(const QString& raw)
{
    QString value = raw.trimmed();
    QChar quote;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
        quote = value.front();
        value = value.mid(1, value.size() - 2);
    }
    if (quote == u'\'')
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value[i + 1];
            if (next == u'"' || next == u'\\' || next == u'$' || next == u'`') {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
} // namespace

QString prettyName(const QByteArray& osRelease)
{
    QString found;
    const QString text = QString::fromUtf8(osRelease);
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith("PRETTY_NAME="_L1))
            continue;
        // The last assignment wins, as in a shell.
        found = unquote(trimmed.mid(qsizetype(sizeof("PRETTY_NAME=")) - 1));
    }
    QString clean;
    clean.reserve(found.size());
    for (const QChar c : std::as_const(found)) {
        if (c.isSpace())
            clean += u' ';
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            clean += c;
    }
    clean = clean.simplified();
    if (clean.size() > maxNameLength)
        clean.truncate(clean[maxNameLength - 1].isHighSurrogate() ? maxNameLength - 1 : maxNameLength);
    return clean;
}

QString text(const QStringList& osReleasePaths)
{
    for (const QString& path : osReleasePaths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString name = prettyName(file.read(maxFileBytes));
        return name.isEmpty() ? u"Linux"_s : u"Linux "_s + name;
    }
    return u"Linux"_s;
}

QString text()
{
    return text({u"/etc/os-release"_s, u"/usr/lib/os-release"_s});
}

} // namespace tessaly::SystemVersion
