// The item card on the main window: layout by record type and status, rights, the batch-receipt lock,
// the client texts and the saving order of OK and Cancel.
#include "ui/framcard.h"

#include "controls/dbedit.h"
#include "controls/dblookupcombobox.h"
#include "controls/dbmemo.h"
#include "controls/dbgridcolumn.h"
#include "controls/vemradateedit.h"
#include "controls/vemradbgrid.h"
#include "controls/vemradblookupedit.h"
#include "core/dm.h"
#include "core/login.h"
#include "core/usrprm.h"
#include "ui/framdbflslst.h"
#include "platform/gui/pagecontrol.h"
#include "support/fixturelist.h"
#include "support/widgettest.h"
#include "ui/frmmain.h"
#include "appfixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

class FramCardTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        addFilterItems(db);
        // The other items the tests open come from addFilterItems. 25-0005 is added here as an
        // rtPrtOut record with status stsSold and two pieces.
        db.item({.recTp = rtPrtOut, .lSts = stsSold, .dt = QDate(2025, 4, 2), .n = u"25-0005"_s, .prtQnt = 2});
        frm = std::make_unique<TfrmMain>();
        EXPECT_TRUE(dm.OpenDB());
        frm->show();
        // The card belongs to frm, and TearDown resets frm before the base tear-down.
        card = &frm->Card();
    }
    void TearDown() override
    {
        frm.reset();
        AppFixture::TearDown();
    }

    // A failed Locate ends only this helper, not the calling test, since a fatal gtest assertion
    // returns from the function it is in.
    void openCard(const QString &n)
    {
        ASSERT_TRUE(dm.qrLst.Locate(u"N"_s, n));
        frm->pcMain->setActivePage(frm->tsDtls);
    }
    // Showing the list page closes the card, so the next openCard loads its item afresh.
    void closeCard() { frm->pcMain->setActivePage(frm->tsLst); }
    // The field name is put into the SQL in brackets and the number is bound as a parameter. The
    // value comes back as text, so a NULL reads as an empty string, which the ServTp check relies
    // on.
    QString stored(const QString &n, const QString &field)
    {
        return db.scalar(u"SELECT [%1] FROM Dvc WHERE N = :pN"_s.arg(field), {{u"pN"_s, n}}).toString();
    }
    // Looks the column up by field name; a missing column records a failure and reads as editable.
    bool colReadOnly(TvemraDBGrid *grid, const QString &field)
    {
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (grid->Column(i).FieldName == field)
                return grid->Column(i).ReadOnly;
        ADD_FAILURE() << field.toStdString();
        return false;
    }

    std::unique_ptr<TfrmMain> frm;
    TframCard *card = nullptr;
};

} // namespace

// Opens each of four items and checks which widgets the card shows or enables, the read-only flags
// of four material columns and the statuses the card offers.
TEST_F(FramCardTest, LayoutByRecordTypeAndStatus)
{
    struct Case
    {
        QString n;
        bool serv, prcIn, prtQnt, clearOutDt, brnd, accDate, outDate;
        QString ro;
        QString sts;
    };
    // ro: read-only flags of the material columns Loss, IBQnt, clcFullTMCNm, Rmd. The stored batch receipt
    // 25-0004 is locked: its brand box too.
    const Case cases[] = {
        {u"25-0001"_s, true, false, false, true, true, true, true, u"...."_s, u"1,2,3,4"_s},
        {u"25-0003"_s, false, true, false, true, true, true, true, u"...x"_s, u"1,5,6"_s},
        {u"25-0004"_s, false, true, true, false, false, true, false, u"x..x"_s, u"1"_s},
        {u"25-0005"_s, false, true, true, false, false, false, true, u".xxx"_s, u"5,6"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n.toStdString());
        openCard(c.n);
        EXPECT_EQ(card->lcbServ->isVisible(), c.serv);
        EXPECT_EQ(card->dbePrcIn->isVisible(), c.prcIn);
        EXPECT_EQ(card->dbePrtQnt->isVisible(), c.prtQnt);
        EXPECT_EQ(card->btClearOutDt->isVisible(), c.clearOutDt);
        EXPECT_EQ(card->lcbBrnd->isEnabled(), c.brnd);
        EXPECT_EQ(card->dbeDocDt->isVisible(), c.accDate);
        EXPECT_EQ(card->dbeOutDt->isVisible(), c.outDate);
        QString ro;
        // Each column adds 'x' when read-only and '.' otherwise, so 25-0005's ".xxx" leaves only
        // Loss editable.
        for (const QString &f : {u"Loss"_s, u"IBQnt"_s, u"clcFullTMCNm"_s, u"Rmd"_s})
            ro += colReadOnly(card->dbgTMCArt, f) ? u'x' : u'.';
        EXPECT_EQ(ro, c.ro);
        // The offered statuses are read from the second SQL line of qrStsDtls.
        EXPECT_EQ(dm.qrStsDtls.SQL.value(1), c.sts);
        // The stored batch receipt is locked: its line buttons too.
        EXPECT_EQ(card->btAddTMCWrk->isEnabled(), c.n == u"25-0001"_s || c.n == u"25-0003"_s);
        EXPECT_EQ(card->btEdtTMCWrk->isEnabled(), c.n != u"25-0004"_s);
        closeCard();
    }
}

// 25-0001 is the record that shows the service box. Switching it to rtCard drops its service,
// resets the status set just before to stsAccepted, and offers the statuses 25-0003 is offered.
TEST_F(FramCardTest, SwitchingAReceiptToAnItemCardClearsServiceAndOffersItsStatuses)
{
    openCard(u"25-0001"_s);
    dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(stsInWork);
    // Enabled by hand, since the type box is disabled once a record is stored, as the new-record
    // test shows.
    card->lcbRecTp->setEnabled(true);
    card->lcbRecTp->setCurrentIndex(card->lcbRecTp->findData(rtCard));
    card->lcbRecTpChange();
    EXPECT_TRUE(dm.qrLst.FieldByName(u"ServTp"_s).IsNull());
    EXPECT_EQ(dm.qrLst.FieldByName(u"LSts"_s).AsInteger(), stsAccepted);
    EXPECT_EQ(dm.qrStsDtls.SQL.value(1), u"1,5,6"_s);
    card->btDtlsOK->click();
    EXPECT_EQ(frm->pcMain->activePage(), frm->tsLst);
    // After the switch to rtCard, the stored RecTp reads 2.
    EXPECT_EQ(stored(u"25-0001"_s, u"RecTp"_s), u"2"_s);
    EXPECT_EQ(stored(u"25-0001"_s, u"ServTp"_s), QString());
}

TEST_F(FramCardTest, SwitchingToAWriteOffFillsItFromABatchOrChangesNothing)
{
    openCard(u"25-0001"_s);
    int asked = 0;
    bool picked = false;
    // FillFromBatch is replaced by a counter. When it answers false, the switch to rtPrtOut is
    // undone in both the record and the box. When it answers true, the type stays and the status
    // becomes stsHandedOver.
    card->FillFromBatch = [&] {
        ++asked;
        return picked;
    };
    card->lcbRecTp->setEnabled(true);
    card->lcbRecTp->setCurrentIndex(card->lcbRecTp->findData(rtPrtOut));
    card->lcbRecTpChange();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dm.qrLst.FieldByName(u"RecTp"_s).AsInteger(), rtRcpt);
    EXPECT_EQ(card->lcbRecTp->currentData().toInt(), rtRcpt);

    picked = true;
    card->lcbRecTp->setCurrentIndex(card->lcbRecTp->findData(rtPrtOut));
    card->lcbRecTpChange();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dm.qrLst.FieldByName(u"RecTp"_s).AsInteger(), rtPrtOut);
    EXPECT_EQ(dm.qrLst.FieldByName(u"LSts"_s).AsInteger(), stsHandedOver);
}

TEST_F(FramCardTest, DateAndNumberFollowTheRight)
{
    // Both values are tried, each applied through ApplyUsrPrm before the check, and the loop ends
    // with the right off.
    for (const bool noEd : {true, false}) {
        SCOPED_TRACE(noEd);
        CurrentUser().Rights.SetBitN(prmNoEdRcptDtN, noEd);
        frm->ApplyUsrPrm();
        EXPECT_EQ(card->dbeDocDt->isEnabled(), !noEd);
        EXPECT_EQ(card->dbeDocN->isEnabled(), !noEd);
    }
}

// The lock lasts only while 25-0004 is open: closing frees the name and the add button, reopening
// locks them again, and 25-0003 opened next stays editable.
TEST_F(FramCardTest, BatchReceiptIsLockedWhileOpenButItsMoneyLines)
{
    openCard(u"25-0004"_s);
    EXPECT_TRUE(card->dbeDvcNm->isReadOnly());
    EXPECT_TRUE(card->dbmNts->isReadOnly());
    EXPECT_FALSE(card->btAddTMC->isEnabled());
    // Money lines and OK stay available on the locked receipt.
    EXPECT_TRUE(card->btAddDtlsMny->isEnabled());
    EXPECT_TRUE(card->btDtlsOK->isEnabled());
    closeCard();
    EXPECT_FALSE(card->dbeDvcNm->isReadOnly());
    EXPECT_TRUE(card->btAddTMC->isEnabled());
    openCard(u"25-0004"_s);
    EXPECT_TRUE(card->dbeDvcNm->isReadOnly());
    closeCard();
    openCard(u"25-0003"_s);
    EXPECT_FALSE(card->dbeDvcNm->isReadOnly());
}

// Cancel puts the emptied client name back both on screen and in the database; OK then stores a
// changed address.
TEST_F(FramCardTest, ClientTextsAreSavedByOkAndRestoredByCancel)
{
    openCard(u"25-0002"_s);
    EXPECT_EQ(card->dbleClntNm->Text(), u"Петрова"_s);
    card->dbleClntNm->SetText(QString());
    card->btDtlsCancel->click();
    EXPECT_EQ(frm->pcMain->activePage(), frm->tsLst);
    EXPECT_EQ(card->dbleClntNm->Text(), u"Петрова"_s);
    EXPECT_EQ(stored(u"25-0002"_s, u"ClntNm"_s), u"Петрова"_s);

    openCard(u"25-0002"_s);
    card->dbleClntAdr->SetText(u"ул. Лесная, 5"_s);
    card->btDtlsOK->click();
    EXPECT_EQ(stored(u"25-0002"_s, u"ClntAdr"_s), u"ул. Лесная, 5"_s);
}

// A long stored client name shows from its start when the card opens.
TEST_F(FramCardTest, LongClientNameShowsItsStart)
{
    const QString name = u"Константинопольский-Михайлов Павел Евгеньевич"_s;
    // The name is written straight into the database, so qrLst is reopened to read it before the
    // card opens.
    db.exec(u"UPDATE Dvc SET ClntNm = :pNm WHERE N = '25-0002'"_s, {{u"pNm"_s, name}});
    dm.qrLst.Close();
    dm.qrLst.Open();
    openCard(u"25-0002"_s);
    EXPECT_EQ(card->dbleClntNm->Text(), name);
    // A cursor at position 0 keeps the start of the long name in view.
    EXPECT_EQ(card->dbleClntNm->Edit()->cursorPosition(), 0);
}

// A new record's type and piece count are editable, and its files tab is disabled until
// btDtlsOKClick(false) stores it. After that the tab opens and both fields lock.
TEST_F(FramCardTest, NewRecordChoosesItsTypeAndCountBeforeTheFirstSave)
{
    frm->tbLstAdd->click();
    EXPECT_EQ(frm->pcMain->activePage(), frm->tsDtls);
    EXPECT_TRUE(card->lcbRecTp->isEnabled());
    EXPECT_TRUE(card->dbePrtQnt->isEnabled());
    const int files = card->pcDtls->indexOf(card->tsFls);
    EXPECT_FALSE(card->pcDtls->tabBar()->isTabEnabled(files));
    card->btDtlsOKClick(false);
    EXPECT_TRUE(card->pcDtls->tabBar()->isTabEnabled(files));
    EXPECT_FALSE(card->lcbRecTp->isEnabled());
    EXPECT_FALSE(card->dbePrtQnt->isEnabled());
}

// Puts one file in the item's folder, then checks that the files tab lists it by its name without
// extension while shown. Choosing another tab empties the list.
TEST_F(FramCardTest, FilesTabListsTheStoredItemsFolderWhileShown)
{
    openCard(u"25-0005"_s);
    // The folder comes from the item's DvcID through ItemFolder.
    const int dvc = TDM::VarToID(dm.qrLst.FieldByName(u"DvcID"_s).Value());
    const QString folder = TframDBFlsLst::ItemFolder(dvc);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile note(folder + u"чек.txt"_s);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("x");
    note.close();

    QTabBar *tabs = card->pcDtls->tabBar();
    const int files = card->pcDtls->indexOf(card->tsFls);
    ASSERT_TRUE(tabs->isTabEnabled(files));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(files).center());
    ASSERT_EQ(card->pcDtls->activePage(), card->tsFls);
    EXPECT_EQ(card->framDBFlsList->Folder(), folder);
    EXPECT_EQ(card->framDBFlsList->FilePaths(), QStringList{folder + u"чек.txt"_s});
    ASSERT_EQ(card->framDBFlsList->lv->count(), 1);
    EXPECT_EQ(card->framDBFlsList->lv->item(0)->text(), u"чек"_s);

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(card->pcDtls->indexOf(card->tsDtlsMny)).center());
    // Leaving the tab empties the list and leaves no image loading running.
    EXPECT_EQ(card->framDBFlsList->lv->count(), 0);
    EXPECT_FALSE(card->framDBFlsList->ImgOutRunning());
}

namespace {

/// A tree picker that answers with the queued keys (0 once they run out).
struct FakeTreeHB final : TTreeHBLink
{
    // Keys handed out in order, front first.
    std::vector<int> answers;
    // Every table the picker is asked for, recorded even when the queue is empty, so a cancelled
    // pick is counted too.
    QStringList tables;
    int ShowTreeHB(const TTreeHBArgs &args) override
    {
        tables.append(args.TableName);
        // An empty queue answers 0, which stands for a cancelled pick.
        if (answers.empty())
            return 0;
        const int id = answers.front();
        answers.erase(answers.begin());
        return id;
    }
};

/// The card with a material and a work in its books, the tree book's picker answering in place of its window.
class FramCardLinesTest : public FramCardTest
{
protected:
    // The material gets the prices 100 and 150 that its new lines carry. The books are refreshed
    // so the card sees both entries, and the picker answers in place of the tree book's window.
    void SetUp() override
    {
        FramCardTest::SetUp();
        gold = db.material(u"Золото 585"_s, 1, 1.0, Money::fromUnits(100), Money::fromUnits(150));
        polish = db.work(u"Полировка"_s, u"П-1"_s, 250);
        dm.tbTMC.Refresh();
        dm.tbWrk.Refresh();
        dm.SetTreeHBLink(&picker);
    }
    void TearDown() override
    {
        // Unhooked before the base tear-down, so dm keeps no pointer to this fixture's picker.
        dm.SetTreeHBLink(nullptr);
        FramCardTest::TearDown();
    }

    /// Every line of every item: material documents and lines, works, other data.
    qint64 storedLines()
    {
        // Sums the rows of four tables over all items, so any stored line or document raises it.
        return db
            .scalar(u"SELECT (SELECT Count(*) FROM TMCDoc) + (SELECT Count(*) FROM TMCMv) "
                    u"+ (SELECT Count(*) FROM DvcWrk) + (SELECT Count(*) FROM DocADt)"_s)
            .toInt64();
    }

    FakeTreeHB picker;
    int gold = 0;
    int polish = 0;
};

} // namespace

// Works on a new item. A cancelled first pick stores nothing and the item stays in insert. The
// first real material line stores the item, and two material lines then share one document named
// after it.
TEST_F(FramCardLinesTest, FirstMaterialLinePostsTheNewItemAndMakesItsDocumentOnce)
{
    frm->tbLstAdd->click();
    card->btAddTMC->click(); // cancelled picker: no line, the item stays new
    EXPECT_EQ(dm.qrLst.State(), dataset::TDataSetState::dsInsert);
    EXPECT_TRUE(dm.qrDvc_TMCMv.IsEmpty());

    // One answer for each click below: two materials, then two works.
    picker.answers = {gold, gold, polish, polish};
    card->btAddTMC->click();
    // Posting the first line stored the item, which now has its number.
    EXPECT_NE(dm.qrLst.State(), dataset::TDataSetState::dsInsert);
    const QString n = dm.qrLst.FieldByName(u"N"_s).AsString();
    EXPECT_FALSE(n.isEmpty());
    dm.qrDvc_TMCMv.FieldByName(u"IBQnt"_s).SetAsFloat(10);
    dm.PostIfEdit(dm.qrDvc_TMCMv);
    card->btAddTMC->click();
    dm.PostIfEdit(dm.qrDvc_TMCMv);
    const QString dvc = dm.qrLst.FieldByName(u"DvcID"_s).AsString();
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM TMCDoc WHERE Dvc = "_s + dvc).toInt64(), 1);
    EXPECT_EQ(db.scalar(u"SELECT N FROM TMCDoc WHERE Dvc = "_s + dvc).toString(), u"R-"_s + n);
    // Both lines carry the material's prices 100 and 150 and the same Loss value, 7.
    EXPECT_EQ(
        db.scalar(
              u"SELECT Count(*) FROM TMCMv WHERE TMC = %1 AND Loss = 7 AND PrcIn = 100 AND PrcOut = 150"_s.arg(gold))
            .toInt64(),
        2);

    card->btAddTMCWrk->click();
    dm.PostIfEdit(dm.qrDvc_Wrk);
    card->btAddTMCWrk->click();
    dm.PostIfEdit(dm.qrDvc_Wrk);
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM DvcWrk WHERE Dvc = %1 AND Prc = 250 AND Qnt = 1"_s.arg(dvc)).toInt64(),
              2);
    // Of the two work lines, exactly one has Foto set.
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM DvcWrk WHERE Dvc = %1 AND Foto = True"_s.arg(dvc)).toInt64(), 1);
    // There are three TMC entries because the cancelled first pick is recorded too.
    EXPECT_EQ(picker.tables, (QStringList{u"TMC"_s, u"TMC"_s, u"TMC"_s, u"Wrk"_s, u"Wrk"_s}));
}

// A new item that is not stored (its post cancelled, as a failed write is) gets no lines: its first
// material document and work would belong to no item, or to the item the list went back to.
TEST_F(FramCardLinesTest, ANewItemThatIsNotStoredGetsNoLines)
{
    const qint64 before = storedLines();
    const auto beforePost = dm.qrLst.BeforePost;
    // BeforePost cancels every post of qrLst, so each new item stays unstored as after a failed
    // write; the original handler is put back after the loop.
    dm.qrLst.BeforePost = [](dataset::TDataSet &ds) { ds.Cancel(); };
    picker.answers = {gold, polish};
    for (QToolButton *add : {card->btAddTMC, card->btAddTMCWrk}) {
        SCOPED_TRACE(add->objectName().toStdString());
        frm->tbLstAdd->click();
        add->click();
        dm.PostIfEdit(dm.qrDvc_TMCMv);
        dm.PostIfEdit(dm.qrDvc_Wrk);
        // Neither button stored any line or document for the unstored item.
        EXPECT_EQ(storedLines(), before);
    }
    dm.qrLst.BeforePost = beforePost;
    // The picker is asked once per button.
    EXPECT_EQ(picker.tables, (QStringList{u"TMC"_s, u"Wrk"_s}));
}

// With no item in the list a line has no item to belong to: the card's buttons store none, neither a
// material document nor a line. The card stays open over no item when a new item on an empty list is
// refused.
TEST_F(FramCardLinesTest, NoItemInTheListGetsNoLines)
{
    // Empties the list; the trigger then aborts every insert into Dvc, so no new item can be
    // stored.
    rawSql("DELETE FROM Dvc");
    dm.qrLst.Refresh();
    rawSql("CREATE TRIGGER DvcRefused BEFORE INSERT ON Dvc BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QTest::mouseClick(frm->tbLstAdd, Qt::LeftButton);
    card->pcDtls->setActivePage(card->tsDtlsADt);
    // The other-data button first tries to store the new item; the refusal leaves the list empty
    // and the card still open.
    QTest::mouseClick(card->btAddADt, Qt::LeftButton); // stores the new item first: refused
    ASSERT_TRUE(dm.qrLst.IsEmpty());
    ASSERT_EQ(frm->pcMain->activePage(), frm->tsDtls);
    // Counted only after the refusal, so the loop measures the buttons alone.
    const qint64 before = storedLines();
    picker.answers = {gold, polish};
    const std::pair<gui::TabPage *, QToolButton *> buttons[] = {
        {card->tsDtlsTMC, card->btAddTMC}, {card->tsDtlsTMC, card->btAddTMCWrk}, {card->tsDtlsADt, card->btAddADt}};
    // Each button is clicked on its page, then any line it left in edit is posted, and the count
    // must not move.
    for (const auto &[page, add] : buttons) {
        SCOPED_TRACE(add->objectName().toStdString());
        card->pcDtls->setActivePage(page);
        QTest::mouseClick(add, Qt::LeftButton);
        dm.PostIfEdit(dm.qrDvc_TMCMv);
        dm.PostIfEdit(dm.qrDvc_Wrk);
        dm.PostIfEdit(dm.qrDvc_ADt);
        EXPECT_EQ(storedLines(), before);
    }
}

// A new item the database refuses is not stored: the line begun for it is dropped, neither stored
// without its item nor given to the item the list shows after the refusal.
TEST_F(FramCardTest, ALineBegunForANewItemTheDatabaseRefusesIsNotStored)
{
    // Unlike the test above, the list keeps its items here, so a line wrongly given to an item
    // could land on the one the list shows after the refusal.
    const int gold = db.material(u"Золото 585"_s, 1, 1.0);
    const int polish = db.work(u"Полировка"_s, u"П-1"_s, 250);
    dm.tbTMC.Refresh();
    dm.tbWrk.Refresh();
    rawSql("CREATE TRIGGER DvcRefused BEFORE INSERT ON Dvc BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    FakeTreeHB picker;
    dm.SetTreeHBLink(&picker);
    const struct
    {
        QToolButton *button;
        dataset::TDataSet *lines;
        const char *table;
        int picked;
    } cases[] = {
        {card->btAddTMC, &dm.qrDvc_TMCMv, "TMCMv", gold},
        {card->btAddTMCWrk, &dm.qrDvc_Wrk, "DvcWrk", polish},
        {card->btAddADt, &dm.qrDvc_ADt, "DocADt", 0},
    };
    // Counts all rows of a table over all items.
    const auto rows = [&](const char *table) {
        return db.scalar(u"SELECT Count(*) FROM "_s + QLatin1StringView(table)).toInt64();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // Counts are taken for each case, so whatever an earlier case left does not matter.
        const qint64 lines = rows(c.table), docs = rows("TMCDoc");
        gui.boxes.clear();
        // Each case begins from the list with a fresh new item.
        closeCard();
        frm->tbLstAdd->click();
        picker.answers = {c.picked};
        c.button->click();
        dm.PostIfEdit(*c.lines);
        // The refusal must be reported with a box.
        EXPECT_FALSE(gui.boxes.shown().empty());
        EXPECT_EQ(rows(c.table), lines);
        EXPECT_EQ(rows("TMCDoc"), docs);
    }
    dm.SetTreeHBLink(nullptr);
}

// Puts a material line (IQnt 10, Qnt 8, PrcIn 100) and a work of 500 on 25-0002. It then checks
// the money menu's proposals and stores two of them.
TEST_F(FramCardTest, MoneyLinesProposedFromTheItemsLines)
{
    const int gold = db.material(u"Золото 585"_s, 1, 1.0);
    const int polish = db.work(u"Полировка"_s, u"П-1"_s, 500);
    const int dvc = int(db.scalar(u"SELECT DvcID FROM Dvc WHERE N = '25-0002'"_s).toInt64());
    const int doc = db.insert(u"TMCDoc"_s, {{u"Dvc"_s, dvc}, {u"N"_s, u"R-25-0002"_s}});
    const int mv = db.insert(u"TMCMv"_s, {{u"TMCDoc"_s, doc},
                                          {u"TMC"_s, gold},
                                          {u"IQnt"_s, 10.0},
                                          {u"IBQnt"_s, 10.0},
                                          {u"Qnt"_s, 8.0},
                                          {u"BQnt"_s, 8.0},
                                          {u"PrcIn"_s, 100.0}});
    db.insert(u"DvcWrk"_s, {{u"Dvc"_s, dvc}, {u"Wrk"_s, polish}, {u"Qnt"_s, 1.0}, {u"Prc"_s, 500.0}});
    dm.tbTMC.Refresh();
    dm.tbWrk.Refresh();
    openCard(u"25-0002"_s);
    card->pcDtls->setActivePage(card->tsDtlsMny);
    card->pmAddDtlsMnyPopup();
    QStringList captions;
    for (QAction *item : card->pmAddDtlsMny->actions())
        captions.append(item->isSeparator() ? u"-"_s : item->text().section(u';', 1).section(u'(', 0, 0).trimmed());
    EXPECT_EQ(captions.size(), 5);
    // Everything but digits and signs is stripped, so only the sign and digits of each amount are
    // compared.
    EXPECT_EQ(captions.value(2).remove(QRegularExpression(u"[^0-9+-]"_s)), u"-20000"_s);
    EXPECT_EQ(captions.value(4).remove(QRegularExpression(u"[^0-9+-]"_s)), u"+50000"_s);

    // Index -2 picks no entry and adds nothing.
    card->miAddDtlsMnyClick(-2); // a separator: nothing
    EXPECT_TRUE(dm.qrDvc_Csh.IsEmpty());
    card->miAddDtlsMnyClick(0);
    // The menu is built again before the second pick.
    card->pmAddDtlsMnyPopup();
    card->miAddDtlsMnyClick(2);
    // The money tab is left before the stored rows are read.
    card->pcDtls->setActivePage(card->tsDtlsTMC);
    // The line tied to neither a movement nor a work stores 300, which equals the work's 500 plus
    // the material's -200.
    EXPECT_EQ(db.scalar(u"SELECT Amt FROM Csh WHERE Dvc = %1 AND TMCMv IS NULL AND DvcWrk IS NULL"_s.arg(dvc))
                  .toString()
                  .toDouble(),
              300.0);
    // The material's money line is linked to its movement, not to the item, and stores -200.
    EXPECT_EQ(db.scalar(u"SELECT Amt FROM Csh WHERE TMCMv = %1 AND Dvc IS NULL"_s.arg(mv)).toString().toDouble(),
              -200.0);
}

TEST_F(FramCardTest, OkWithAFailingPostLeavesTheCardOpen)
{
    openCard(u"25-0002"_s);
    // OK reports the unstorable line and keeps the card open; once the line is cancelled, OK
    // closes the card.
    dm.qrDvc_TMCMv.Append(); // a material line without its material cannot be stored
    card->btDtlsOK->click();
    EXPECT_EQ(frm->pcMain->activePage(), frm->tsDtls);
    EXPECT_FALSE(gui.boxes.shown().empty());
    dm.CancelIfEdit(dm.qrDvc_TMCMv);
    card->btDtlsOK->click();
    EXPECT_EQ(frm->pcMain->activePage(), frm->tsLst);
}

// A person takes a receipt in: a client found by telephone, a gold line, a work, the money, OK; then
// opens it again from the list.
TEST_F(FramCardTest, ScriptedReceiptSession)
{
    // The client is stored, and tbClnt reopened, before the card opens, so the telephone lookup
    // finds it.
    db.insert(u"Clnt"_s,
              {{u"Nm"_s, u"Сидоров Олег"_s}, {u"Adr"_s, u"ул. Мира, 1"_s}, {u"Tel"_s, u"+7 900 555"_s}, {u"slf"_s, 0}});
    const int gold = db.material(u"Золото 585"_s, 1, 1.0, Money::fromUnits(100), Money::fromUnits(150));
    const int polish = db.work(u"Полировка"_s, u"П-1"_s, 500);
    dm.tbClnt.Close();
    dm.tbClnt.Open();
    dm.tbTMC.Refresh();
    dm.tbWrk.Refresh();
    FakeTreeHB picker;
    picker.answers = {gold, polish};
    dm.SetTreeHBLink(&picker);

    frm->tbLstAdd->click();
    ASSERT_EQ(frm->pcMain->activePage(), frm->tsDtls);
    test::focusTo(card->dbleClntTel->Edit());
    test::typeText(card->dbleClntTel->Edit(), u"+7 900 555"_s);
    // The test clock is moved on by 500 before Enter is pressed.
    gui.clock.advance(500);
    test::pressKey(card->dbleClntTel->Edit(), Qt::Key_Return);
    // The client found by telephone fills in the name and address.
    EXPECT_EQ(card->dbleClntNm->Text(), u"Сидоров Олег"_s);
    EXPECT_EQ(card->dbleClntAdr->Text(), u"ул. Мира, 1"_s);

    card->btAddTMC->click();
    // The gold line gets 10 handed in and 8 in InArt.
    dm.qrDvc_TMCMv.FieldByName(u"IBQnt"_s).SetAsFloat(10);
    dm.qrDvc_TMCMv.FieldByName(u"InArt"_s).SetAsFloat(8);
    card->pcDtls->selectPage(card->tsWrkTMC);
    card->btAddTMCWrk->click();
    card->pcDtls->selectPage(card->tsDtlsMny);
    card->pmAddDtlsMnyPopup();
    // The first proposed money line is taken.
    card->pmAddDtlsMny->actions().first()->trigger();
    card->btDtlsOK->click();
    ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
    // OK returns to the list on the new item, whose number is read for the reopen.
    const QString n = dm.qrLst.FieldByName(u"N"_s).AsString();

    ASSERT_TRUE(dm.qrLst.Locate(u"N"_s, n));
    // Reopened from the list's edit button, the card must show everything that was stored.
    frm->tbLstEdt->click();
    EXPECT_EQ(card->dbleClntNm->Text(), u"Сидоров Олег"_s);
    EXPECT_EQ(card->dbleClntTel->Text(), u"+7 900 555"_s);
    EXPECT_EQ(dm.qrDvc_TMCMv.FetchAllAndCount(), 1);
    EXPECT_EQ(dm.qrDvc_TMCMv.FieldByName(u"TMC"_s).AsInteger(), gold);
    EXPECT_EQ(dm.qrDvc_TMCMv.FieldByName(u"IBQnt"_s).AsFloat(), 10.0);
    EXPECT_EQ(dm.qrDvc_Wrk.FetchAllAndCount(), 1);
    EXPECT_EQ(dm.qrDvc_Wrk.FieldByName(u"Wrk"_s).AsInteger(), polish);
    ASSERT_EQ(dm.qrDvc_Csh.FetchAllAndCount(), 1);
    // Everything handed in was issued back: only the work is paid.
    EXPECT_EQ(TDM::VarToCurr(dm.qrDvc_Csh.FieldByName(u"Amt"_s).Value()), Money::fromUnits(500));
    EXPECT_FALSE(card->lbTtl->text().isEmpty());
    dm.SetTreeHBLink(nullptr);
}

// Adds one gold line with IBQnt 0 and BQnt and InArt of 2. The amount column's button and the menu
// item follow the WrkPrcOnWgh setting as it stands when the card opens.
TEST_F(FramCardTest, WeightBasedWorkPriceOffersTheMetalWeightPerPiece)
{
    const int gold = db.material(u"Золото 585"_s, 1, 1.0);
    const int polish = db.work(u"Полировка"_s, u"П-1"_s, 500);
    const int dvc = int(db.scalar(u"SELECT DvcID FROM Dvc WHERE N = '25-0002'"_s).toInt64());
    const int doc = db.insert(u"TMCDoc"_s, {{u"Dvc"_s, dvc}, {u"N"_s, u"R-25-0002"_s}});
    db.insert(u"TMCMv"_s,
              {{u"TMCDoc"_s, doc}, {u"TMC"_s, gold}, {u"IBQnt"_s, 0.0}, {u"BQnt"_s, 2.0}, {u"InArt"_s, 2.0}});
    dm.tbTMC.Refresh();
    dm.tbWrk.Refresh();
    const TLiveCfg saved = LiveCfg();
    // Restored on any exit, as in the grids test.
    const auto restore = qScopeGuard([saved] { static_cast<TCfgValues &>(LiveCfg()) = saved; });
    // Returns the button style of the clcAmnt column, or cbsNone when the grid has no such column.
    auto amountButton = [this] {
        for (int i = 0; i < card->dbgWrk->ColumnCount(); ++i)
            if (card->dbgWrk->Column(i).FieldName == u"clcAmnt"_s)
                return card->dbgWrk->Column(i).ButtonStyle;
        return controls::ColumnButtonStyle::cbsNone;
    };

    openCard(u"25-0002"_s);
    // With the setting off, the menu item reads "-" and the column keeps its automatic button.
    EXPECT_EQ(card->miWrkPrcOnWgh->text(), u"-"_s);
    EXPECT_EQ(amountButton(), controls::ColumnButtonStyle::cbsAuto);
    closeCard();

    LiveCfg().WrkPrcOnWgh = true;
    LiveCfg().WrkPrcOnWghPrc = 100;
    openCard(u"25-0002"_s);
    EXPECT_EQ(amountButton(), controls::ColumnButtonStyle::cbsEllipsis);
    EXPECT_TRUE(card->miWrkPrcOnWgh->text().contains(u"цена от веса изделия"_s));
    // The weight per piece is 2 here, the value of the line's BQnt and InArt.
    EXPECT_EQ(dm.MainLink().WghWrkQnt, Money::fromUnits(2));
    FakeTreeHB picker;
    picker.answers = {polish};
    dm.SetTreeHBLink(&picker);
    card->btAddTMCWrk->click();
    // A new work line takes that weight of 2 as Qnt and WrkPrcOnWghPrc as Prc.
    EXPECT_EQ(dm.qrDvc_Wrk.FieldByName(u"Qnt"_s).AsFloat(), 2.0);
    EXPECT_EQ(TDM::VarToCurr(dm.qrDvc_Wrk.FieldByName(u"Prc"_s).Value()), Money::fromUnits(100));
    card->pmWrkPrcPopup();
    EXPECT_TRUE(card->miWrkPrcOnWghCancel->isEnabled());
    // Cancelling the weight-based price removes the work line just added.
    card->miWrkPrcOnWghCancelClick();
    EXPECT_TRUE(dm.qrDvc_Wrk.IsEmpty());
    dm.SetTreeHBLink(nullptr);
}

// 25-0001's materials start in the simple grid. The mode button moves the data source, so only one
// grid is bound at a time, and its caption names the other mode.
TEST_F(FramCardTest, ReceiptMaterialsSwitchBetweenSimpleAndExtendedGrids)
{
    openCard(u"25-0001"_s);
    EXPECT_EQ(card->tmcGrid(), card->dbgTMCSmpl);
    EXPECT_EQ(card->dbgTMCSmpl->DataSource(), &dm.dsDvc_TMCMv);
    EXPECT_EQ(card->dbgTMCArt->DataSource(), nullptr);
    EXPECT_EQ(card->btTMCSmplMode->text(), u"Переключить в расширенный режим"_s);
    card->btTMCSmplMode->click();
    EXPECT_EQ(card->tmcGrid(), card->dbgTMC);
    EXPECT_EQ(card->dbgTMC->DataSource(), &dm.dsDvc_TMCMv);
    EXPECT_EQ(card->dbgTMCSmpl->DataSource(), nullptr);
    EXPECT_EQ(card->btTMCSmplMode->text(), u"Переключить в простой режим"_s);
    closeCard();
    // 25-0003 gets dbgTMCArt with no mode button, whatever mode was chosen on 25-0001.
    openCard(u"25-0003"_s);
    EXPECT_EQ(card->tmcGrid(), card->dbgTMCArt);
    EXPECT_FALSE(card->btTMCSmplMode->isVisible());
}
