/*
 * Tests the period reports of the report data module: the materials journal, the cash book, the
 * list of receipts by status and the register of manufacturing orders. Each test fills the fixture
 * database with items, material and work lines and cash rows. It opens the database with
 * dm.OpenDB() once every row is written, then calls ShowRpt with a condition whose FDt and LDt
 * bound the period. The fixture's preview handler keeps the title and prepared pages, so checks
 * read item texts by their template names and check headings in the text extracted from the
 * written PDF. BusyRecorder takes the place of the busy indicator to capture the texts and
 * progress a report gives out.
 */
#include "rdmfixture.h"

#include "core/busy.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Class folder numbers passed to db.material. The materials journal shows the metals folder by
// default and shows finished items when the condition's TMCCls is 0, as the first test checks.
constexpr int kMetals = 1; // class folders of the fixture: 1 metals, 3 finished items
constexpr int kItems = 3;

// Builds a timestamp for cash rows. Hour and minute default to midnight, so at(2025, 3, 4) is the
// first instant after a period ending on 3 March.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

/// Records the busy window's texts and progress.
class BusyRecorder final : public BusyIndicator
{
public:
    // Installs itself as the busy indicator and keeps the one it replaced, which the destructor
    // puts back. Scope an instance around the ShowRpt call whose busy window is to be checked.
    BusyRecorder() : m_previous(installBusy(this)) {}
    ~BusyRecorder() override { installBusy(m_previous); }
    void DoShow(const QString &text) override
    {
        // Counts shows. DoHide resets the count to 0 however many shows came before, so a level of
        // 0 after ShowRpt means the window was closed.
        ++level;
        // The shown text and later DoText updates go into one list in call order, so a test can
        // compare the whole sequence.
        texts << text;
    }
    void DoHide(bool) override { level = 0; }
    void DoText(const QString &text) override { texts << text; }
    // Each percent reported, in order.
    void SetProgress(int percent) override { progress << percent; }

    int level = 0;
    QStringList texts;
    QList<int> progress;

private:
    BusyIndicator *m_previous;
};

} // namespace

class RptPeriodTest : public RdmFixture
{
protected:
    // Condition for a report over whole days from `from` to `to`. Both ends are inclusive, as the
    // cash book test shows with a line at 23:59 on the last day.
    TRptCnd period(int item, QDate from, QDate to) const
    {
        TRptCnd c = cnd(item);
        c.FDt = from;
        c.LDt = to;
        return c;
    }
    // Inserts one Csh row with the given timestamp and amount, plus any link columns such as
    // DvcWrk, TMCMv or Dvc, and returns the new row's id. Positive amounts are receipts and
    // negative ones are payments.
    int cash(const SqlArg &dt, Money amt, std::vector<std::pair<QString, SqlArg>> links = {})
    {
        links.emplace_back(u"Dt"_s, dt);
        links.emplace_back(u"Amt"_s, amt);
        return db.insert(u"Csh"_s, links);
    }
};

TEST_F(RptPeriodTest, MaterialsJournalOfOneDayWeighsBatchesAndClosesOnTheNextDay)
{
    // Gold with fineness 0.585, filed in the metals folder.
    const int gold = db.material(u"Золото 585"_s, kMetals, 0.585);
    // Accepted before the period, issued on its day: opening 5 g, 1 g out.
    const int a = db.item(ItemRow{.dt = QDate(2025, 3, 1),
                                  .n = u"A-1"_s,
                                  .clntNm = u"Константинопольская Александра Александровна"_s,
                                  .oDt = QDate(2025, 3, 3)});
    matLine(a, gold, {{u"IQnt"_s, 5.0}, {u"IBQnt"_s, 5.0}, {u"Qnt"_s, 1.0}, {u"BQnt"_s, 1.0}});
    // A batch of 10 pieces with 2 g each, received on the day: 20 g in every column.
    const int b = db.item(ItemRow{.recTp = rtPrtIn, .dt = QDate(2025, 3, 3), .n = u"П-7"_s, .prtQnt = 10});
    // The line holds 2 g per piece. With prtQnt 10 the journal multiplies it into the 20 g
    // expected in both weight columns.
    matLine(b, gold, {{u"IQnt"_s, 2.0}, {u"IBQnt"_s, 2.0}});
    // The next day: in no column.
    const int c = db.item(ItemRow{.dt = QDate(2025, 3, 4), .n = u"A-2"_s});
    matLine(c, gold, {{u"IQnt"_s, 7.0}, {u"IBQnt"_s, 7.0}});
    // A finished item: only in the journal of items (class 1, `vTMCCls` 0).
    const int ring = db.material(u"Кольцо"_s, kItems);
    // The ring sits on batch b but in the items folder, so the metals report leaves it out. In the
    // items report its IBQnt of 3 times the batch's 10 pieces gives the expected 30,000.
    matLine(b, ring, {{u"IQnt"_s, 1.0}, {u"IBQnt"_s, 3.0}});
    // The report module reads through dm, so the database is opened only after all rows are
    // written.
    ASSERT_TRUE(dm.OpenDB());

    // A one-day period. The line accepted on 1 March feeds the opening remainder, lines dated 3
    // March are movements, and the 4 March line falls outside.
    rdm->ShowRpt(period(riRpt2, QDate(2025, 3, 3), QDate(2025, 3, 3)));
    ASSERT_EQ(shown, QStringList{u"2. Журнал учета ТМЦ"_s});
    // Weights print with three decimals and a decimal comma.
    EXPECT_EQ(itemTexts(u"mOpnRmd"_s), QStringList{u"5,000"_s});
    EXPECT_EQ(itemTexts(u"mMvN"_s), (QStringList{u"A-1"_s, u"П-7"_s}));
    // One entry per movement row: A-1 brings nothing in, so it shows 0,000, while the batch brings
    // 2 g × 10 pieces.
    EXPECT_EQ(itemTexts(u"mMvInN"_s), (QStringList{u"0,000"_s, u"20,000"_s}));
    EXPECT_EQ(itemTexts(u"mMvIn"_s), (QStringList{u"0,000"_s, u"20,000"_s}));
    EXPECT_EQ(itemTexts(u"mMvOut"_s), (QStringList{u"1,000"_s, u"0,000"_s}));
    EXPECT_EQ(itemTexts(u"mTotIn"_s), QStringList{u"20,000"_s});
    EXPECT_EQ(itemTexts(u"mTotInN"_s), QStringList{u"20,000"_s});
    EXPECT_EQ(itemTexts(u"mClsRmd"_s), QStringList{u"24,000"_s}); // 5 + 20 − 1, the next day's 7 g not yet
    // The PDF check covers texts the template sets around the data items, such as headings, the
    // class name and the closing date.
    const QString text = pdfText();
    for (const QString &want : {u"Журнал учета ТМЦ"_s, u"Драгоценные металлы"_s, u"ДМ->Золото 585"_s,
                                u"Остаток на конец дня 03.03.2025"_s, u"Движение за период"_s}) {
        SCOPED_TRACE(want.toStdString());
        EXPECT_TRUE(text.contains(want)) << text.toStdString();
    }
    // After the report is shown, frDBDS4 holds no dataset.
    EXPECT_FALSE(rdm->frDBDS4.DataSet);
    // The long client name wraps; the row's other cells grow with it.
    const auto rectOf = [&](const QString &name) {
        for (const auto &item : pages.at(0).Items)
            if (item.Name == name)
                return item.Rect;
        return QRectF();
    };
    // An unwrapped row is 6 high, as the totals test checks, so a greater height means the name
    // took more than one line.
    EXPECT_GT(rectOf(u"mMvClnt"_s).height(), 6.0);
    // Equal bottoms show the row's other cells were stretched to match the wrapped cell.
    EXPECT_DOUBLE_EQ(rectOf(u"mMvN"_s).bottom(), rectOf(u"mMvClnt"_s).bottom());

    TRptCnd items = period(riRpt2, QDate(2025, 3, 3), QDate(2025, 3, 3));
    items.TMCCls = 0; // "Изделия"
    // Same day, items class: only the ring is listed, its name prefixed with the class folder.
    rdm->ShowRpt(items);
    EXPECT_EQ(itemTexts(u"mMvNm"_s), QStringList{u"Изделия->Кольцо"_s});
    // 3 per piece × 10 pieces of the batch.
    EXPECT_EQ(itemTexts(u"mMvIn"_s), QStringList{u"30,000"_s});
    EXPECT_TRUE(pdfText().contains(u"Изделия"_s));
}

TEST_F(RptPeriodTest, CashBookSortsMoneyIntoBucketsAndTellsWhatEachLineIsFor)
{
    // Two service types, so the later ShowRpt can narrow the book to one of them.
    const int repair = db.insert(u"ServTp"_s, {{u"Nm"_s, u"Ремонт"_s}});
    const int making = db.insert(u"ServTp"_s, {{u"Nm"_s, u"Изготовление"_s}});
    const int r1 = db.item(ItemRow{.dt = QDate(2025, 3, 2), .n = u"000001"_s, .servTp = repair});
    const int r2 = db.item(ItemRow{.dt = QDate(2025, 3, 2), .n = u"000002"_s, .servTp = making});
    // A work line of 2 × 100. Its later cash line is 500, so the cash amount does not come from
    // the work's price.
    const int w1 = wrkLine(r1, db.work(u"Пайка"_s, u"Р-1"_s), {{u"Prc"_s, Money::fromUnits(100)}, {u"Qnt"_s, 2.0}});
    const int m1 = matLine(r1, db.material(u"Серебро"_s, kMetals), {{u"IQnt"_s, 3.0}, {u"Qnt"_s, 1.0}});
    const int orphanWrk = wrkLine(9999, db.work(u"Чистка"_s, u"Р-2"_s)); // its item is gone

    cash(at(2025, 2, 1), Money::fromUnits(1000));                         // before: opening balance
    cash(at(2025, 3, 2, 10), Money::fromUnits(500), {{u"DvcWrk"_s, w1}}); // works, in
    cash(at(2025, 3, 2, 11), Money::fromUnits(-200), {{u"TMCMv"_s, m1}}); // materials, out
    cash(at(2025, 3, 2, 12), Money(), {{u"Dvc"_s, r1}});                  // amount 0: out, adds 0
    cash(at(2025, 3, 2, 13), Money::fromUnits(300), {{u"Dvc"_s, r1}});    // other, in
    cash(at(2025, 3, 3, 9), Money::fromUnits(50));                        // linked to nothing
    cash(at(2025, 3, 3, 10), Money::fromUnits(10), {{u"DvcWrk"_s, orphanWrk}});
    cash(at(2025, 3, 3, 11), Money::fromUnits(20), {{u"Dvc"_s, 8888}});  // a deleted item
    cash(at(2025, 3, 3, 23, 59), Money::fromUnits(7), {{u"Dvc"_s, r2}}); // the last minute counts
    cash(at(2025, 3, 4), Money::fromUnits(999));                         // after
    ASSERT_TRUE(dm.OpenDB());

    BusyRecorder wait;
    rdm->ShowRpt(period(riRpt4, QDate(2025, 3, 2), QDate(2025, 3, 3)));
    // The cash book shows the busy window with this single text and then closes it.
    EXPECT_EQ(wait.texts, QStringList{u"Обработка...."_s});
    EXPECT_EQ(wait.level, 0);
    // The opening balance is the sum of lines before 2 March, here only the 1000 of 1 February.
    // Money prints with two decimals and a no-break space between thousands.
    EXPECT_EQ(itemTexts(u"mOpn"_s), QStringList{u"1\u00a0000,00"_s});
    // The buckets are lines linked to a work line, lines linked to a material line, and all the
    // rest.
    EXPECT_EQ(itemTexts(u"mKndNm"_s), (QStringList{u"Работы"_s, u"Материалы"_s, u"Прочее"_s}));
    // Works: 500 + the orphan work line's 10 = 510, so an orphaned work line still counts as work.
    // Other: 300 + 50 + 20 + 7 = 377, with the zero line adding nothing.
    EXPECT_EQ(itemTexts(u"mKndIn"_s), (QStringList{u"510,00"_s, u"0,00"_s, u"377,00"_s}));
    // Only the −200 material line is outgoing, and it prints without its sign.
    EXPECT_EQ(itemTexts(u"mKndOut"_s), (QStringList{u"0,00"_s, u"200,00"_s, u"0,00"_s}));
    const QStringList lnk = itemTexts(u"mCshLnk"_s);
    // Eight lines fall within 2–3 March inclusive. The 1 February and 4 March lines do not.
    ASSERT_EQ(lnk.size(), 8);
    // Entries follow time order: 0 work, 1 material, 2 zero, 3 other of r1, 4 unlinked, 5 orphan
    // work, 6 deleted item, 7 r2.
    EXPECT_TRUE(lnk[0].startsWith(u"Квитанция № 000001 от "_s)) << lnk[0].toStdString();
    EXPECT_TRUE(lnk[0].endsWith(u", \nПайка (2x100)"_s)) << lnk[0].toStdString();
    EXPECT_TRUE(lnk[1].contains(u", \nДМ->Серебро ( +3"_s)) << lnk[1].toStdString();
    EXPECT_TRUE(lnk[3].startsWith(u"Квитанция № 000001 от "_s)) << lnk[3].toStdString();
    EXPECT_EQ(lnk[4], u"-"_s);
    EXPECT_EQ(lnk[5], u"??"_s);
    EXPECT_EQ(lnk[6], u""_s);
    EXPECT_EQ(itemTexts(u"mCls"_s), QStringList{u"1\u00a0687,00"_s}); // 1000 + 887 − 200
    const QString text = pdfText();
    for (const QString &want : {u"Касса"_s, u"Сводка по видам"_s, u"Остаток на начало периода"_s, u"Материалы"_s}) {
        SCOPED_TRACE(want.toStdString());
        EXPECT_TRUE(text.contains(want)) << text.toStdString();
    }
    // After printing, bdsRpt4_6 is either closed or empty.
    EXPECT_FALSE(rdm->bdsRpt4_6.Active() && rdm->bdsRpt4_6.FetchAllAndCount() > 0);

    // One service: only its lines; the opening balance stays that of every line.
    TRptCnd only = period(riRpt4, QDate(2025, 3, 2), QDate(2025, 3, 3));
    // Rpt4Serv turns the filter on, Rpt4ServTp picks the service, and Rpt4ServText is the name
    // printed in mServ.
    only.Rpt4Serv = true;
    only.Rpt4ServTp = repair;
    only.Rpt4ServText = u"Ремонт"_s;
    rdm->ShowRpt(only);
    // The four r1 lines of the period: work, material, zero and other.
    EXPECT_EQ(itemTexts(u"mCshLnk"_s).size(), 4);
    EXPECT_EQ(itemTexts(u"mOpn"_s), QStringList{u"1\u00a0000,00"_s});
    // Only r1's work 500 and other 300 remain. The 50, 20 and 7 lines have no item of that
    // service.
    EXPECT_EQ(itemTexts(u"mKndIn"_s), (QStringList{u"500,00"_s, u"0,00"_s, u"300,00"_s}));
    EXPECT_EQ(itemTexts(u"mServ"_s), QStringList{u"Только по услуге: Ремонт"_s});

    // No line before the period: the opening balance is zero, not blank, and the closing one adds up.
    rdm->ShowRpt(period(riRpt4, QDate(2025, 1, 1), QDate(2025, 3, 3)));
    // With FDt on 1 January, the 1 February line moves into the period and nothing precedes it.
    EXPECT_EQ(itemTexts(u"mOpn"_s), QStringList{u"0,00"_s});
    // The closing balance stays 1 687 because the 1000 moved from the opening balance into
    // receipts.
    EXPECT_EQ(itemTexts(u"mCls"_s), QStringList{u"1\u00a0687,00"_s});
}

// A busy month's totals (120,000 lines of some ten thousand roubles) stay on one line in the row's own font.
TEST_F(RptPeriodTest, CashBookTotalsOfABusyMonthFitTheirCells)
{
    // Two lines whose totals run to ten digits before the comma, the widest amount the cells are
    // checked against.
    cash(at(2025, 3, 2, 10), *Money::parse(u"1234567890.12"_s));
    cash(at(2025, 3, 2, 11), -*Money::parse(u"987654321.98"_s));
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(period(riRpt4, QDate(2025, 3, 1), QDate(2025, 3, 31)));
    const QString nbsp = QString(QChar(0x00A0));
    // Thousands are grouped with no-break spaces. They are written here as plain spaces and
    // replaced so the literal stays readable.
    EXPECT_EQ(itemTexts(u"mTotIn"_s), QStringList{u"1 234 567 890,12"_s.replace(u' ', nbsp)});
    EXPECT_EQ(itemTexts(u"mTotOut"_s), QStringList{u"987 654 321,98"_s.replace(u' ', nbsp)});
    for (const auto &item : pages.at(0).Items) {
        if (item.Name != u"mTotLb"_s && item.Name != u"mTotIn"_s && item.Name != u"mTotOut"_s)
            continue;
        SCOPED_TRACE(item.Name.toStdString());
        // The totals keep the template's font size 8 instead of shrinking, and a height of 6 means
        // a single line.
        EXPECT_EQ(item.FontSize, 8);
        EXPECT_DOUBLE_EQ(item.Rect.height(), 6) << "a wrapped total grows the row";
    }
}

TEST_F(RptPeriodTest, ReceiptsOfThePeriodByStatusWithProgress)
{
    const int repair = db.insert(u"ServTp"_s, {{u"Nm"_s, u"Ремонт"_s}});
    const int wrk = db.work(u"Пайка"_s, u"Р-1"_s);
    // Three receipts dated 1, 2 and 3 March, with statuses 1, 2 and 3 and work amounts 100, 200
    // and 300. Each has a 50 payment linked to its work line.
    for (int i = 1; i <= 3; ++i) {
        const int dvc = db.item(
            ItemRow{.lSts = i, .dt = QDate(2025, 3, i), .n = u"00000%1"_s.arg(i), .servTp = repair});
        const int w = wrkLine(dvc, wrk, {{u"Prc"_s, Money::fromUnits(100)}, {u"Qnt"_s, double(i)}});
        cash(at(2025, 3, i), Money::fromUnits(50), {{u"DvcWrk"_s, w}});
    }
    // In the period with status 1 but with no service type, so the service filter leaves it out.
    db.item(ItemRow{.lSts = 1, .dt = QDate(2025, 3, 2), .n = u"другая услуга"_s});
    ASSERT_TRUE(dm.OpenDB());

    TRptCnd c = period(riRpt12, QDate(2025, 3, 1), QDate(2025, 3, 31));
    c.Rpt12ServTp = repair;
    c.Rpt12ServText = u"Ремонт"_s;
    {
        BusyRecorder wait;
        // With Rpt12StsIDs empty, the report lists nothing and reports no progress.
        rdm->ShowRpt(c); // nothing ticked
        EXPECT_TRUE(itemTexts(u"mRcN"_s).isEmpty());
        EXPECT_TRUE(wait.progress.isEmpty());
    }
    c.Rpt12StsIDs = {1, 2, 3};
    // The names printed in the header, joined with commas.
    c.Rpt12Sts = QStringList{u"Принят"_s, u"В работе"_s, u"Готов"_s};
    BusyRecorder wait;
    rdm->ShowRpt(c);
    // One step per status: 1 of 3 gives 33, 2 of 3 gives 66 and 3 of 3 gives 100. Each is also
    // appended to the busy text.
    EXPECT_EQ(wait.progress, (QList<int>{33, 66, 100}));
    EXPECT_EQ(wait.texts, (QStringList{u"Обработка...."_s, u"Обработка.... 33%"_s, u"Обработка.... 66%"_s,
                                       u"Обработка.... 100%"_s}));
    EXPECT_EQ(wait.level, 0);
    EXPECT_EQ(itemTexts(u"mRcN"_s), (QStringList{u"000001"_s, u"000002"_s, u"000003"_s}));
    EXPECT_EQ(itemTexts(u"mRcAmnt"_s), (QStringList{u"100,00"_s, u"200,00"_s, u"300,00"_s}));
    EXPECT_EQ(itemTexts(u"mRcMny"_s), (QStringList{u"50,00"_s, u"50,00"_s, u"50,00"_s}));
    // Amount due: 600 of works minus 150 paid = 450.
    EXPECT_EQ(itemTexts(u"mSumDue"_s), QStringList{u"450,00"_s});
    const QString text = pdfText();
    for (const QString &want :
         {u"Список квитанций за период"_s, u"Ремонт"_s, u"В работе"_s, u"Принят, В работе, Готов"_s}) {
        SCOPED_TRACE(want.toStdString());
        EXPECT_TRUE(text.contains(want)) << text.toStdString();
    }
    // After printing, bdsRpt1_1 is closed or empty.
    EXPECT_FALSE(rdm->bdsRpt1_1.Active() && rdm->bdsRpt1_1.FetchAllAndCount() > 0);
}

TEST_F(RptPeriodTest, ManufacturingOrdersIssuedInThePeriod)
{
    const int gold = db.material(u"Золото 585"_s, kMetals, 0.585);
    const int cast = db.work(u"Изготовление кольца"_s, u"И-15"_s);
    // Each order has metal lines of 1.5 g and 2 g and one line of the making work. `foto` sets the
    // work's Foto flag, which decides whether the order counts as manufacturing.
    const auto order = [&](const QString &n, QDate issued, bool foto) {
        const int dvc = db.item(ItemRow{.dt = QDate(2025, 3, 1), .n = n, .oDt = issued});
        matLine(dvc, gold, {{u"IBQnt"_s, 1.5}});
        matLine(dvc, gold, {{u"IBQnt"_s, 2.0}});
        wrkLine(dvc, cast, {{u"Foto"_s, foto}, {u"Nts"_s, u"по эскизу"_s}});
    };
    order(u"000010"_s, QDate(2025, 3, 10), true);
    order(u"000011"_s, QDate(2025, 3, 11), false); // not a manufacturing work
    order(u"000012"_s, QDate(2025, 4, 1), true);   // issued after the period
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(period(riRpt8, QDate(2025, 3, 1), QDate(2025, 3, 31)));
    // Only 000010 is listed: 000011 has Foto false, and 000012 is issued in April.
    EXPECT_EQ(itemTexts(u"mOrdN"_s), QStringList{u"000010"_s});
    // The two metal lines add up to 3,50, printed with two decimals.
    EXPECT_EQ(itemTexts(u"mOrdQnt"_s), QStringList{u"3,50"_s});
    const QString text = pdfText();
    for (const QString &want : {u"Ведомость заказов на изготовление"_s, u"Изготовление кольца"_s, u"И-15"_s,
                                u"по эскизу"_s, u"10.03.2025"_s}) {
        SCOPED_TRACE(want.toStdString());
        EXPECT_TRUE(text.contains(want)) << text.toStdString();
    }
}
