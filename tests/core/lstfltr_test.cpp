// The item list's filter: parameters, the record-type condition and the record-type box rules.
#include "core/lstfltr.h"

#include "dmfixture.h"
#include "support/fixturelist.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds boxes named kRecTpBoxPrefix followed by 1, 2, …, so the box at index i stands for record
// type i + 1.
std::vector<TRecTpBox> boxes(std::initializer_list<bool> ticked)
{
    std::vector<TRecTpBox> result;
    int id = 1;
    for (const bool t : ticked)
        result.push_back({kRecTpBoxPrefix + QString::number(id++), t});
    return result;
}

std::vector<bool> ticks(const std::vector<TRecTpBox> &b)
{
    std::vector<bool> result;
    for (const TRecTpBox &box : b)
        result.push_back(box.Checked);
    return result;
}

} // namespace

// Only ticked boxes whose name is the prefix followed by a whole number add their id to the In
// list. No such box gives an empty string, which means no condition at all.
TEST(RecTpFltr, ConditionFromTickedBoxesWithAnId)
{
    std::vector<TRecTpBox> b = boxes({true, false, true, false});
    EXPECT_EQ(RecTpSqlWhere(b), u"(RecTp In (1,3))"_s);
    b.push_back({u"cbLstRecTpFltr_"_s, true});  // no id after the prefix
    b.push_back({u"cbLstRecTpFltr_x"_s, true}); // not a number
    b.push_back({u"cbShort"_s, true});
    EXPECT_EQ(RecTpSqlWhere(b), u"(RecTp In (1,3))"_s);
    EXPECT_EQ(RecTpSqlWhere(boxes({false, false})), QString());
}

TEST(RecTpFltr, ClickRulesKeepAtLeastOneType)
{
    struct Case
    {
        const char *name;
        std::vector<bool> before;
        bool multi;
        int sender;
        std::vector<bool> after;
    };
    // sender is an index into the boxes, and -1 means a re-apply with no click. In one-type mode
    // the clicked box ends up the only ticked one, even when the click just unticked it. In multi
    // mode, unticking the last box ticks all of them.
    const Case cases[] = {
        {"one-type: ticking a box unticks the others", {true, true, true}, false, 2, {false, false, true}},
        {"one-type: unticking the only ticked box ticks it again",
         {false, false, false},
         false,
         1,
         {false, true, false}},
        {"several: unticking one leaves the rest", {true, false, true}, true, 0, {true, false, true}},
        {"several: unticking the last ticks all", {false, false, false}, true, 1, {true, true, true}},
        {"re-apply with none ticked ticks all", {false, false, false}, false, -1, {true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TRecTpBox> b;
        int id = 1;
        for (const bool t : c.before)
            b.push_back({kRecTpBoxPrefix + QString::number(id++), t});
        RecTpClickRule(b, c.multi, c.sender);
        EXPECT_EQ(ticks(b), c.after);
    }
    std::vector<TRecTpBox> b = boxes({false, true, true, true});
    // RecTpKeepFirstOnly keeps the first ticked box, unticks the rest and returns whether anything
    // changed, so a second call returns false.
    EXPECT_TRUE(RecTpKeepFirstOnly(b));
    EXPECT_EQ(ticks(b), (std::vector<bool>{false, true, false, false}));
    EXPECT_FALSE(RecTpKeepFirstOnly(b));
}

class LstFltrTest : public DmFixture
{
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        // The filter rows are added before OpenDB. The returned service key is kept for the
        // service cases.
        serv = addFilterItems(db);
        ASSERT_TRUE(dm.OpenDB());
    }

    QStringList shown(const TLstFltr &f)
    {
        // Parameters are set while the query is closed and take effect on the reopen.
        dm.qrLst.Close();
        ApplyLstFltrParams(dm.qrLst, f);
        dm.qrLst.Open();
        QStringList numbers;
        for (dm.qrLst.First(); !dm.qrLst.Eof(); dm.qrLst.Next())
            numbers.append(dm.qrLst.FieldByName(u"N"_s).AsString());
        return numbers;
    }

    // Filled in SetUp, before the test body builds its case table, so .ServKey = serv sees the
    // real key.
    int serv = 0;
};

TEST_F(LstFltrTest, FiltersSelectTheRows)
{
    struct Case
    {
        const char *name;
        TLstFltr f;
        QStringList want;
    };
    // Search columns 1 to 4 are client, telephone, receipt number and UIN. Any other column
    // searches nothing. "50%" matches only the client whose text contains it literally, so % is
    // not taken as a wildcard. The period bounds 10 and 20 March are both included. A service
    // filter with no key shows no rows.
    const Case cases[] = {
        {"no filter", {}, {u"25-0004"_s, u"25-0003"_s, u"25-0002"_s, u"25-0001"_s}},
        {"search off ignores the text",
         {.Search = false, .Text = u"Петрова"_s},
         {u"25-0004"_s, u"25-0003"_s, u"25-0002"_s, u"25-0001"_s}},
        {"client, any letter case", {.Search = true, .Column = 1, .Text = u"петр"_s}, {u"25-0002"_s}},
        {"client, text with a pattern character", {.Search = true, .Column = 1, .Text = u"50%"_s}, {u"25-0001"_s}},
        {"telephone", {.Search = true, .Column = 2, .Text = u"222"_s}, {u"25-0002"_s}},
        {"receipt number", {.Search = true, .Column = 3, .Text = u"0003"_s}, {u"25-0003"_s}},
        {"UIN", {.Search = true, .Column = 4, .Text = u"0002"_s}, {u"25-0004"_s}},
        {"unknown column: no search",
         {.Search = true, .Column = 7, .Text = u"zzz"_s},
         {u"25-0004"_s, u"25-0003"_s, u"25-0002"_s, u"25-0001"_s}},
        {"service", {.Serv = true, .ServKey = serv}, {u"25-0001"_s}},
        {"service filter without a service: nothing", {.Serv = true}, {}},
        {"period, bounds included",
         {.Prd = true, .FDt = QDate(2025, 3, 10), .LDt = QDate(2025, 3, 20)},
         {u"25-0003"_s, u"25-0002"_s}},
        {"record types", {.RecTpWhere = u"(RecTp In (2,3))"_s}, {u"25-0004"_s, u"25-0003"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(c.f), c.want);
    }
    // An empty filter leaves the record-type SQL line blank, sets the service parameter to the
    // wildcard "%" and leaves the start date null.
    ApplyLstFltrParams(dm.qrLst, {});
    EXPECT_TRUE(dm.qrLst.SQL[kLstRecTpLine].isEmpty());
    EXPECT_EQ(dm.qrLst.ParamByName(u"pServTp"_s).AsString(), u"%"_s);
    EXPECT_TRUE(dm.qrLst.ParamByName(u"pFDt"_s).IsNull());
}
