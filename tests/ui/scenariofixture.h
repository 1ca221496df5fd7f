#pragma once

// The real main window over the demo database, logged in through the login window and active, with the
// ways a person reaches it: clicks that place the focus, keys, a combo box's item picked from its popup,
// text typed into a lookup edit or a grid's editor. A scenario runs as named steps; a failing step names
// itself and the steps after it do not run.
#include "controls/dbgrid.h"
#include "controls/vemradblookupedit.h"
#include "controls/vemrarxdbgrid.h"
#include "core/demodata.h"
#include "core/dm.h"
#include "core/login.h"
#include "core/paths.h"
#include "core/settings.h"
#include "support/fixturedb.h"
#include "support/guifakes.h"
#include "support/widgettest.h"
#include "ui/frmauth.h"
#include "platform/base/oledate.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "ui/framcard.h"
#include "ui/frmmain.h"
#include "ui/frmtreehb.h"
#include "ui/windowregistry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class ScenarioFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppPaths::init(db.dir(), cfgDir.path());
        OpenLocalIni();
        fillDemoData(db.conn());
        gui.clock.setNow(QDateTime(QDate(2025, 6, 10), QTime(10, 0)));
        dm.PasswordSetting = [] { return QString(); };
        dm.Terminate = [](int code) { ADD_FAILURE() << "the data module ended the program with " << code; };
        m_previousDM = installDM(&dm);
        CurrentUser() = TCurrentUser();
    }
    void TearDown() override
    {
        dm.SetTreeHBLink(nullptr);
        while (!m_windows.empty())
            m_windows.pop_back();
        frm.reset();
        Windows() = TWindowRegistry();
        dm.CloseDB();
        installDM(m_previousDM);
    }

    /// Runs one step of a scenario; false (the step named in the failure) when it failed.
    bool step(const char *name, const std::function<void()> &body)
    {
        SCOPED_TRACE(std::string("step: ") + name);
        const bool before = HasFailure();
        try {
            body();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "step «" << name << "» threw: " << e.what();
        }
        return before || !HasFailure();
    }

    /// Start-up as the program does it: the main window, the database, the login of `user` typed into
    /// the login window, then the main window shown and active.
    void logIn(const QString &user = QStringLiteral("Admin"))
    {
        TWindowRegistry &registry = Windows();
        registry = TWindowRegistry();
        RegisterWindows(registry);
        frm = std::make_unique<TfrmMain>();
        for (const auto &factory : {registry.HdBk, registry.TreeHB})
            m_windows.push_back(factory());
        ASSERT_TRUE(dm.OpenDB());
        TfrmAuth auth;
        const test::ModalAction act([&](QWidget *modal) {
            auto *nm = test::findByName<TvemraDBLookupEdit>(modal, QStringLiteral("lcbNm"));
            nm->Edit()->selectAll();
            test::typeText(nm->Edit(), user);
            nm->KeyPressChar(u'\x1b');
            test::clickButton(modal, QStringLiteral("OK"));
        });
        ASSERT_EQ(auth.Login(), user);
        frm->ApplyUsrPrm();
        m_windows.push_back(registry.FindPrt());
        frm->show();
        frm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    }

    /// Selects the list row of item `n` and opens its card with the list's edit button.
    void openCard(const QString &n)
    {
        ASSERT_TRUE(dm.qrLst.Locate(QStringLiteral("N"), n)) << "no item " << n.toStdString();
        click(frm->tbLstEdt);
        ASSERT_EQ(frm->pcMain->activePage(), frm->tsDtls);
    }

    /// Clicks the tab of `page` in the card's tabs.
    void clickTab(gui::TabPage *page)
    {
        QTabBar *bar = frm->Card().pcDtls->tabBar();
        const int index = frm->Card().pcDtls->indexOf(page);
        click(bar, bar->tabRect(index).center());
        ASSERT_EQ(frm->Card().pcDtls->activePage(), page);
    }

    /// Picks `element` under the folder `folder` in the tree window `open` shows (a double click).
    static void pickInTree(const std::function<void()> &open, const QString &folder, const QString &element)
    {
        const test::ModalAction act([&](QWidget *modal) {
            auto *tree = qobject_cast<TfrmTreeHB *>(modal);
            ASSERT_TRUE(tree) << "the tree window did not open";
            const auto found = tree->tv->findItems(folder, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_FALSE(found.isEmpty()) << "no folder " << folder.toStdString();
            tree->tv->expandAll();
            tree->tv->scrollToItem(found.front());
            QTest::mouseClick(tree->tv->viewport(), Qt::LeftButton, {},
                              tree->tv->visualItemRect(found.front()).center());
            const int row = rowShowing(tree->dbg, element);
            ASSERT_GE(row, 0) << "no element " << element.toStdString();
            const QModelIndex at = tree->dbg->model()->index(row, columnShowing(tree->dbg, row, element));
            tree->dbg->scrollTo(at);
            QTest::mouseDClick(tree->dbg->viewport(), Qt::LeftButton, {}, tree->dbg->visualRect(at).center());
        });
        open();
        EXPECT_TRUE(act.done());
    }

    static int rowShowing(QAbstractItemView *grid, const QString &text)
    {
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            if (columnShowing(grid, r, text) >= 0)
                return r;
        }
        return -1;
    }
    static int columnShowing(QAbstractItemView *grid, int row, const QString &text)
    {
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->model()->index(row, c).data().toString() == text)
                return c;
        }
        return -1;
    }

    /// A left click in the middle of `w` (or at `at`): the focus goes where a click puts it.
    static void click(QWidget *w, QPoint at = {})
    {
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString() << " is not shown";
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        QApplication::processEvents();
    }

    /// Clicks into the lookup edit, types `text`, waits for the list to offer its row and takes it with Enter.
    void pickInLookup(TvemraDBLookupEdit *edit, const QString &text)
    {
        click(edit->Edit());
        edit->Edit()->selectAll();
        test::typeText(edit->Edit(), text);
        gui.clock.advance(600);
        test::pressKey(edit->Edit(), Qt::Key_Return);
        QApplication::processEvents();
    }

    /// Clicks the button whose menu pops up and clicks the menu's item that starts with `text`.
    static void pickFromMenu(QToolButton *button, const QString &text)
    {
        bool picked = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            QStringList seen;
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator() && action->text().startsWith(text)) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    picked = true;
                    return;
                }
                seen << action->text();
            }
            ADD_FAILURE() << "no item «" << text.toStdString()
                          << "» in the menu: " << seen.join(QStringLiteral(" | ")).toStdString();
            menu->close();
        });
        poll.start();
        click(button);
        QApplication::processEvents();
        EXPECT_TRUE(picked) << button->objectName().toStdString() << ": nothing picked from its menu";
    }

    /// Clicks the cell of `grid` at (`row`, the column bound to `field`).
    static void clickCell(controls::DBGrid *grid, int row, const QString &field)
    {
        const int column = columnOf(grid, field);
        ASSERT_GE(column, 0) << grid->objectName().toStdString() << " has no column " << field.toStdString();
        const QModelIndex at = grid->model()->index(row, column);
        grid->scrollTo(at);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        QApplication::processEvents();
    }

    /// Types into the grid's current cell: the first key opens the editor, the rest goes to it.
    static void typeCell(controls::DBGrid *grid, const QString &text)
    {
        test::typeText(grid, text.left(1));
        QWidget *editor = grid->InplaceEditor();
        test::typeText(editor ? editor : grid, text.mid(1));
    }

    static int columnOf(controls::DBGrid *grid, const QString &field)
    {
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            if (grid->Column(i).FieldName.compare(field, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    /// One stored value of the demo database.
    OleVariant stored(const QString &jetSql, SqlArgs params = {}) { return db.scalar(jetSql, params); }

    FixtureDb db;
    QTemporaryDir cfgDir;
    test::GuiFakes gui;
    TDM dm;
    std::unique_ptr<TfrmMain> frm;

private:
    TDM *m_previousDM = nullptr;
    std::vector<std::unique_ptr<QObject>> m_windows; ///< made as the start-up makes them, freed in reverse
};

/// The suite of the main road's scenarios: every step a click or a key, read back from the database.
class Scenario : public ScenarioFixture
{
protected:
    /// One column of the stored item `id`.
    OleVariant itemValue(const OleVariant &id, const QString &column)
    {
        return stored(QStringLiteral("SELECT [%1] FROM Dvc WHERE DvcID = :pID").arg(column),
                      {{QStringLiteral("pID"), id}});
    }
    QDate itemDate(const OleVariant &id, const QString &column)
    {
        return oledate::toDate(itemValue(id, column).realValue());
    }
    qint64 count(const QString &jetSql, const OleVariant &id)
    {
        return stored(jetSql, {{QStringLiteral("pID"), id}}).toInt64();
    }
};
