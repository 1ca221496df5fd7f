/*
 * Tests GetFullNm and GetInheritedVal against an in-memory table of thirteen tree records. Each
 * case names a record and checks two things: the top-down path of names, and the value inherited
 * from the nearest ancestor whose class is neither Null nor 0. SetUp builds the table fresh for
 * every test, so a test may filter it, move it or quiet it without touching the others. Further
 * tests check that a parent cycle is cut off after a hundred steps. They also check that the
 * table's filter, current record and disabled controls are back as they were after the calls, even
 * when an unknown field makes the call throw.
 */
#include "core/treelookup.h"

#include "platform/base/dberror.h"
#include "platform/dataset/memtable.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {

// A materials tree: 1 "A" (class -3) > 2 "B" (class 3) > 3 "C"; 4 nameless folder under 1 > 5 "D";
// 6 without a name under 2; 7 top-level "E" with its own class; 8 with a Null parent; 9 under a missing 99;
// 10 and 11 parents of each other; 12 "Z" under 13 whose class is 0, under 7 (class 5).
class TreeLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fields are added in the order the row lists below use: id, name, parent id, class.
        // CreateDataSet must follow the last AddField.
        tb.AddField(u"TMCID"_s, TFieldType::ftInteger);
        tb.AddField(u"TMCNm"_s, TFieldType::ftString, 255);
        tb.AddField(u"UpID"_s, TFieldType::ftInteger);
        tb.AddField(u"ClsID"_s, TFieldType::ftInteger);
        tb.CreateDataSet();
        const QVariant null;
        // A default QVariant stands for Null in any column. Parent 0 marks a top-level record, 99
        // names no record, and 10 and 11 point at each other.
        const QVariantList rows[] = {
            {1, u"A"_s, 0, -3},   {2, u"B"_s, 1, 3},      {3, u"C"_s, 2, null},   {4, null, 1, null},
            {5, u"D"_s, 4, null}, {6, null, 2, null},     {7, u"E"_s, 0, 5},      {8, u"F"_s, null, null},
            {9, u"G"_s, 99, 2},   {10, u"X"_s, 11, null}, {11, u"Y"_s, 10, null}, {12, u"Z"_s, 13, null},
            {13, u"H"_s, 7, 0},
        };
        for (const QVariantList &row : rows)
            tb.AppendRecord(row);
    }

    dataset::TMemTable tb{u"tbTMC"_s};
};

} // namespace

TEST_F(TreeLookup, FullNameAndInheritedValue)
{
    struct Case
    {
        const char *name;
        int id;
        QString fullNm;
        QVariant inherited;
    };
    const Case cases[] = {
        {"leaf two levels down", 3, u"A->B->C"_s, 3},
        {"folder inherits the top class", 2, u"A->B"_s, -3},
        {"top level: own name, nothing inherited", 1, u"A"_s, QVariant()},
        {"own value is not looked at", 7, u"E"_s, QVariant()},
        {"Null parent is top level", 8, u"F"_s, QVariant()},
        {"missing record", 42, u"?"_s, QVariant()},
        {"nameless folder in the middle", 5, u"A->?->D"_s, -3},
        {"nameless leaf", 6, u"A->B->?"_s, 3},
        {"missing parent ends the walk", 9, u"G"_s, QVariant()},
        {"ancestor with 0 is skipped", 12, u"E->H->Z"_s, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // "?" stands for both a Null name and an id that is not in the table.
        EXPECT_EQ(GetFullNm(c.id, tb, u"TMCNm"_s, u"TMCID"_s, u"UpID"_s), c.fullNm);
        EXPECT_EQ(GetInheritedVal(c.id, tb, u"ClsID"_s, u"TMCID"_s, u"UpID"_s), c.inherited);
    }
}

TEST_F(TreeLookup, CycleStopsAfterAHundredAncestors)
{
    const QString path = GetFullNm(10, tb, u"TMCNm"_s, u"TMCID"_s, u"UpID"_s);
    // 10 and 11 alternate as ancestors, so the walk stops at 100 arrows (101 names) and ends with
    // the start record X. Neither record has a class, so the inherited value is invalid.
    EXPECT_EQ(path.count(u"->"_s), 100);
    EXPECT_TRUE(path.endsWith(u"Y->X"_s));
    EXPECT_FALSE(GetInheritedVal(10, tb, u"ClsID"_s, u"TMCID"_s, u"UpID"_s).isValid());
}

TEST_F(TreeLookup, DataSetIsLeftAsItWas)
{
    // The filter shows only records 3 and 6 and hides record 5 and its ancestors. The lookups must
    // still see the whole table, then put back the filter, the current record 6 and the caller's
    // DisableControls.
    tb.SetFilter(u"UpID=2"_s);
    tb.SetFiltered(true);
    ASSERT_TRUE(tb.Locate(u"TMCID"_s, 6));
    tb.DisableControls(); // a caller's own quiet stretch stays in force

    EXPECT_EQ(GetFullNm(5, tb, u"TMCNm"_s, u"TMCID"_s, u"UpID"_s), u"A->?->D"_s);
    EXPECT_EQ(GetInheritedVal(5, tb, u"ClsID"_s, u"TMCID"_s, u"UpID"_s), QVariant(-3));

    EXPECT_TRUE(tb.Filtered());
    EXPECT_EQ(tb.FetchAllAndCount(), 2);
    EXPECT_EQ(tb.FieldByName(u"TMCID"_s).AsInteger(), 6);
    EXPECT_TRUE(tb.ControlsDisabled());
    tb.EnableControls();
    EXPECT_FALSE(tb.ControlsDisabled());
}

TEST_F(TreeLookup, UnknownFieldThrowsAndStillRestores)
{
    ASSERT_TRUE(tb.Locate(u"TMCID"_s, 7));
    EXPECT_THROW(GetFullNm(3, tb, u"NoSuch"_s, u"TMCID"_s, u"UpID"_s), dbc::DbError);
    EXPECT_EQ(tb.FieldByName(u"TMCID"_s).AsInteger(), 7);
    EXPECT_FALSE(tb.ControlsDisabled());
}
