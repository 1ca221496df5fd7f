/*
 * Finds a named section in an ELF image and copies out its bytes. Image checks the identification
 * bytes and reads integers in the file's byte order and word size, each read bounds-checked. Table
 * takes the section table's offset, entry size, count and name-table index from the ELF header.
 * find then walks the entries, comparing names from the name string table. Any failed read or
 * inconsistency gives nullopt; readSection unmaps the file before returning, as the result is a
 * copy.
 */
#include "platform/base/elfsection.h"

#include <QFile>

#include <cstring>
#include <limits>

namespace elf {

namespace {

constexpr unsigned char kMagic[] = {0x7f, 'E', 'L', 'F'};
constexpr int kClass32 = 1;
constexpr int kClass64 = 2;
constexpr int kDataLittle = 1;
constexpr int kDataBig = 2;
constexpr quint32 kNoBits = 8;           // SHT_NOBITS: the section occupies no bytes of the file
constexpr quint32 kIndexEscape = 0xffff; // SHN_XINDEX: the real string-table index is in section 0

/// Bounds-checked reads of the file's integers in its own byte order and word size.
class Image
{
public:
    Image(const uchar *data, qint64 size) : m_data(data), m_size(size) {}

    bool header()
    {
        // The first 16 bytes are the identification block: byte 4 is the class (32 or 64 bit),
        // byte 5 the data encoding.
        if (m_size < 16 || std::memcmp(m_data, kMagic, sizeof kMagic) != 0)
            return false;
        m_wide = m_data[4] == kClass64;
        m_big = m_data[5] == kDataBig;
        return (m_data[4] == kClass32 || m_data[4] == kClass64) && (m_data[5] == kDataLittle || m_data[5] == kDataBig);
    }
    bool wide() const { return m_wide; }
    qint64 size() const { return m_size; }
    const uchar *at(quint64 offset) const { return m_data + offset; }

    /// Reads `width` bytes at `offset` into `out`; false when they lie outside the image.
    bool uint(quint64 offset, int width, quint64 &out) const
    {
        // Written as a subtraction so that offset + width cannot overflow. Example: size 100,
        // offset 98, width 4 leaves 2 bytes, so false.
        if (offset > quint64(m_size) || quint64(m_size) - offset < quint64(width))
            return false;
        out = 0;
        for (int i = 0; i < width; ++i) {
            // Big-endian takes bytes in order, little-endian from the last one: bytes 34 12 read
            // as 0x1234.
            const int byte = m_big ? i : width - 1 - i;
            out = (out << 8) | m_data[offset + byte];
        }
        return true;
    }
    /// A word-sized field: 4 bytes in 32-bit files, 8 in 64-bit ones.
    bool word(quint64 offset, quint64 &out) const { return uint(offset, m_wide ? 8 : 4, out); }
    bool fits(quint64 offset, quint64 length) const
    {
        return offset <= quint64(m_size) && quint64(m_size) - offset >= length;
    }

private:
    const uchar *m_data;
    qint64 m_size;
    bool m_wide = false;
    bool m_big = false;
};

struct Section
{
    quint64 nameOffset = 0;
    quint64 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint64 link = 0;
};

class Table
{
public:
    explicit Table(const Image &image) : m_image(image) {}

    bool read()
    {
        const bool w = m_image.wide();
        quint64 entrySize = 0;
        quint64 count = 0;
        // ELF header fields, at their 64-bit or 32-bit positions: section table offset, entry
        // size, entry count and name-table index.
        if (!m_image.word(w ? 0x28 : 0x20, m_offset) || !m_image.uint(w ? 0x3a : 0x2e, 2, entrySize)
            || !m_image.uint(w ? 0x3c : 0x30, 2, count) || !m_image.uint(w ? 0x3e : 0x32, 2, m_strIndex))
            return false;
        m_entrySize = entrySize;
        // Offset 0 means no section table; entries shorter than a standard section header (0x40 or
        // 0x28 bytes) would make section() read past them.
        if (m_offset == 0 || m_offset >= quint64(m_image.size()) || m_entrySize < (w ? 0x40u : 0x28u))
            return false;
        Section first;
        // Section 0 is read before the count is known, relying on each field read's own bounds
        // check.
        if (!section(0, first))
            return false;
        // Files with very many sections keep the real count and string-table index in section 0.
        m_count = count != 0 ? count : first.size;
        if (m_strIndex == kIndexEscape)
            m_strIndex = first.link;
        // The count is checked against size / entrySize before multiplying, so m_count *
        // m_entrySize cannot overflow.
        return m_count != 0 && m_strIndex < m_count && m_count <= quint64(m_image.size()) / m_entrySize
               && m_image.fits(m_offset, m_count * m_entrySize);
    }

    bool section(quint64 index, Section &s) const
    {
        const bool w = m_image.wide();
        // `index` is 0 or below the checked m_count, so the entry lies inside the table read()
        // validated.
        const quint64 base = m_offset + index * m_entrySize;
        return m_image.uint(base, 4, s.nameOffset) && m_image.uint(base + 4, 4, s.type)
               && m_image.word(base + (w ? 0x18 : 0x10), s.offset) && m_image.word(base + (w ? 0x20 : 0x14), s.size)
               && m_image.uint(base + (w ? 0x28 : 0x18), 4, s.link);
    }

    std::optional<QByteArray> find(const QByteArray &wanted) const
    {
        Section strings;
        if (!section(m_strIndex, strings) || !m_image.fits(strings.offset, strings.size))
            return std::nullopt;
        for (quint64 i = 0; i < m_count; ++i) {
            Section s;
            if (!section(i, s))
                return std::nullopt;
            // A name offset past the string table is skipped, not treated as an error.
            if (s.nameOffset >= strings.size)
                continue;
            const auto *name = reinterpret_cast<const char *>(m_image.at(strings.offset + s.nameOffset));
            const quint64 room = strings.size - s.nameOffset;
            // memchr is bounded by the room left in the table, so a name with no terminator before
            // the table's end is skipped.
            const auto *end = static_cast<const char *>(std::memchr(name, 0, room));
            if (!end || QByteArray::fromRawData(name, int(end - name)) != wanted)
                continue;
            // The first section with the name decides. Without file bytes (SHT_NOBITS), with data
            // outside the image or with more bytes than int holds, the result is nullopt; no later
            // section of the same name is tried.
            if (s.type == kNoBits || !m_image.fits(s.offset, s.size)
                || s.size > quint64(std::numeric_limits<int>::max()))
                return std::nullopt;
            // This QByteArray constructor copies the bytes, so the result outlives the image or
            // mapping.
            return QByteArray(reinterpret_cast<const char *>(m_image.at(s.offset)), qsizetype(s.size));
        }
        return std::nullopt;
    }

private:
    const Image &m_image;
    quint64 m_offset = 0;
    quint64 m_entrySize = 0;
    quint64 m_count = 0;
    quint64 m_strIndex = 0;
};

std::optional<QByteArray> find(const uchar *data, qint64 size, const QByteArray &name)
{
    Image image(data, size);
    if (!image.header())
        return std::nullopt;
    Table table(image);
    if (!table.read())
        return std::nullopt;
    return table.find(name);
}

} // namespace

std::optional<QByteArray> sectionOf(const QByteArray &image, const QByteArray &name)
{
    return find(reinterpret_cast<const uchar *>(image.constData()), image.size(), name);
}

std::optional<QByteArray> readSection(const QString &path, const QByteArray &name)
{
    QFile file(path);
    // An empty file cannot hold an ELF header, so it ends here before any mapping.
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return std::nullopt;
    if (const uchar *mapped = file.map(0, file.size())) {
        auto found = find(mapped, file.size(), name);
        file.unmap(const_cast<uchar *>(mapped));
        return found;
    }
    // When mapping fails, the file is read whole instead.
    return sectionOf(file.readAll(), name);
}

} // namespace elf
