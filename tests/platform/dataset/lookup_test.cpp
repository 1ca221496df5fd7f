/*
 * Covers lookup fields, calculated fields, data links, master–detail reopening and reads by key on
 * TQuery and TMemTable. The Lookups fixture fills Dvc with three items and DvcTp with two types
 * through DsFixture, opens both with plain SELECTs, and fills recTp in memory with records keyed
 * by two fields. In Dvc rows the fourth value is the quantity (3, 5, 7) and the eighth is the type
 * key (2, 1, Null), which the lookup resolves against DvcTp. Each test checks values and also how
 * the other data set was touched: its cursor position, scroll events, SELECTs run, or calculations
 * done.
 */
#include "dsfixture.h"

#include "platform/dataset/datalink.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memtable.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TFieldType;
using dataset::TMemTable;
using dataset::TQuery;

namespace {

class Lookups : public ::testing::Test, public DsFixture
{
protected:
    void SetUp() override
    {
        add(u"Dvc"_s, {1, u"1"_s, u"Кольцо"_s, 3, QVariant(), QVariant(), QVariant(), 2});
        add(u"Dvc"_s, {2, u"2"_s, u"Серьги"_s, 5, QVariant(), QVariant(), QVariant(), 1});
        add(u"Dvc"_s, {3, u"3"_s, u"Цепь"_s, 7, QVariant(), QVariant(), QVariant(), QVariant()});
        add(u"DvcTp"_s, {1, u"Золото"_s});
        add(u"DvcTp"_s, {2, u"Серебро"_s});
        tbDvcTp.SetConnection(&conn);
        tbDvcTp.SQL = QStringList{u"SELECT * FROM DvcTp"_s};
        qrLst.SetConnection(&conn);
        qrLst.SQL = QStringList{u"SELECT * FROM Dvc"_s};
        recTp.AddField(u"RecTpID"_s, TFieldType::ftInteger);
        recTp.AddField(u"Sub"_s, TFieldType::ftInteger);
        recTp.AddField(u"RecTpNm"_s, TFieldType::ftString);
        recTp.CreateDataSet();
        recTp.AppendRecord({1, 0, u"Квитанция"_s});
        recTp.AppendRecord({2, 0, u"Карточка изделия"_s});
        // Key 2 appears twice, told apart by Sub, so a lookup must match both key fields.
        recTp.AppendRecord({2, 1, u"Карточка, копия"_s});
        recTp.AppendRecord({3, 0, u"Оприходование партии"_s});
    }

    TQuery tbDvcTp{u"tbDvcTp"_s};
    TMemTable recTp{u"tbRecTp"_s};
    TQuery qrLst{u"qrLst"_s};
};

} // namespace

TEST_F(Lookups, ResolveOverATableOpenedLaterWithoutMovingIt)
{
    auto &lu = qrLst.AddLookupField(u"luDvcTp"_s, TFieldType::ftString, u"DvcTp"_s, &tbDvcTp, u"DvcTpID"_s,
                                    u"DvcTpNm"_s);
    qrLst.Open();
    // The key is present but the lookup data set is closed, so the value reads as Null rather than
    // raising.
    EXPECT_TRUE(lu.IsNull()); // lookup table not open yet
    tbDvcTp.Open();
    // Last puts tbDvcTp on record 2; the lookups below must leave it there and fire no
    // AfterScroll.
    tbDvcTp.Last();
    int scrolls = 0;
    tbDvcTp.AfterScroll = [&](TDataSet &) { ++scrolls; };
    // Row 1 has type 2, Серебро; row 2 has type 1, Золото; row 3 has no type.
    EXPECT_EQ(lu.AsString(), u"Серебро"_s);
    qrLst.Next();
    EXPECT_EQ(lu.AsString(), u"Золото"_s);
    qrLst.Next();
    EXPECT_TRUE(lu.IsNull()); // Null key
    EXPECT_EQ(tbDvcTp.RecNo(), 2);
    EXPECT_EQ(scrolls, 0);

    // A change in the lookup table shows on the next read.
    tbDvcTp.First();
    tbDvcTp.Edit();
    tbDvcTp.FieldByName(u"DvcTpNm"_s).SetAsString(u"Золото 585"_s);
    tbDvcTp.Post();
    // Prior returns to row 2, of type 1, so the name posted just before must appear.
    qrLst.Prior();
    EXPECT_EQ(lu.AsString(), u"Золото 585"_s);
}

TEST_F(Lookups, SeveralKeyFieldsOverAnInMemoryTable)
{
    TMemTable lines(u"lines"_s);
    lines.AddField(u"Tp"_s, TFieldType::ftInteger);
    lines.AddField(u"Sub"_s, TFieldType::ftInteger);
    // The key fields are matched pairwise: Tp with RecTpID and Sub with Sub.
    auto &lu = lines.AddLookupField(u"luNm"_s, TFieldType::ftString, u"Tp;Sub"_s, &recTp, u"RecTpID;Sub"_s,
                                    u"RecTpNm"_s);
    lines.CreateDataSet();
    lines.AppendRecord({2, 1});
    lines.AppendRecord({2, 0});
    lines.AppendRecord({9, 0});
    recTp.First();
    lines.First();
    // (2, 1) and (2, 0) pick different records of key 2; (9, 0) matches none.
    EXPECT_EQ(lu.AsString(), u"Карточка, копия"_s);
    lines.Next();
    EXPECT_EQ(lu.AsString(), u"Карточка изделия"_s);
    lines.Next();
    EXPECT_TRUE(lu.IsNull());
    EXPECT_EQ(recTp.RecNo(), 1);
}

TEST_F(Lookups, EditableFromAGridByWritingTheKeys)
{
    auto &lu = qrLst.AddLookupField(u"luDvcTp"_s, TFieldType::ftString, u"DvcTp"_s, &tbDvcTp, u"DvcTpID"_s,
                                    u"DvcTpNm"_s);
    tbDvcTp.Open();
    qrLst.Open();
    qrLst.Edit();
    // Setting the lookup writes the key of the record whose name matches, here 1; a name with no
    // match raises DbError.
    lu.SetValue(u"Золото"_s);
    EXPECT_EQ(qrLst.FieldByName(u"DvcTp"_s).AsInteger(), 1);
    EXPECT_EQ(lu.AsString(), u"Золото"_s);
    EXPECT_THROW(lu.SetValue(u"Платина"_s), dbc::DbError);
    qrLst.FieldByName(u"DvcTp"_s).SetAsInteger(2);
    EXPECT_EQ(lu.AsString(), u"Серебро"_s);
    qrLst.Post();
    // Column 7 of Dvc row 1 is its type key.
    EXPECT_EQ(stored(u"Dvc"_s, 1, 7), QVariant(2LL));
}

TEST_F(Lookups, CalculatedFieldsFollowEveryChangeWhileEditing)
{
    auto &amt = qrLst.AddCalcField(u"clcAmnt"_s, TFieldType::ftCurrency);
    QList<TDataSetState> states;
    qrLst.OnCalcFields = [&](TDataSet &ds) {
        states.append(ds.State());
        // The handler computes 10 times Qnt, so rows with quantity 3 and 5 give 30 and 50.
        ds.FieldByName(u"clcAmnt"_s).SetAsCurrency(Money::fromUnits(10) * ds.FieldByName(u"Qnt"_s).AsFloat());
    };
    qrLst.Open();
    EXPECT_EQ(amt.AsCurrency(), Money::fromUnits(30));
    qrLst.Next();
    EXPECT_EQ(amt.AsCurrency(), Money::fromUnits(50));
    qrLst.Edit();
    qrLst.FieldByName(u"Qnt"_s).SetAsInteger(8);
    // Changing Qnt while editing recomputes at once; Cancel brings back the stored 5 and therefore
    // 50.
    EXPECT_EQ(amt.AsCurrency(), Money::fromUnits(80));
    qrLst.Cancel();
    EXPECT_EQ(amt.AsCurrency(), Money::fromUnits(50));
    ASSERT_FALSE(states.isEmpty());
    for (const auto s : states)
        EXPECT_EQ(s, TDataSetState::dsCalcFields);
    EXPECT_EQ(qrLst.State(), TDataSetState::dsBrowse);
    // Outside OnCalcFields the calculated field cannot be written and raises DbError.
    EXPECT_THROW(amt.SetAsCurrency(Money()), dbc::DbError); // only OnCalcFields writes it
}

// A value the handler cannot compute (money overflows) leaves that row's calculated fields empty: reading
// them, as painting does, raises nothing; the other rows compute as usual.
TEST_F(Lookups, ACalculationThatOverflowsLeavesItsFieldsEmpty)
{
    auto &amt = qrLst.AddCalcField(u"clcAmnt"_s, TFieldType::ftCurrency);
    qrLst.OnCalcFields = [](TDataSet &ds) {
        const double qnt = ds.FieldByName(u"Qnt"_s).AsFloat();
        // Only the row with quantity 5 multiplies by 1e18, which overflows Money.
        ds.FieldByName(u"clcAmnt"_s).SetAsCurrency(Money::fromUnits(10) * (qnt == 5 ? 1e18 : qnt));
    };
    qrLst.Open();
    EXPECT_EQ(amt.AsCurrency(), Money::fromUnits(30));
    qrLst.Next();
    EXPECT_NO_THROW(EXPECT_TRUE(amt.IsNull()));
    qrLst.Edit();
    // Editing that row to quantity 8 computes normally again, giving 80.
    qrLst.FieldByName(u"Qnt"_s).SetAsInteger(8);
    EXPECT_EQ(amt.AsCurrency(), Money::fromUnits(80));
    qrLst.Cancel();
}

TEST_F(Lookups, LargeDataSetComputesOnlyTheRowsRead)
{
    auto &t = db->Get(u"Dvc"_s);
    t.Rows.clear();
    constexpr int kRows = 100000;
    for (int i = 1; i <= kRows; ++i)
        add(u"Dvc"_s, {i, QString::number(i), u"Изделие"_s, i % 7, QVariant(), QVariant(), QVariant(), 1 + i % 2});
    int calcs = 0;
    qrLst.AddLookupField(u"luDvcTp"_s, TFieldType::ftString, u"DvcTp"_s, &tbDvcTp, u"DvcTpID"_s, u"DvcTpNm"_s);
    qrLst.AddCalcField(u"clc"_s, TFieldType::ftInteger);
    qrLst.OnCalcFields = [&](TDataSet &) { ++calcs; };
    tbDvcTp.Open();
    qrLst.Open();
    // Counting fetches all 100000 rows, but fetching alone must not run the calculations.
    ASSERT_EQ(qrLst.FetchAllAndCount(), kRows);
    for (int row = 1; row <= 40; ++row) { // one screen of a grid
        // TRecordScope moves to a row for its lifetime and moves back afterwards, so RecNo is
        // still 1 at the end.
        const TDataSet::TRecordScope scope(qrLst, row);
        EXPECT_FALSE(qrLst.FieldByName(u"luDvcTp"_s).IsNull());
    }
    // At most 41 calculations for 40 rows read shows that rows are calculated when read, not when
    // fetched.
    EXPECT_LE(calcs, 41);
    EXPECT_EQ(qrLst.RecNo(), 1);

    qint64 sum = 0;
    for (qrLst.First(); !qrLst.Eof(); qrLst.Next()) {
        // Reads eight fields of every row, so a full pass over the large set must still complete.
        for (int f = 0; f < 8; ++f)
            sum += qrLst.Fields(f).AsString().size();
    }
    EXPECT_GT(sum, 0);
}

namespace {

// Records what a bound control hears.
class RecordingLink final : public dataset::TDataLink
{
public:
    QStringList heard;
    std::function<void()> onUpdateData;

protected:
    void ActiveChanged() override { heard.append(Active() ? u"active"_s : u"inactive"_s); }
    void DataSetChanged() override { heard.append(u"changed"_s); }
    void DataSetScrolled(int distance) override { heard.append(u"scrolled %1"_s.arg(distance)); }
    void EditingChanged() override { heard.append(Editing() ? u"editing"_s : u"browsing"_s); }
    void RecordChanged(dataset::TField *field) override
    {
        heard.append(field ? u"field "_s + field->FieldName() : u"record"_s);
    }
    void UpdateData() override
    {
        heard.append(u"update"_s);
        // onUpdateData lets a test act as a control writing its pending text when the data set
        // asks for it.
        if (onUpdateData)
            onUpdateData();
    }
    void FocusControl(dataset::TField *field) override { heard.append(u"focus "_s + field->FieldName()); }
};

QString take(RecordingLink &l)
{
    // Joining and clearing means each expectation sees only what was heard since the previous
    // take.
    const QString s = l.heard.join(u',');
    l.heard.clear();
    return s;
}

} // namespace

TEST_F(Lookups, DataLinksHearWhatControlsNeed)
{
    dataset::TDataSource ds(&qrLst);
    RecordingLink link;
    link.SetDataSource(&ds);
    int stateChanges = 0;
    ds.OnStateChange = [&](dataset::TDataSource &) { ++stateChanges; };
    qrLst.Open();
    EXPECT_EQ(take(link), u"active"_s);
    qrLst.Next();
    EXPECT_EQ(take(link), u"scrolled 1"_s);
    link.onUpdateData = [&] { qrLst.FieldByName(u"Nm"_s).SetAsString(u"typed"_s); };
    // Edit through the link starts editing and reports the whole record as changed.
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(take(link), u"editing,record"_s);
    qrLst.FieldByName(u"Qnt"_s).SetAsInteger(1);
    EXPECT_EQ(take(link), u"field Qnt"_s);
    qrLst.FieldByName(u"Qnt"_s).FocusControl();
    EXPECT_EQ(take(link), u"focus Qnt"_s);
    qrLst.Post(); // the control writes its pending text first
    // Post first asks the link for its data, which writes "typed" into Nm, then returns to
    // browsing and reports the data set as changed.
    EXPECT_EQ(take(link), u"update,browsing,changed"_s);
    EXPECT_EQ(stored(u"Dvc"_s, 2, 2), QVariant(u"typed"_s));
    EXPECT_EQ(stateChanges, 3); // browse, edit, browse

    qrLst.DisableControls();
    // Disabled twice, so the first EnableControls is silent and only the second sends one
    // "changed" covering both moves.
    qrLst.DisableControls();
    EXPECT_TRUE(qrLst.ControlsDisabled());
    qrLst.First();
    qrLst.Last();
    qrLst.EnableControls();
    EXPECT_TRUE(link.heard.isEmpty());
    qrLst.EnableControls();
    EXPECT_EQ(take(link), u"changed"_s);

    // Disabling the data source makes the link inactive without closing the query.
    ds.SetEnabled(false);
    EXPECT_EQ(take(link), u"inactive"_s);
    ds.SetEnabled(true);
    take(link);
    qrLst.Close();
    EXPECT_EQ(take(link), u"inactive"_s);
}

TEST_F(Lookups, DetailReopensOnMasterScrollAndAfterTheMastersInsert)
{
    add(u"Wrk"_s, {1, 1, u"a"_s, false});
    add(u"Wrk"_s, {2, 1, u"b"_s, false});
    add(u"Wrk"_s, {3, 2, u"c"_s, false});
    dataset::TDataSource dsLst(&qrLst);
    TQuery wrk(u"qrDvc_Wrk"_s);
    wrk.SetConnection(&conn);
    wrk.SQL = QStringList{u"select * from Wrk where (Dvc = :DvcID)"_s};
    // wrk's :DvcID parameter is taken from the master row under dsLst.
    wrk.SetDataSource(&dsLst);
    qrLst.Open();
    wrk.Open();
    EXPECT_EQ(wrk.FetchAllAndCount(), 2);

    const auto selects = [&] {
        int n = 0;
        for (const auto &e : db->Log)
            n += e.SQL.startsWith(u"select * from Wrk"_s) ? 1 : 0;
        return n;
    };
    const int before = selects();
    qrLst.Next();
    EXPECT_EQ(wrk.FetchAllAndCount(), 1);
    EXPECT_EQ(wrk.FieldByName(u"WrkNm"_s).AsString(), u"c"_s);
    qrLst.Next();
    EXPECT_TRUE(wrk.IsEmpty());
    // One SELECT per master scroll, so two moves reopen the detail twice.
    EXPECT_EQ(selects(), before + 2);

    // A pending detail edit is saved before the master moves.
    qrLst.First();
    wrk.Edit();
    wrk.FieldByName(u"WrkNm"_s).SetAsString(u"edited"_s);
    qrLst.Next();
    EXPECT_EQ(stored(u"Wrk"_s, 1, 2), QVariant(u"edited"_s));

    // The master's new row: empty detail while inserting, its lines once the key is known.
    qrLst.Append();
    EXPECT_TRUE(wrk.IsEmpty());
    qrLst.FieldByName(u"Nm"_s).SetAsString(u"Новое"_s);
    // The fixture gives the next Dvc row id 4, so this line belongs to the row being appended.
    add(u"Wrk"_s, {4, 4, u"d"_s, false}); // a line for the key the insert will get
    qrLst.Post();
    ASSERT_EQ(qrLst.FieldByName(u"DvcID"_s).AsInteger(), 4);
    EXPECT_EQ(wrk.FetchAllAndCount(), 1);
    // After Post the detail reopens with the new key, 4, and finds its line.
    EXPECT_EQ(wrk.ParamByName(u"DvcID"_s).Value.toInt(), 4);

    // A closed detail stays closed.
    wrk.Close();
    qrLst.First();
    // Moving the master does not reopen a detail that was closed by hand.
    EXPECT_FALSE(wrk.Active());
}

TEST_F(Lookups, KeyReadsFindTheFirstRowOfAKeyInSmallAndLargeTables)
{
    // A whole-number key is indexed by number in small and large tables alike (other keys by their text in a
    // small table, by its hash in a large one): all answer alike.
    for (const int rows : {4, 5000}) {
        SCOPED_TRACE(rows);
        qrLst.Close();
        db->Get(u"Dvc"_s).Rows.clear();
        for (int i = 1; i <= rows; ++i)
            add(u"Dvc"_s, {i, QString::number(i), u"Изделие"_s, 1, QVariant(), QVariant(), QVariant(), 1});
        // Key 2 is added again at the end with N "повтор", so a read must return its first row,
        // with N "2".
        add(u"Dvc"_s, {2, u"повтор"_s, u"Изделие"_s, 1, QVariant(), QVariant(), QVariant(), 1});
        qrLst.Open();
        dataset::TField &n = qrLst.FieldByName(u"N"_s);
        // The key is found whether it is given as an int, a double or a qlonglong.
        for (const QVariant &key : {QVariant(rows), QVariant(double(rows)), QVariant(qlonglong(1))}) {
            const TDataSet::TRecordScope row(qrLst, u"DvcID"_s, key);
            EXPECT_TRUE(row.Found());
            EXPECT_EQ(n.AsString(), QString::number(key.toInt()));
        }
        {
            const TDataSet::TRecordScope row(qrLst, u"DvcID"_s, 2);
            EXPECT_EQ(n.AsString(), u"2"_s); // the first row of a repeated key
        }
        // A key past the last row, a fractional number, a text "1" and a Null all miss, and the
        // fields then read as Null.
        for (const QVariant &key : {QVariant(rows + 1), QVariant(1.5), QVariant(u"1"_s), QVariant()}) {
            const TDataSet::TRecordScope row(qrLst, u"DvcID"_s, key);
            EXPECT_FALSE(row.Found());
            EXPECT_TRUE(n.IsNull());
        }
        {
            // A text key on N is found as well, at row rows - 1.
            const TDataSet::TRecordScope row(qrLst, u"N"_s, QString::number(rows - 1));
            EXPECT_TRUE(row.Found());
            EXPECT_EQ(qrLst.FieldByName(u"DvcID"_s).AsInteger(), rows - 1);
        }
        // None of the scopes leaves the cursor moved.
        EXPECT_EQ(qrLst.RecNo(), 1);
    }
}
