/*
 * Holds the report data module: the queries, the in-memory tables and the report engine, plus the
 * builders that fill them and run a template. ShowRpt either runs one of the receipt, work-order
 * or client-count builders defined here or calls a builder installed through SetBuilder. Each
 * built-in run opens a RunScope, fills the datasets, binds them to the report bridges and calls
 * runTemplate. The engine calls lrpBeginBand, lrpGetValue and lrpUserFunction while it prepares
 * the report, and those read m_cnd, which RunScope set. CheckTemplate reuses the same path to test
 * a template from the designer, counting pages instead of showing them.
 */
#include "printing/rdm.h"

#include "core/dm.h"
#include "core/formats.h"
#include "core/itemrules.h"
#include "core/paths.h"
#include "core/rectypes.h"
#include "core/treelookup.h"
#include "platform/base/dberror.h"
#include "platform/base/moneyproduct.h"
#include "platform/dataset/params.h"
#include "printing/curr2str.h"
#include "printing/csvexport.h"
#include "printing/dsbridge.h"
#include "printing/rptperiod.h"
#include "printing/rptutd.h"
#include "platform/report/designer.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {

constexpr int kTextSize = 255;
// Materials are padded to this many rows, and the work order's first page overflows past it.
constexpr int kRcptMatRows = 5; // material rows of the printed receipt and work order
constexpr int kRcptWrkRows = 7; // work rows of the receipt
constexpr int kRpt5WrkRows = 6; // work rows of the work order's first page
const QString kFiller = u"-//-"_s;

TRDM *g_rdm = nullptr;

// Multiplies the raw value by a count, so no rounding takes place.
Money times(Money a, qint64 n)
{
    return Money::fromRaw(a.raw() * n);
}

/// a × b rounded once, straight to `decimals`.
Money mulRound(Money a, Money b, int decimals)
{
    // unit is 10^(4 - decimals); for example, decimals 2 gives unit 100. The raw product is
    // divided by kScale × unit with half-even rounding, then scaled back by unit, so only one
    // rounding step is applied.
    qint64 unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    return Money::fromRaw(divRoundHalfEven(a.raw() * b.raw(), Money::kScale * unit) * unit);
}

// Turns money into a plain double for the float fields of the receipt table.
QVariant dbl(Money m)
{
    return m.toDouble();
}
QVariant cur(Money m)
{
    return QVariant::fromValue(m);
}

// Reads a field as money through TDM::VarToCurr, whatever type the field has.
Money cur(const dataset::TDataSet &ds, const char *field)
{
    return TDM::VarToCurr(ds.FieldByName(QLatin1String(field)).Value());
}

} // namespace

/// Between reports the template is cleared, the datasets closed and the bridges unset, whatever happened.
class TRDM::RunScope
{
public:
    // Stores the conditions that the engine callbacks and receipt helpers read for the whole run.
    RunScope(TRDM &rdm, const TRptCnd &cnd) : m_rdm(rdm)
    {
        m_rdm.m_cnd = cnd;
        m_rdm.lrp.Title = cnd.Title;
    }
    // Also runs when a builder throws, so the next report starts with an empty template, unbound
    // bridges, closed queries and empty receipt tables.
    ~RunScope()
    {
        m_rdm.lrp.Clear();
        for (auto *bridge : {&m_rdm.frDBDS, &m_rdm.frDBDS2, &m_rdm.frDBDS3, &m_rdm.frDBDS4})
            bridge->DataSet = nullptr;
        m_rdm.qrRpt1_1.Close();
        m_rdm.qrRpt3.Close();
        m_rdm.ClearRcptData();
    }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    TRDM &m_rdm;
};

TRDM::TRDM(TDM &dm) : m_dm(dm)
{
    // Queries 1_2, 1_3 and 1_4 take the document id as :pDvcID, which PrepareRcptData sets before
    // opening them.
    qrRpt1_1.SQL = QStringList{u"SELECT * FROM Clnt WHERE slf=1;"_s};
    qrRpt1_2.SQL = QStringList{
        u"SELECT TMCMv.TMCMvID, TMC.TMCID, TMC.TMCNm, TMC.Ratio, TMCMv.IQnt, TMCMv.IBQnt, TMCMv.Qnt, TMCMv.BQnt, "
        "TMCMv.InArt, TMCMv.Rmd, TMCMv.Loss, TMCMv.Nts, Sum(Csh.Amt) AS Mny, TMCMv.PrcIn, TMCMv.PrcOut"_s,
        u"FROM TMC INNER JOIN (TMCDoc INNER JOIN (TMCMv LEFT JOIN Csh ON TMCMv.TMCMvID = Csh.TMCMv) ON "
        "TMCDoc.TMCDocID = TMCMv.TMCDoc) ON TMC.TMCID = TMCMv.TMC"_s,
        u"WHERE (((TMCDoc.Dvc)=:pDvcID))"_s,
        u"GROUP BY TMCMv.TMCMvID, TMC.TMCID, TMC.TMCNm, TMC.Ratio, TMCMv.IQnt, TMCMv.IBQnt, TMCMv.Qnt, "
        "TMCMv.BQnt, TMCMv.InArt, TMCMv.Rmd, TMCMv.Loss, TMCMv.Nts, TMCMv.PrcIn, TMCMv.PrcOut;"_s};
    qrRpt1_3.SQL = QStringList{
        u"SELECT DvcWrk.DvcWrkID, Wrk.WrkID, Wrk.WrkArt, Wrk.WrkNm, DvcWrk.Prc, DvcWrk.Qnt, DvcWrk.Foto, "
        "DvcWrk.Cntnt, Sum(Csh.Amt) AS Mny, DvcWrk.Nts"_s,
        u"FROM Wrk INNER JOIN (DvcWrk LEFT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON Wrk.WrkID = DvcWrk.Wrk"_s,
        u"WHERE (((DvcWrk.Dvc)=:pDvcID))"_s,
        u"GROUP BY DvcWrk.DvcWrkID, Wrk.WrkID, Wrk.WrkArt, Wrk.WrkNm, DvcWrk.Prc, DvcWrk.Qnt, DvcWrk.Foto, "
        "DvcWrk.Cntnt, DvcWrk.Nts;"_s};
    qrRpt1_4.SQL = QStringList{
        u"SELECT Dvc.*, ServTp.Code AS ServCode, ServTp.TaxSys AS ServTaxSys, ServTp.TaxTp AS ServTaxTp, "
        "(SELECT Sum(Csh.Amt) AS [Sum-Amt] FROM Csh WHERE (((Csh.Dvc)=[Dvc]![DvcID]) AND ((Csh.TMCMv) Is Null) "
        "AND ((Csh.DvcWrk) Is Null));) AS OtherMny"_s,
        u"FROM ServTp RIGHT JOIN Dvc ON ServTp.ServTpID = Dvc.ServTp"_s, u"WHERE (((Dvc.DvcID)=:pDvcID));"_s};
    qrRpt3.SQL = QStringList{
        u"SELECT Format([Clnt]![AddDate],\"yyyymm\") AS Prd, Format([Clnt]![AddDate],\"mmmm yyyy\") AS PrdNm, "
        "Count(Clnt.ClntID) AS Cnt"_s,
        u"FROM Clnt"_s, u"WHERE (((Clnt.slf)=0))"_s,
        u"GROUP BY Format([Clnt]![AddDate],\"yyyymm\"), Format([Clnt]![AddDate],\"mmmm yyyy\")"_s,
        u"ORDER BY Format([Clnt]![AddDate],\"yyyymm\");"_s};
    for (auto *q : {&qrRpt1_1, &qrRpt1_2, &qrRpt1_3, &qrRpt1_4, &qrRpt3})
        q->SetConnection(&m_dm.DB);

    // Sums and prices are declared as currency so that cur() and the templates see money rather
    // than floats.
    qrRpt1_2.AddField(u"Mny"_s, TFieldType::ftCurrency);
    qrRpt1_3.AddField(u"Mny"_s, TFieldType::ftCurrency);
    qrRpt1_3.AddField(u"Prc"_s, TFieldType::ftCurrency);
    qrRpt1_4.AddField(u"OtherMny"_s, TFieldType::ftCurrency);
    qrRpt1_4.AddCalcField(u"clcTaxSys"_s, TFieldType::ftInteger);
    qrRpt1_4.AddCalcField(u"clcTaxTp"_s, TFieldType::ftInteger);
    qrRpt1_4.AddCalcField(u"clcTaxRate"_s, TFieldType::ftFloat);
    // The tax fields are computed per record from the service's values or the default conditions.
    qrRpt1_4.OnCalcFields = [this](dataset::TDataSet &ds) { OnCalcTaxFields(ds); };

    // The order of AddField calls fixes the column order that AppendRecord in PrepareRcptData and
    // padRcptRows fills by position.
    for (const char *f : {"FullTMCNm", "Nts"})
        bdsRpt1_1.AddField(QLatin1String(f), TFieldType::ftString, kTextSize);
    for (const char *f : {"Cont", "IBQnt", "SIBQnt", "SBQnt", "BQnt", "MRmd", "MInArt", "MLoss", "MCont"})
        bdsRpt1_1.AddField(QLatin1String(f), TFieldType::ftFloat);
    bdsRpt1_1.AddField(u"TMCCls"_s, TFieldType::ftInteger);
    for (const char *f : {"Mny", "PrcIn", "PrcOut"})
        bdsRpt1_1.AddField(QLatin1String(f), TFieldType::ftCurrency);

    bdsRpt1_2.AddField(u"WrkNm"_s, TFieldType::ftString, kTextSize);
    bdsRpt1_2.AddField(u"Cont"_s, TFieldType::ftFloat);
    bdsRpt1_2.AddField(u"PosN"_s, TFieldType::ftString, kTextSize);
    bdsRpt1_2.AddField(u"Amnt"_s, TFieldType::ftCurrency);
    bdsRpt1_2.AddField(u"Cntnt"_s, TFieldType::ftString, kTextSize);
    bdsRpt1_2.AddField(u"Mny"_s, TFieldType::ftCurrency);
    bdsRpt1_2.AddField(u"Nts"_s, TFieldType::ftString, kTextSize);

    bdsRpt4_6.AddField(u"Nm"_s, TFieldType::ftString, kTextSize);
    bdsRpt4_6.AddField(u"In"_s, TFieldType::ftCurrency);
    bdsRpt4_6.AddField(u"Out"_s, TFieldType::ftCurrency);

    // Each dataset is registered under its own name, which lets the builders bind a bridge with
    // lrp.Data.Find(name).
    for (auto *bridge : {&frDBDS, &frDBDS2, &frDBDS3, &frDBDS4})
        lrp.Data.AddBridge(bridge);
    for (dataset::TDataSet *ds : std::initializer_list<dataset::TDataSet *>{
             &qrRpt1_1, &qrRpt1_2, &qrRpt1_3, &qrRpt1_4, &qrRpt3, &bdsRpt1_1, &bdsRpt1_2, &bdsRpt4_6})
        registerDataSet(*ds);

    lrp.OnBeginBand = [this](report::TfrBand &band) { lrpBeginBand(band); };
    lrp.OnGetValue = [this](const QString &name, QVariant &value) { return lrpGetValue(name, value); };
    lrp.OnUserFunction = [this](const QString &name, const QVariantList &args, QVariant &value) {
        return lrpUserFunction(name, args, value);
    };
    // The in-memory tables must exist before the installers add their builders and before any
    // report is run.
    DataModuleCreate();
    InstallPeriodReports(*this);
    InstallCsvExports(*this);
    InstallUtdReport(*this);
}

TRDM::~TRDM()
{
    // Clears the global only if it still points to this module, so a replacement module set
    // through SetRDM is left alone.
    if (g_rdm == this)
        g_rdm = nullptr;
}

void TRDM::DataModuleCreate()
{
    bdsRpt1_1.CreateDataSet();
    bdsRpt1_2.CreateDataSet();
    bdsRpt4_6.CreateDataSet();
}

void TRDM::registerDataSet(dataset::TDataSet &ds)
{
    // m_sources owns each source adapter, so it lives as long as the module and the engine can
    // keep using it.
    m_sources.push_back(std::make_unique<TDataSetSource>(ds));
    lrp.Data.AddDataSet(ds.Name(), m_sources.back().get());
}

// ---- builders ----

void TRDM::ShowRpt(const TRptCnd &cnd)
{
    // Items 1, 3, 5 and 10 are built here; items 5 and 10 share one builder and differ only in
    // template. Every other item must have been installed with SetBuilder.
    switch (cnd.Item) {
    case riRpt1: return ShowRpt1(cnd);
    case riRpt3: return ShowRpt3(cnd);
    case riRpt5:
    case riRpt10: return ShowRpt5(cnd);
    default: break;
    }
    if (!HasBuilder(cnd.Item))
        throw dbc::DbError(u"Отчет «%1» недоступен"_s.arg(RptCaptions().value(cnd.Item)));
    m_builders[size_t(cnd.Item)](*this, cnd);
}

void TRDM::SetBuilder(int item, TBuilder builder)
{
    // Items out of range are ignored.
    if (item >= 0 && item < riCount)
        m_builders[size_t(item)] = std::move(builder);
}

bool TRDM::HasBuilder(int item) const
{
    // Must agree with the switch in ShowRpt, so that CheckTemplate picks only items that can run.
    return item == riRpt1 || item == riRpt3 || item == riRpt5 || item == riRpt10
           || (item >= 0 && item < riCount && m_builders[size_t(item)]);
}

QString TRDM::TemplatePath(int number)
{
    // The template of number N is blkN.lrf in the program folder.
    return QDir(AppPaths::programDir()).filePath(u"blk%1.lrf"_s.arg(number));
}

int TRDM::TemplateNumber(int item)
{
    // Indexed by item; a 0 entry means no numbered template for that item.
    static constexpr int kNumbers[riCount] = {1, 2, 3, 4, 5, 0, 0, 6, 0, 10, 11, 12};
    return item >= 0 && item < riCount ? kNumbers[item] : 0;
}

void TRDM::runTemplate(int number, const std::function<void()> &afterLoad)
{
    // While CheckTemplate is running, the designer's template in memory replaces the file on disk.
    if (m_override)
        lrp.LoadTemplate(*m_override, m_overrideFile);
    else
        lrp.LoadFromFile(TemplatePath(number));
    // afterLoad runs between loading and preparing, which lets it change pictures and memos before
    // the pages are built.
    if (afterLoad)
        afterLoad();
    lrp.PrepareReport();
    lrp.ShowPreparedReport();
}

void TRDM::ShowRpt1(const TRptCnd &cnd)
{
    const RunScope scope(*this, cnd);
    // Falls back to the current list row when the conditions carry no document id.
    PrepareRcptData(true, cnd.DvcID.isValid() ? std::optional<int>(TDM::VarToID(cnd.DvcID)) : std::nullopt);
    qrRpt1_1.Open();
    // Has to come after PrepareRcptData, which opens qrRpt1_3 so that its rows can be scanned.
    WrkID = firstFotoWrk();
    padRcptRows(kRcptMatRows, kRcptWrkRows);
    frDBDS.DataSet = lrp.Data.Find(bdsRpt1_1.Name());
    frDBDS2.DataSet = lrp.Data.Find(bdsRpt1_2.Name());
    runTemplate(1, [this] {
        LoadSkthPics(u"picSkth1"_s);
        LoadSkthPics(u"picSkth2"_s);
        ApplyPrnMode(0);
        // The print mode is applied to the first page, and to the second one only if the template
        // has one.
        if (lrp.PageCount() > 1)
            ApplyPrnMode(1);
    });
}

void TRDM::ShowRpt3(const TRptCnd &cnd)
{
    const RunScope scope(*this, cnd);
    qrRpt3.Open();
    frDBDS.DataSet = lrp.Data.Find(qrRpt3.Name());
    runTemplate(3);
}

void TRDM::ShowRpt5(const TRptCnd &cnd)
{
    const RunScope scope(*this, cnd);
    PrepareRcptData(false, cnd.DvcID.isValid() ? std::optional<int>(TDM::VarToID(cnd.DvcID)) : std::nullopt);
    qrRpt1_1.Open();
    // Counted from the query rows before any filtering or padding; lrpBeginBand reads this flag to
    // push the second part onto a new page.
    Rpt5Overflow = qrRpt1_2.FetchAllAndCount() > kRcptMatRows || qrRpt1_3.FetchAllAndCount() > kRpt5WrkRows;
    WrkID = firstFotoWrk();
    padRcptRows(kRcptMatRows, kRpt5WrkRows);
    frDBDS.DataSet = lrp.Data.Find(bdsRpt1_1.Name());
    frDBDS2.DataSet = lrp.Data.Find(bdsRpt1_2.Name());
    // Item 10 uses template 10, and item 5 uses template 5.
    runTemplate(cnd.Item == riRpt10 ? 10 : 5, [this] {
        for (const char *pic : {"picSkth1", "picSkth2", "picSkth3"})
            LoadSkthPics(QLatin1String(pic));
    });
}

int TRDM::firstFotoWrk()
{
    // Returns the WrkID of the first work row marked Foto, or 0 when no row is marked.
    for (int i = 1, n = qrRpt1_3.FetchAllAndCount(); i <= n; ++i) {
        const dataset::TDataSet::TRecordScope row(qrRpt1_3, i);
        if (qrRpt1_3.FieldByName(u"Foto"_s).Value().toBool())
            return TDM::VarToID(qrRpt1_3.FieldByName(u"WrkID"_s).Value());
    }
    return 0;
}

void TRDM::padRcptRows(int materialRows, int workRows)
{
    // Fillers rule the empty lines of the form; rows already there are never removed.
    while (bdsRpt1_1.FetchAllAndCount() < materialRows)
        bdsRpt1_1.AppendRecord({kFiller, kFiller, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0, cur(Money()),
                                cur(Money()), cur(Money())});
    while (bdsRpt1_2.FetchAllAndCount() < workRows)
        bdsRpt1_2.AppendRecord({kFiller, 0.0, u"-"_s, cur(Money()), QVariant(), cur(Money()), QString()});
}

int TRDM::CheckTemplate(const QString &fileName, const report::TfrTemplate &tmpl)
{
    // The report is found from a file name like blkN, compared in lower case: it takes the first
    // item whose template number is N and that has a builder.
    const QString base = QFileInfo(fileName).completeBaseName().toLower();
    int item = -1;
    if (base.startsWith(u"blk"_s)) {
        bool ok = false;
        const int number = base.mid(3).toInt(&ok);
        for (int i = 0; ok && i < riCount && item < 0; ++i)
            if (TemplateNumber(i) == number && HasBuilder(i))
                item = i;
    }
    int pages = 0;
    // While the check runs, the preview handler only records the prepared page count instead of
    // showing anything.
    const auto previous = report::setPreviewHandler(
        [&](report::TfrReport &r) { pages = int(r.PreparedPages().size()); });
    struct Restore
    {
        TRDM &rdm;
        report::TfrPreviewFn previous;
        // Restores the handler and drops the override on every exit, including exceptions from the
        // run.
        ~Restore()
        {
            report::setPreviewHandler(std::move(previous));
            rdm.m_override = nullptr;
            rdm.m_overrideFile.clear();
        }
    } restore{*this, previous};
    if (item < 0) {
        // A template of no report: checked with nothing bound, so every name it reads is reported; its
        // faults name the file, not a report.
        TRptCnd cnd = TRptCnd::ForItem(riRpt1);
        cnd.Title.clear();
        const RunScope scope(*this, cnd);
        lrp.LoadTemplate(tmpl, fileName);
        lrp.PrepareReport();
        return int(lrp.PreparedPages().size());
    }
    // runTemplate loads this template instead of the file, so the check goes through the item's
    // full builder and data.
    m_override = &tmpl;
    m_overrideFile = fileName;
    ShowRpt(TRptCnd::ForItem(item));
    // Stays 0 if the run never reached the preview.
    return pages;
}

// ---- receipt data ----

bool TRDM::PrepareRcptData(bool HidePricesIfOpen, std::optional<int> DvcID)
{
    // Each call starts from closed queries and empty receipt tables.
    ClearRcptData();
    int key = 0;
    // The key is the given id, else the DvcID of the current list row, else 0.
    if (DvcID)
        key = *DvcID;
    else if (m_dm.qrLst.Active() && !m_dm.qrLst.IsEmpty())
        key = TDM::VarToID(m_dm.qrLst.FieldByName(u"DvcID"_s).Value());
    for (auto *q : {&qrRpt1_2, &qrRpt1_3, &qrRpt1_4})
        q->Params().ParamByName(u"pDvcID"_s).Value = key;
    qrRpt1_2.Open();
    qrRpt1_3.Open();
    bdsRpt1_1.Open();
    bdsRpt1_2.Open();
    qrRpt1_4.Open();

    const QVariant prtQnt = qrRpt1_4.IsEmpty() ? QVariant() : qrRpt1_4.FieldByName(u"PrtQnt"_s).Value();
    // The part count P multiplies every quantity and amount; it is 1 when the document row is
    // missing or its PrtQnt is null.
    const qint64 P = prtQnt.isValid() ? TDM::VarToID(prtQnt) : 1;
    // Prices are hidden only when the caller asks for it and the document has no ODt value.
    const bool Hide = HidePricesIfOpen && !qrRpt1_4.IsEmpty() && qrRpt1_4.FieldByName(u"ODt"_s).IsNull();

    for (qrRpt1_2.First(); !qrRpt1_2.Eof(); qrRpt1_2.Next()) {
        const int tmc = TDM::VarToID(qrRpt1_2.FieldByName(u"TMCID"_s).Value());
        const Money IBQnt = cur(qrRpt1_2, "IBQnt"), BQnt = cur(qrRpt1_2, "BQnt"), InArt = cur(qrRpt1_2, "InArt");
        const Money L = TDM::CalcLoss(qrRpt1_2.FieldByName(u"IBQnt"_s).Value(), qrRpt1_2.FieldByName(u"BQnt"_s).Value(),
                                      qrRpt1_2.FieldByName(u"InArt"_s).Value(),
                                      qrRpt1_2.FieldByName(u"Loss"_s).Value());
        // The class comes from the item or the nearest ancestor that has one, taken as an absolute
        // value; classes other than stones and metals leave the class-specific fields null.
        const int cls = std::abs(TDM::VarToID(GetInheritedVal(tmc, m_dm.tbTMC, u"ClsID"_s, u"TMCID"_s, u"UpID"_s)));
        QVariant cont, ibq, sibq, sbq, bq, minArt, mcont;
        if (cls == clsStones) {
            sibq = dbl(times(IBQnt, P));
            sbq = dbl(times(roundTo(InArt, 2), P));
            minArt = 0.0;
            cont = 0.0;
            mcont = 0.0;
        } else if (cls == clsMetals) {
            const Money ib = times(roundTo(IBQnt, 2), P);
            const Money b = times(roundTo(InArt, 2), P);
            const Money c = roundTo(Money::fromDouble(TDM::VarToFloatDef(qrRpt1_2.FieldByName(u"Ratio"_s).Value())), 3);
            ibq = dbl(ib);
            bq = dbl(b);
            minArt = dbl(b);
            cont = dbl(c);
            // MCont is the content ratio times the rounded weight, rounded once to 2 decimals; for
            // example, ratio 0.585 and weight 10.00 give 5.85.
            mcont = dbl(mulRound(c, ib, 2));
        }
        // Values go in by position and must follow the field order set in the constructor.
        bdsRpt1_1.AppendRecord({
            GetFullNm(tmc, m_dm.tbTMC, u"TMCNm"_s, u"TMCID"_s, u"UpID"_s),
            qrRpt1_2.FieldByName(u"Nts"_s).Value(),
            cont,
            ibq,
            sibq,
            sbq,
            bq,
            dbl(times(roundTo(BQnt - InArt - L, 2), P)),
            minArt,
            dbl(times(L, P)),
            mcont,
            cls,
            cur(cur(qrRpt1_2, "Mny")),
            cur(Hide ? Money() : cur(qrRpt1_2, "PrcIn")),
            cur(Hide ? Money() : cur(qrRpt1_2, "PrcOut")),
        });
    }

    for (qrRpt1_3.First(); !qrRpt1_3.Eof(); qrRpt1_3.Next()) {
        const Money prc = cur(qrRpt1_3, "Prc");
        // When NotShowZeroWrk is set, works with zero or negative price are left out.
        if (prc <= Money() && m_cnd.NotShowZeroWrk)
            continue;
        bdsRpt1_2.AppendRecord({
            qrRpt1_3.FieldByName(u"WrkNm"_s).Value(),
            0.0,
            qrRpt1_3.FieldByName(u"WrkArt"_s).Value(),
            cur(Hide ? Money() : times(prc, P) * cur(qrRpt1_3, "Qnt")),
            qrRpt1_3.FieldByName(u"Cntnt"_s).Value(),
            cur(cur(qrRpt1_3, "Mny")),
            qrRpt1_3.FieldByName(u"Nts"_s).Value(),
        });
    }
    // Both tables are left on their first row for the report bands.
    bdsRpt1_1.First();
    bdsRpt1_2.First();
    return true;
}

bool TRDM::CalcRcptTotals(bool Mode, TRcptTotals &totals)
{
    // Returns false, leaving totals untouched, unless both receipt tables and the document query
    // are open.
    if (!bdsRpt1_1.Active() || !bdsRpt1_2.Active() || !qrRpt1_4.Active())
        return false;
    TRcptTotals t;
    const int saved = bdsRpt1_1.RecNo();
    for (bdsRpt1_1.First(); !bdsRpt1_1.Eof(); bdsRpt1_1.Next()) {
        const Money inArt = cur(bdsRpt1_1, "MInArt"), loss = cur(bdsRpt1_1, "MLoss"), rmd = cur(bdsRpt1_1, "MRmd");
        // In Mode the weight is −(in article + loss + remainder), otherwise it is the issued
        // weight minus those three. A positive result lowers TotalMRmd by it times PrcIn; zero or
        // negative raises TotalMAdd by its size times PrcOut.
        const Money w = Mode ? -(inArt + loss + rmd) : cur(bdsRpt1_1, "IBQnt") - inArt - loss - rmd;
        if (w > Money())
            t.TotalMRmd -= w * cur(bdsRpt1_1, "PrcIn");
        else
            t.TotalMAdd -= w * cur(bdsRpt1_1, "PrcOut");
        t.TotalMny += cur(bdsRpt1_1, "Mny");
    }
    for (int i = 1, n = bdsRpt1_2.FetchAllAndCount(); i <= n; ++i) {
        const dataset::TDataSet::TRecordScope row(bdsRpt1_2, i);
        t.TotalAmnt += cur(bdsRpt1_2, "Amnt");
        t.TotalMny += cur(bdsRpt1_2, "Mny");
    }
    t.OtherMny = qrRpt1_4.IsEmpty() ? Money() : cur(qrRpt1_4, "OtherMny");
    // The material table's cursor is put back where it was, since the report may be iterating it.
    if (saved > 0)
        bdsRpt1_1.SetRecNo(saved);
    totals = t;
    return true;
}

void TRDM::ClearRcptData()
{
    qrRpt1_2.Close();
    qrRpt1_3.Close();
    qrRpt1_4.Close();
    // The tables are emptied only if they are open, so this can run before PrepareRcptData ever
    // did.
    if (bdsRpt1_1.Active())
        bdsRpt1_1.EmptyTable();
    if (bdsRpt1_2.Active())
        bdsRpt1_2.EmptyTable();
}

void TRDM::ApplyPrnMode(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= lrp.PageCount())
        return;
    const int mode = m_cnd.PrnMode;
    for (const auto &band : lrp.Pages(pageIndex).Bands)
        for (const auto &obj : band->Objects) {
            if (obj->Kind != report::TfrObjectKind::Memo)
                continue;
            auto &memo = static_cast<report::TfrMemoView &>(*obj);
            // "n" marks the frame (first character) or the text (second) as content, not blank.
            const bool two = memo.Tag.size() == 2;
            // A tag that is not exactly two characters counts as blank for both the frame and the
            // text.
            const bool bit0 = !two || memo.Tag[0] != u'n';
            const bool bit1 = !two || memo.Tag[1] != u'n';
            // Mode 0 removes blank frames and texts, and mode 1 removes content ones; any other
            // mode keeps everything. For example, with tag "nx", mode 0 keeps the frame and clears
            // the text, while mode 1 does the opposite.
            if ((mode == 0 && bit0) || (mode == 1 && !bit0))
                memo.Frame = 0;
            if ((mode == 0 && bit1) || (mode == 1 && !bit1))
                memo.Text.clear();
        }
}

void TRDM::LoadSkthPics(const QString &name)
{
    report::TfrView *obj = lrp.FindObject(name);
    if (!obj || obj->Kind != report::TfrObjectKind::Picture)
        return;
    auto &pic = static_cast<report::TfrPictureView &>(*obj);
    const QString file = AppPaths::wrkImgDir() + u"/%1.jpg"_s.arg(WrkID);
    // The picture is cleared when no work has a photo, when the file is missing or when only the
    // blank is printed (PrnMode 1).
    if (WrkID != 0 && QFileInfo::exists(file) && m_cnd.PrnMode != 1)
        pic.LoadFromFile(file);
    else
        pic.Clear();
}

// ---- events ----

void TRDM::lrpBeginBand(report::TfrBand &band)
{
    if (band.Name == u"Rpt5_2Hdr"_s)
        band.ForceNewPage = Rpt5Overflow;
}

bool TRDM::lrpGetValue(const QString &name, QVariant &value)
{
    // Dates are passed to the engine as date-times at midnight.
    const auto date = [](const QDate &d) { return QVariant(QDateTime(d, QTime(0, 0))); };
    if (name == u"vTMCCls"_s)
        value = m_cnd.TMCCls;
    else if (name == u"vFDt"_s)
        value = date(m_cnd.FDt);
    else if (name == u"vLDt"_s)
        value = date(m_cnd.LDt);
    else if (name == u"vPDt"_s)
        value = date(m_cnd.FDt.addDays(-1));
    else if (name == u"vNDt"_s)
        value = date(m_cnd.FDt.addDays(1));
    else if (name == u"vRpt4ServTp"_s)
        value = m_cnd.Rpt4Serv ? m_cnd.Rpt4ServText : QString();
    else if (name == u"vCurSymb"_s)
        value = GetCurrSymbol();
    else if (name == u"vRpt4TaxRate"_s)
        value = m_cnd.Rpt4Serv ? m_dm.GetServTaxRate(TDM::VarToID(m_cnd.Rpt4ServTp)) : 0.0;
    else if (name == u"vRpt12ServTp"_s)
        value = m_cnd.Rpt12ServText;
    else if (name == u"vRpt12Sts"_s)
        value = m_cnd.Rpt12Sts.join(u", "_s);
    else
        return false;
    return true;
}

bool TRDM::lrpUserFunction(const QString &name, const QVariantList &args, QVariant &value)
{
    const auto arg = [&](int i) { return args.value(i); };
    if (name == u"MONEYTOSTR"_s) {
        value = Curr2Str(TDM::VarToCurr(arg(0)), true, false); // Curr2Str spells the absolute value
    } else if (name == u"ROUNDTO"_s) {
        const Money x = TDM::VarToCurr(arg(0));
        const int n = TDM::VarToID(arg(1));
        // n ≤ −4 keeps the value, −3…−1 rounds to −n decimals, and n ≥ 0 rounds half-even to a
        // multiple of 10^n; for example, n 2 turns 1250 into 1200. The loop stops before the unit
        // would overflow.
        if (n <= -4) {
            value = x.toDouble();
        } else if (n < 0) {
            value = roundTo(x, -n).toDouble();
        } else {
            qint64 unit = Money::kScale;
            for (int i = 0; i < n && unit < std::numeric_limits<qint64>::max() / 10; ++i)
                unit *= 10;
            value = Money::fromRaw(divRoundHalfEven(x.raw(), unit) * unit).toDouble();
        }
    } else if (name == u"RCPT_CALCTOTAL"_s) {
        TRcptTotals t;
        // On success, three totals are published as report variables and the function returns
        // true; otherwise it returns false and the variables are left as they were.
        const bool ok = CalcRcptTotals(false, t);
        if (ok) {
            lrp.Variables.insert(u"Rcpt_TotalAmnt"_s, cur(t.TotalAmnt));
            lrp.Variables.insert(u"Rcpt_TotalMRmd"_s, cur(t.TotalMRmd));
            lrp.Variables.insert(u"Rcpt_TotalMAdd"_s, cur(t.TotalMAdd));
        }
        value = ok;
    } else if (name == u"TAXSUM"_s) {
        value = cur(TDM::TaxOfAmnt(TDM::VarToCurr(arg(0)), TDM::VarToFloatDef(arg(1))));
    } else {
        return false;
    }
    return true;
}

void TRDM::OnCalcTaxFields(dataset::TDataSet &DataSet)
{
    // A null value becomes −1.
    const auto orMinus1 = [](const QVariant &v) { return v.isValid() ? TDM::VarToID(v) : -1; };
    const QVariant recTp = DataSet.FieldByName(u"RecTp"_s).Value();
    int taxSys = 0, taxTp = 0;
    // Receipts take the tax system and type of their service; other records take the defaults from
    // the conditions.
    if (orMinus1(recTp) == rtRcpt) {
        taxSys = orMinus1(DataSet.FieldByName(u"ServTaxSys"_s).Value());
        taxTp = orMinus1(DataSet.FieldByName(u"ServTaxTp"_s).Value());
    } else {
        taxSys = orMinus1(m_cnd.TaxSysDflt);
        taxTp = orMinus1(m_cnd.TaxTpDflt);
    }
    double rate = 0;
    // The rate stays 0 when the tax table is closed or has no row for taxTp.
    if (m_dm.tbFRTaxTp.Active()) {
        const dataset::TDataSet::TRecordScope row(m_dm.tbFRTaxTp, u"TaxTpID"_s, taxTp);
        if (row.Found())
            rate = TDM::VarToFloatDef(m_dm.tbFRTaxTp.FieldByName(u"TaxRate"_s).Value());
    }
    DataSet.FieldByName(u"clcTaxSys"_s).SetValue(taxSys);
    DataSet.FieldByName(u"clcTaxTp"_s).SetValue(taxTp);
    DataSet.FieldByName(u"clcTaxRate"_s).SetValue(rate);
}

void ShowRptDesigner(QWidget *parent)
{
    // Clears whatever template a previous run or check left in the engine.
    RDM().lrp.Clear();
    report::TfrDesigner designer(parent);
    designer.InitialDir = AppPaths::programDir();
    designer.OnCheck = [](const QString &fileName, const report::TfrTemplate &tmpl) {
        return RDM().CheckTemplate(fileName, tmpl);
    };
    designer.exec();
}

TRDM &RDM()
{
    // Asserts that a module was set through SetRDM.
    Q_ASSERT(g_rdm);
    return *g_rdm;
}

TRDM *SetRDM(TRDM *rdm)
{
    // Returns the previous module so the caller can restore it.
    return std::exchange(g_rdm, rdm);
}
