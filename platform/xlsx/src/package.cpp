/*
 * Reads and writes zip packages in memory, with zlib doing the raw deflate and the CRC-32.
 * packageOf() writes each part behind its local header, collects the matching directory entries on
 * the side, and closes with the directory and the end record. Package goes the other way: its
 * constructor loads the whole file, finds the end record from the back and turns the directory
 * into m_entries, and part() then unpacks and checks one part on demand. Both sides share the
 * signatures and the little-endian helpers, so the field offsets read must agree with the order of
 * the fields written.
 */
#include "xlsx/package.h"

#include <QFile>
#include <zlib.h>

namespace xlsx {

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;
// The fixed portion of each record; names, extra fields and comments of variable length follow it.
constexpr int kEndOfDirectorySize = 22;
constexpr int kDirectoryEntrySize = 46;
constexpr int kLocalHeaderSize = 30;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;

// Neither reader checks bounds: the caller must first make sure that the record fits in the data.
// Bytes go through uchar because a plain char of 0x80 or more could turn negative and spoil the
// upper bits.
quint16 u16(const QByteArray& data, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

quint32 u32(const QByteArray& data, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
    // Each byte is widened before the shift; as an int, a top byte of 0x80 or more would run into
    // the sign bit.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff)).append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

QByteArray deflated(const QByteArray& content) {
    z_stream stream{};
    // Negative window bits ask for a bare deflate stream without zlib's own header and trailer,
    // which is what a zip entry holds. part() inflates with the same setting.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(QString("Não foi possível comprimir a planilha."));
    // deflateBound gives the worst case for this input, so a single deflate call with Z_FINISH can
    // complete; the buffer is cut to the bytes produced afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(content.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
    stream.avail_in = uInt(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    // Comes before the status check so that zlib's state is freed on failure too.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw Error(QString("Não foi possível comprimir a planilha."));
    out.truncate(qsizetype(produced));
    return out;
}

}  // namespace

// Sizes and offsets go into 32-bit fields and the part count into a 16-bit one, so the package
// must stay below 4 GiB and 65536 parts.
QByteArray packageOf(const std::vector<std::pair<QString, QByteArray>>& parts) {
    // 1 January 1980, midnight: the first date the format can hold.
    constexpr quint16 kTime = 0, kDate = (0 << 9) | (1 << 5) | 1;
    QByteArray out, directory;
    for (const auto& [name, content] : parts) {
        const QByteArray utf8 = name.toUtf8();
        const QByteArray data = deflated(content);
        // The checksum covers the content before compression, so a reader can check it only after
        // inflating.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
        // Taken before the header is appended, since the directory points at the header and not at
        // the data. The first part has offset 0, the second 30 plus the first one's name length
        // and compressed size.
        const quint32 offset = quint32(out.size());
        put32(out, kLocalHeader);
        put16(out, 20);  // version needed: deflate
        put16(out, 0x0800);  // names in UTF-8
        put16(out, kDeflated);
        put16(out, kTime);
        put16(out, kDate);
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, quint32(content.size()));
        put16(out, quint16(utf8.size()));
        put16(out, 0);
        out.append(utf8).append(data);

        put32(directory, kDirectoryEntry);
        put16(directory, 20);  // made by
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, kDeflated);
        put16(directory, kTime);
        put16(directory, kDate);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, quint32(content.size()));
        put16(directory, quint16(utf8.size()));
        put16(directory, 0);  // extra
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory.append(utf8);
    }
    // Must be read before the directory is appended: the end record stores where the directory
    // begins.
    const quint32 start = quint32(out.size());
    out.append(directory);
    put32(out, kEndOfDirectory);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice, for this disk and for the whole archive; the constructor reads the
    // second, at offset 10 of the record.
    put16(out, quint16(parts.size()));
    put16(out, quint16(parts.size()));
    put32(out, quint32(directory.size()));
    put32(out, start);
    put16(out, 0);
    return out;
}

Package::Package(const QString& path) : m_path(path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Error(QString("Não foi possível ler \"%1\".").arg(path));
    m_data = file.readAll();
    const auto broken = [&] { return Error(QString("\"%1\" não é um pacote zip completo.").arg(path)); };

    // The end record closes the file, followed only by a comment of up to 64 KiB.
    qsizetype end = -1;
    // The search runs from the back, and a signature counts only if its comment length leads
    // exactly to the end of the file, because the same four bytes may occur by chance. For 1000
    // bytes without a comment the first try, at 978, fits: 978 + 22 + 0. A file under 22 bytes
    // starts below zero, skips the loop and is reported as broken.
    const qsizetype lowest = std::max<qsizetype>(0, m_data.size() - kEndOfDirectorySize - 0xffff);
    for (qsizetype at = m_data.size() - kEndOfDirectorySize; at >= lowest; --at)
        if (u32(m_data, at) == kEndOfDirectory && at + kEndOfDirectorySize + u16(m_data, at + 20) == m_data.size()) {
            end = at;
            break;
        }
    if (end < 0) throw broken();
    const int count = u16(m_data, end + 10);
    qsizetype at = u32(m_data, end + 16);
    // The directory has to lie wholly before the end record, so every later bound is tested
    // against end rather than the file size.
    if (at + qsizetype(u32(m_data, end + 12)) > end) throw broken();
    for (int i = 0; i < count; ++i) {
        if (at + kDirectoryEntrySize > end || u32(m_data, at) != kDirectoryEntry) throw broken();
        Entry e;
        e.method = u16(m_data, at + 10);
        e.crc = u32(m_data, at + 16);
        e.compressedSize = u32(m_data, at + 20);
        e.size = u32(m_data, at + 24);
        const int nameLength = u16(m_data, at + 28);
        const int extraLength = u16(m_data, at + 30);
        const int commentLength = u16(m_data, at + 32);
        e.headerOffset = u32(m_data, at + 42);
        if (at + kDirectoryEntrySize + nameLength > end) throw broken();
        e.name = QString::fromUtf8(m_data.constData() + at + kDirectoryEntrySize, nameLength);
        m_entries.push_back(e);
        // A wrong extra or comment length can carry this past the end; the test at the top of the
        // next turn stops it before anything is read there.
        at += kDirectoryEntrySize + nameLength + extraLength + commentLength;
    }
}

QStringList Package::partNames() const {
    QStringList names;
    for (const Entry& e : m_entries) names << e.name;
    return names;
}

bool Package::contains(const QString& name) const {
    for (const Entry& e : m_entries)
        if (e.name == name) return true;
    return false;
}

// The reference points into m_entries, which only the constructor fills, so it stays valid as long
// as the package. If a name occurs twice, the first entry wins.
const Package::Entry& Package::entry(const QString& name) const {
    for (const Entry& e : m_entries)
        if (e.name == name) return e;
    throw Error(QString("\"%1\" não tem a parte \"%2\".").arg(m_path, name));
}

QByteArray Package::part(const QString& name) const {
    const Entry& e = entry(name);
    const auto damaged = [&] { return Error(QString("A parte \"%1\" de \"%2\" está danificada.").arg(name, m_path)); };
    const qsizetype header = e.headerOffset;
    if (header + kLocalHeaderSize > m_data.size() || u32(m_data, header) != kLocalHeader) throw damaged();
    // Name and extra lengths come from the local header, as its extra field may differ from the
    // directory's. Sizes and checksum come from the directory, because some writers leave them
    // zero in the local header and put them after the data.
    const qsizetype start = header + kLocalHeaderSize + u16(m_data, header + 26) + u16(m_data, header + 28);
    if (start + qsizetype(e.compressedSize) > m_data.size()) throw damaged();

    QByteArray content;
    if (e.method == kStored) {
        if (e.compressedSize != e.size) throw damaged();
        content = m_data.mid(start, e.size);
    } else if (e.method == kDeflated) {
        // The buffer has exactly the recorded size: a longer stream cannot reach Z_STREAM_END, and
        // a shorter one fails the comparison with produced.
        content.resize(e.size);
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw damaged();
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m_data.constData() + start));
        stream.avail_in = e.compressedSize;
        stream.next_out = reinterpret_cast<Bytef*>(content.data());
        stream.avail_out = e.size;
        const int status = inflate(&stream, Z_FINISH);
        const uLong produced = stream.total_out;
        inflateEnd(&stream);
        if (status != Z_STREAM_END || produced != e.size) throw damaged();
    } else {
        throw Error(QString("A parte \"%1\" de \"%2\" usa uma compressão desconhecida.").arg(name, m_path));
    }
    if (crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())) != e.crc) throw damaged();
    return content;
}

}  // namespace xlsx
