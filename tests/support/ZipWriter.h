#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaly::test {

// Writes small zip archives (stored, not compressed) entry by entry, with
// whatever names and kinds a test needs, unsafe ones included, marked as
// made on Unix so unzip honours the modes.
class ZipWriter {
public:
    void addFile(const QString& name, const QByteArray& data, int mode = 0644);
    void addFolder(const QString& name, int mode = 0755);
    void addSymlink(const QString& name, const QString& target);
    QByteArray bytes() const;

private:
    struct Entry {
        QByteArray name;
        QByteArray data;
        quint32 unixMode;
    };
    QList<Entry> m_entries;
};

} // namespace tessaly::test
