/*
 * Checks the ELF section reader, and the version-info reader built on it, against images made in
 * memory by test::elfImage. The section reader gets every word size and byte order plus damaged
 * images, and each damaged image must give no value. The version reader is pointed at files on
 * disk through setFileName, and its categories and strings are read back after each call. Each
 * version block is built by VersionBlock::build from key paths and placed in the section named
 * ver::kSectionName.
 */
#include "platform/base/elfsection.h"
#include "platform/base/fileversioninfo.h"
#include "platform/base/versionblock.h"
#include "support/elfimage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The embedded NUL makes the payload longer than its first C string, so an equal result shows the
// section is returned by its full length and not cut at the first zero byte.
const QByteArray kPayload = QByteArrayLiteral("version block bytes\0with a NUL");

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a failed open is
// recorded and the path is still returned.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray block(const ver::VersionBlock::Entries &entries)
{
    return test::elfImage({{".text", "code"}, {ver::kSectionName, ver::VersionBlock::build(entries)}});
}

} // namespace

TEST(ElfSection, FindsTheSectionInEveryWordSizeAndByteOrder)
{
    struct Case
    {
        const char *name;
        bool wide;
        bool big;
    };
    const Case cases[] = {{"64-bit little-endian", true, false},
                          {"64-bit big-endian", true, true},
                          {"32-bit little-endian", false, false},
                          {"32-bit big-endian", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray image = test::elfImage({{".data", "xx"}, {".gmr_verinfo", kPayload}}, c.wide, c.big);
        const auto found = elf::sectionOf(image, ".gmr_verinfo");
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, kPayload);
        // A name one character short must not match, so names are compared whole and not by
        // prefix.
        EXPECT_FALSE(elf::sectionOf(image, ".gmr_verinf").has_value());
    }
}

TEST(ElfSection, MalformedImagesGiveNothing)
{
    const QByteArray good = test::elfImage({{".gmr_verinfo", kPayload}});
    QByteArray badOffset = good;
    // The section's file offset (entry 1 of the table, at 0x18) pointing far past the end.
    const qsizetype table = qsizetype(quint8(good[0x28])) | qsizetype(quint8(good[0x29])) << 8;
    // Setting byte 3 of the little-endian offset field to 0x7f adds 0x7f << 24, about 2.1e9, to
    // the offset.
    badOffset[table + 64 + 0x18 + 3] = char(0x7f);
    QByteArray nobits = test::elfImage({{".gmr_verinfo", kPayload, 8}});
    struct Case
    {
        const char *name;
        QByteArray image;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not ELF", QByteArray("MZ\x90\0 not an ELF file at all, but long enough to have a header........", 70)},
        {"cut in the header", good.left(20)},
        {"cut in the section table", good.left(good.size() - 10)},
        {"section data outside the file", badOffset},
        {"section without file data", nobits},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(elf::sectionOf(c.image, ".gmr_verinfo").has_value());
    }
}

TEST(FileVersionInfo, ReadsTheStringsOfEachTranslation)
{
    QTemporaryDir dir;
    ver::TFileVersionInfo info;
    info.setFileName(writeFile(dir, u"one"_s,
                               block({{u"\\VarFileInfo\\Translation"_s, u"041904E4"_s},
                                      {u"\\StringFileInfo\\041904E4\\FileVersion"_s, u"2025.5.16.956"_s},
                                      {u"\\StringFileInfo\\041904E4\\Comments"_s, u""_s}})));
    EXPECT_EQ(info.VersionCategories(), QStringList{u"fileversion"_s}); // the empty Comments is skipped
    EXPECT_EQ(info.VersionStrings(), QStringList{u"2025.5.16.956"_s});

    // Two translations, an extra key first, a hard-coded translation last; a key repeats per translation.
    info.ExtraVersionStrings = {u"Build"_s};
    info.TryHardcodedTrans = {u"040904B0"_s};
    info.setFileName(writeFile(dir, u"two"_s,
                               block({{u"\\VarFileInfo\\Translation"_s, u"0419 04e4"_s.remove(u' ') + u"04090000"_s},
                                      {u"\\StringFileInfo\\041904E4\\ProductName"_s, u"Гилдмор"_s},
                                      {u"\\StringFileInfo\\041904E4\\FileVersion"_s, u"1.2.3.4"_s},
                                      {u"\\StringFileInfo\\041904E4\\Build"_s, u"77"_s},
                                      {u"\\StringFileInfo\\04090000\\FileVersion"_s, u"1.2.3.5"_s},
                                      {u"\\StringFileInfo\\040904B0\\FileVersion"_s, u"1.2.3.6"_s}})));
    // Categories come back lowercased. The extra key Build leads the first translation's strings,
    // then the second translation and the hard-coded 040904B0 each give their own fileversion.
    // Build appears once because only 041904E4 has it.
    EXPECT_EQ(info.VersionCategories(),
              (QStringList{u"build"_s, u"fileversion"_s, u"productname"_s, u"fileversion"_s, u"fileversion"_s}));
    EXPECT_EQ(info.VersionStrings(), (QStringList{u"77"_s, u"1.2.3.4"_s, u"Гилдмор"_s, u"1.2.3.5"_s, u"1.2.3.6"_s}));
    // lastValue gives the last match, here the one from the hard-coded translation.
    EXPECT_EQ(info.lastValue(u"FileVersion"_s), u"1.2.3.6"_s);
}

TEST(FileVersionInfo, FilesWithoutStringsGiveEmptyLists)
{
    QTemporaryDir dir;
    const QString noTable = writeFile(dir, u"notable"_s,
                                      block({{u"\\StringFileInfo\\041904E4\\FileVersion"_s, u"1.0.0.1"_s}}));
    ver::TFileVersionInfo info;
    info.TryHardcodedTrans = {u"041904E4"_s}; // not tried either when the table is missing
    struct Case
    {
        const char *name;
        QString file;
        QString storedName;
    };
    const Case cases[] = {
        {"no translation table", noTable, noTable},
        {"no version section", writeFile(dir, u"plain"_s, test::elfImage({{".text", "code"}})),
         dir.filePath(u"plain"_s)},
        {"not a program", writeFile(dir, u"text"_s, "just text"), dir.filePath(u"text"_s)},
        {"missing file", dir.filePath(u"missing"_s), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Loading a file with strings before each case proves that setFileName drops the earlier
        // results when the new file yields nothing.
        info.setFileName(writeFile(dir, u"good"_s,
                                   block({{u"\\VarFileInfo\\Translation"_s, u"041904E4"_s},
                                          {u"\\StringFileInfo\\041904E4\\FileVersion"_s, u"9.9.9.9"_s}})));
        ASSERT_FALSE(info.VersionStrings().isEmpty());
        info.setFileName(c.file);
        EXPECT_TRUE(info.VersionCategories().isEmpty());
        EXPECT_TRUE(info.VersionStrings().isEmpty());
        // The name is kept for any file that exists, even one without strings; only a missing file
        // leaves fileName empty.
        EXPECT_EQ(info.fileName(), c.storedName);
    }
}
