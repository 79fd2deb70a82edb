/*
 * Builds a ZIP archive in memory, with entries that can be made to lie about themselves. The add
 * methods only queue entries; bytes() then writes a local header and the data for each, gathers
 * the central directory in the same pass, and appends it with the end record. It changes no state,
 * so it can be called again after more entries are added.
 */
#include "support/ZipWriter.h"

#include <QtEndian>

namespace tessaly::test {

namespace {
// Bit-by-bit CRC-32 as ZIP uses it. `0u - (crc & 1u)` is all ones when the low bit is set and zero
// otherwise, so the polynomial is applied without a branch. Empty data gives 0.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// ZIP fields are little-endian on every host: 0x0314 goes out as the bytes 14 03.
void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
} // namespace

void ZipWriter::addFile(const QString& name, const QByteArray& data, int mode)
{
    m_entries.append({name.toUtf8(), data, 0100000u | quint32(mode)});
}

void ZipWriter::addFile(const QString& name, const QByteArray& data, int mode, Lie lie)
{
    m_entries.append({name.toUtf8(), data, 0100000u | quint32(mode), lie});
}

void ZipWriter::addFolder(const QString& name, int mode)
{
    // ZIP marks a folder by a trailing slash: "a" becomes "a/", while "a/" stays as it is.
    m_entries.append({(name.endsWith(u'/') ? name : name + u'/').toUtf8(), {}, 0040000u | quint32(mode)});
}

void ZipWriter::addSymlink(const QString& name, const QString& target)
{
    // A symlink's target is stored as the entry's data.
    m_entries.append({name.toUtf8(), target.toUtf8(), 0120777u});
}

QByteArray ZipWriter::bytes() const
{
    QByteArray out;
    QByteArray central;
    for (const Entry& e : m_entries) {
        const quint32 offset = quint32(out.size());
        // Flipping one bit guarantees a mismatch with the data; both headers carry the same wrong
        // value.
        const quint32 crc = crc32(e.data) ^ (e.lie.wrongCrc ? 1u : 0u);
        // Raw deflate: zlib's stream without its two-byte header and its
        // four-byte check, after qCompress's four-byte length.
        const QByteArray packed = e.lie.deflate ? qCompress(e.data, 9).mid(6).chopped(4) : e.data;
        const quint16 method = e.lie.deflate ? 8 : 0;
        // Only the uncompressed size can be made up; the packed size stays true, so the next entry
        // can still be found.
        const quint32 listed = e.lie.listedSize.value_or(quint32(e.data.size()));
        // Local header: UTF-8 names (flag bit 11).
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, quint32(packed.size()));
        put32(out, listed);
        put16(out, quint16(e.name.size()));
        put16(out, 0);
        out.append(e.name);
        out.append(packed);

        put32(central, 0x02014b50);
        put16(central, 0x0314);   // made by Unix, version 2.0
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(packed.size()));
        put32(central, listed);
        put16(central, quint16(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The Unix mode fills the upper 16 bits: 0100644 (0x81A4) becomes 0x81A40000. The local
        // header has no such field.
        put32(central, e.unixMode << 16);
        put32(central, offset);
        central.append(e.name);
    }
    // Taken before the directory is appended, as the end record needs the place where it starts.
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(m_entries.size()));
    put16(out, quint16(m_entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

} // namespace tessaly::test
