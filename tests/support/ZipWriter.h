#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly::test {

// Writes small zip archives (stored, not compressed, unless asked) entry by
// entry, with whatever names and kinds a test needs, unsafe ones included,
// marked as made on Unix so unzip honours the modes.
class ZipWriter {
public:
    // How a file entry may lie about itself.
    struct Lie {
        // Deflate the data (so that a small entry can unpack to much).
        bool deflate = false;
        // The unpacked size the entry lists instead of the true one.
        std::optional<quint32> listedSize{};
        // A CRC that does not match the data.
        bool wrongCrc = false;
    };
    void addFile(const QString& name, const QByteArray& data, int mode = 0644);
    void addFile(const QString& name, const QByteArray& data, int mode, Lie lie);
    void addFolder(const QString& name, int mode = 0755);
    void addSymlink(const QString& name, const QString& target);
    QByteArray bytes() const;

private:
    struct Entry {
        QByteArray name;
        QByteArray data;
        quint32 unixMode;
        Lie lie{};
    };
    QList<Entry> m_entries;
};

} // namespace tessaly::test
