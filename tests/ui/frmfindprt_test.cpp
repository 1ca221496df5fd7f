// The item search dialog over a fixture database: what each mode lists, the article filter, the status.
#include "ui/frmfindprt.h"

#include "controls/vemrarxdbgrid.h"
#include "core/rectypes.h"
#include "support/widgettest.h"
#include "appfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

class FrmFindPrtTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Two works are created. The second article holds a bracket, so the filter cases can check
        // that a bracket in the typed text matches itself literally.
        const int art12 = db.work(u"Литьё"_s, u"A-12"_s, 10.0);
        const int art7 = db.work(u"Полировка"_s, u"[B]-7"_s, 10.0);
        // Builds one record dated `day` March. An issued record also gets an output date, and a
        // non-zero `art` links the record to that work through a DvcWrk row.
        const auto item = [&](int recTp, int day, int prtQnt, int prtIn, bool issued, int art) {
            const int id = db.item(ItemRow{.recTp = recTp,
                                           .dt = QDate(2025, 3, day),
                                           .oDt = issued ? QDate(2025, 4, 1) : QDate(),
                                           .prtQnt = prtQnt,
                                           .prtIn = prtIn});
            if (art)
                db.insert(u"DvcWrk"_s, {{u"Dvc"_s, id}, {u"Wrk"_s, art}, {u"Foto"_s, true}});
            return id;
        };
        rcpt = item(rtRcpt, 10, 0, 0, false, art12);
        issued = item(rtRcpt, 11, 0, 0, true, art12);
        card = item(rtCard, 12, 0, 0, false, art7);
        // Batch `spent` takes 3 pieces and `wrOff1` writes off all 3 (prtIn points at it). Batch
        // `left` takes 5 and `wrOff2` writes off 2, leaving 3. The cases below expect only `left`
        // among the batches.
        spent = item(rtPrtIn, 13, 3, 0, false, art12);
        left = item(rtPrtIn, 14, 5, 0, false, art12);
        wrOff1 = item(rtPrtOut, 15, 3, spent, true, 0);
        wrOff2 = item(rtPrtOut, 16, 2, left, true, 0);
        // The database is opened only after every fixture row is inserted.
        ASSERT_TRUE(dm.OpenDB());
    }

    /// Runs the dialog in `mode`; `drive` acts while it shows; the ids it listed, newest first.
    QList<int> run(TfrmFindPrt &frm, int mode, const std::function<void()> &drive, QString &id, int *sts)
    {
        QList<int> ids;
        // The action runs while FindPrt's modal dialog is shown. It lets `drive` act, collects
        // DvcID from every row of qrFindPrt in record order, and then presses OK if the dialog is
        // still open, so FindPrt can return.
        test::ModalAction act([&](QWidget *) {
            drive();
            for (int recNo = 1; recNo <= dm.qrFindPrt.FetchAllAndCount(); ++recNo) {
                const dataset::TDataSet::TRecordScope row(dm.qrFindPrt, recNo);
                ids.append(dm.qrFindPrt.FieldByName(u"DvcID"_s).AsInteger());
            }
            if (frm.isVisible())
                QTest::mouseClick(frm.btOK, Qt::LeftButton);
        });
        // FindPrt must end Accepted, and `act.done()` confirms the action really ran while the
        // dialog was shown.
        EXPECT_EQ(frm.FindPrt(mode, id, sts), QDialog::Accepted);
        EXPECT_TRUE(act.done());
        return ids;
    }

    // Ids of the fixture records, filled in SetUp and used in the expected lists.
    int rcpt = 0, issued = 0, card = 0, spent = 0, left = 0, wrOff1 = 0, wrOff2 = 0;
};

} // namespace

TEST_F(FrmFindPrtTest, EachModeListsItsRecordsAndTheArticleFilterNarrowsThem)
{
    struct Case
    {
        const char *name;
        int mode;
        QString art;
        QList<int> expected;
    };
    // Lists run newest first: `left` (14 March), `card` (12), `rcpt` (10). The issued receipt and
    // the write-offs never appear, and the card appears only in fmGrpDoc. In "a%_2", `%` matches
    // "-" and `_` matches "1" of "A-12", so both A-12 records pass.
    const std::vector<Case> cases = {
        {"batches with pieces left", TfrmFindPrt::fmPrt, {}, {left}},
        {"not issued, batches with pieces left", TfrmFindPrt::fmGrpDoc, {}, {left, card, rcpt}},
        {"article 12 only", TfrmFindPrt::fmGrpDoc, u"12"_s, {left, rcpt}},
        {"article 7, no batch", TfrmFindPrt::fmPrt, u"7"_s, {}},
        {"a bracket stands for itself", TfrmFindPrt::fmGrpDoc, u"[b"_s, {card}},
        {"an unclosed bracket matches nothing", TfrmFindPrt::fmGrpDoc, u"[x"_s, {}},
        {"% and _ stay wildcards", TfrmFindPrt::fmGrpDoc, u"a%_2"_s, {left, rcpt}},
    };
    // One dialog serves every case. The filter text is cleared at the end of each pass so the next
    // case starts unfiltered.
    TfrmFindPrt frm;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString id;
        const QList<int> ids = run(
            frm, c.mode,
            [&] {
                if (!c.art.isEmpty()) {
                    test::typeText(frm.edFltr, c.art);
                    QTest::mouseClick(frm.btFltr, Qt::LeftButton);
                    EXPECT_FALSE(frm.edFltr->isEnabled()); // the filter is on: the text is locked
                }
            },
            id, nullptr);
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(gui.boxes.texts(), QStringList());
        // The id handed back is the first listed record, which is the current one when OK is
        // pressed, or empty when nothing is listed.
        EXPECT_EQ(id, c.expected.isEmpty() ? QString() : QString::number(c.expected.front()));
        // The search query must be closed once the dialog returns.
        EXPECT_FALSE(dm.qrFindPrt.Active());
        frm.edFltr->clear();
    }
}

// A receipt offers one target status, issued. The batch `left` offers two: the first run picks
// index 1 (sold), and the next run finds index 1 preselected for the same batch.
TEST_F(FrmFindPrtTest, AReceiptIsIssuedAndTheLastChoiceForABatchIsOfferedAgain)
{
    TfrmFindPrt frm;
    QString id;
    int sts = -1;
    run(
        frm, TfrmFindPrt::fmGrpDoc,
        [&] {
            ASSERT_TRUE(dm.qrFindPrt.Locate(u"DvcID"_s, rcpt));
            EXPECT_EQ(frm.cbChStsTo->count(), 1);
        },
        id, &sts);
    EXPECT_EQ(id, QString::number(rcpt));
    EXPECT_EQ(sts, stsIssued);

    run(
        frm, TfrmFindPrt::fmGrpDoc,
        [&] {
            ASSERT_TRUE(dm.qrFindPrt.Locate(u"DvcID"_s, left));
            ASSERT_EQ(frm.cbChStsTo->count(), 2);
            EXPECT_EQ(frm.cbChStsTo->currentIndex(), 0);
            frm.cbChStsTo->setCurrentIndex(1);
        },
        id, &sts);
    EXPECT_EQ(sts, stsSold);

    run(
        frm, TfrmFindPrt::fmGrpDoc,
        [&] {
            ASSERT_TRUE(dm.qrFindPrt.Locate(u"DvcID"_s, left));
            EXPECT_EQ(frm.cbChStsTo->currentIndex(), 1);
        },
        id, &sts);
    EXPECT_EQ(sts, stsSold);
}

// The dialog opens wide enough for its last column, «Остаток», with no horizontal scrolling.
TEST_F(FrmFindPrtTest, OpensWithEveryColumnWhole)
{
    TfrmFindPrt frm;
    QString id;
    run(
        frm, TfrmFindPrt::fmPrt,
        [&] {
            // Lets pending layout events run so the header sizes are final before they are
            // measured.
            QApplication::processEvents();
            const QHeaderView *titles = frm.dbg->horizontalHeader();
            const int last = titles->count() - 1;
            ASSERT_FALSE(titles->isSectionHidden(last));
            // The last section's right edge must lie inside the viewport, so it is shown whole
            // without scrolling.
            EXPECT_LE(titles->sectionViewportPosition(last) + titles->sectionSize(last), frm.dbg->viewport()->width());
            EXPECT_FALSE(frm.dbg->horizontalScrollBar()->isVisible());
        },
        id, nullptr);
}
