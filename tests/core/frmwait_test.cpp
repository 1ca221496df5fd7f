#include "core/frmwait.h"

#include "platform/gui/boundary.h"
#include "support/busywatch.h"
#include "support/guifakes.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct WaitFixture
{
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

// The picture, looked up when the window first shows, is there the first time it is seen and stays.
TEST(BusyWindow, ShowsTheInformationPictureWhenSeen)
{
    WaitFixture f;
    const auto *img = f.wait.findChild<QLabel *>(u"Img"_s);
    const QImage expected = f.wait.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48).toImage();
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        f.wait.DoShow(u"x"_s);
        f.wait.ChkShow();
        ASSERT_TRUE(f.wait.isVisible());
        EXPECT_EQ(img->pixmap().toImage(), expected);
        EXPECT_EQ(img->size(), QSize(48, 48));
        f.wait.DoHide(false);
    }
}

TEST(BusyWindow, ChkShowShowsAtOnce)
{
    WaitFixture f;
    f.wait.DoShow(u"x"_s);
    f.wait.ChkShow();
    EXPECT_TRUE(f.wait.isVisible());
    f.wait.DoHide(false);
}

TEST(BusyWindow, ChkShowLeavesTheWindowOnScreenAndPaintedBeforeWorkThatBlocks)
{
    WaitFixture f;
    test::PaintCount count;
    f.wait.findChild<QLabel *>(u"lbText"_s)->installEventFilter(&count);
    f.wait.DoShow(u"Загрузка файла..."_s);
    f.wait.ChkShow();
    // The work starts here and processes no event until it ends: what the user sees is what is there now.
    ASSERT_NE(f.wait.windowHandle(), nullptr);
    EXPECT_TRUE(f.wait.windowHandle()->isExposed());
    EXPECT_GT(count.paints, 0);
    f.wait.DoHide(false);
}

TEST(BusyWindow, AStepOnAWorkerLetsTheWindowAppearAfterItsDelayAndRepaint)
{
    // The real clock: the delay runs out while the step is still working.
    TfrmWait wait;
    test::PaintCount count;
    wait.findChild<QLabel *>(u"lbText"_s)->installEventFilter(&count);
    QElapsedTimer clock;
    clock.start();
    wait.DoShow(u"Загрузка файлов"_s);
    qint64 paintedAt = -1;
    runBusyStep([&] {
        // The step lasts until the busy window has been painted (bounded, so a fault fails the test).
        const QDeadlineTimer cap(60'000);
        while (count.paints == 0 && !cap.hasExpired())
            QThread::msleep(2);
        if (count.paints > 0)
            paintedAt = clock.elapsed();
    });
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(paintedAt, 285) << "the window appears after its delay, while the step runs";
    EXPECT_TRUE(wait.isVisible());
    EXPECT_TRUE(wait.windowHandle()->isExposed());
    const int before = count.paints;
    wait.DoText(u"Загрузка файлов - 50%"_s);
    EXPECT_GT(count.paints, before);
    wait.DoHide(false);

    // What the step throws reaches the caller, and a result comes back.
    EXPECT_THROW(runBusyStep([] { throw std::runtime_error("unreadable"); }), std::runtime_error);
    EXPECT_EQ(busyStepResult([] { return 42; }), 42);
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
    QTest::mouseClick(bt, Qt::LeftButton); // press dropped, release let through once
    QTest::mouseClick(bt, Qt::LeftButton); // dropped entirely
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

// Shift+F12 is the way out of a level nobody ended: every level ends and input flows again.
TEST(BusyWindow, ShiftF12EndsEveryLevelAndLetsInputThrough)
{
    WaitFixture f;
    QWidget form;
    auto *bt = new QPushButton(u"ok"_s, &form);
    int clicks = 0;
    QObject::connect(bt, &QPushButton::clicked, bt, [&] { ++clicks; });
    form.show();
    f.wait.DoShow(u"x"_s);
    f.wait.DoShow(u"leaked"_s);
    f.wait.ChkShow();
    QTest::keyClick(&f.wait, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_EQ(f.wait.busyLevel(), 0);
    QTest::mouseClick(bt, Qt::LeftButton);
    QTest::mouseClick(bt, Qt::LeftButton);
    EXPECT_EQ(clicks, 2) << "no input is dropped after the escape";
}

// Ending with no level open pumps nothing: a key queued meanwhile is not delivered in the middle of
// the caller's work (a failing write reporting itself).
TEST(BusyWindow, EndingWhenIdleDeliversNoQueuedInput)
{
    WaitFixture f;
    QWidget form;
    auto *bt = new QPushButton(u"ok"_s, &form);
    int clicks = 0;
    QObject::connect(bt, &QPushButton::clicked, bt, [&] { ++clicks; });
    form.show();
    QCoreApplication::postEvent(bt, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s));
    QCoreApplication::postEvent(bt, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s));
    f.wait.DoHide(false);
    EXPECT_EQ(clicks, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

namespace {

/// Records the busy level each error box found.
class LevelAtBox final : public gui::MessageBoxes
{
public:
    explicit LevelAtBox(TfrmWait &wait) : m_wait(wait) {}
    gui::Button exec(QWidget *, const gui::Box &) override
    {
        levels.push_back(m_wait.busyLevel());
        return gui::Button::Ok;
    }
    std::vector<int> levels;

private:
    TfrmWait &m_wait;
};

} // namespace

// An exception ends the busy scope it passes through, and the application's error box never appears
// while input is dropped.
TEST(BusyWindow, ExceptionsEndTheLevelAndTheErrorBoxTakesInput)
{
    WaitFixture f;
    LevelAtBox boxes(f.wait);
    const gui::ScopedBoxes installed(boxes);
    try {
        const BusyScope scope(u"Печать"_s);
        EXPECT_EQ(f.wait.busyLevel(), 1);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error &) {}
    EXPECT_EQ(f.wait.busyLevel(), 0);

    f.wait.DoShow(u"x"_s);
    gui::atBoundary(nullptr, [] { throw std::runtime_error("failed"); });
    EXPECT_EQ(boxes.levels, std::vector<int>{0});
    EXPECT_EQ(f.wait.busyLevel(), 0);
}
