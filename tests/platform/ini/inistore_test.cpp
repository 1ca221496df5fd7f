#include "platform/ini/inistore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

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
    EXPECT_EQ(s.lines(), (QStringList{u"[AutoNum]"_s, u"Fmt=[N]"_s, u"NumCharCnt=6"_s}));
}

TEST(IniStore, TypedReadsFallBackToDefaults)
{
    auto s = storeOf(u"[FR]\nPort=abc\nMdl=$1F\nEnable=1\nOff=0\nEmpty=\nPrc=2,5\nBad=x\n"_s);
    struct Case
    {
        const char *name;
        int got;
        int want;
    };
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
    EXPECT_TRUE(s.readBool(u"FR"_s, u"Empty"_s, true));
    EXPECT_DOUBLE_EQ(s.readFloat(u"FR"_s, u"Prc"_s, 0), 2.5);
    EXPECT_DOUBLE_EQ(s.readFloat(u"FR"_s, u"Bad"_s, 1.5), 1.5);
}

TEST(IniStore, CommentsSurviveAndNewKeysGoBeforeTheBlankLine)
{
    auto s = storeOf(u"; settings\n[A]\n; note\nx=1\n\n[B]\ny=2"_s);
    s.writeString(u"a"_s, u"z"_s, u"3"_s);
    EXPECT_EQ(s.lines(),
              (QStringList{u"; settings"_s, u"[A]"_s, u"; note"_s, u"x=1"_s, u"z=3"_s, u""_s, u"[B]"_s, u"y=2"_s}));
    s.deleteKey(u"A"_s, u"X"_s);
    s.eraseSection(u"b"_s);
    EXPECT_EQ(s.readSection(u"A"_s), QStringList{u"z"_s});
    EXPECT_EQ(s.readSections(), QStringList{u"A"_s});
}

TEST(IniFile, MissingFileIsEmptyAndEveryWriteReachesTheDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Gildmore.ini"_s);
    {
        ini::IniFile f(path);
        EXPECT_FALSE(f.sectionExists(u"Auth"_s));
        EXPECT_FALSE(QFile::exists(path));
        f.writeString(u"Auth"_s, u"LastLogin"_s, u"Кассир"_s);
        EXPECT_TRUE(f.lastWriteOk());
    }
    const ini::IniFile again(path);
    EXPECT_EQ(again.readString(u"auth"_s, u"lastlogin"_s, u"Admin"_s), u"Кассир"_s);
}

TEST(IniFile, UnwritableFolderReportsTheFailedWrite)
{
    ini::IniFile f(u"/nonexistent-dir/Gildmore.ini"_s);
    f.writeBool(u"FR"_s, u"Enable"_s, true);
    EXPECT_FALSE(f.lastWriteOk());
    EXPECT_TRUE(f.readBool(u"FR"_s, u"Enable"_s, false));
}
