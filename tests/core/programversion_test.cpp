/*
 * Checks the built program file against what the build wrote into it. The version-resource strings
 * are read back from the file. The test also checks that the busy-window functions plugins call by
 * name are defined in the file's dynamic string table.
 */
#include "core/exever.h"
#include "platform/base/elfsection.h"
#include "platform/base/fileversioninfo.h"

#include <QString>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ProgramVersion, TheBuiltProgramCarriesTheVersionTheBuildWrote)
{
    ver::TFileVersionInfo info;
    info.setFileName(QStringLiteral(GMR_EXE_FILE));
    EXPECT_EQ(info.lastValue(u"FileVersion"_s), QStringLiteral(GMR_VERSION_TEXT));
    EXPECT_EQ(info.lastValue(u"ProductName"_s), u"Gildmore"_s);
    EXPECT_EQ(info.lastValue(u"FileDescription"_s), u"ПО для ювелирной мастерской"_s);
    // VerToInt64 turning the same version text into a positive number shows that the written
    // version parses as a version.
    EXPECT_GT(VerToInt64(QStringLiteral(GMR_VERSION_TEXT)), 0);
}

TEST(ProgramVersion, TheProgramExportsTheBusyWindowForPlugins)
{
    // Names in the dynamic string table that the program defines itself: it imports none of them.
    const auto names = elf::readSection(QStringLiteral(GMR_EXE_FILE), ".dynstr");
    ASSERT_TRUE(names.has_value());
    // Each name is searched with a NUL on both sides, so a longer symbol that merely contains the
    // name does not count as a match.
    for (const char *name : {"WaitShow", "WaitText", "WaitHide", "SetProgress", "GetProgress"})
        EXPECT_TRUE(names->contains(QByteArray(1, '\0') + name + '\0')) << name;
}
