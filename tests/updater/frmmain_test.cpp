/*
 * Drives the updater's wizard window through its pages, from the release text to the folder and
 * then the log. GuiFakes records the message boxes and answers the folder dialog, and each test
 * runs over an Installation holding an old program. The Wizard helper builds and shows the window
 * with an empty password setting and records the exit code passed to Finish. page() reads the
 * object name of the page control's active page, so tests can tell where the wizard stands after
 * each click on btNext.
 */
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "support/guifakes.h"
#include "support/widgettest.h"
#include "updater/frmmain.h"
#include "updater/installation.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace test;

namespace {

/// The wizard over an installation, with the fakes of the GUI kit and its end recorded.
struct Wizard
{
    // `fakes` is declared before `frm`, so it is constructed first and the GUI kit is already
    // faked when the window is built and shown.
    explicit Wizard(Installation &inst, const QString &initialDir) : frm(inst.release, inst.payload, initialDir)
    {
        frm.PasswordSetting = [] { return QString(); };
        // `finished` stays -1 until Finish is called, which lets a test tell "not ended" from
        // either exit code.
        frm.Finish = [this](int code) { finished = code; };
        frm.show();
    }
    QString page() const { return findByName<gui::PageControl>(&frm, u"pcMain"_s)->activePage()->objectName(); }
    void next() { QTest::mouseClick(findByName<QPushButton>(&frm, u"btNext"_s), Qt::LeftButton); }

    GuiFakes fakes;
    updater::TfrmMain frm;
    int finished = -1;
};

} // namespace

TEST(UpdaterWizard, ShowsTheReleaseThenTheFolderThenTheLog)
{
    Installation inst;
    Wizard w(inst, inst.dir + u"nowhere"_s);
    EXPECT_EQ(w.frm.windowTitle(), u"Обновление Gildmore"_s);
    EXPECT_EQ(w.page(), u"ts1"_s);
    EXPECT_EQ(findByName<QLabel>(&w.frm, u"lbHdr"_s)->text(),
              u"Это обновление предназначено для версии: 2025.3.13.1504, 2025.5.16.956\n"
              "Версия программы после обновления: 2026.12.14.1"_s);
    EXPECT_TRUE(findByName<QPlainTextEdit>(&w.frm, u"mNews"_s)->toPlainText().startsWith(u"Изменения:\n1. "_s));

    w.next();
    EXPECT_EQ(w.page(), u"ts2"_s);
    auto *deDir = findByName<QLineEdit>(&w.frm, u"deDir"_s);
    // The folder page is prefilled with the initial folder given to the window.
    EXPECT_EQ(deDir->text(), inst.dir + u"nowhere"_s);

    // A folder without the program: the message, and the folder page again to correct it.
    w.next();
    // inst.dir ends with a slash, so the message shows the typed folder as `dir` followed directly
    // by "nowhere".
    EXPECT_EQ(w.fakes.boxes.texts(), QStringList{u"В папке %1nowhere программа не найдена!"_s.arg(inst.dir)});
    EXPECT_EQ(w.page(), u"ts2"_s);
    // The wizard stays on the folder page with Next enabled, so the folder can be corrected and
    // tried again.
    EXPECT_TRUE(findByName<QPushButton>(&w.frm, u"btNext"_s)->isEnabled());
    EXPECT_EQ(w.finished, -1);

    // The fake folder dialog answers with tmp.path(), which has no final slash, and the field
    // takes that answer as it is.
    w.fakes.files.answer(inst.tmp.path());
    QTest::mouseClick(findByName<QToolButton>(&w.frm, u"deDirButton"_s), Qt::LeftButton);
    EXPECT_EQ(deDir->text(), inst.tmp.path());
    // The boxes are cleared so that only the success box of the next step is compared.
    w.fakes.boxes.clear();
    w.next();
    EXPECT_EQ(w.page(), u"ts3"_s);
    EXPECT_EQ(findByName<QPlainTextEdit>(&w.frm, u"mUpdLog"_s)->toPlainText(),
              u"Проверка текущей версии Gildmore...\nОбновление файла %1gmr... - OK"_s.arg(inst.dir));
    EXPECT_EQ(w.fakes.boxes.texts(), QStringList{u"Обновление прошло успешно!"_s});
    EXPECT_EQ(w.finished, 0);
    EXPECT_EQ(w.frm.ExitCode(), 0);
    // The busy cursor set during the update must be taken down again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(readAll(inst.dir + u"gmr"_s), inst.newProgram);
}

TEST(UpdaterWizard, ARefusedVersionEndsTheUpdaterWithAFailureCode)
{
    Installation inst;
    // A program that is already at the new version is refused. Because the refusal ends the
    // updater, `finished` becomes 1 instead of the folder page coming back.
    writeAll(inst.dir + u"gmr"_s, fakeProgram({kNew}));
    Wizard w(inst, inst.dir);
    w.next();
    w.next();
    EXPECT_EQ(w.fakes.boxes.shown().size(), 1u);
    EXPECT_EQ(w.finished, 1);
    EXPECT_EQ(w.frm.ExitCode(), 1);
}

TEST(UpdaterWizard, OffersTheUpdatersFolderWhenItHoldsTheProgram)
{
    Installation inst;
    // The updater's own folder is offered when it holds the program; otherwise the offer is the
    // program's folder name under the given home.
    EXPECT_EQ(updater::DefaultProgramDir(inst.tmp.path(), u"/home/u"_s), inst.tmp.path());
    EXPECT_EQ(updater::DefaultProgramDir(inst.tmp.path() + u"/x"_s, u"/home/u"_s), u"/home/u/Gildmore"_s);
}

TEST(UpdaterWizard, OpensCentredOnTheScreen)
{
    Installation inst;
    GuiFakes fakes;
    updater::TfrmMain frm(inst.release, inst.payload, inst.dir);
    // Placed before it shows; the window manager's frame is only estimated then.
    const QRect area = frm.screen()->availableGeometry();
    // The window is measured before it is shown, so only its estimated frame is known. The
    // 20-pixel tolerance allows for that.
    EXPECT_NEAR(frm.x() + frm.width() / 2, area.center().x(), 20);
    EXPECT_NEAR(frm.y() + frm.height() / 2, area.center().y(), 20);
}
