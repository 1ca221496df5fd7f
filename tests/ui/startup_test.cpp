// The real start-up and shutdown over a temporary program folder and home, offscreen.
#include "ui/startup.h"

#include "controls/dbedit.h"
#include "controls/vemradblookupedit.h"
#include "core/dm.h"
#include "ui/frmsplh.h"
#include "core/login.h"
#include "core/runlock.h"
#include "support/fixturedb.h"
#include "support/guifakes.h"
#include "support/widgettest.h"
#include "ui/frmmain.h"
#include "ui/framcard.h"
#include "ui/frmcfg.h"
#include "printing/frmfprn.h"
#include "printing/frmprn.h"
#include "controls/vemradbgrid.h"
#include "platform/gui/pagecontrol.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture for the real start-up. It points XDG_CONFIG_HOME into a temporary home so the settings
// the run writes land there and not in the user's own configuration. It also seeds the fixture
// database with one receipt item numbered 25-0001, which the tests later find in qrLst and in the
// card.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment is process-wide, so the previous value is kept for TearDown to put back
        // for the tests that follow.
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        // Qt derives its configuration location from this variable on Linux, which is why
        // configDir() can name a folder under `home`.
        qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
        db.item({.recTp = rtRcpt, .n = u"25-0001"_s, .dvcNm = u"Кольцо"_s});
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_savedConfigHome); }

    // The settings folder the run is expected to create. The admin test checks that it is absent
    // before the run and holds the ini file after it.
    QString configDir() const { return home.filePath(u"config/Gildmore"_s); }

    /// Answers the login dialog with `name` and an empty password, or leaves it with "Выход".
    std::unique_ptr<test::ModalAction> answerLogin(const QString &name)
    {
        // The action runs on the next modal dialog, which is the login. Each test checks done() on
        // it afterwards to prove the login was reached at all.
        return std::make_unique<test::ModalAction>([name](QWidget *modal) {
            // An empty name stands for cancelling: the exit button ends the login without any
            // user.
            if (name.isEmpty()) {
                test::clickButton(modal, u"Выход"_s);
                return;
            }
            // No name is typed. The test only checks that the remembered last login is
            // preselected, so any non-empty `name` logs in as Admin with an empty password.
            auto *nm = test::findByName<TvemraDBLookupEdit>(modal, u"lcbNm"_s);
            EXPECT_EQ(nm->Text(), u"Admin"_s); // LastLogin's default
            test::clickButton(modal, u"OK"_s);
        });
    }

    // The program folder with its database. RunGmr gets its path through db.dir(), and the tests
    // read back through it what shutdown wrote.
    FixtureDb db;
    QTemporaryDir home;
    // Records the message boxes instead of showing them, so gui.boxes.shown() lists what the run
    // said.
    test::GuiFakes gui;

private:
    QByteArray m_savedConfigHome;
};

} // namespace

TEST_F(StartupTest, WrongSchemaVersionEndsWithAMessageAndNoLogin)
{
    // A schema version the program refuses, so start-up stops before the login.
    db.exec(u"UPDATE DBInfo SET DBVer = '20200101'"_s);
    bool shown = false;
    // RunGmr runs start-up, the event loop and shutdown. MainShown is called once the main window
    // is up, so `shown` tells whether start-up got that far.
    const int code = RunGmr({.ProgramDir = db.dir(), .MainShown = [&](TfrmMain &) { shown = true; }});
    // The refusal is a failure exit, unlike the cancelled login below, which returns 0.
    EXPECT_NE(code, 0);
    // Exactly one box: the version message and nothing else.
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    EXPECT_EQ(gui.boxes.shown().front().text, u"Неверная версия БД."_s);
    EXPECT_EQ(CurrentUser().Name, u"Admin"_s); // the login, which empties the name first, never ran
    EXPECT_FALSE(shown);
}

TEST_F(StartupTest, CancelledLoginEndsWithoutTheMainWindow)
{
    bool shown = false;
    const auto login = answerLogin(QString());
    const int code = RunGmr({.ProgramDir = db.dir(), .MainShown = [&](TfrmMain &) { shown = true; }});
    EXPECT_TRUE(login->done());
    // Leaving the login is not an error, so the exit code is 0.
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(shown);
    // The login clears the current user's name before it asks, so a cancel leaves it empty.
    EXPECT_EQ(CurrentUser().Name, QString());
}

TEST_F(StartupTest, AdminLogsInRunsAndShutdownPostsThePendingEdit)
{
    // Checked up front so that the folder existing at the end proves this run created it.
    ASSERT_FALSE(QDir(configDir()).exists());
    QString caption;
    bool splashGone = false;
    bool lockedWhileRunning = false;
    const auto login = answerLogin(u"Admin"_s);
    // Everything in MainShown runs after the splash should be gone, so checking frmSplh() here
    // shows that the splash closes before the main window appears.
    const int code = RunGmr({.ProgramDir = db.dir(), .MainShown = [&](TfrmMain &frm) {
                                 caption = frm.windowTitle();
                                 splashGone = frmSplh() == nullptr;
                                 // The zero-delay timer defers the work until the event loop runs.
                                 // The window is then fully shown, and frm.close() ends that loop
                                 // from inside it.
                                 QTimer::singleShot(0, &frm, [&] {
                                     TRunLock updater;
                                     // An exclusive lock, as the updater takes it, must fail while
                                     // the program holds its own lock on the folder.
                                     lockedWhileRunning = !updater.tryLock(db.dir(), TRunLock::Mode::Exclusive);
                                     TDM &dm = DM();
                                     ASSERT_TRUE(dm.qrLst.Locate(u"N"_s, u"25-0001"_s));
                                     // The edit is left pending on purpose. Only shutdown can post
                                     // it, and the check after RunGmr reads the new DvcNm straight
                                     // from the database.
                                     dm.qrLst.Edit();
                                     dm.qrLst.FieldByName(u"DvcNm"_s).SetAsString(u"Кольцо с камнем"_s);
                                     frm.close();
                                 });
                             }});
    EXPECT_TRUE(login->done());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(caption, u"Gildmore - [Admin]"_s);
    EXPECT_TRUE(splashGone);
    EXPECT_TRUE(QDir(configDir()).exists());
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_EQ(db.scalar(u"SELECT DvcNm FROM Dvc WHERE N = '25-0001'"_s).toString(), u"Кольцо с камнем"_s);
    TRunLock updater;
    // With RunGmr returned, the folder's lock is free again for an exclusive taker.
    EXPECT_TRUE(updater.tryLock(db.dir(), TRunLock::Mode::Exclusive)); // no gmr runs any more
    // The ini file is written by shutdown, after the folder check above has passed.
    EXPECT_TRUE(QFile::exists(configDir() + u"/Gildmore.ini"_s));
}

// The running program speaks Russian in Qt's own dialogs too, reads numbers the Russian way where the
// system has no locale, opens the settings over its main window and shows the about box whole.
TEST_F(StartupTest, DialogsAreRussianAndPlacedOverTheMainWindow)
{
    // The run changes the default locale. The guard restores the one in effect before, so the
    // following tests keep their own.
    const QLocale savedLocale;
    const auto restoreLocale = qScopeGuard([&savedLocale] { QLocale::setDefault(savedLocale); });
    const auto login = answerLogin(u"Admin"_s);
    const int code = RunGmr(
        {.ProgramDir = db.dir(), .MainShown = [&](TfrmMain &frm) {
             QTimer::singleShot(0, &frm, [&frm] {
                 // Kept inside the offscreen screen so the centring check below is not skewed by
                 // the window being clamped to the screen edge.
                 frm.setGeometry(20, 20, 760, 560); // inside the offscreen screen
                 QFileDialog files(&frm);
                 // A non-native dialog builds Qt's own widgets, such as lookInLabel, whose text
                 // shows whether Qt's translations were loaded.
                 files.setOption(QFileDialog::DontUseNativeDialog);
                 const auto *lookIn = test::findByName<QLabel>(&files, u"lookInLabel"_s);
                 EXPECT_NE(lookIn->text(), u"Look in:"_s);
                 // Any Cyrillic letter is enough to tell a translated label from the untranslated
                 // one.
                 EXPECT_TRUE(lookIn->text().contains(QRegularExpression(u"[А-Яа-я]"_s)));
                 // Only without a system locale does the program's own choice of number format
                 // apply. Otherwise the system's decimal point stands and is not checked.
                 if (QLocale::system().language() == QLocale::C) {
                     EXPECT_EQ(QLocale().decimalPoint(), u","_s);
                 }

                 const test::ModalAction settings([&frm](QWidget *modal) {
                     EXPECT_EQ(modal->objectName(), u"frmCfg"_s);
                     EXPECT_EQ(modal->parentWidget(), &frm);
                     // The settings window must sit centred over the main window. A centre offset
                     // of (3,1) passes the 4-pixel Manhattan limit; (3,2) does not.
                     const QPoint offset = modal->frameGeometry().center() - frm.frameGeometry().center();
                     EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
                     modal->close();
                 });
                 test::findByName<QToolButton>(&frm, u"btCfg"_s)->click();
                 EXPECT_TRUE(settings.done());

                 const test::ModalAction about([](QWidget *modal) {
                     // The about box must be wide enough that the slogan fits on one line, which
                     // the next check measures as under two line spacings.
                     EXPECT_GE(modal->width(), 340);
                     const auto *slogan = test::findByName<QLabel>(modal, u"lbSlogan"_s);
                     EXPECT_LT(slogan->height(), 2 * slogan->fontMetrics().lineSpacing());
                     // Each label must be both visible and non-empty, so none is hidden, squeezed
                     // out or left blank.
                     for (const char *name : {"lbAppNm", "lbSlogan", "lbCopyright", "lbURL"}) {
                         const auto *label = test::findByName<QLabel>(modal, QString::fromLatin1(name));
                         EXPECT_TRUE(label->isVisible()) << name;
                         EXPECT_FALSE(label->text().isEmpty()) << name;
                     }
                     test::clickButton(modal, u"OK"_s);
                 });
                 test::findByName<QToolButton>(&frm, u"btAppInfo"_s)->click();
                 EXPECT_TRUE(about.done());
                 frm.close();
             });
         }});
    EXPECT_TRUE(login->done());
    EXPECT_EQ(code, 0);
}

// The print dialog, the reference books, the tree, the users and settings windows, the card and the cash desk and
// documents pages are made when first used: each opens from the running program's commands as it would had it been made
// at start-up, and goes at shutdown.
TEST_F(StartupTest, WindowsMadeOnFirstUseOpenFromTheRunningProgram)
{
    const auto login = answerLogin(u"Admin"_s);
    QStringList opened;
    QString cardN;
    const int code = RunGmr({.ProgramDir = db.dir(), .MainShown = [&](TfrmMain &frm) {
                                 QTimer::singleShot(0, &frm, [&] {
                                     // Nothing made on first use may exist yet. Each check below
                                     // is matched by the window or page appearing once its command
                                     // is used.
                                     EXPECT_EQ(frm.findChild<TframCard *>(), nullptr);
                                     EXPECT_EQ(frmCfg(), nullptr);
                                     EXPECT_EQ(frm.dbgCshAll, nullptr);
                                     EXPECT_EQ(frm.dbgDocsLst, nullptr);
                                     // The print dialog has no accessor, so it is looked for among
                                     // all top-level windows.
                                     for (QWidget *w : QApplication::topLevelWidgets())
                                         EXPECT_EQ(qobject_cast<TfrmPrn *>(w), nullptr);
                                     EXPECT_EQ(frmFPrn(), nullptr);
                                     {
                                         const test::ModalAction look([&](QWidget *modal) {
                                             opened << modal->objectName();
                                             auto *prn = qobject_cast<TfrmPrn *>(modal);
                                             ASSERT_NE(prn, nullptr);
                                             // The open-session button follows FRInUse() exactly,
                                             // enabled or disabled.
                                             EXPECT_EQ(prn->btFROpenSession->isEnabled(), FRInUse());
                                             EXPECT_EQ(prn->parentWidget(), &frm);
                                             modal->close();
                                         });
                                         QTest::mouseClick(frm.btPrn, Qt::LeftButton);
                                         EXPECT_TRUE(look.done());
                                         // Opening the print dialog must not create frmFPrn along
                                         // with it.
                                         EXPECT_EQ(frmFPrn(), nullptr);
                                     }
                                     {
                                         const test::ModalAction look([&](QWidget *modal) {
                                             opened << modal->objectName();
                                             const auto *port = test::findByName<QSpinBox>(modal, u"seFRPort"_s);
                                             // The settings window reads its values when it opens:
                                             // the port field shows 4 for this fixture's settings.
                                             EXPECT_EQ(port->value(), 4);
                                             modal->close();
                                         });
                                         QTest::mouseClick(frm.btCfg, Qt::LeftButton);
                                         EXPECT_TRUE(look.done());
                                     }
                                     // The pages through their tabs: each shows its grid over its data.
                                     QTabBar *tabs = frm.pcMain->tabBar();
                                     // Clicking the tab itself creates the cash page's grid.
                                     // ASSERT stops the test there, since the lines below
                                     // dereference the pointer.
                                     QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
                                     ASSERT_NE(frm.dbgCshAll, nullptr);
                                     EXPECT_TRUE(frm.dbgCshAll->isVisible());
                                     EXPECT_TRUE(frm.btAddCshAll->isVisible());
                                     EXPECT_EQ(frm.dbgCshAll->DataSet(), &DM().qrCshAll);
                                     QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
                                     ASSERT_NE(frm.dbgDocsLst, nullptr);
                                     EXPECT_TRUE(frm.dbgDocsLst->isVisible());
                                     EXPECT_EQ(frm.dbgDocsLst->DataSet(), &DM().qrGrpDoc);
                                     // A freshly made documents page shows its waiting page in the
                                     // details notebook.
                                     EXPECT_EQ(frm.nbDocsDtls->currentWidget(), frm.nbpDocsDtls_Wait);
                                     // Back to the list page, so the list commands and tbLstEdt
                                     // act on the item list.
                                     QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
                                     // miClnt comes twice: the window made on first use must open
                                     // again on a second use, so `opened` holds frmHdBk twice.
                                     for (QAction *item : {frm.miClnt, frm.miMat, frm.miUsers, frm.miClnt}) {
                                         const test::ModalAction look([&](QWidget *modal) {
                                             opened << modal->objectName();
                                             modal->close();
                                         });
                                         item->trigger();
                                         EXPECT_TRUE(look.done()) << item->objectName().toStdString();
                                     }
                                     // The card opens on the current record, so the record is
                                     // located before the edit button is clicked.
                                     ASSERT_TRUE(DM().qrLst.Locate(u"N"_s, u"25-0001"_s));
                                     frm.tbLstEdt->click();
                                     const auto *card = frm.findChild<TframCard *>();
                                     ASSERT_NE(card, nullptr);
                                     EXPECT_TRUE(card->isVisible());
                                     cardN = card->dbeDocN->text();
                                     frm.close();
                                 });
                             }});
    EXPECT_TRUE(login->done());
    EXPECT_EQ(code, 0);
    // The order of `opened` follows the order of the commands: print, settings, then the four menu
    // items.
    EXPECT_EQ(opened,
              (QStringList{u"frmPrn"_s, u"frmCfg"_s, u"frmHdBk"_s, u"frmTreeHB"_s, u"frmUsrs"_s, u"frmHdBk"_s}));
    EXPECT_EQ(cardN, u"25-0001"_s);
}
