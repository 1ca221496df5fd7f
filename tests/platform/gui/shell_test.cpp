/*
 * Checks the shell facade against fakes installed by test::GuiFakes: links open only with an http
 * or https scheme and a host, and paths open as local files. Each check reads the fake afterwards
 * to see what reached the desktop and what was refused before getting there.
 */
#include "platform/gui/fakeshell.h"
#include "support/guifakes.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(Shell, OpensOnlyHttpAndHttpsLinks)
{
    struct Case
    {
        const char *name;
        QString link;
        bool opened;
    };
    // The scheme is matched without regard to case and blanks around the link are trimmed, but
    // "http:" with no "//" host, a bare host with no scheme and an empty string are all refused.
    const Case cases[] = {
        {"https", u"https://update.example.ru/upd_chk2.php"_s, true},
        {"http", u"http://example.ru"_s, true},
        {"scheme in capitals", u"HTTPS://example.ru/page"_s, true},
        {"surrounding blanks", u"  https://example.ru  "_s, true},
        {"file", u"file:///etc/passwd"_s, false},
        {"javascript", u"javascript:alert(1)"_s, false},
        {"custom scheme", u"gmr-update://run"_s, false},
        {"mail", u"mailto:info@example.ru"_s, false},
        {"no scheme", u"www.example.ru"_s, false},
        {"local path", u"/home/user/gmr.mdb"_s, false},
        {"http without host", u"http:example.ru"_s, false},
        {"empty", QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new set of fakes for each case, so launched() counts only this case's call: one for a
        // link that opened, zero for a refused one.
        test::GuiFakes fakes;
        EXPECT_EQ(gui::shell().openLink(c.link), c.opened);
        EXPECT_EQ(fakes.shell.launched().size(), c.opened ? 1u : 0u);
    }
}

TEST(Shell, OpensPathsAsLocalFiles)
{
    test::GuiFakes fakes;
    const QString file = QDir::tempPath() + u"/GldFiles/12/Кольцо - 2024-03-15 10-00-00 (0001).jpg"_s;
    EXPECT_TRUE(gui::shell().openPath(file));
    // An empty path returns false and never reaches the fake, which is why paths() still holds
    // just the one file.
    EXPECT_FALSE(gui::shell().openPath(QString()));
    EXPECT_EQ(fakes.shell.paths(), QStringList{file});
    EXPECT_TRUE(fakes.shell.links().isEmpty());

    // openPath returns whatever the fake reports, so a desktop that found no program gives false.
    fakes.shell.setResult(false); // the desktop found no program for it
    EXPECT_FALSE(gui::shell().openPath(file));
}
