/*
 * Tests the about box and the splash window against a fixture database and a fake GUI layer whose
 * clock, shell links and message boxes the tests read back. AboutTest opens the database, points
 * the update checker at it and resets the about texts and executable name before and after each
 * test, so one test's settings do not carry into the next. The about box is shown and the event
 * loop is run a few rounds by settle before labels are compared, since the update panel fills in
 * after show. The splash tests use the global ShowSplh, frmSplh and HideSplh calls and need no
 * fixture.
 */
#include "core/dmfixture.h"
#include "core/exever.h"
#include "core/updchk.h"
#include "ui/frmabout.h"
#include "ui/frmsplh.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// qCompress puts a four-byte length before the zlib stream; dropping it leaves the bare stream,
// the form these tests hand to StoreReply.
QByteArray replyOf(const QByteArray &ini)
{
    return qCompress(ini).mid(4);
}

void settle()
{
    // Five rounds also run events posted while earlier ones were handled; a single round could
    // leave the update panel unfilled.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class AboutTest : public DmFixture
{
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        ASSERT_TRUE(dm.OpenDB());
        chk.SetDataModule(&dm.DB, &dm.qrDBInfo);
        chk.Cfg.URL = u"https://upd.example/upd_chk2.php"_s;
        AboutTexts() = TAboutTexts();
        SetExeFileName(QStringLiteral(GMR_EXE_FILE));
    }
    void TearDown() override
    {
        SetExeFileName({});
        AboutTexts() = TAboutTexts();
        DmFixture::TearDown();
    }

    TUpdChk chk;
};

} // namespace

TEST_F(AboutTest, ShowsTheProgramVersionAndOnlyThePanelsThatHaveAnAddress)
{
    struct Case
    {
        const char *name;
        QString site;
        QString updUrl;
    };
    const Case cases[] = {{"both", u"https://gildmore.example"_s, chk.Cfg.URL},
                          {"no site", {}, chk.Cfg.URL},
                          {"no update site", u"https://gildmore.example"_s, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AboutTexts().SiteURL = c.site;
        // Cleared so the slogan label is expected hidden in every case.
        AboutTexts().Slogan.clear();
        chk.Cfg.URL = c.updUrl;
        TfrmAbout box;
        box.show();
        settle();
        EXPECT_EQ(box.lbVer->text(), QStringLiteral(GMR_VERSION_TEXT));
        EXPECT_EQ(box.pnlSite->isVisible(), !c.site.isEmpty());
        EXPECT_EQ(box.pnlUpd->isVisible(), !c.updUrl.isEmpty());
        EXPECT_FALSE(box.lbSlogan->isVisible());
        EXPECT_EQ(box.lbAppNm->text(), u"Gildmore"_s);
        box.close();
    }
}

TEST_F(AboutTest, UpdatePanelShowsTheCachedAnswerAndOpensTheUpdatePage)
{
    // The fake clock's time becomes the check time that lbChkDt is expected to show below.
    gui.clock.setNow(QDateTime(QDate(2025, 6, 1), QTime(9, 30, 15)));
    ASSERT_TRUE(chk.StoreReply(replyOf("[Data]\nProgActVer=2099.1.1.1\nUpdPageURL=https://upd.example/new\nFileID=3\n"),
                               false));
    // Switched on here so the box can be seen pausing it, and turning it back on once the block's
    // end destroys the box.
    chk.Timer().Enable(true);
    {
        TfrmAbout box;
        box.show();
        EXPECT_FALSE(chk.Timer().Enabled()); // rests while the box is open
        // The check label stays disabled until the queued loading runs inside settle.
        EXPECT_FALSE(box.lbChkUpd->isEnabled());
        settle();
        EXPECT_TRUE(box.lbChkUpd->isEnabled());
        EXPECT_EQ(box.lbUpd->text(), u"Доступно обновление"_s);
        EXPECT_TRUE(box.lbUpd->font().underline());
        EXPECT_EQ(box.lbChkDt->text(), u"проверено 01.06.2025 09:30:15"_s);
        EXPECT_TRUE(chk.UpdAvl());
        QTest::mouseClick(box.lbUpd, Qt::LeftButton);
        EXPECT_EQ(gui.shell.links(), QStringList{u"https://upd.example/new"_s});
        QTest::mouseClick(box.btOk, Qt::LeftButton);
    }
    EXPECT_TRUE(chk.Timer().Enabled());
}

TEST_F(AboutTest, UnreadableCacheShowsNoUpdates)
{
    // Changes the stored check date beside the cached reply; the box is then expected to treat the
    // cache as unreadable: bold plain text, no date, no link.
    db.exec(u"UPDATE DBInfo SET UChkDt = 45000"_s);
    TfrmAbout box;
    box.show();
    settle();
    EXPECT_EQ(box.lbUpd->text(), u"Обновлений нет"_s);
    EXPECT_TRUE(box.lbUpd->font().bold());
    EXPECT_TRUE(box.lbChkDt->text().isEmpty());
    QTest::mouseClick(box.lbUpd, Qt::LeftButton); // no link look: nothing opens
    EXPECT_TRUE(gui.shell.links().isEmpty());
}

TEST_F(AboutTest, ALinkThatIsNotAWebAddressIsRefusedWithAWarning)
{
    ASSERT_TRUE(
        chk.StoreReply(replyOf("[Data]\nProgActVer=2099.1.1.1\nUpdPageURL=file:///etc/passwd\nFileID=3\n"), false));
    // OpenUpdPage takes the address that ReadUpdData loaded, so the read has to come first.
    ASSERT_TRUE(chk.ReadUpdData(&dm.qrDBInfo));
    OpenUpdPage();
    EXPECT_TRUE(gui.shell.links().isEmpty());
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"Error open link.\n\rWindows error: not an http or https address."_s});
}

// The italic description, drawn with its font alone, looks as it would with every stand-in font at hand:
// no letter of it is missing.
TEST(Splash, DescriptionLooksAsWithStandInFonts)
{
    ShowSplh(u"Gildmore"_s, u" Выполняется запуск..."_s, QIcon(), u"ПО для ювелирной мастерской"_s);
    QLabel *desc = frmSplh()->lbAppDesc;
    const QImage shown = desc->grab().toImage();
    // PreferDefault lets Qt fill missing letters from other fonts; an equal image means the
    // label's own font drew every letter.
    QFont merging = desc->font();
    merging.setStyleStrategy(QFont::PreferDefault);
    desc->setFont(merging);
    EXPECT_EQ(shown, desc->grab().toImage());
    HideSplh();
}

TEST(Splash, ShowsUpdatesAndFreesItself)
{
    ShowSplh(u"Gildmore"_s, u" Выполняется запуск..."_s, QIcon(), u"ПО для ювелирной мастерской"_s);
    QPointer<TfrmSplh> splh = frmSplh();
    ASSERT_TRUE(splh);
    EXPECT_TRUE(splh->isVisible());
    EXPECT_EQ(splh->lbAppNm->text(), u"Gildmore"_s);
    EXPECT_EQ(splh->lbAppDesc->text(), u"ПО для ювелирной мастерской"_s);
    EXPECT_EQ(splh->pnlTxt->text(), u" Выполняется запуск..."_s);
    const QRect area = splh->screen()->availableGeometry();
    // Two pixels of slack allow for rounding of the centre.
    EXPECT_LE((splh->frameGeometry().center() - area.center()).manhattanLength(), 2) << "centred on the screen";
    // An empty name and description leave the shown ones in place; only the status text changes,
    // on the same window.
    ShowSplh({}, u"Загрузка модуля"_s, QIcon(), {});
    EXPECT_EQ(frmSplh(), splh.data());
    EXPECT_EQ(splh->pnlTxt->text(), u"Загрузка модуля"_s);
    EXPECT_EQ(splh->lbAppNm->text(), u"Gildmore"_s);
    HideSplh();
    EXPECT_EQ(frmSplh(), nullptr);
    // HideSplh only schedules the deletion; running deferred deletes here lets the QPointer see
    // the window gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(splh);
}
