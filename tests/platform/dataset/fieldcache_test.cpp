/*
 * Checks that names, field references and lookup fields are matched against the columns of a
 * dataset as it is now. SetUp puts one Dvc row (key 1, Nm, Qnt 3, DvcTp 2) and one DvcTp row (key
 * 2) in the database, attaches both queries to conn, and fills the memory table recTp with keys 3
 * and 2. Each test reopens a query with a different SELECT and reads again through the same name,
 * reference or lookup field.
 */
#include "dsfixture.h"

#include "platform/dataset/fieldref.h"
#include "platform/dataset/memtable.h"
#include "platform/dataset/query.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {

// Field look-ups by name and the lookup definitions are resolved once and reused; these cases change what
// they were resolved against.
class FieldResolution : public ::testing::Test, public DsFixture
{
protected:
    void SetUp() override
    {
        add(u"Dvc"_s, {1, u"1"_s, u"Кольцо"_s, 3, QVariant(), QVariant(), QVariant(), 2});
        add(u"DvcTp"_s, {2, u"Золото"_s});
        qrLst.SetConnection(&conn);
        tbDvcTp.SetConnection(&conn);
        recTp.AddField(u"RecTpID"_s, TFieldType::ftInteger);
        recTp.AddField(u"RecTpNm"_s, TFieldType::ftString);
        recTp.AddField(u"Code"_s, TFieldType::ftString);
        recTp.CreateDataSet();
        recTp.AppendRecord({3, u"Квитанция"_s, u"R"_s});
        recTp.AppendRecord({2, u"Карточка"_s, u"C"_s});
    }

    dataset::TQuery qrLst{u"qrLst"_s};
    dataset::TQuery tbDvcTp{u"tbDvcTp"_s};
    dataset::TMemTable recTp{u"tbRecTp"_s};
};

} // namespace

TEST_F(FieldResolution, NamesFollowTheColumnsOfEachOpening)
{
    qrLst.SQL = QStringList{u"SELECT DvcID, Nm FROM Dvc"_s};
    qrLst.Open();
    // Names match without regard to case, so nm finds Nm.
    EXPECT_EQ(qrLst.FieldByName(u"nm"_s).AsString(), u"Кольцо"_s);
    // FindField returns nullptr for a name absent from this opening, while FieldByName throws
    // DbError for the same name.
    EXPECT_EQ(qrLst.FindField(u"Qnt"_s), nullptr);
    qrLst.Close();

    qrLst.SQL = QStringList{u"SELECT DvcID, Qnt FROM Dvc"_s};
    qrLst.Open();
    EXPECT_EQ(qrLst.FindField(u"nm"_s), nullptr); // its field is gone with the column
    ASSERT_NE(qrLst.FindField(u"Qnt"_s), nullptr);
    EXPECT_EQ(qrLst.FieldByName(u"QNT"_s).AsInteger(), 3);
    EXPECT_THROW(qrLst.FieldByName(u"Nm"_s), dbc::DbError);
}

TEST_F(FieldResolution, AFieldReferenceFollowsTheColumnsOfEachOpeningAndEachDataset)
{
    dataset::TFieldRef nm(u"nm");
    qrLst.SQL = QStringList{u"SELECT DvcID, Nm FROM Dvc"_s};
    qrLst.Open();
    EXPECT_EQ(nm.In(qrLst).AsString(), u"Кольцо"_s);
    qrLst.Close();

    qrLst.SQL = QStringList{u"SELECT DvcID FROM Dvc"_s};
    qrLst.Open();
    EXPECT_THROW(nm.In(qrLst), dbc::DbError); // its field is gone with the column
    qrLst.Close();
    qrLst.SQL = QStringList{u"SELECT Qnt, Nm FROM Dvc"_s};
    qrLst.Open();
    // With Nm selected again, the same reference finds it in the new opening.
    EXPECT_EQ(nm.In(qrLst).AsString(), u"Кольцо"_s);
    // A reference is not tied to one dataset: recTp has no nm column, so it throws there.
    EXPECT_THROW(nm.In(recTp), dbc::DbError);

    dataset::TFieldRef qnt(u"QNT");
    // recTp is re-created with a fourth column Qnt and one record whose Qnt is 7.
    recTp.Close();
    recTp.AddField(u"Qnt"_s, TFieldType::ftInteger);
    recTp.CreateDataSet();
    recTp.AppendRecord({1, u"Квитанция"_s, u"R"_s, 7});
    // The second pass reads after both datasets have already been resolved once and must still
    // give each its own field: 7 from recTp, 3 from qrLst.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(qnt.In(recTp).AsInteger(), 7);
        EXPECT_EQ(qnt.In(qrLst).AsInteger(), 3);
    }
}

TEST_F(FieldResolution, LookupFollowsItsDefinitionAndTheLookupTablesColumns)
{
    qrLst.SQL = QStringList{u"SELECT * FROM Dvc"_s};
    auto &luRecTp = qrLst.AddLookupField(u"luRecTp"_s, TFieldType::ftString, u"Qnt"_s, &recTp, u"RecTpID"_s,
                                         u"RecTpNm"_s);
    auto &luDvcTp = qrLst.AddLookupField(u"luDvcTp"_s, TFieldType::ftString, u"DvcTp"_s, &tbDvcTp, u"DvcTpID"_s,
                                         u"DvcTpNm"_s);
    tbDvcTp.SQL = QStringList{u"SELECT DvcTpID, DvcTpNm FROM DvcTp"_s};
    tbDvcTp.Open();
    qrLst.Open();
    // Both lookups read the one Dvc row: Qnt 3 finds recTp key 3, Квитанция, and DvcTp 2 finds
    // DvcTp key 2, Золото.
    EXPECT_EQ(luRecTp.AsString(), u"Квитанция"_s);
    EXPECT_EQ(luDvcTp.AsString(), u"Золото"_s);
    qrLst.Close();

    // A changed definition is taken at the next read.
    luRecTp.LookupResultField = u"Code"_s;
    luRecTp.KeyFields = u"DvcTp"_s;
    qrLst.Open();
    // The key is now DvcTp, value 2, so recTp's row with key 2 supplies its Code, C.
    EXPECT_EQ(luRecTp.AsString(), u"C"_s);

    // The lookup table re-opened without its result column: Null, not a field of the old opening.
    tbDvcTp.Close();
    tbDvcTp.SQL = QStringList{u"SELECT DvcTpID FROM DvcTp"_s};
    tbDvcTp.Open();
    // qrLst stays open while tbDvcTp is reopened, so the lookup value follows the lookup table's
    // current columns.
    EXPECT_TRUE(luDvcTp.IsNull());
    tbDvcTp.Close();
    // With the columns reversed the result field is still found by name.
    tbDvcTp.SQL = QStringList{u"SELECT DvcTpNm, DvcTpID FROM DvcTp"_s};
    tbDvcTp.Open();
    EXPECT_EQ(luDvcTp.AsString(), u"Золото"_s);
}
