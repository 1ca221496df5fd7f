#pragma once

// The reference-book windows over a fixture database: the data module, scripted boxes and dialogs, and the
// ways a person reaches the windows' controls.
#include "controls/dbgrid.h"
#include "core/dmfixture.h"
#include "support/widgettest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include <functional>

class UiFixture : public DmFixture
{
protected:
    void open() { ASSERT_TRUE(dm.OpenDB()); }

    /// Runs `drive` once `dialog` shows modally (through `show`), then closes the dialog if it is still up.
    template<class Show> auto whileShown(QWidget &dialog, Show show, const std::function<void()> &drive)
    {
        test::ModalAction act([&](QWidget *) {
            drive();
            if (dialog.isVisible())
                dialog.close();
        });
        auto result = show();
        EXPECT_TRUE(act.done());
        return result;
    }

    static QTreeWidgetItem *node(QTreeWidget *tv, const QString &text)
    {
        const auto found = tv->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty())
            throw test::MissingWidget("no folder " + text.toStdString());
        return found.front();
    }

    static void clickNode(QTreeWidget *tv, QTreeWidgetItem *item)
    {
        tv->expandAll();
        tv->scrollToItem(item);
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, tv->visualItemRect(item).center());
    }

    /// The grid row whose cell in `column` shows `text`.
    static int rowOf(QAbstractItemView *grid, int column, const QString &text)
    {
        const QAbstractItemModel *model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, column).data().toString() == text)
                return r;
        }
        throw test::MissingWidget("no row " + text.toStdString());
    }

    static void clickRow(QAbstractItemView *grid, int row, int column)
    {
        const QModelIndex at = grid->model()->index(row, column);
        grid->scrollTo(at);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
    }

    /// Types into the current cell of a data grid: the first key opens the editor, the rest goes to it.
    static void typeCell(controls::DBGrid *grid, const QString &text)
    {
        test::typeText(grid, text.left(1));
        QWidget *editor = grid->InplaceEditor();
        test::typeText(editor ? editor : grid, text.mid(1));
    }

    static void doubleClickRow(QAbstractItemView *grid, int row, int column)
    {
        const QModelIndex at = grid->model()->index(row, column);
        grid->scrollTo(at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
    }
};
