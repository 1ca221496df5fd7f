/*
 * Tests gui::PageControl, a tabbed container of gui::TabPage pages. The fixture builds four named
 * pages whose onShow and onHide hooks, like the control's onChanging and onChange, append to a
 * log. The tests read that log to check the hook order for changes by code (setActivePage) and by
 * clicking a tab, the veto through onChanging, the one-time onFirstShow, and recovery when a hook
 * throws. They also cover hidden tabs and tab images. test::GuiFakes records the error boxes shown
 * when a user change fails.
 */
#include "platform/gui/imagelist.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QTabBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The main window's four pages, each logging its hooks.
class PageControlFixture : public ::testing::Test
{
protected:
    PageControlFixture()
    {
        pc.setObjectName(u"pcMain"_s);
        // A named copy, not a structured binding: lambdas capture it with every compiler.
        for (const auto &entry : {std::pair{u"tsLst"_s, u"Список изделий"_s},
                                  {u"tsDtls"_s, u"Карточка изделия"_s},
                                  {u"tsCsh"_s, u"Касса"_s},
                                  {u"tsDocs"_s, u"Документы"_s}}) {
            const QString name = entry.first;
            gui::TabPage *p = pc.addPage(name, entry.second);
            p->onShow = [this, name] { log << name + u"Show"_s; };
            p->onHide = [this, name] { log << name + u"Hide"_s; };
        }
        // Logs the page being left and returns allowChange, so a test can refuse a change by
        // setting it false.
        pc.onChanging = [this] {
            log << u"changing from "_s + pc.activePage()->objectName();
            return allowChange;
        };
        pc.onChange = [this] { log << u"change"_s; };
        pc.resize(600, 400);
        // Shown so that pages can become visible and the tab bar has geometry for clickTab to use.
        pc.show();
    }

    gui::TabPage *page(const QString &name) { return test::findByName<gui::TabPage>(&pc, name); }
    void clickTab(int index)
    {
        QTest::mouseClick(pc.tabBar(), Qt::LeftButton, {}, pc.tabBar()->tabRect(index).center());
    }

    // Declared before pc, so it is constructed before pc and destroyed after it.
    test::GuiFakes fakes;
    gui::PageControl pc;
    QStringList log;
    bool allowChange = true;
};

} // namespace

TEST_F(PageControlFixture, FirstPageIsActiveWithoutHooks)
{
    EXPECT_EQ(pc.activePage(), page(u"tsLst"_s));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(pc.tabBar()->tabText(3), u"Документы"_s);
}

TEST_F(PageControlFixture, CodeChangeHidesOldThenShowsNewWithoutChangingHooks)
{
    bool newPageVisibleInShow = false;
    page(u"tsDtls"_s)->onShow = [&] {
        log << u"tsDtlsShow"_s;
        newPageVisibleInShow = page(u"tsDtls"_s)->isVisible() && pc.activePage() == page(u"tsDtls"_s);
    };
    pc.setActivePage(page(u"tsDtls"_s));
    // A change by code runs the old page's onHide, then the new page's onShow, and neither
    // onChanging nor onChange. Inside onShow the new page is already visible and active.
    EXPECT_EQ(log, QStringList({u"tsLstHide"_s, u"tsDtlsShow"_s}));
    EXPECT_TRUE(newPageVisibleInShow);
    EXPECT_EQ(pc.tabBar()->currentIndex(), 1);

    log.clear();
    pc.setActivePage(page(u"tsDtls"_s)); // already active: nothing runs
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(PageControlFixture, UserClickAsksChangingAndRunsHooksInOrder)
{
    clickTab(2);
    // A click asks onChanging first, then hides the old page, shows the new one and ends with
    // onChange.
    EXPECT_EQ(log, QStringList({u"changing from tsLst"_s, u"tsLstHide"_s, u"tsCshShow"_s, u"change"_s}));
    EXPECT_EQ(pc.activePage(), page(u"tsCsh"_s));
}

// A page made when first shown gets its contents while it is still hidden, so widgets added then show with
// it; later showings only run its onShow.
TEST_F(PageControlFixture, FirstShowRunsOnceBeforeShowWhileThePageIsHidden)
{
    gui::TabPage *csh = page(u"tsCsh"_s);
    QWidget *made = nullptr;
    csh->onFirstShow = [&] {
        log << u"tsCshFirstShow"_s;
        EXPECT_FALSE(csh->isVisible());
        made = new QWidget(csh);
    };
    clickTab(2);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isVisible());
    clickTab(0);
    clickTab(2);
    // onFirstShow runs only on the first visit, between the old page's onHide and the new page's
    // onShow. Later visits run only onShow.
    EXPECT_EQ(log, QStringList({u"changing from tsLst"_s, u"tsLstHide"_s, u"tsCshFirstShow"_s, u"tsCshShow"_s,
                                u"change"_s, u"changing from tsCsh"_s, u"tsCshHide"_s, u"tsLstShow"_s, u"change"_s,
                                u"changing from tsLst"_s, u"tsLstHide"_s, u"tsCshShow"_s, u"change"_s}));
}

TEST_F(PageControlFixture, VetoKeepsThePageAndItsTab)
{
    allowChange = false;
    clickTab(1);
    // Under the veto, onChanging alone runs, and the first tab stays current. selectPage reports
    // the refusal by returning false.
    EXPECT_EQ(log, QStringList{u"changing from tsLst"_s});
    EXPECT_EQ(pc.activePage(), page(u"tsLst"_s));
    EXPECT_EQ(pc.tabBar()->currentIndex(), 0);
    EXPECT_FALSE(pc.selectPage(page(u"tsDocs"_s)));
    EXPECT_EQ(pc.activePage(), page(u"tsLst"_s));
}

TEST_F(PageControlFixture, FailingHookOfUserChangeShowsItsErrorAndNothingEscapes)
{
    page(u"tsLst"_s)->onHide = [] { throw std::runtime_error("Не удалось сохранить изменения."); };
    clickTab(1);
    // onHide throws, so the click leaves tsLst active with its tab current, and the error becomes
    // a box instead of escaping.
    EXPECT_EQ(pc.activePage(), page(u"tsLst"_s));
    EXPECT_EQ(pc.tabBar()->currentIndex(), 0);
    EXPECT_EQ(fakes.boxes.texts(), QStringList{u"Не удалось сохранить изменения."_s});
}

// A page whose showing fails closes what it began and is not left showing: the page it replaced is back,
// by a click (its error shown) or by code (its error reaching the caller).
TEST_F(PageControlFixture, APageThatFailsToShowGivesWayToThePageItReplaced)
{
    page(u"tsDtls"_s)->onShow = [this] {
        log << u"tsDtlsShow"_s;
        throw std::runtime_error("Не удалось открыть.");
    };
    clickTab(1);
    // After tsDtls's onShow throws, its onHide runs and tsLst is shown again. onChange is never
    // logged.
    EXPECT_EQ(
        log, QStringList({u"changing from tsLst"_s, u"tsLstHide"_s, u"tsDtlsShow"_s, u"tsDtlsHide"_s, u"tsLstShow"_s}));
    EXPECT_EQ(pc.activePage(), page(u"tsLst"_s));
    EXPECT_EQ(pc.tabBar()->currentIndex(), 0);
    EXPECT_TRUE(page(u"tsLst"_s)->isVisible());
    EXPECT_EQ(fakes.boxes.texts(), QStringList{u"Не удалось открыть."_s});

    log.clear();
    // A change by code rolls back the same way, but the exception reaches the caller and no box is
    // added.
    EXPECT_THROW(pc.setActivePage(page(u"tsDtls"_s)), std::runtime_error);
    EXPECT_EQ(log, QStringList({u"tsLstHide"_s, u"tsDtlsShow"_s, u"tsDtlsHide"_s, u"tsLstShow"_s}));
    EXPECT_EQ(pc.activePage(), page(u"tsLst"_s));
    EXPECT_EQ(pc.tabBar()->currentIndex(), 0);
}

TEST_F(PageControlFixture, PageWithoutTabCanBeActiveAndTabsCanBeClickedBack)
{
    page(u"tsDtls"_s)->setTabVisible(false);
    pc.setActivePage(page(u"tsDtls"_s));
    EXPECT_EQ(pc.activePage(), page(u"tsDtls"_s));
    EXPECT_TRUE(page(u"tsDtls"_s)->isVisible());

    // The bar highlights some other tab; clicking it still leaves the hidden page.
    log.clear();
    const int highlighted = pc.tabBar()->currentIndex();
    ASSERT_NE(highlighted, 1);
    clickTab(highlighted);
    EXPECT_EQ(pc.activePage(), pc.page(highlighted));
    // The second log entry must be onHide of the page whose tab is hidden, showing it was left
    // properly.
    EXPECT_EQ(log.value(1), u"tsDtlsHide"_s);
}

TEST_F(PageControlFixture, TabsCanBeHiddenAndCarryImages)
{
    gui::ImageList images(QSize(16, 16));
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.add(red);
    page(u"tsCsh"_s)->setImageIndex(0);
    // Setting the list after the index still gives tab 2 the image at index 0. Tab 1 has no image
    // index, so it has no icon.
    pc.setImages(&images);
    EXPECT_FALSE(pc.tabBar()->tabIcon(2).isNull());
    EXPECT_TRUE(pc.tabBar()->tabIcon(1).isNull());

    pc.setTabsVisible(false);
    EXPECT_FALSE(pc.tabsVisible());
    pc.setActivePage(page(u"tsDocs"_s)); // a control without tabs is switched by code
    EXPECT_EQ(pc.activePageIndex(), 3);
}
