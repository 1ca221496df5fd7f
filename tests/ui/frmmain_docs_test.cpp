// The main window's cash desk and group documents pages over a fixture database.
#include "ui/frmmain.h"

#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/textinput.h"
#include "controls/vemradateedit.h"
#include "controls/vemradbgrid.h"
#include "core/rectypes.h"
#include "platform/base/oledate.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/qtmessageboxes.h"
#include "support/widgettest.h"
#include "ui/windowregistry.h"
#include "appfixture.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

class FrmMainDocsTest : public AppFixture
{
protected:
    std::unique_ptr<TfrmMain> open()
    {
        auto frm = std::make_unique<TfrmMain>();
        EXPECT_TRUE(dm.OpenDB());
        frm->show();
        return frm;
    }
    int count(const QString &sql) { return int(db.scalar(sql).toInt64()); }
    /// The main window active on its cash desk, with a click into the cell of `row` and `column`.
    std::unique_ptr<TfrmMain> openCashDeskAt(int row, int column)
    {
        auto frm = open();
        frm->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        frm->pcMain->setActivePage(frm->tsCsh);
        controls::DBGrid *grid = frm->dbgCshAll;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, column)).center());
        return frm;
    }
};

} // namespace

TEST_F(FrmMainDocsTest, ScrollingThroughDocumentsRebindsTheDetailsOnceAfterThePause)
{
    for (int i = 1; i <= 10; ++i)
        db.insert(u"GrpDoc"_s, {{u"N"_s, QString::number(i)}, {u"Dt"_s, QDate(2025, 1, i)}});
    auto frm = open();
    frm->pcMain->setActivePage(frm->tsDocs);
    gui.clock.advance(500);
    ASSERT_EQ(frm->nbDocsDtls->currentWidget(), frm->nbpDocsDtls_Data);
    ASSERT_NE(frm->deDocsDtls_Dt->DataSource(), nullptr);

    frm->dbgDocsLst->setFocus();
    for (int i = 0; i < 9; ++i) {
        test::pressKey(frm->dbgDocsLst, Qt::Key_Down);
        gui.clock.advance(100);
        EXPECT_EQ(frm->nbDocsDtls->currentWidget(), frm->nbpDocsDtls_Wait);
        EXPECT_EQ(frm->deDocsDtls_Dt->DataSource(), nullptr);
    }
    gui.clock.advance(399); // 499 ms after the last scroll
    EXPECT_EQ(frm->nbDocsDtls->currentWidget(), frm->nbpDocsDtls_Wait);
    gui.clock.advance(1);
    EXPECT_EQ(frm->nbDocsDtls->currentWidget(), frm->nbpDocsDtls_Data);
    EXPECT_EQ(frm->edDocsDtls_N->text(), u"1"_s); // the oldest, last in the list
    EXPECT_EQ(gui.clock.activeTimers(), 0);
}

TEST_F(FrmMainDocsTest, ANewDocumentIsNumberedWithItsIdAndDeletingOneTakesItsLinesWithIt)
{
    const int rcpt = db.item(ItemRow{.recTp = rtRcpt, .n = u"25-0001"_s});
    auto frm = open();
    frm->pcMain->setActivePage(frm->tsDocs);
    QTest::mouseClick(frm->btAddDoc, Qt::LeftButton);
    const int doc = dm.qrGrpDoc.FieldByName(u"GrpDocID"_s).AsInteger();
    EXPECT_EQ(dm.qrGrpDoc.FieldByName(u"N"_s).AsString(), QString::number(doc));
    dm.qrGrpDoc.Post();
    db.insert(u"GrpDocRec"_s, {{u"GrpDocID"_s, doc}, {u"DocID"_s, rcpt}});
    db.exec(u"UPDATE Dvc SET LSts = 4, ODt = #2024-03-15#"_s);
    dm.qrGrpDocRec.Refresh();
    dm.qrLst.Refresh();

    gui.boxes.answer(gui::Button::No);
    QTest::mouseClick(frm->btDelDoc, Qt::LeftButton);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM GrpDoc"_s), 1);

    gui.boxes.answer(gui::Button::Yes);
    QTest::mouseClick(frm->btDelDoc, Qt::LeftButton);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM GrpDoc"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM GrpDocRec"_s), 0);
    EXPECT_EQ(count(u"SELECT LSts FROM Dvc"_s), stsAccepted);
    EXPECT_EQ(gui.boxes.texts(), QStringList({u"Удалить строку?"_s, u"Удалить строку?"_s}));
}

TEST_F(FrmMainDocsTest, TheCashDeskListsEveryMoneyLineWhileItIsShown)
{
    const int rcpt = db.item(ItemRow{.recTp = rtRcpt, .n = u"25-0007"_s});
    db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 4)}, {u"Amt"_s, Money::fromUnits(150)}, {u"Dvc"_s, rcpt}});
    db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 5)}, {u"Amt"_s, Money::fromUnits(-20)}});
    auto frm = open();
    frm->pcMain->setActivePage(frm->tsCsh);
    ASSERT_TRUE(dm.qrCshAll.Active());
    EXPECT_EQ(dm.qrCshAll.FetchAllAndCount(), 2);
    EXPECT_EQ(dm.qrCshAll.FieldByName(u"clcLnk"_s).AsString(), u"-"_s);
    dm.qrCshAll.Last();
    EXPECT_TRUE(dm.qrCshAll.FieldByName(u"clcLnk"_s).AsString().startsWith(u"Квитанция № 25-0007 от "_s));
    frm->pcMain->setActivePage(frm->tsLst);
    EXPECT_FALSE(dm.qrCshAll.Active());
}

// The mark column of the cash desk tells money received (a green arrow up) from money paid out (a red
// arrow down) at a glance.
TEST_F(FrmMainDocsTest, TheCashDesksMarkShowsTheMoneysDirection)
{
    db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 4)}, {u"Amt"_s, Money::fromUnits(150)}});
    db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 5)}, {u"Amt"_s, Money::fromUnits(-20)}});
    auto frm = open();
    frm->pcMain->setActivePage(frm->tsCsh);
    controls::DBGrid *grid = frm->dbgCshAll;
    struct Mark
    {
        int green = 0, red = 0, top = 0, bottom = 0;
    };
    const auto markOf = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        const QImage image = grid->viewport()->grab(cell).toImage();
        Mark m;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const bool green = c.green() > c.red() + 60 && c.green() > c.blue() + 30;
                const bool red = c.red() > c.green() + 60 && c.red() > c.blue() + 60;
                m.green += green;
                m.red += red;
                if (green || red)
                    (y < image.height() / 2 ? m.top : m.bottom) += 1;
            }
        }
        return m;
    };
    const Mark out = markOf(0); // the newest line first: -20
    const Mark in = markOf(1);
    EXPECT_GT(in.green, 20);
    EXPECT_EQ(in.red, 0);
    EXPECT_GT(in.top, in.bottom) << "money received points up";
    EXPECT_GT(out.red, 20);
    EXPECT_EQ(out.green, 0);
    EXPECT_GT(out.bottom, out.top) << "money paid out points down";
}

// «Новая строка», then the amount typed on the keyboard: it lands in the new line; the other lines keep
// theirs, and adding or deleting shows no box but the question.
TEST_F(FrmMainDocsTest, ANewCashLineTakesTheTypedAmountAndNoOtherLineChanges)
{
    const QString stored =
        QStringList{
            QString::number(db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 4)}, {u"Amt"_s, Money::fromUnits(700)}})),
            QString::number(db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 5)}, {u"Amt"_s, 18500.5556}})),
            QString::number(db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 6)}, {u"Amt"_s, Money::fromUnits(555)}}))}
            .join(u',');
    auto frm = open();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    frm->pcMain->setActivePage(frm->tsCsh);
    const auto amounts = [&] {
        return db.scalar(u"SELECT Sum(Amt) FROM Csh WHERE CshID IN (%1)"_s.arg(stored)).toString().toDouble();
    };
    const double before = amounts();
    const auto keys = [](const QString &text) {
        for (const QChar ch : text)
            test::typeText(QApplication::focusWidget(), QString(ch));
    };

    QTest::mouseClick(frm->btAddCshAll, Qt::LeftButton);
    keys(u"555"_s);
    EXPECT_EQ(dm.qrCshAll.State(), dataset::TDataSetState::dsInsert) << "the first key posted the new line";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dm.qrCshAll.State(), dataset::TDataSetState::dsBrowse) << "Enter did not post";
    EXPECT_EQ(count(u"SELECT Count(*) FROM Csh"_s), 4);
    EXPECT_EQ(count(u"SELECT Count(*) FROM Csh WHERE Amt = 555"_s), 2);
    EXPECT_EQ(amounts(), before);
    EXPECT_EQ(gui.boxes.texts(), QStringList());

    gui.boxes.answer(gui::Button::Yes);
    QTest::mouseClick(frm->btDelCshAll, Qt::LeftButton); // the new line, still the current one
    EXPECT_EQ(count(u"SELECT Count(*) FROM Csh WHERE Amt = 555"_s), 1);
    EXPECT_EQ(amounts(), before);
    QTest::mouseClick(frm->btAddCshAll, Qt::LeftButton);
    keys(u"12"_s);
    QTest::mouseClick(frm->btAddCshAll, Qt::LeftButton); // the line typed so far is kept, a new one starts
    keys(u"-3"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(count(u"SELECT Count(*) FROM Csh WHERE Amt = 12 OR Amt = -3"_s), 2);
    EXPECT_EQ(amounts(), before);
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"Удалить строку?"_s});
}

// «Изменить выделенную строку» on a stored line: the amount typed replaces the one shown.
TEST_F(FrmMainDocsTest, AnAmountTypedAfterTheEditButtonReplacesTheLinesAmount)
{
    const int line = db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 4)}, {u"Amt"_s, Money::fromUnits(700)}});
    db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 5)}, {u"Amt"_s, Money::fromUnits(-20)}});
    auto frm = open();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    frm->pcMain->setActivePage(frm->tsCsh);
    const QModelIndex cell = frm->dbgCshAll->model()->index(1, 3); // the note of the older line
    QTest::mouseClick(frm->dbgCshAll->viewport(), Qt::LeftButton, {}, frm->dbgCshAll->visualRect(cell).center());
    ASSERT_EQ(dm.qrCshAll.FieldByName(u"CshID"_s).AsInteger(), line);
    QTest::mouseClick(frm->btEdtCshAll, Qt::LeftButton);
    test::typeText(QApplication::focusWidget(), u"450"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(db.scalar(u"SELECT Amt FROM Csh WHERE CshID = %1"_s.arg(line)).toString().toDouble(), 450.0);
    EXPECT_EQ(gui.boxes.texts(), QStringList());
}

// An amount typed over a line's amount and not yet posted is kept when another page of the main window is
// chosen: leaving the cash desk posts it, as leaving the documents page does.
TEST_F(FrmMainDocsTest, AnAmountTypedAtTheCashDeskIsPostedWhenThePageIsLeft)
{
    const int line = db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 4)}, {u"Amt"_s, Money::fromUnits(444)}});
    auto frm = open();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    QTabBar *tabs = frm->pcMain->tabBar();
    const auto clickTab = [&](gui::TabPage *page) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(frm->pcMain->indexOf(page)).center());
    };
    clickTab(frm->tsCsh);
    ASSERT_TRUE(dm.qrCshAll.Active());
    const QModelIndex amount = frm->dbgCshAll->model()->index(0, 2);
    QTest::mouseClick(frm->dbgCshAll->viewport(), Qt::LeftButton, {}, frm->dbgCshAll->visualRect(amount).center());
    test::typeText(QApplication::focusWidget(), u"333"_s);
    clickTab(frm->tsLst);
    EXPECT_FALSE(dm.qrCshAll.Active());
    EXPECT_EQ(db.scalar(u"SELECT Amt FROM Csh WHERE CshID = %1"_s.arg(line)).toString().toDouble(), 333.0);
    clickTab(frm->tsCsh);
    EXPECT_EQ(dm.qrCshAll.FieldByName(u"Amt"_s).AsFloat(), 333.0);
    EXPECT_EQ(gui.boxes.texts(), QStringList());
}

// A value a cash desk cell cannot take is refused in Russian, naming the column; the line keeps its values.
TEST_F(FrmMainDocsTest, AValueACashCellCannotTakeIsNamedInRussian)
{
    const int line = db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 4)}, {u"Amt"_s, Money::fromUnits(444)}});
    auto frm = open();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    frm->pcMain->setActivePage(frm->tsCsh);
    struct Case
    {
        int column;
        QString typed, want;
    };
    const Case cases[] = {
        {0, u"31.02.2025"_s, u"Столбец «Дата». «31.02.2025» — неверная дата."_s},
        {2, u"1000000000000000"_s,
         u"Столбец «Сумма». Сумма 1000000000000000 вне допустимого диапазона: по модулю не более 922 337 203 685 477,5807."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QModelIndex cell = frm->dbgCshAll->model()->index(0, c.column);
        QTest::mouseClick(frm->dbgCshAll->viewport(), Qt::LeftButton, {}, frm->dbgCshAll->visualRect(cell).center());
        QWidget *editor = QApplication::focusWidget();
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->selectAll();
        test::typeText(editor, c.typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(gui.boxes.texts(), QStringList{c.want});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        gui.boxes.clear();
    }
    frm->pcMain->setActivePage(frm->tsLst);
    EXPECT_EQ(db.scalar(u"SELECT Amt FROM Csh WHERE CshID = %1"_s.arg(line)).toString().toDouble(), 444.0);
    EXPECT_EQ(oledate::toDate(db.scalar(u"SELECT Dt FROM Csh WHERE CshID = %1"_s.arg(line)).realValue()),
              QDate(2025, 3, 4));
}

// The box refusing a cash desk cell's value answered, the keys go on into the grid where they went before:
// the value typed next over the refused one is stored.
TEST_F(FrmMainDocsTest, KeysTypedAfterTheBoxRefusingACashCellLandInTheGrid)
{
    const int line = db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 4)}, {u"Amt"_s, Money::fromUnits(444)}});
    auto frm = open();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    frm->pcMain->setActivePage(frm->tsCsh);
    controls::DBGrid *grid = frm->dbgCshAll;
    gui::QtMessageBoxes real;
    const gui::ScopedBoxes shown(real);
    // Keys go where the application's focus is, as the keyboard's do.
    const auto focused = [&] {
        QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && (focus == grid || grid->isAncestorOf(focus))) << "the focus is outside the grid";
        return focus;
    };
    const auto value = [&](const QString &col) {
        return db.scalar(u"SELECT %1 FROM Csh WHERE CshID = %2"_s.arg(col).arg(line));
    };
    struct Case
    {
        int column;
        QString refused, typed;
        std::function<QString()> stored;
    };
    const Case cases[] = {
        {0, u"31.02.2025"_s, u"05.03.2025"_s,
         [&] { return oledate::toDate(value(u"Dt"_s).realValue()).toString(u"dd.MM.yyyy"_s); }},
        {2, u"1000000000000000"_s, u"555"_s, [&] { return QString::number(value(u"Amt"_s).toString().toDouble()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refused.toStdString());
        const QModelIndex cell = grid->model()->index(0, c.column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        test::typeText(focused(), c.refused);
        QString said;
        {
            const test::ModalAction answer([&](QWidget *box) {
                said = box->findChild<QLabel *>(u"qt_msgbox_label"_s)->text();
                test::pressKey(box, Qt::Key_Return);
            });
            QTest::keyClick(focused(), Qt::Key_Return);
            EXPECT_TRUE(answer.done());
        }
        EXPECT_TRUE(said.contains(c.refused)) << said.toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        QWidget *focus = focused();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        test::typeText(focused(), c.typed);
        QTest::keyClick(focused(), Qt::Key_Return);
        EXPECT_EQ(c.stored(), c.typed);
    }
}

// The write-off's count box refuses what is no count of pieces and says which counts it takes.
TEST_F(FrmMainDocsTest, ACountOutsideOneToTheLargestWholeNumberIsRefusedNamingBothBounds)
{
    const auto frm = open();
    const auto previous = Windows().FindPrtDlg;
    Windows().FindPrtDlg = [](int, QString &id, int *) {
        id = u"1"_s;
        return int(QDialog::Accepted);
    };
    for (const QString &typed : {u"99999999999"_s, u"2147483648"_s, u"0"_s, u"1,5"_s}) {
        SCOPED_TRACE(typed.toStdString());
        gui.boxes.clear();
        gui.inputs.answer(typed);
        EXPECT_FALSE(frm->FillFromPrt(nullptr));
        EXPECT_EQ(gui.boxes.texts(), QStringList{u"Количество изделий должно быть целым числом от 1 до 2147483647."_s});
    }
    Windows().FindPrtDlg = previous;
}

// A line whose date is changed moves in the date order when it is posted; the line clicked next is the one
// that takes the typing, wherever the post moved the rows.
TEST_F(FrmMainDocsTest, TheCashLineClickedAfterADateChangeTakesTheTypedAmount)
{
    std::vector<int> lines; // newest first, as the cash desk lists them
    for (int day = 5; day >= 1; --day)
        lines.push_back(db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, day)}, {u"Amt"_s, Money::fromUnits(day)}}));
    auto frm = open();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    frm->pcMain->setActivePage(frm->tsCsh);
    controls::DBGrid *grid = frm->dbgCshAll;
    const auto clickCell = [&](int row, int column) {
        const QModelIndex cell = grid->model()->index(row, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    };
    const auto amount = [&](int line) {
        return db.scalar(u"SELECT Amt FROM Csh WHERE CshID = %1"_s.arg(line)).toString().toDouble();
    };
    struct Case
    {
        const char *name;
        int column;
        QString typed;
        QString stored; // SQL of the clicked line's typed value
    };
    const Case cases[] = {
        {"«Сумма»", 2, u"500"_s, u"SELECT Amt FROM Csh WHERE CshID = %1"_s},
        {"«Примечания»", 3, u"аванс"_s, u"SELECT Nts FROM Csh WHERE CshID = %1"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dm.qrCshAll.Locate(u"CshID"_s, lines[1]));
        const int moved = dm.qrCshAll.RecNo() - 1;
        clickCell(moved, 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        test::typeText(QApplication::focusWidget(), u"02.02.2019"_s);
        // Two rows below: once the dated line is posted to the bottom, it is one row higher.
        const int clicked = [&] {
            const dataset::TDataSet::TRecordScope at(dm.qrCshAll, moved + 3);
            return dm.qrCshAll.FieldByName(u"CshID"_s).AsInteger();
        }();
        clickCell(moved + 2, c.column);
        EXPECT_EQ(dm.qrCshAll.FieldByName(u"CshID"_s).AsInteger(), clicked);
        EXPECT_EQ(grid->currentIndex().row(), dm.qrCshAll.RecNo() - 1) << "the cell drawn as current";
        test::typeText(QApplication::focusWidget(), c.typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(db.scalar(c.stored.arg(clicked)).toString(), c.typed);
        EXPECT_EQ(count(u"SELECT Count(*) FROM Csh WHERE CshID = %1 AND Dt = #2019-02-02#"_s.arg(lines[1])), 1);
        EXPECT_EQ(amount(lines[1]), 4.0) << "the moved line keeps its amount";
        EXPECT_TRUE(db.scalar(u"SELECT Nts FROM Csh WHERE CshID = %1"_s.arg(lines[1])).isEmptyOrNull());
        EXPECT_EQ(gui.boxes.texts(), QStringList());
        // The next case dates the line anew.
        db.exec(u"UPDATE Csh SET Dt = #2025-03-04#, Amt = 4, Nts = Null WHERE CshID = %1"_s.arg(lines[1]));
        dm.qrCshAll.Refresh();
    }
}

// The newest document given an earlier date moves to the bottom when posted by the click on another one:
// the document clicked becomes current and its details are shown.
TEST_F(FrmMainDocsTest, TheDocumentClickedAfterADateChangeBecomesCurrent)
{
    for (int i = 1; i <= 3; ++i)
        db.insert(u"GrpDoc"_s, {{u"N"_s, QString::number(i)}, {u"Dt"_s, QDate(2025, 1, i)}});
    auto frm = open();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    frm->pcMain->setActivePage(frm->tsDocs);
    gui.clock.advance(500);
    ASSERT_EQ(frm->edDocsDtls_N->text(), u"3"_s);
    test::focusTo(frm->deDocsDtls_Dt);
    frm->deDocsDtls_Dt->selectAll();
    test::typeText(frm->deDocsDtls_Dt, u"31122024"_s);
    controls::DBGrid *list = frm->dbgDocsLst;
    const QModelIndex first = list->model()->index(2, 1); // №1, the oldest
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    EXPECT_EQ(dm.qrGrpDoc.FieldByName(u"N"_s).AsString(), u"1"_s);
    EXPECT_EQ(list->currentIndex().row(), dm.qrGrpDoc.RecNo() - 1);
    gui.clock.advance(500);
    EXPECT_EQ(frm->edDocsDtls_N->text(), u"1"_s);
    EXPECT_EQ(count(u"SELECT Count(*) FROM GrpDoc WHERE N = '3' AND Dt = #2024-12-31#"_s), 1);
    EXPECT_EQ(gui.boxes.texts(), QStringList());
}

// A row given an earlier date moves down when the click on another row posts it: the highlight goes with the
// row clicked, which is the current one, and the delete button deletes the row shown highlighted.
TEST_F(FrmMainDocsTest, TheDeleteButtonDeletesTheRowShownHighlightedAfterAClickReSortsTheList)
{
    struct Case
    {
        const char *name;
        QString table, key, text; // `text`: a column the rows are told apart by
        int column;               // the column clicked
        std::function<controls::DBGrid *(TfrmMain &)> grid;
        std::function<dataset::TDataSet &()> list;
        std::function<gui::TabPage *(TfrmMain &)> page;
        std::function<void(TfrmMain &)> dateTopRow; // types an earlier date for the top row, left unposted
        std::function<QToolButton *(TfrmMain &)> del;
    };
    const Case cases[] = {
        {"documents, whole-row highlight", u"GrpDoc"_s, u"GrpDocID"_s, u"N"_s, 1,
         [](TfrmMain &f) { return f.dbgDocsLst; }, [this]() -> dataset::TDataSet & { return dm.qrGrpDoc; },
         [](TfrmMain &f) { return f.tsDocs; },
         [this](TfrmMain &f) {
             gui.clock.advance(500);
             test::focusTo(f.deDocsDtls_Dt);
             f.deDocsDtls_Dt->selectAll();
             test::typeText(f.deDocsDtls_Dt, u"31122024"_s);
         },
         [](TfrmMain &f) { return f.btDelDoc; }},
        {"cash desk, cell highlight", u"Csh"_s, u"CshID"_s, u"Nts"_s, 3, [](TfrmMain &f) { return f.dbgCshAll; },
         [this]() -> dataset::TDataSet & { return dm.qrCshAll; }, [](TfrmMain &f) { return f.tsCsh; },
         [](TfrmMain &f) {
             const QModelIndex date = f.dbgCshAll->model()->index(0, 0);
             QTest::mouseClick(f.dbgCshAll->viewport(), Qt::LeftButton, {}, f.dbgCshAll->visualRect(date).center());
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
             test::typeText(QApplication::focusWidget(), u"31.12.2024"_s);
         },
         [](TfrmMain &f) { return f.btDelCshAll; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int day = 3; day >= 1; --day)
            db.insert(c.table, {{c.text, QString::number(day)}, {u"Dt"_s, QDate(2025, 1, day)}});
        auto frm = open();
        frm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        frm->pcMain->setActivePage(c.page(*frm));
        controls::DBGrid *grid = c.grid(*frm);
        dataset::TDataSet &list = c.list();
        const auto idAt = [&](int row) {
            const dataset::TDataSet::TRecordScope at(list, row + 1);
            return list.FieldByName(c.key).AsInteger();
        };
        const int dated = idAt(0);
        const int clicked = idAt(2);
        c.dateTopRow(*frm);
        const QModelIndex third = grid->model()->index(2, c.column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(third).center());
        ASSERT_EQ(list.FieldByName(c.key).AsInteger(), clicked);
        std::set<int> highlighted;
        for (const QModelIndex &i : grid->selectionModel()->selectedIndexes())
            highlighted.insert(idAt(i.row()));
        EXPECT_EQ(highlighted, std::set<int>{clicked});

        gui.boxes.answer(gui::Button::Yes);
        QTest::mouseClick(c.del(*frm), Qt::LeftButton);
        const QString left = u"SELECT Count(*) FROM %1 WHERE %2 = %3"_s.arg(c.table, c.key);
        EXPECT_EQ(count(left.arg(clicked)), 0);
        EXPECT_EQ(count(left.arg(dated)), 1);
        EXPECT_EQ(
            oledate::toDate(db.scalar(u"SELECT Dt FROM %1 WHERE %2 = %3"_s.arg(c.table, c.key).arg(dated)).realValue()),
            QDate(2024, 12, 31));
        EXPECT_EQ(gui.boxes.texts(), QStringList{u"Удалить строку?"_s});
        gui.boxes.clear();
        frm.reset();
        dm.CloseDB();
        db.exec(u"DELETE FROM %1"_s.arg(c.table));
    }
}

// A line deleted at the cash desk leaves the current column where it was: the next key goes there.
TEST_F(FrmMainDocsTest, DeletingACashLineKeepsTheColumn)
{
    const int older = db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 4)}, {u"Amt"_s, Money::fromUnits(100)}});
    db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 5)}, {u"Amt"_s, Money::fromUnits(200)}});
    auto frm = openCashDeskAt(0, 3); // the newer line's note
    controls::DBGrid *grid = frm->dbgCshAll;
    gui.boxes.answer(gui::Button::Yes);
    QTest::mouseClick(frm->btDelCshAll, Qt::LeftButton);
    ASSERT_EQ(count(u"SELECT Count(*) FROM Csh"_s), 1);
    EXPECT_EQ(grid->currentIndex().column(), 3);
    grid->setFocus();
    test::typeText(QApplication::focusWidget(), u"сдача"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(db.scalar(u"SELECT Nts FROM Csh WHERE CshID = %1"_s.arg(older)).toString(), u"сдача"_s);
    EXPECT_EQ(db.scalar(u"SELECT Amt FROM Csh WHERE CshID = %1"_s.arg(older)).toString().toDouble(), 100.0);
}

// A letter typed into a number cell is refused, and the person is told so at the cell.
TEST_F(FrmMainDocsTest, ANumberCellTellsOfAKeyItRefuses)
{
    const int line = db.insert(u"Csh"_s, {{u"Dt"_s, QDate(2025, 3, 4)}, {u"Amt"_s, Money::fromUnits(100)}});
    auto frm = openCashDeskAt(0, 2); // the amount
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    const int refusedBefore = controls::RefusedKeyCount();
    test::typeText(QApplication::focusWidget(), u"1"_s);
    EXPECT_EQ(controls::RefusedKeyCount(), refusedBefore);
    test::typeText(QApplication::focusWidget(), u"e"_s);
    EXPECT_EQ(controls::RefusedKeyCount(), refusedBefore + 1);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), controls::kNumberOnlyNote);
    test::typeText(QApplication::focusWidget(), u"15"_s);
    EXPECT_EQ(controls::RefusedKeyCount(), refusedBefore + 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(db.scalar(u"SELECT Amt FROM Csh WHERE CshID = %1"_s.arg(line)).toString().toDouble(), 115.0);
    QToolTip::hideText();
}

// After «Неверная дата.» in the document's date its edit is disabled for the blink: the keys typed meanwhile
// do not land in «Номер», and the focus is back in the date afterwards.
TEST_F(FrmMainDocsTest, KeysTypedWhileARefusedDocumentDateBlinksReachNoOtherField)
{
    db.insert(u"GrpDoc"_s, {{u"N"_s, u"3"_s}, {u"Dt"_s, QDate(2025, 1, 3)}});
    auto frm = open();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    frm->pcMain->setActivePage(frm->tsDocs);
    gui.clock.advance(500);
    test::enterOverStart(frm->deDocsDtls_Dt, u"3102"_s);
    ASSERT_EQ(gui.boxes.texts(), QStringList{u"Неверная дата."_s});
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_7); // as the keyboard sends it: to the focus
    EXPECT_EQ(frm->edDocsDtls_N->text(), u"3"_s);
    gui.clock.advance(1000);
    EXPECT_EQ(QApplication::focusWidget(), frm->deDocsDtls_Dt);
    EXPECT_EQ(count(u"SELECT Count(*) FROM GrpDoc WHERE Dt = #2025-01-03#"_s), 1);
}
