/*
 * Tests ini::MemIniFile, an ini text held as lines, and ini::IniFile, which keeps such a text on
 * disk. Section and key lookups ignore letter case, including Cyrillic, while writes keep the
 * spelling already in the text. Typed reads fall back to the default on a missing or unreadable
 * value. Comments and blank lines survive edits, and lookups stay right after deletes, erases,
 * appends and a full replacement. A large text parses in linear time, and IniFile reports each
 * failed write through lastWriteOk.
 */
#include "platform/ini/inistore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The text is split on '\n', one entry per line, so a trailing newline leaves an empty last line.
ini::MemIniFile storeOf(const QString &text)
{
    ini::MemIniFile s;
    s.setLines(text.split(u'\n'));
    return s;
}

} // namespace

TEST(IniStore, SectionsAndKeysIgnoreCaseButKeepSpelling)
{
    auto s = storeOf(u"[AutoNum]\nFmt=[YY]-[N]"_s);
    EXPECT_EQ(s.readString(u"autonum"_s, u"FMT"_s, {}), u"[YY]-[N]"_s);
    s.writeString(u"AUTONUM"_s, u"fmt"_s, u"[N]"_s);
    s.writeInteger(u"autonum"_s, u"NumCharCnt"_s, 6);
    // "[AutoNum]" and "Fmt" keep their first spelling although they were written in other case.
    // The new key goes after the last key of the section.
    EXPECT_EQ(s.lines(), (QStringList{u"[AutoNum]"_s, u"Fmt=[N]"_s, u"NumCharCnt=6"_s}));
}

TEST(IniStore, TypedReadsFallBackToDefaults)
{
    // Each value is built to land on one fallback rule: "abc" is not a number, "$1F" is hex,
    // "Empty=" has no value, "2,5" uses a decimal comma and "x" is not a float.
    auto s = storeOf(u"[FR]\nPort=abc\nMdl=$1F\nEnable=1\nOff=0\nEmpty=\nPrc=2,5\nBad=x\n"_s);
    struct Case
    {
        const char *name;
        int got;
        int want;
    };
    // "$1F" reads as 31, so a leading '$' marks a hex number.
    const Case ints[] = {
        {"not a number", s.readInteger(u"FR"_s, u"Port"_s, 4), 4},
        {"hex", s.readInteger(u"FR"_s, u"Mdl"_s, 0), 31},
        {"missing", s.readInteger(u"FR"_s, u"Speed"_s, 7), 7},
        {"missing section", s.readInteger(u"DMDKTM"_s, u"Port"_s, 15243), 15243},
    };
    for (const auto &c : ints) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_TRUE(s.readBool(u"FR"_s, u"Enable"_s, false));
    EXPECT_FALSE(s.readBool(u"FR"_s, u"Off"_s, true));
    // An empty value is not read as false: the default true is returned.
    EXPECT_TRUE(s.readBool(u"FR"_s, u"Empty"_s, true));
    // A decimal comma is accepted, so "2,5" reads as 2.5.
    EXPECT_DOUBLE_EQ(s.readFloat(u"FR"_s, u"Prc"_s, 0), 2.5);
    EXPECT_DOUBLE_EQ(s.readFloat(u"FR"_s, u"Bad"_s, 1.5), 1.5);
}

TEST(IniStore, CommentsSurviveAndNewKeysGoBeforeTheBlankLine)
{
    auto s = storeOf(u"; settings\n[A]\n; note\nx=1\n\n[B]\ny=2"_s);
    // Section "a" finds "[A]". The new key goes after x=1 and before the blank line that separates
    // [A] from [B], so the blank line still ends the section.
    s.writeString(u"a"_s, u"z"_s, u"3"_s);
    EXPECT_EQ(s.lines(),
              (QStringList{u"; settings"_s, u"[A]"_s, u"; note"_s, u"x=1"_s, u"z=3"_s, u""_s, u"[B]"_s, u"y=2"_s}));
    s.deleteKey(u"A"_s, u"X"_s);
    s.eraseSection(u"b"_s);
    EXPECT_EQ(s.readSection(u"A"_s), QStringList{u"z"_s});
    EXPECT_EQ(s.readSections(), QStringList{u"A"_s});
}

TEST(IniStore, KeysAreFoundAfterEveryKindOfChange)
{
    // Repeated keys and sections, letters beyond ASCII, and the changes that move lines about.
    auto s = storeOf(u"[Клиент]\nИмя=Анна\nимя=Вера\n[Б]\nk=1\n[клиент]\nТел=5\nИМЯ=Лена\n\n[Ц]\nk=3"_s);
    // The key appears three times, in three spellings and once in a repeated section, and the
    // first occurrence is the one read.
    EXPECT_EQ(s.readString(u"КЛИЕНТ"_s, u"имя"_s, {}), u"Анна"_s) << "the first occurrence wins";
    EXPECT_EQ(s.readString(u"клиент"_s, u"тел"_s, {}), u"5"_s) << "a repeated section continues the first";
    // readSection lists each key once, in its first spelling, across both copies of the section.
    EXPECT_EQ(s.readSection(u"Клиент"_s), (QStringList{u"Имя"_s, u"Тел"_s}));
    EXPECT_FALSE(s.valueExists(u"Клиент"_s, u"Им"_s));

    s.deleteKey(u"клиент"_s, u"ИМЯ"_s);
    // deleteKey removes every occurrence: if it left one, a later duplicate such as "ИМЯ=Лена"
    // would still be found.
    EXPECT_FALSE(s.valueExists(u"Клиент"_s, u"Имя"_s));
    EXPECT_EQ(s.readString(u"Клиент"_s, u"Тел"_s, {}), u"5"_s) << "keys after a deleted one";
    s.writeString(u"Клиент"_s, u"Адрес"_s, u"Тверь"_s);
    s.writeString(u"Клиент"_s, u"тел"_s, u"6"_s);
    // Writing "тел" updates the existing "Тел" in place and keeps its spelling, while "Адрес" is
    // new and goes to the end.
    EXPECT_EQ(s.readSection(u"Клиент"_s), (QStringList{u"Тел"_s, u"Адрес"_s}));
    EXPECT_EQ(s.readString(u"Клиент"_s, u"адрес"_s, {}), u"Тверь"_s);

    s.eraseSection(u"б"_s);
    EXPECT_EQ(s.readString(u"ц"_s, u"K"_s, {}), u"3"_s) << "sections after an erased one";
    s.writeString(u"Б"_s, u"k"_s, u"2"_s);
    // A section created by a write is appended after the existing ones.
    EXPECT_EQ(s.readSections(), (QStringList{u"Клиент"_s, u"Ц"_s, u"Б"_s}));
    EXPECT_EQ(s.readString(u"б"_s, u"k"_s, {}), u"2"_s);

    // setLines replaces the whole text, so the lookups built from the old text must go too.
    s.setLines({u"[Клиент]"_s, u"Имя=Ира"_s});
    EXPECT_FALSE(s.sectionExists(u"Ц"_s)) << "replacing the text forgets the old sections";
    EXPECT_EQ(s.readString(u"клиент"_s, u"имя"_s, {}), u"Ира"_s);
}

TEST(IniStore, ALargeTextParsesInLinearTime)
{
    // An update-check reply of 110,000 keys, the size that took minutes while keys were compared in pairs.
    constexpr int kKeys = 110'000;
    QStringList lines{u"[Update]"_s};
    for (int i = 0; i < kKeys; ++i)
        lines.append(u"File%1=%2"_s.arg(i).arg(i * 7));
    // A duplicate of File5 in other case at the very end: the first occurrence wins, so File5
    // still reads 5 * 7 = 35.
    lines.append(u"FILE5=repeated"_s);
    ini::MemIniFile s;
    QElapsedTimer t;
    t.start();
    // The timer covers the parse and a read of every 997th key, about 110 lookups.
    s.setLines(lines);
    for (int i = 0; i < kKeys; i += 997)
        ASSERT_EQ(s.readInteger(u"update"_s, u"file%1"_s.arg(i), -1), i * 7);
    // A linear parse takes a fraction of a second even on a loaded machine; pairwise comparing takes minutes.
    EXPECT_LT(t.elapsed(), 20'000);
    EXPECT_EQ(s.readString(u"Update"_s, u"File5"_s, {}), u"35"_s);
    // The repeated FILE5 is not counted twice.
    EXPECT_EQ(s.readSection(u"Update"_s).size(), kKeys);
}

TEST(IniFile, MissingFileIsEmptyAndEveryWriteReachesTheDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Gildmore.ini"_s);
    {
        // Opening a missing file reads as empty and does not create it; the first write creates it
        // on disk.
        ini::IniFile f(path);
        EXPECT_FALSE(f.sectionExists(u"Auth"_s));
        EXPECT_FALSE(QFile::exists(path));
        f.writeString(u"Auth"_s, u"LastLogin"_s, u"Кассир"_s);
        EXPECT_TRUE(f.lastWriteOk());
    }
    // A second object reads the file afresh, which shows the write reached the disk and was not
    // only kept in memory.
    const ini::IniFile again(path);
    EXPECT_EQ(again.readString(u"auth"_s, u"lastlogin"_s, u"Admin"_s), u"Кассир"_s);
}

TEST(IniFile, UnwritableFolderReportsTheFailedWrite)
{
    ini::IniFile f(u"/nonexistent-dir/Gildmore.ini"_s);
    // The folder does not exist, so the write fails, yet the value is still held in memory and
    // reads back as true.
    f.writeBool(u"FR"_s, u"Enable"_s, true);
    EXPECT_FALSE(f.lastWriteOk());
    EXPECT_TRUE(f.readBool(u"FR"_s, u"Enable"_s, false));
}
