#include "core/frmwait.h"

#include "support/guifakes.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct WaitFixture {
    test::GuiFakes fakes;
    TfrmWait wait;
    QLabel *lbPr = wait.findChild<QLabel *>(u"lbPr"_s);
    QProgressBar *bar = wait.findChild<QProgressBar *>(u"ProgressBar"_s);
};

} // namespace

TEST(BusyWindow, ShowsAfterTheDelayAndOneFullEndClosesNestedLevels)
{
    WaitFixture f;
    f.wait.DoShow(u"Обработка...."_s);
    f.wait.DoShow(u"Печать"_s);
    EXPECT_FALSE(f.wait.isVisible());
    f.fakes.clock.advance(299);
    EXPECT_FALSE(f.wait.isVisible()) << "a job shorter than the delay never shows the window";
    f.fakes.clock.advance(1);
    EXPECT_TRUE(f.wait.isVisible());
    f.wait.DoHide(true);
    EXPECT_TRUE(f.wait.isVisible());
    f.wait.DoShow(u"x"_s);
    f.wait.DoHide(false);
    EXPECT_FALSE(f.wait.isVisible());
    EXPECT_EQ(f.wait.busyLevel(), 0);
    EXPECT_FALSE(f.wait.showPending());
}

TEST(BusyWindow, ChkShowShowsAtOnce)
{
    WaitFixture f;
    f.wait.DoShow(u"x"_s);
    f.wait.ChkShow();
    EXPECT_TRUE(f.wait.isVisible());
    f.wait.DoHide(false);
}

TEST(BusyWindow, ProgressCapsAtHundredAndTheSpinnerTurns)
{
    WaitFixture f;
    f.wait.DoShow(u"x"_s);
    int percent = 90;
    f.wait.DoProgress(percent, 60);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(f.wait.GetProgress(), 100);
    EXPECT_EQ(f.wait.height(), 75);
    QStringList spins{f.lbPr->text()};
    for (int i = 0; i < 4; ++i) {
        f.wait.SetProgress(50);
        spins.append(f.lbPr->text());
    }
    EXPECT_EQ(spins, (QStringList{u"|"_s, u"/"_s, u"-"_s, u"\\"_s, u"|"_s}));
    f.wait.SetProgress(0);
    EXPECT_TRUE(f.bar->isHidden());
    EXPECT_EQ(f.wait.height(), 60);
    f.wait.DoHide(false);
}

TEST(BusyWindow, InputWhileBusyIsDroppedButTheStartingReleaseGoesThroughOnce)
{
    WaitFixture f;
    QWidget form;
    auto *bt = new QPushButton(u"ok"_s, &form);
    int clicks = 0;
    QObject::connect(bt, &QPushButton::clicked, bt, [&] { ++clicks; });
    form.show();

    f.wait.DoShow(u"x"_s);
    QTest::mouseClick(bt, Qt::LeftButton);      // press dropped, release let through once
    QTest::mouseClick(bt, Qt::LeftButton);      // dropped entirely
    QTest::keyClick(bt, Qt::Key_Space);
    f.wait.DoHide(false);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(bt->isDown()) << "no control stays pressed";

    QTest::mouseClick(bt, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "input flows again once idle";
}

TEST(BusyWindow, ShiftF12HidesAStuckWindow)
{
    WaitFixture f;
    f.wait.DoShow(u"x"_s);
    f.wait.ChkShow();
    QTest::keyClick(&f.wait, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_FALSE(f.wait.isVisible());
    EXPECT_FALSE(f.wait.showPending());
    f.wait.DoHide(false);
}
