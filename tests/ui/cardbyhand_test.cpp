// The item card over the demo database, worked with clicks and keys as a person works it: the status box,
// the other-data lines, the dates, the batch-receipt lock and the service box.
#include "controls/dbedit.h"
#include "controls/dblookupcombobox.h"
#include "controls/dbmemo.h"
#include "controls/vemradateedit.h"
#include "controls/vemradbgrid.h"
#include "core/itemrules.h"
#include "platform/base/oledate.h"
#include "scenariofixture.h"
#include "support/damagedfile.h"
#include "support/qtwarnings.h"

#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <utility>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class CardByHand : public ScenarioFixture
{
protected:
    void SetUp() override
    {
        ScenarioFixture::SetUp();
        logIn();
        card = &frm->Card();
    }

    int idOf(const QString &n)
    {
        return int(stored(u"SELECT DvcID FROM Dvc WHERE N = :pN"_s, {{u"pN"_s, n}}).toInt64());
    }
    OleVariant item(const QString &n, const QString &column)
    {
        return stored(u"SELECT [%1] FROM Dvc WHERE N = :pN"_s.arg(column), {{u"pN"_s, n}});
    }
    QDate itemDate(const QString &n, const QString &column) { return oledate::toDate(item(n, column).realValue()); }
    /// Material lines of the item for which `condition` holds.
    int matLines(int dvcId, const QString &condition)
    {
        return int(stored(u"SELECT COUNT(*) FROM TMCMv INNER JOIN TMCDoc ON TMCMv.TMCDoc = TMCDoc.TMCDocID "
                          "WHERE TMCDoc.Dvc = :pID AND (%1)"_s.arg(condition),
                          {{u"pID"_s, dvcId}})
                       .toInt64());
    }

    /// Fills the first page of `table` with junk, as a disk fault would, and bumps the file's change counter so
    /// that the open connection reads the page anew.
    void damageRootPage(const char *table)
    {
        damaged::overwriteRootPage(db.path(), QString::fromLatin1(table));
        constexpr qint64 kChangeCounter = 24; // big-endian, in the file's header
        damaged::patch(db.path(), kChangeCounter,
                       damaged::bigEndian32(damaged::bigEndian32At(db.path(), kChangeCounter) + 1));
    }

    TframCard *card = nullptr;
};

} // namespace

TEST_F(CardByHand, StatusPickedInItsBoxIsStoredOnceWithItsLines)
{
    struct Case
    {
        QString n;
        QString status;
        int want;
        QString inconsistentLines; ///< material lines that disagree with the new status
    };
    const Case cases[] = {
        {u"25-0039"_s, u"В работе"_s, stsInWork, u"False"_s},
        {u"25-0040"_s, u"Принят"_s, stsAccepted, u"BQnt <> 0 OR IBQnt <> InArt"_s},
        {u"25-0040"_s, u"Продан"_s, stsSold, u"Rmd <> 0 OR IBQnt <> InArt"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.n + u" → "_s + c.status).toStdString());
        openCard(c.n);
        click(card->dbeDocDt); // the focus sits there, as after a click into the card
        test::pickFromCombo(card->lcbDocSts, c.status);
        click(card->dbeDvcNm);
        EXPECT_EQ(card->lcbDocSts->currentText(), c.status);
        EXPECT_EQ(dm.qrLst.FieldByName(u"LSts"_s).AsInteger(), c.want);
        click(card->btDtlsOK);
        ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
        EXPECT_EQ(item(c.n, u"LSts"_s).toInt64(), c.want);
        EXPECT_EQ(matLines(idOf(c.n), c.inconsistentLines), 0);
    }
}

TEST_F(CardByHand, OtherDataLineAddedWithItsButtonBelongsToTheItem)
{
    const int id = idOf(u"25-0039"_s);
    openCard(u"25-0039"_s);
    clickTab(card->tsDtlsADt);
    click(card->btAddADt);
    auto *name = qobject_cast<QComboBox *>(card->dbgDtlsADt->InplaceEditor());
    ASSERT_TRUE(name) << "the name column opens its list";
    test::pickFromCombo(name, u"Проба"_s);
    const int row = card->dbgDtlsADt->currentIndex().row();
    clickCell(card->dbgDtlsADt, row, u"Vle"_s);
    typeCell(card->dbgDtlsADt, u"585\n"_s);
    click(card->btDtlsOK);
    ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
    EXPECT_EQ(stored(u"SELECT COUNT(*) FROM DocADt WHERE DocID = :pID AND Vle = '585'"_s, {{u"pID"_s, id}}).toInt64(),
              1);
    EXPECT_EQ(stored(u"SELECT COUNT(*) FROM DocADt WHERE DocID Is Null"_s).toInt64(), 0);

    openCard(u"25-0039"_s); // and it is there again
    EXPECT_EQ(dm.qrDvc_ADt.FetchAllAndCount(), 1);
    EXPECT_EQ(dm.qrDvc_ADt.FieldByName(u"luADtNm"_s).AsString(), u"Проба"_s);
}

TEST_F(CardByHand, StoredBatchReceiptRefusesEveryKeyButItsMoneyLines)
{
    const QString n = u"25-0021"_s;
    const int id = idOf(n);
    const auto snapshot = [&] {
        QStringList values;
        for (const QString &sql :
             {u"SELECT Dt & '|' & N & '|' & ClntNm & '|' & DvcNm & '|' & Brnd & '|' & DvcTp & '|' & UIN & '|' & "
              "PrtQnt & '|' & PrcIn & '|' & Nts & '|' & LSts & '|' & ODt FROM Dvc WHERE DvcID = :pID"_s,
              u"SELECT COUNT(*) & '|' & SUM(IBQnt) & '|' & SUM(Loss) FROM TMCMv INNER JOIN TMCDoc "
              "ON TMCMv.TMCDoc = TMCDoc.TMCDocID WHERE TMCDoc.Dvc = :pID"_s,
              u"SELECT COUNT(*) & '|' & SUM(Prc) & '|' & SUM(Qnt) FROM DvcWrk WHERE Dvc = :pID"_s,
              u"SELECT COUNT(*) FROM DocADt WHERE DocID = :pID"_s})
            values << stored(sql, {{u"pID"_s, id}}).toString();
        return values;
    };
    const QStringList before = snapshot();
    openCard(n);
    // Tried with keys: every edit, date, box, memo and line grid of the card.
    for (controls::DBEdit *e : card->findChildren<controls::DBEdit *>()) {
        if (!e->isVisible() || !e->isEnabled())
            continue;
        SCOPED_TRACE(e->objectName().toStdString());
        click(e);
        test::typeText(e, u"7\n"_s);
        EXPECT_TRUE(e->isReadOnly());
    }
    for (TvemraDBDateEdit *e : card->findChildren<TvemraDBDateEdit *>()) {
        if (!e->isVisible())
            continue;
        SCOPED_TRACE(e->objectName().toStdString());
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(5, e->height() / 2));
        QTest::sendKeyEvent(QTest::Press, e, Qt::Key_Plus, u"+"_s, Qt::KeypadModifier);
        test::typeText(e, u"t01012024\n"_s);
    }
    for (TvemraDBLookupEdit *e : card->findChildren<TvemraDBLookupEdit *>()) {
        SCOPED_TRACE(e->objectName().toStdString());
        EXPECT_TRUE(e->ReadOnly());
        if (!e->isVisible())
            continue;
        click(e->Edit());
        test::typeText(e->Edit(), u"Иванов\n"_s);
    }
    for (controls::DBLookupComboBox *box : card->findChildren<controls::DBLookupComboBox *>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_FALSE(box->isEnabled() && box->isVisible());
    }
    click(card->dbmNts->viewport());
    test::typeText(card->dbmNts, u"примечание"_s);
    for (TvemraDBGrid *grid : {card->tmcGrid(), card->dbgWrk, card->dbgDtlsADt}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        EXPECT_TRUE(grid->ReadOnly());
    }
    clickCell(card->tmcGrid(), 0, u"IBQnt"_s);
    typeCell(card->tmcGrid(), u"99\n"_s);
    test::pressKey(card->tmcGrid(), Qt::Key_Down);
    clickTab(card->tsWrkTMC);
    clickCell(card->dbgWrk, 0, u"Prc"_s);
    typeCell(card->dbgWrk, u"99\n"_s);
    // The buttons of the lines and of the files are locked too; the money lines and OK are not.
    for (QToolButton *b : {card->btAddTMC, card->btEdtTMC, card->btDelTMC, card->btAddTMCWrk, card->btEdtTMCWrk,
                           card->btDelTMCWrk, card->btAddADt, card->btEdtADt, card->btDelADt, card->btClearOutDt})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(card->findChild<QListWidget *>()->isEnabled()) << "the files list";
    for (QWidget *w : std::initializer_list<QWidget *>{card->btAddDtlsMny, card->btEdtDtlsMny, card->btDelDtlsMny,
                                                       card->btDtlsOK, card->btDtlsCancel, card->btClntFromHB,
                                                       card->btClntToHB, card->btTMCSmplMode})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(card->dbgDtlsCsh->ReadOnly());

    click(card->btDtlsOK);
    ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CardByHand, IssueAndAcceptanceDatesFromTheKeypadAreStored)
{
    // 25-0036 is issued (status 4) on 2025-04-17.
    openCard(u"25-0036"_s);
    const QDate issued = itemDate(u"25-0036"_s, u"ODt"_s);
    const QDate accepted = itemDate(u"25-0036"_s, u"Dt"_s);
    for (TvemraDBDateEdit *e : {card->dbeOutDt, card->dbeDocDt}) {
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(5, e->height() / 2));
        QTest::sendKeyEvent(QTest::Press, e, Qt::Key_Plus, u"+"_s, Qt::KeypadModifier);
    }
    click(card->dbeDvcNm);
    click(card->btDtlsOK);
    ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
    EXPECT_EQ(itemDate(u"25-0036"_s, u"ODt"_s), issued.addDays(1));
    EXPECT_EQ(itemDate(u"25-0036"_s, u"Dt"_s), accepted.addDays(1));
}

// A date that does not exist typed over the acceptance or issue date is refused: a message, the stored date
// back in the box, and OK stores the date the item had.
TEST_F(CardByHand, AMistypedDateIsRefusedAndTheStoredDateStays)
{
    const QString n = u"25-0036"_s;
    const QDate issued = itemDate(n, u"ODt"_s);
    const QDate accepted = itemDate(n, u"Dt"_s);
    struct Case
    {
        TvemraDBDateEdit *TframCard::*edit;
        QString keys;
    };
    for (const Case &c : {Case{&TframCard::dbeDocDt, u"3102"_s}, Case{&TframCard::dbeOutDt, u"0123"_s}}) {
        openCard(n);
        TvemraDBDateEdit *e = card->*c.edit;
        SCOPED_TRACE(e->objectName().toStdString());
        const QString before = e->text();
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(3, e->height() / 2));
        e->setCursorPosition(0);
        test::typeText(e, c.keys);
        ASSERT_NE(e->text(), before);
        click(card->dbeDvcNm);
        EXPECT_EQ(gui.boxes.texts(), QStringList{u"Неверная дата."_s});
        gui.clock.advance(1000);
        EXPECT_EQ(e->text(), before);
        click(card->btDtlsOK);
        ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
        EXPECT_EQ(itemDate(n, u"Dt"_s), accepted);
        EXPECT_EQ(itemDate(n, u"ODt"_s), issued);
        gui.boxes.clear();
    }
}

// «Списание из партии» on a new record stores it as a write-off at once (the fill posts it); «Отмена» then
// takes back what the fill wrote: the record, its material document and lines, its work lines.
TEST_F(CardByHand, CancelledNewWriteOffLeavesNoRecordBehind)
{
    const int batch = idOf(u"25-0021"_s);
    const auto snapshot = [&] {
        QStringList values;
        for (const QString &table : {u"Dvc"_s, u"TMCDoc"_s, u"TMCMv"_s, u"DvcWrk"_s, u"Csh"_s})
            values << table + u' ' + stored(u"SELECT COUNT(*) FROM "_s + table).toString();
        values << stored(u"SELECT PrtQnt & '|' & RecTp & '|' & LSts FROM Dvc WHERE DvcID = :pID"_s, {{u"pID"_s, batch}})
                      .toString();
        return values;
    };
    const QStringList before = snapshot();
    const qint64 lastId = stored(u"SELECT MAX(DvcID) FROM Dvc"_s).toInt64();
    click(frm->tbLstAdd);
    ASSERT_EQ(dm.qrLst.State(), dataset::TDataSetState::dsInsert);
    gui.inputs.answer(u"2"_s);
    const test::ModalAction find([](QWidget *modal) { test::clickButton(modal, u"OK"_s); });
    {
        const AllowQtWarning enterTaken(QRegularExpression(u"^Keyboard event not accepted"_s));
        test::pickFromCombo(card->lcbRecTp, u"Списание из партии"_s);
    }
    ASSERT_TRUE(find.done());
    const OleVariant id = stored(u"SELECT MAX(DvcID) FROM Dvc"_s);
    ASSERT_GT(id.toInt64(), lastId) << "the fill stored the new record";
    EXPECT_EQ(stored(u"SELECT RecTp FROM Dvc WHERE DvcID = :pID"_s, {{u"pID"_s, id}}).toInt64(), rtPrtOut);
    EXPECT_EQ(stored(u"SELECT PrtIn FROM Dvc WHERE DvcID = :pID"_s, {{u"pID"_s, id}}).toInt64(), batch);
    ASSERT_GT(dm.qrDvc_TMCMv.FetchAllAndCount(), 0);

    click(card->btDtlsCancel);
    ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(dm.qrLst.Locate(u"DvcID"_s, id.toInt64())) << "the list no longer shows it";
    EXPECT_EQ(gui.boxes.texts(), QStringList());
}

// A quantity whose line sums money cannot hold is refused in its cell, with the column named, and nothing
// of it is stored.
TEST_F(CardByHand, ANumberTheLineSumsCannotHoldIsRefusedInItsCell)
{
    struct Case
    {
        QString n;
        bool works;
        QString field, title, table;
    };
    const Case cases[] = {
        {u"25-0039"_s, true, u"Qnt"_s, u"Кол-во"_s, u"DvcWrk"_s},
        {u"25-0023"_s, false, u"IBQnt"_s, u"Получено(гр.)"_s, u"TMCMv"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QString sql = u"SELECT MAX(%1) FROM %2"_s.arg(c.field, c.table);
        const QString before = stored(sql).toString();
        openCard(c.n);
        if (c.works)
            clickTab(card->tsWrkTMC);
        TvemraDBGrid *grid = c.works ? card->dbgWrk : card->tmcGrid();
        clickCell(grid, 0, c.field);
        typeCell(grid, u"1000000000000000\n"_s);
        ASSERT_EQ(gui.boxes.texts().size(), 1) << gui.boxes.texts().join(u" / "_s).toStdString();
        EXPECT_TRUE(gui.boxes.texts().front().startsWith(u"Столбец «%1». Число слишком велико"_s.arg(c.title)))
            << gui.boxes.texts().front().toStdString();
        test::pressKey(grid, Qt::Key_Escape);
        test::pressKey(grid, Qt::Key_Escape);
        click(card->btDtlsOK);
        ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
        EXPECT_EQ(stored(sql).toString(), before);
        EXPECT_EQ(gui.boxes.texts().size(), 1);
        gui.boxes.clear();
    }
}

// Lines stored before such numbers were refused still open: the amount that cannot be computed shows empty,
// and a batch receipt with such a line opens with its statuses and its lock.
TEST_F(CardByHand, AStoredLineTooLargeForItsSumsStillOpensTheCard)
{
    const int receipt = idOf(u"25-0039"_s);
    db.exec(u"UPDATE DvcWrk SET Qnt = 1000000000000000 WHERE Dvc = :pID"_s, {{u"pID"_s, receipt}});
    openCard(u"25-0039"_s);
    clickTab(card->tsWrkTMC);
    card->dbgWrk->viewport()->grab(); // painted
    const int amount = columnOf(card->dbgWrk, u"clcAmnt"_s);
    ASSERT_GE(amount, 0);
    EXPECT_EQ(card->dbgWrk->model()->index(0, amount).data().toString(), QString());
    click(card->btDtlsCancel);

    const int batch = idOf(u"25-0021"_s);
    db.exec(u"UPDATE TMCMv SET IBQnt = 1000000000000000 WHERE TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE Dvc = "
            ":pID)"_s,
            {{u"pID"_s, batch}});
    openCard(u"25-0021"_s);
    card->tmcGrid()->viewport()->grab();
    EXPECT_GT(card->lcbDocSts->count(), 0) << "the status list";
    EXPECT_TRUE(card->tmcGrid()->ReadOnly()) << "the batch receipt's lock";
    EXPECT_FALSE(card->btAddTMC->isEnabled());
    EXPECT_EQ(gui.boxes.texts(), QStringList());
    click(card->btDtlsCancel);
}

TEST_F(CardByHand, ServiceShowsOnTheFirstReceiptOpenedAfterStartUp)
{
    openCard(u"25-0039"_s);
    const int serv = int(item(u"25-0039"_s, u"ServTp"_s).toInt64());
    ASSERT_GT(serv, 0);
    EXPECT_EQ(card->lcbServ->currentData().toInt(), serv);
    EXPECT_FALSE(card->lcbServ->currentText().isEmpty());
}

// A text column holds 255 characters: the name, a client edit and a grid's editor stop taking keys there.
TEST_F(CardByHand, TextTypedPastItsColumnStopsAtTheColumnsLength)
{
    const QString n = u"25-0039"_s;
    const int id = idOf(n);
    const QString typed = QString(300, u'щ');
    const QString kept = typed.left(255);
    openCard(n);

    click(card->dbeDvcNm);
    card->dbeDvcNm->selectAll();
    test::typeText(card->dbeDvcNm, typed);
    EXPECT_EQ(card->dbeDvcNm->text().size(), 255);

    click(card->dbleClntNm->Edit());
    card->dbleClntNm->Edit()->selectAll();
    test::typeText(card->dbleClntNm->Edit(), typed);
    EXPECT_EQ(card->dbleClntNm->Text().size(), 255);

    clickTab(card->tsDtlsADt);
    click(card->btAddADt);
    auto *name = qobject_cast<QComboBox *>(card->dbgDtlsADt->InplaceEditor());
    ASSERT_TRUE(name);
    test::pickFromCombo(name, u"Проба"_s);
    clickCell(card->dbgDtlsADt, card->dbgDtlsADt->currentIndex().row(), u"Vle"_s);
    typeCell(card->dbgDtlsADt, typed + u"\n"_s);

    click(card->btDtlsOK);
    ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
    EXPECT_EQ(gui.boxes.texts(), QStringList());
    EXPECT_EQ(item(n, u"DvcNm"_s).toString(), kept);
    EXPECT_EQ(item(n, u"ClntNm"_s).toString(), kept);
    EXPECT_EQ(stored(u"SELECT Vle FROM DocADt WHERE DocID = :pID"_s, {{u"pID"_s, id}}).toString(), kept);
}

// The demo workshop's makers, services, client names and money links read whole in their columns.
TEST_F(CardByHand, TextsOfTheDemoDataShowWholeInTheirColumns)
{
    const auto expectWhole = [](controls::DBGrid *grid, const QString &field) {
        SCOPED_TRACE((grid->objectName() + u"."_s + field).toStdString());
        const int column = columnOf(grid, field);
        ASSERT_GE(column, 0);
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        const QFontMetrics metrics(grid->font());
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QString text = grid->model()->index(row, column).data().toString();
            EXPECT_LE(metrics.horizontalAdvance(text) + 2 * margin, grid->columnWidth(column)) << text.toStdString();
        }
    };
    for (const QString &field : {u"luBrnd"_s, u"luServTp"_s, u"ClntNm"_s})
        expectWhole(frm->dbgLst, field);
    openCard(u"25-0039"_s);
    clickTab(card->tsDtlsMny);
    ASSERT_GT(card->dbgDtlsCsh->model()->rowCount(), 0);
    expectWhole(card->dbgDtlsCsh, u"clcLnk"_s);
}

// A money line's link longer than its column reads whole while the other money columns have room they do not
// need (a short note, a date): they give it up, and the link column, the last, takes it.
TEST_F(CardByHand, ALongMoneyLinkTakesTheRoomTheOtherColumnsDoNotNeed)
{
    openCard(u"25-0039"_s);
    clickTab(card->tsDtlsMny);
    controls::DBGrid *grid = card->dbgDtlsCsh;
    ASSERT_GT(grid->model()->rowCount(), 0);
    const int link = columnOf(grid, u"clcLnk"_s);
    ASSERT_GE(link, 0);
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const QFontMetrics metrics(grid->font());
    const auto textWidth = [&](int row, int column) {
        return metrics.horizontalAdvance(grid->model()->index(row, column).data().toString()) + 2 * margin;
    };
    // The width the other columns need: the mark as built, the others' titles and texts.
    int needed = grid->columnWidth(columnOf(grid, QString()));
    for (const QString &field : {u"Dt"_s, u"Amt"_s, u"Nts"_s}) {
        const int column = columnOf(grid, field);
        int width = grid->horizontalHeader()->sectionSizeHint(column);
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            width = std::max(width, textWidth(row, column));
        needed += width;
    }
    // The splitter beside the sketch dragged so that the link's text fits beside just that.
    const int shortBy = grid->viewport()->width() - (needed + textWidth(0, link) + 8);
    ASSERT_GT(shortBy, 0);
    auto *splitter = card->findChild<QSplitter *>();
    ASSERT_TRUE(splitter);
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(shortBy, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(shortBy, 0));
    QApplication::processEvents();
    ASSERT_NEAR(grid->viewport()->width(), needed + textWidth(0, link) + 8, 4);
    EXPECT_LE(textWidth(0, link), grid->columnWidth(link))
        << grid->model()->index(0, link).data().toString().toStdString();
    EXPECT_EQ(grid->horizontalHeader()->sectionViewportPosition(link) + grid->columnWidth(link),
              grid->viewport()->width());
}

// A date mistyped in a money line and left in its cell: typing into the item's name then puts the item
// into edit state, which writes the cell first; its refusal shows a box and the typed letter is not
// taken, instead of the error escaping the key's handler.
TEST_F(CardByHand, ACellTextRefusedWhenAnotherFieldStartsEditingShowsItsBox)
{
    openCard(u"25-0039"_s);
    const QString name = item(u"25-0039"_s, u"DvcNm"_s).toString();
    clickTab(card->tsDtlsMny);
    ASSERT_GT(card->dbgDtlsCsh->model()->rowCount(), 0);
    clickCell(card->dbgDtlsCsh, 0, u"Dt"_s);
    typeCell(card->dbgDtlsCsh, u"−3"_s);
    click(card->dbeDvcNm);
    EXPECT_TRUE(gui.boxes.texts().isEmpty());
    test::typeText(card->dbeDvcNm, u"у"_s);
    ASSERT_EQ(gui.boxes.texts().size(), 1);
    EXPECT_EQ(gui.boxes.texts().front(), u"Столбец «Дата». «−3» — неверная дата."_s);
    EXPECT_EQ(card->dbeDvcNm->text(), name);
    EXPECT_EQ(item(u"25-0039"_s, u"DvcNm"_s).toString(), name);
}

// A card that cannot be read whole (another program holds the file, or a page of the material documents is
// damaged) is not shown: the list stays, a box says in Russian what failed, and what the card's client edits
// still hold of the item opened before is never written over this one.
TEST_F(CardByHand, ACardThatCouldNotBeReadIsNotShownAndWritesNothing)
{
    const auto client = [this](const QString &n) {
        QStringList texts;
        for (const QString &column : {u"ClntNm"_s, u"ClntAdr"_s, u"ClntTel"_s})
            texts << item(n, column).toString();
        return texts;
    };
    sqlite3 *holder = nullptr;
    const auto closeHolder = qScopeGuard([&] {
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
    });
    struct Case
    {
        const char *name;
        std::function<void()> spoil, mend;
        QString sentence;
        bool opensAfter;
    };
    const Case cases[] = {
        {"held by another connection",
         [&] {
             ASSERT_EQ(sqlite3_open(QFile::encodeName(db.path()).constData(), &holder), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         [&] {
             sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
             sqlite3_close(std::exchange(holder, nullptr));
         },
         u"База данных занята"_s, true},
        {"a damaged page of its material documents", [&] { damageRootPage("TMCDoc"); }, [] {},
         u"Файл базы данных повреждён."_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openCard(u"25-0039"_s);
        click(card->btDtlsOK);
        ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
        const QStringList before = client(u"25-0038"_s);
        ASSERT_NE(before, client(u"25-0039"_s));
        ASSERT_TRUE(dm.qrLst.Locate(u"N"_s, u"25-0038"_s));
        c.spoil();
        click(frm->tbLstEdt);
        EXPECT_EQ(frm->pcMain->activePage(), frm->tsLst);
        EXPECT_FALSE(card->btDtlsOK->isVisible());
        ASSERT_EQ(gui.boxes.texts().size(), 1);
        const QString said = gui.boxes.texts().front();
        EXPECT_TRUE(said.startsWith(u"Не удалось открыть карточку изделия.\n\n"_s + c.sentence)) << said.toStdString();
        c.mend();
        // The refresh saves what is pending; a damaged file is refused when the refresh opens it again, so
        // there the stored client is read as it stands.
        if (c.opensAfter)
            click(frm->btRefresh);
        EXPECT_EQ(client(u"25-0038"_s), before);
        if (c.opensAfter) {
            openCard(u"25-0038"_s);
            EXPECT_EQ(card->dbleClntNm->Text(), before.front());
            click(card->btDtlsCancel);
        }
        EXPECT_EQ(gui.boxes.texts().size(), 1);
        gui.boxes.clear();
    }
}

// Proposals money cannot hold (a batch of a million pieces with a line of 150 kg of gold) are refused in
// Russian before any menu opens: no empty menu is left to take the next click, which saves the card.
TEST_F(CardByHand, MoneyProposalsTooLargeAreRefusedAndLeaveNoMenuBehind)
{
    const int batch = idOf(u"25-0021"_s);
    db.exec(u"UPDATE Dvc SET PrtQnt = 1000000 WHERE DvcID = :pID"_s, {{u"pID"_s, batch}});
    db.exec(u"UPDATE TMCMv SET IQnt = 150000, Qnt = 0, PrcIn = 7000 WHERE TMCDoc IN "
            "(SELECT TMCDocID FROM TMCDoc WHERE Dvc = :pID)"_s,
            {{u"pID"_s, batch}});
    dm.qrLst.Refresh();
    const QString lines = u"SELECT COUNT(*) FROM Csh"_s;
    const qint64 before = stored(lines).toInt64();
    openCard(u"25-0021"_s);
    clickTab(card->tsDtlsMny);
    bool menuLeftOpen = false;
    QTimer leftOpen;
    leftOpen.setSingleShot(true);
    QObject::connect(&leftOpen, &QTimer::timeout, [&] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            menuLeftOpen = true;
            menu->close();
        }
    });
    leftOpen.start(300);
    click(card->btAddDtlsMny);
    leftOpen.stop();
    EXPECT_FALSE(menuLeftOpen);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(gui.boxes.texts(),
              QStringList{u"Суммы не предложены: суммы строк вышли бы за пределы денежных значений."_s});
    click(card->btDtlsOK);
    EXPECT_EQ(frm->pcMain->activePage(), frm->tsLst);
    EXPECT_EQ(stored(lines).toInt64(), before);
}
