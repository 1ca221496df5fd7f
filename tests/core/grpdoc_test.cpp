// Group documents over a fixture database: adding receipts and batches, removing lines and documents.
#include "dmfixture.h"

#include "core/grpdoc.h"
#include "core/lstfltr.h"
#include "core/rectypes.h"
#include "platform/dbc/updatesql.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class GrpDoc : public DmFixture
{
protected:
    /// A batch of 5 with a material line, two receipts and an open document.
    void SetUp() override
    {
        DmFixture::SetUp();
        // The third argument of db.material is the ratio, as in the conversion tests; the batch
        // receipt below gets one gold line of 1 gram.
        gold = db.material(u"Золото"_s, 3, 1.0);
        // A batch receipt of 5; each write-off made from it points back through PrtIn and counts
        // the pieces taken in PrtQnt.
        prt = db.item(ItemRow{.recTp = rtPrtIn, .prtQnt = 5});
        matLine(prt, gold, {{u"IBQnt"_s, 1.0}});
        rcpt1 = db.item(ItemRow{.recTp = rtRcpt, .n = u"24-0001"_s});
        rcpt2 = db.item(ItemRow{.recTp = rtRcpt, .n = u"24-0002"_s});
        doc = db.insert(u"GrpDoc"_s, {{u"N"_s, "1"}});
        // AddDocRec and DelGrpDoc are called without a document id, so qrGrpDoc must be open and
        // located on the document they work on.
        ASSERT_TRUE(dm.OpenDB());
        dm.qrGrpDoc.Open();
        dm.qrGrpDocRec.Open();
        ASSERT_TRUE(dm.qrGrpDoc.Locate(u"GrpDocID"_s, doc));
    }

    /// Shows only the given record types in the item list, as its filter boxes do.
    void filterList(const QString &recTpWhere)
    {
        // The list is closed before the filter parameters are applied and opened again, so the new
        // where clause takes effect on the next read.
        dm.qrLst.Close();
        ApplyLstFltrParams(dm.qrLst, TLstFltr{.RecTpWhere = recTpWhere});
        dm.qrLst.Open();
    }

    int count(const QString &sql, SqlArgs args = {}) { return int(db.scalar(sql, args).toInt64()); }
    // Write-offs are the Dvc rows of record type 4.
    int writeOffs() { return count(u"SELECT COUNT(*) FROM Dvc WHERE RecTp = 4"_s); }
    int lines() { return count(u"SELECT COUNT(*) FROM GrpDocRec WHERE GrpDocID = :pD"_s, {{u"pD"_s, doc}}); }

    int gold = 0, prt = 0, rcpt1 = 0, rcpt2 = 0, doc = 0;
};

} // namespace

TEST_F(GrpDoc, IssuingTwoReceiptsAndTheSameBatchTwiceGivesOneWriteOffOfTwo)
{
    // The second pass filters the list to types 1 and 3, so the write-off made by the first
    // AddDocRec for the batch is no longer in the list when the second one comes; both passes must
    // still reuse it.
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "list filtered" : "list whole");
        if (filtered) {
            // Empty the document and take a fresh one; the list then shows no write-offs at all.
            ASSERT_EQ(DelGrpDoc(dm), TDocRecResult::Done);
            doc = db.insert(u"GrpDoc"_s, {{u"N"_s, "2"}});
            dm.qrGrpDoc.Refresh();
            ASSERT_TRUE(dm.qrGrpDoc.Locate(u"GrpDocID"_s, doc));
            // Putting every item back to status 1 with no date lets the second pass issue the same
            // receipts again.
            db.exec(u"UPDATE Dvc SET LSts = 1, ODt = Null"_s);
            filterList(u"(RecTp In (1,3))"_s);
        }
        EXPECT_EQ(AddDocRec(dm, rcpt1, stsIssued), TDocRecResult::Done);
        EXPECT_EQ(AddDocRec(dm, rcpt2, stsIssued), TDocRecResult::Done);
        EXPECT_EQ(AddDocRec(dm, prt, stsSold), TDocRecResult::Done);
        if (filtered)
            filterList(u"(RecTp In (1,3))"_s); // read again: the new write-off is no longer in the list
        EXPECT_EQ(AddDocRec(dm, prt, stsSold), TDocRecResult::Done);

        // Two additions of the same batch with the same status give one write-off of 2 and one
        // document line, so three lines with the two receipts.
        EXPECT_EQ(writeOffs(), 1);
        EXPECT_EQ(count(u"SELECT PrtQnt FROM Dvc WHERE RecTp = 4"_s), 2);
        EXPECT_EQ(count(u"SELECT LSts FROM Dvc WHERE RecTp = 4"_s), stsSold);
        EXPECT_EQ(count(u"SELECT PrtIn FROM Dvc WHERE RecTp = 4"_s), prt);
        EXPECT_EQ(lines(), 3);
        for (int id : {rcpt1, rcpt2}) {
            EXPECT_EQ(stored(u"Dvc"_s, u"LSts"_s, u"DvcID"_s, id).toInt64(), stsIssued);
            EXPECT_FALSE(stored(u"Dvc"_s, u"ODt"_s, u"DvcID"_s, id).isNull());
        }
    }
}

TEST_F(GrpDoc, TheSameBatchWithAnotherStatusMakesASecondWriteOff)
{
    EXPECT_EQ(AddDocRec(dm, prt, stsSold), TDocRecResult::Done);
    // A different status cannot share the sold write-off, so a second one and a second line
    // appear.
    EXPECT_EQ(AddDocRec(dm, prt, stsHandedOver), TDocRecResult::Done);
    EXPECT_EQ(writeOffs(), 2);
    EXPECT_EQ(lines(), 2);
}

TEST_F(GrpDoc, AnItemHiddenByTheListFilterIsNotAddedSilently)
{
    filterList(u"(RecTp In (3))"_s);
    // The receipt is hidden by the filter, so it is refused: no line is written and it keeps its
    // accepted status.
    EXPECT_EQ(AddDocRec(dm, rcpt1, stsIssued), TDocRecResult::NotInList);
    EXPECT_EQ(lines(), 0);
    EXPECT_EQ(stored(u"Dvc"_s, u"LSts"_s, u"DvcID"_s, rcpt1).toInt64(), stsAccepted);
}

TEST_F(GrpDoc, DeletingADocumentRemovesItsLinesAndPutsItsItemsBack)
{
    ASSERT_EQ(AddDocRec(dm, rcpt1, stsIssued), TDocRecResult::Done);
    ASSERT_EQ(AddDocRec(dm, rcpt2, stsIssued), TDocRecResult::Done);
    ASSERT_EQ(AddDocRec(dm, prt, stsSold), TDocRecResult::Done);
    ASSERT_EQ(writeOffs(), 1);

    // Deleting removes the document, its lines and the write-off, and puts each receipt back to
    // accepted with no date.
    EXPECT_EQ(DelGrpDoc(dm), TDocRecResult::Done);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM GrpDoc"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM GrpDocRec"_s), 0);
    EXPECT_EQ(writeOffs(), 0);
    for (int id : {rcpt1, rcpt2}) {
        EXPECT_EQ(stored(u"Dvc"_s, u"LSts"_s, u"DvcID"_s, id).toInt64(), stsAccepted);
        EXPECT_TRUE(stored(u"Dvc"_s, u"ODt"_s, u"DvcID"_s, id).isNull());
    }
}

TEST_F(GrpDoc, ARefusedLineDeleteEndsTheDocumentDeleteWithOneMessage)
{
    ASSERT_EQ(AddDocRec(dm, rcpt1, stsIssued), TDocRecResult::Done);
    ASSERT_EQ(AddDocRec(dm, rcpt2, stsIssued), TDocRecResult::Done);
    const QString deleteSql = dm.usGrpDocRec->DeleteSQL;
    // Pointing the line delete at a missing table makes the first line delete fail inside
    // DelGrpDoc.
    dm.usGrpDocRec->DeleteSQL = u"DELETE FROM NoSuchTable WHERE GrpDocRecID = :OLD_GrpDocRecID"_s;
    // Earlier boxes are cleared so the count covers only the document delete.
    gui.boxes.clear();

    // The document delete stops at the failing line with one message: both lines and the document
    // stay.
    EXPECT_EQ(DelGrpDoc(dm), TDocRecResult::Failed);
    EXPECT_EQ(gui.boxes.texts().size(), 1);
    EXPECT_EQ(lines(), 2);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM GrpDoc"_s), 1);
    // The line stays, so its receipt keeps the document's status.
    EXPECT_EQ(stored(u"Dvc"_s, u"LSts"_s, u"DvcID"_s, rcpt1).toInt64()
                  + stored(u"Dvc"_s, u"LSts"_s, u"DvcID"_s, rcpt2).toInt64(),
              2 * stsIssued);
    // The saved delete statement is put back at the end of the test.
    dm.usGrpDocRec->DeleteSQL = deleteSql;
}
