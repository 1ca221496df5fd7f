/*
 * Tests the row filter: an expression text bound to field indexes, plus an optional handler that
 * acts as OnFilterRecord. `select` runs a filter over four fixed rows, in which Nulls sit in both
 * columns. It points `judged` at each row before asking the filter, so the value reader and the
 * handler both see that row. The parameterized cases cover how the expression and handler combine,
 * letter case, and Null logic. Other tests cover a disabled filter, bad or unbound texts, and a
 * memory table refiltering around its current row.
 */
#include "platform/dataset/rowfilter.h"

#include "platform/base/dberror.h"
#include "platform/dataset/memtable.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using dataset::TRowFilter;

namespace {

struct Row
{
    int id;
    QVariant nm;
    QVariant qnt;
};

const Row kRows[] = {
    {1, u"Кольцо"_s, 3},
    {2, u"кольцо малое"_s, 5},
    {3, u"Серьги"_s, QVariant()},
    {4, QVariant(), 7},
};

int fieldIndex(const QString &name)
{
    // Unknown names map to -1, which lets SetText and Bind reject them.
    return name == u"Nm"_s ? 0 : (name == u"Qnt"_s ? 1 : -1);
}

/// The ids of the rows `filter` lets through; `keep`, when given, acts as OnFilterRecord. `asked` counts
/// the rows the handler was asked about.
QList<int> select(const TRowFilter &filter, const std::function<bool(const Row &)> &keep = {}, int *asked = nullptr)
{
    const Row *judged = nullptr;
    // The reader indexes through `judged`, so it is only valid inside the Select callback.
    const TRowFilter::ValueOf valueOf = [&](int field) { return field == 0 ? judged->nm : judged->qnt; };
    TRowFilter::Handler handler;
    if (keep) {
        // A handler is built only when `keep` is given, and bool(handler) tells Select whether one
        // exists.
        handler = [&](bool &accept) {
            if (asked)
                ++*asked;
            accept = keep(*judged);
        };
    }
    std::vector<const Row *> rows;
    for (const Row &r : kRows)
        rows.push_back(&r);
    std::vector<const Row *> view;
    filter.Select(rows, view, bool(handler), [&](const Row *row) {
        judged = row;
        return filter.Accepts(valueOf, handler);
    });
    QList<int> ids;
    for (const Row *r : view)
        ids.append(r->id);
    return ids;
}

struct Case
{
    const char *name;
    QString text;
    bool caseInsensitive;
    bool withHandler; // OnFilterRecord turns row 2 away
    QList<int> want;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class RowFilterCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(RowFilterCases, LetsThroughTheRowsThatPass)
{
    const Case &c = GetParam();
    TRowFilter filter;
    filter.SetText(c.text, fieldIndex);
    filter.SetCaseInsensitive(c.caseInsensitive);
    filter.SetEnabled(true);
    const auto notTwo = [](const Row &r) { return r.id != 2; };
    EXPECT_EQ(select(filter, c.withHandler ? notTwo : std::function<bool(const Row &)>()), c.want);
}

// Worked cases: "Qnt > 4" over 3, 5, Null, 7 keeps rows 2 and 4. In the last case, row 4 passes on
// its Null name, row 2 passes Qnt = 5 but the handler turns it away, and row 3 is unknown on both
// sides.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowFilterCases,
    ::testing::Values(Case{"nothing to judge by", u" "_s, false, false, {1, 2, 3, 4}},
                      Case{"expression alone", u"Qnt > 4"_s, false, false, {2, 4}},
                      Case{"handler alone", QString(), false, true, {1, 3, 4}},
                      Case{"expression and handler must both pass", u"Qnt > 4"_s, false, true, {4}},
                      Case{"letter case counts", u"Nm = 'кольцо*'"_s, false, false, {2}},
                      Case{"letter case ignored", u"Nm = 'кольцо*'"_s, true, false, {1, 2}},
                      Case{"a Null never compares", u"Qnt <> 3"_s, false, false, {2, 4}},
                      Case{"NOT keeps a Null comparison unknown", u"NOT (Qnt = 3)"_s, false, false, {2, 4}},
                      Case{"IS NULL finds the Nulls", u"Nm IS NULL OR Qnt IS NULL"_s, false, false, {3, 4}},
                      Case{"an unknown side of OR, then the handler", u"Nm IS NULL OR Qnt = 5"_s, false, true, {4}}));

TEST(RowFilter, OffLetsEveryRowThroughUnjudged)
{
    TRowFilter filter;
    filter.SetText(u"Qnt > 4"_s, fieldIndex);
    int asked = 0;
    EXPECT_EQ(select(
                  filter, [](const Row &) { return false; }, &asked),
              (QList<int>{1, 2, 3, 4}));
    // The filter was never enabled, so neither the expression nor the handler judged any row.
    EXPECT_EQ(asked, 0);
}

TEST(RowFilter, HandlerIsAskedOnlyAboutRowsTheExpressionPasses)
{
    TRowFilter filter;
    filter.SetText(u"Qnt >= 5"_s, fieldIndex);
    filter.SetEnabled(true);
    int asked = 0;
    EXPECT_EQ(select(
                  filter, [](const Row &) { return true; }, &asked),
              (QList<int>{2, 4}));
    // Only rows 2 and 4 pass Qnt >= 5, so the handler is asked twice.
    EXPECT_EQ(asked, 2);
}

TEST(RowFilter, BadTextLeavesTheFilterAsItWas)
{
    TRowFilter filter;
    filter.SetEnabled(true);
    filter.SetText(u"Qnt = 5"_s, fieldIndex);
    // A truncated comparison and an unknown field name both throw.
    EXPECT_THROW(filter.SetText(u"Qnt >"_s, fieldIndex), dbc::DbError);
    EXPECT_THROW(filter.SetText(u"Nope = 1"_s, fieldIndex), dbc::DbError);
    EXPECT_EQ(filter.Text(), u"Qnt = 5"_s);
    EXPECT_EQ(select(filter), (QList<int>{2}));

    // Without the fields at hand the names are resolved later.
    filter.SetText(u"Nope = 1"_s, {});
    EXPECT_EQ(filter.Text(), u"Nope = 1"_s);
    // The unknown name fails once it is bound against the real fields.
    EXPECT_THROW(filter.Bind(fieldIndex), dbc::DbError);
    filter.SetText(u"[Qnt] = 7"_s, {});
    filter.Bind(fieldIndex);
    // Bracketed names resolve like plain ones.
    EXPECT_EQ(select(filter), (QList<int>{4}));
}

// The dataset makes each stored row the active record while it is judged and keeps the current row when a
// refilter still lets it through.
TEST(RowFilter, RefilterKeepsTheCurrentRowWhileItPasses)
{
    dataset::TMemTable t(u"t"_s);
    t.AddField(u"ID"_s, dataset::TFieldType::ftInteger);
    t.AddField(u"Qnt"_s, dataset::TFieldType::ftInteger);
    t.CreateDataSet();
    for (const Row &r : kRows)
        t.AppendRecord({r.id, r.qnt});
    int least = 0;
    // While judging, the table is in dsFilter state. Each step sets `least` and refilters.
    t.OnFilterRecord = [&](dataset::TDataSet &ds, bool &accept) {
        EXPECT_EQ(ds.State(), dataset::TDataSetState::dsFilter);
        accept = ds.FieldByName(u"Qnt"_s).AsInteger() >= least;
    };
    t.SetFiltered(true);
    // Row 2 is current before the first refilter.
    t.Locate(u"ID"_s, 2);
    const struct
    {
        const char *name;
        int least;
        int count;
        int current;
    } steps[] = {
        {"still passes", 4, 2, 2},
        {"turned away: the first row", 6, 1, 4},
        {"back in: stays where it is", 0, 4, 4},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        least = s.least;
        // With least 4, rows 2 and 4 pass and row 2 stays current. With least 6, row 2 is turned
        // away and the cursor moves to row 4. With least 0, every row passes and row 4 stays
        // current.
        t.Refilter();
        EXPECT_EQ(t.FetchAllAndCount(), s.count);
        EXPECT_EQ(t.FieldByName(u"ID"_s).AsInteger(), s.current);
        EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
    }
}

} // namespace
