/*
 * Builds a small ELF file in memory for tests of reading sections. The `put` helper writes each
 * header field at a fixed offset in the chosen width and byte order. The bytes are laid out in
 * this order: the header, each section's data, padding to an 8-byte boundary, then the section
 * header table. A name-string table is always added as the last section, and the header's
 * name-table index points at it. Entry 0 of the table stays zeroed as the null section.
 */
#pragma once

// Small ELF images for the version reader's tests: a header, the named sections and their table.
#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace test {

struct ElfSection
{
    QByteArray name;
    QByteArray data;
    // The builder checks only for 8: a section of that type keeps its size in the table but writes
    // no bytes into the file.
    quint32 type = 1; // PROGBITS; 8 is NOBITS
};

/// An ELF file of the given word size and byte order holding `sections` (plus the null section and the
/// section-name table, which comes last).
inline QByteArray elfImage(const QList<ElfSection> &sections, bool wide = true, bool bigEndian = false)
{
    // Overwrites `width` bytes at `at` and never appends, so `out` must already hold them. For
    // value 0x0102 with width 2, little-endian gives 02 01 and big-endian gives 01 02.
    const auto put = [bigEndian](QByteArray &out, qsizetype at, quint64 value, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
            out[at + i] = char((value >> shift) & 0xff);
        }
    };
    const int headerSize = wide ? 64 : 52;
    const int entrySize = wide ? 64 : 40;
    QList<ElfSection> all = sections;
    // The name table starts with one zero byte, so offset 0 is the empty name the null section
    // uses, and the first section's name sits at offset 1.
    QByteArray names("\0", 1);
    QList<quint64> nameOffsets;
    for (const ElfSection &s : std::as_const(all)) {
        nameOffsets.append(quint64(names.size()));
        names += s.name + '\0';
    }
    nameOffsets.append(quint64(names.size()));
    names += QByteArray(".shstrtab") + '\0';
    // Type 3 marks the string table. Its data is taken after its own name was appended, so it
    // names itself too.
    all.append({".shstrtab", names, 3});

    QByteArray out(headerSize, '\0');
    QList<quint64> offsets;
    // Offsets are taken for every section, including those whose bytes are skipped. A skipped
    // section therefore shares its offset with whatever follows it.
    for (const ElfSection &s : std::as_const(all)) {
        offsets.append(quint64(out.size()));
        if (s.type != 8)
            out += s.data;
    }
    while (out.size() % 8)
        out += '\0';
    const quint64 tableOffset = quint64(out.size());
    // One more entry than `all` holds, for the null section at index 0. Section `i` of `all` is
    // written as entry i + 1.
    const int count = int(all.size()) + 1;
    out += QByteArray(qsizetype(count) * entrySize, '\0');

    // The ELF magic, then the class (1 = 32-bit, 2 = 64-bit), the data encoding (1 = little, 2 =
    // big) and version 1.
    out[0] = 0x7f;
    out[1] = 'E';
    out[2] = 'L';
    out[3] = 'F';
    out[4] = char(wide ? 2 : 1);
    out[5] = char(bigEndian ? 2 : 1);
    out[6] = 1;
    put(out, 16, 2, 2); // executable
    put(out, wide ? 0x28 : 0x20, tableOffset, wide ? 8 : 4);
    put(out, wide ? 0x34 : 0x28, quint64(headerSize), 2);
    put(out, wide ? 0x3a : 0x2e, quint64(entrySize), 2);
    put(out, wide ? 0x3c : 0x30, quint64(count), 2);
    // The name-table index is the last entry, because that table was appended last. With two given
    // sections, count is 4 and this index is 3.
    put(out, wide ? 0x3e : 0x32, quint64(count - 1), 2);
    for (int i = 0; i < all.size(); ++i) {
        const qsizetype base = qsizetype(tableOffset) + qsizetype(i + 1) * entrySize;
        const ElfSection &s = all.at(i);
        put(out, base, nameOffsets.at(i), 4);
        put(out, base + 4, s.type, 4);
        put(out, base + (wide ? 0x18 : 0x10), offsets.at(i), wide ? 8 : 4);
        put(out, base + (wide ? 0x20 : 0x14), quint64(s.data.size()), wide ? 8 : 4);
    }
    return out;
}

} // namespace test
