/*
 * Builds report 11 for a group document from a header query, an item query and two detail queries
 * per item. The item query's tax fields are calculated by the report module. ShowRpt11 first
 * checks every item's status. addItem then folds each item's material movements into rows keyed by
 * material and tax group, and its works into rows keyed by tax group, and writes the item's own
 * line at once. The service and material lines follow. Money arithmetic goes through mul and
 * divRound2, so each step rounds half to even.
 */
#include "printing/rptutd.h"

#include "core/dm.h"
#include "core/rectypes.h"
#include "core/treelookup.h"
#include "platform/dataset/params.h"
#include "platform/gui/messageboxes.h"
#include "printing/rdm.h"

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {

// Width of the Nm text field in the line table.
constexpr int kTextSize = 255;
constexpr int kTaxTpNoVat = 3; // tax type "без НДС"

// Header data: the document's date and number and its client's details. The RIGHT JOIN keeps the
// document when it has no client.
const QStringList kRpt11_3 = {
    u"SELECT GrpDoc.Dt, GrpDoc.N, Clnt.Nm, Clnt.INN, Clnt.OGRN, Clnt.Adr, Clnt.Tel, Clnt.Eml, Clnt.WWW"_s,
    u"FROM Clnt RIGHT JOIN GrpDoc ON Clnt.ClntID = GrpDoc.ClntID"_s,
    u"WHERE (((GrpDoc.GrpDocID)=:pGrpDocID));"_s,
};

// One row per item of the document, ordered by type name. Art is the article of the first
// photographed work, and the tax system and tax type come from the item's service type.
const QStringList kRpt11_Tbl = {
    u"SELECT Dvc.DvcID, Dvc.RecTp, Dvc.LSts, DvcTp.DvcTpNm, (SELECT First(Wrk.WrkArt) AS Rst FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((DvcWrk.Foto)=True)); ) AS Art, Dvc.UIN, Dvc.PrtQnt, ServTp.TaxSys AS ServTaxSys, ServTp.TaxTp AS ServTaxTp"_s,
    u"FROM ServTp RIGHT JOIN (DvcTp RIGHT JOIN (Dvc INNER JOIN GrpDocRec ON Dvc.DvcID = GrpDocRec.DocID) ON DvcTp.DvcTpID = Dvc.DvcTp) ON ServTp.ServTpID = Dvc.ServTp"_s,
    u"WHERE (((GrpDocRec.GrpDocID)=:pGrpDocID))"_s,
    u"ORDER BY DvcTp.DvcTpNm;"_s,
    u""_s,
};

// Material movements of one item, selected by pDvcID.
const QStringList kRpt11_1 = {
    u"SELECT TMCMv.TMC, TMCMv.IBQnt, TMCMv.BQnt, TMCMv.InArt, TMCMv.Rmd, TMCMv.Loss, TMCMv.PrcIn, TMCMv.PrcOut"_s,
    u"FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s,
    u"WHERE (((TMCDoc.Dvc)=:pDvcID));"_s,
};

// Work prices and quantities of one item.
const QStringList kRpt11_2 = {
    u"SELECT DvcWrk.Prc, DvcWrk.Qnt"_s,
    u"FROM DvcWrk"_s,
    u"WHERE (((DvcWrk.Dvc)=:pDvcID));"_s,
};

// Reads a field as money through VarToCurr.
Money cur(const dataset::TDataSet &ds, const char *field)
{
    return TDM::VarToCurr(ds.FieldByName(QLatin1String(field)).Value());
}

/// a × b, rounded half to even to the four decimals of money.
Money mul(Money a, Money b)
{
    // Raw values carry Money::kScale, so their product carries it twice and is divided by it once.
    // Example: 2.5 × 1.5 gives raw 25000 × 15000 / 10000 = 37500, i.e. 3.75.
    return Money::fromRaw(divRoundHalfEven(a.raw() * b.raw(), Money::kScale));
}

/// round(a / b, 2), half to even; 0 when b is 0.
Money divRound2(Money a, Money b)
{
    if (b == Money())
        return {};
    // a·100 / b in raw units gives hundredths, and ×100 brings them back to the raw scale.
    // Example: 10 / 3 gives 100000·100 / 30000 = 333.33…, which rounds to 333, then becomes 33300
    // raw, i.e. 3.33.
    return Money::fromRaw(divRoundHalfEven(a.raw() * 100, b.raw()) * 100);
}

// An invalid value and an empty string both print as a dash.
QString orDash(const QVariant &v)
{
    const QString s = v.isValid() ? v.toString() : QString();
    return s.isEmpty() ? u"-"_s : s;
}

} // namespace

TRptUtd::TRptUtd(TRDM &rdm) : m_rdm(rdm), m_dm(rdm.Dm()), m_sources(rdm)
{
    // Each query gets its SQL and the database connection. The six fields of the line table must
    // keep the order that addLine passes to AppendRecord.
    qrRpt11_3.SQL = kRpt11_3;
    qrRpt11_Tbl.SQL = kRpt11_Tbl;
    qrRpt11_1.SQL = kRpt11_1;
    qrRpt11_2.SQL = kRpt11_2;
    for (auto *q : {&qrRpt11_3, &qrRpt11_Tbl, &qrRpt11_1, &qrRpt11_2})
        q->SetConnection(&m_dm.DB);
    qrRpt11_Tbl.AddCalcField(u"clcTaxSys"_s, TFieldType::ftInteger);
    qrRpt11_Tbl.AddCalcField(u"clcTaxTp"_s, TFieldType::ftInteger);
    qrRpt11_Tbl.AddCalcField(u"clcTaxRate"_s, TFieldType::ftFloat);
    // The three tax fields of each item row are filled by the report module.
    qrRpt11_Tbl.OnCalcFields = [this](dataset::TDataSet &ds) { m_rdm.OnCalcTaxFields(ds); };

    bdsRpt11_Tbl.AddField(u"Nm"_s, TFieldType::ftString, kTextSize);
    bdsRpt11_Tbl.AddField(u"Qnt"_s, TFieldType::ftFloat);
    bdsRpt11_Tbl.AddField(u"Prc"_s, TFieldType::ftCurrency);
    bdsRpt11_Tbl.AddField(u"Amnt"_s, TFieldType::ftCurrency);
    bdsRpt11_Tbl.AddField(u"TaxRate"_s, TFieldType::ftFloat);
    bdsRpt11_Tbl.AddField(u"TaxTp"_s, TFieldType::ftInteger);

    // Only the header and the line table are registered as report sources; the other queries serve
    // the computation only.
    m_sources.Add(qrRpt11_3);
    m_sources.Add(bdsRpt11_Tbl);
}

void TRptUtd::ShowRpt11(const TRptCnd &cnd)
{
    // Declared first, so every return, the status refusal included, clears the template and closes
    // these datasets, qrRpt1_1 among them.
    const TRptRun run(m_rdm, cnd, {&bdsRpt11_Tbl, &qrRpt11_Tbl, &qrRpt11_3, &qrRpt11_1, &qrRpt11_2, &m_rdm.qrRpt1_1});
    // When the conditions carry no document id, the current row of qrGrpDoc is used, provided that
    // query is open and not empty.
    QVariant doc = cnd.GrpDocID;
    if (!doc.isValid() && m_dm.qrGrpDoc.Active() && !m_dm.qrGrpDoc.IsEmpty())
        doc = m_dm.qrGrpDoc.FieldByName(u"GrpDocID"_s).Value();
    m_rdm.qrRpt1_1.Open();
    for (auto *q : {&qrRpt11_3, &qrRpt11_Tbl}) {
        q->Params().ParamByName(u"pGrpDocID"_s).Value = TDM::VarToID(doc);
        q->Open();
    }

    // One item whose status lies outside 4 to 6 refuses the whole document before any line is
    // computed.
    for (qrRpt11_Tbl.First(); !qrRpt11_Tbl.Eof(); qrRpt11_Tbl.Next()) {
        const int sts = TDM::VarToID(qrRpt11_Tbl.FieldByName(u"LSts"_s).Value());
        if (sts < 4 || sts > 6) {
            qrRpt11_Tbl.Close();
            qrRpt11_3.Close();
            m_rdm.qrRpt1_1.Close();
            gui::boxes().information(nullptr, u"Документ содержит изделие с неверным статусом."_s);
            return;
        }
    }

    // The line table is recreated empty for each run.
    bdsRpt11_Tbl.Close();
    bdsRpt11_Tbl.CreateDataSet();
    std::vector<MatRow> mats;
    std::vector<RateRow> rates;
    for (qrRpt11_Tbl.First(); !qrRpt11_Tbl.Eof(); qrRpt11_Tbl.Next())
        addItem(mats, rates);

    // A service line is written only for a positive amount. Its quantity is -wgh, which is
    // positive because wgh sums negated insert quantities.
    for (const RateRow &r : rates)
        if (r.amnt > Money())
            addLine(u"Услуги по изготовлению"_s, -r.wgh, divRound2(r.amnt, -r.wgh), r.amnt, r.tax);
    // Each material and tax group yields up to three lines, and a zero quantity writes none. A
    // positive add is labelled as material added, a negative one as a remainder.
    for (const MatRow &m : mats) {
        if (m.add != Money())
            addLine((m.add >= Money() ? u"Добавлено материала"_s : u"Остатки"_s) + u' ' + m.tmcnm, m.add,
                    divRound2(m.add_mny, m.add), m.add_mny, m.tax);
        if (m.rmd != Money())
            addLine(u"Выдано остатками "_s + m.tmcnm, m.rmd, divRound2(m.rmd_mny, m.rmd), m.rmd_mny, m.tax);
        if (m.loss != Money())
            addLine(u"Потери при изготовлении "_s + m.tmcnm, m.loss, divRound2(m.loss_mny, m.loss), m.loss_mny, m.tax);
    }
    // The line table and the header are both put on their first row before the template runs.
    bdsRpt11_Tbl.First();

    m_rdm.frDBDS.DataSet = m_sources.Of(bdsRpt11_Tbl);
    qrRpt11_3.First();
    m_rdm.RunTemplate(11);
}

void TRptUtd::addItem(std::vector<MatRow> &mats, std::vector<RateRow> &rates)
{
    const auto val = [this](const char *f) { return qrRpt11_Tbl.FieldByName(QLatin1String(f)).Value(); };
    const int sts = TDM::VarToID(val("LSts"));
    Money wsum, amtB;
    // An item counts as one piece unless it is rtPrtOut. Then PrtQnt multiplies every quantity and
    // amount, and an invalid PrtQnt prints as a dash.
    QString qtyText = u"1"_s;
    Money qty = Money::fromUnits(1);
    if (TDM::VarToID(val("RecTp")) == rtPrtOut) {
        qtyText = val("PrtQnt").isValid() ? val("PrtQnt").toString() : u"-"_s;
        qty = TDM::VarToCurr(val("PrtQnt"));
    }
    const Tax tax{TDM::VarToFloatDef(val("clcTaxRate")), TDM::VarToID(val("clcTaxTp"))};
    // There is one services row per tax group, and the first tax met gives the group its type.
    auto rateIt = std::find_if(rates.begin(), rates.end(), [&](const RateRow &r) { return r.tax.sameGroup(tax); });
    if (rateIt == rates.end())
        rateIt = rates.insert(rates.end(), RateRow{tax, {}, {}});
    // Kept as an index, and the row is fetched again after the movements.
    const size_t rateRow = size_t(rateIt - rates.begin());

    qrRpt11_1.Close();
    qrRpt11_1.Params().ParamByName(u"pDvcID"_s).Value = val("DvcID");
    qrRpt11_1.Open();
    for (qrRpt11_1.First(); !qrRpt11_1.Eof(); qrRpt11_1.Next()) {
        const Money IBQnt = cur(qrRpt11_1, "IBQnt"), BQnt = cur(qrRpt11_1, "BQnt"), InArt = cur(qrRpt11_1, "InArt"),
                    Rmd = cur(qrRpt11_1, "Rmd");
        const auto abs = [](Money m) { return QVariant::fromValue(m < Money() ? -m : m); };
        // The loss is computed from absolute quantities, so the signs of the movement never reach
        // CalcLoss.
        const Money L = TDM::CalcLoss(abs(IBQnt), abs(BQnt), abs(InArt), abs(cur(qrRpt11_1, "Loss")));
        // The sign of IBQnt − BQnt picks the price and the branch taken below.
        const Money sum1 = IBQnt - BQnt;
        Money price;
        // In status 6 the materials are priced with PrcOut, and the item amount amtB sums price ×
        // InArt × qty. Other statuses leave amtB at 0.
        if (sts == 6) {
            price = cur(qrRpt11_1, "PrcOut");
            amtB += mul(mul(price, InArt), qty);
        } else {
            price = sum1 > Money() ? cur(qrRpt11_1, "PrcIn") : cur(qrRpt11_1, "PrcOut");
        }
        const int tmc = TDM::VarToID(qrRpt11_1.FieldByName(u"TMC"_s).Value());
        auto it = std::find_if(mats.begin(), mats.end(),
                               [&](const MatRow &m) { return m.tmc == tmc && m.tax.sameGroup(tax); });
        // Rows are keyed by material and tax group. Each row is named once, by the full name built
        // from tbTMC's tree.
        if (it == mats.end()) {
            MatRow row;
            row.tmcnm = GetFullNm(tmc, m_dm.tbTMC, u"TMCNm"_s, u"TMCID"_s, u"UpID"_s);
            row.tmc = tmc;
            row.tax = tax;
            it = mats.insert(mats.end(), row);
        }
        MatRow &m = *it;
        // wsum totals the negated InArt, the weight that ends up in the item.
        wsum -= InArt;
        // Example with IBQnt 5, InArt 4, Rmd 0.5, L 0.3 and sum1 ≥ 0: d = 5 − 4 − 0.5 − 0.3 = 0.2,
        // so add falls by 0.2 × qty.
        const Money d = sum1 < Money() ? IBQnt - InArt : IBQnt - InArt - Rmd - L;
        m.add -= mul(d, qty);
        m.add_mny -= mul(mul(price, d), qty);
        if (sum1 < Money()) {
            m.loss += mul(L, qty);
            m.loss_mny += mul(mul(price, L), qty);
            m.rmd_mny += mul(mul(price, Rmd), qty);
        }
        m.rmd += mul(Rmd, qty);
    }
    qrRpt11_1.Close();

    RateRow &r = rates[rateRow];
    qrRpt11_2.Close();
    qrRpt11_2.Params().ParamByName(u"pDvcID"_s).Value = val("DvcID");
    qrRpt11_2.Open();
    // The services amount sums Qnt × Prc × qty over every work of the item.
    for (qrRpt11_2.First(); !qrRpt11_2.Eof(); qrRpt11_2.Next())
        r.amnt += mul(mul(cur(qrRpt11_2, "Qnt"), cur(qrRpt11_2, "Prc")), qty);
    qrRpt11_2.Close();
    // wgh grows by the item's weight times its count, and its negation becomes the service
    // quantity.
    r.wgh += mul(qty, wsum);

    const QString nm = orDash(val("DvcTpNm")) + u" арт. "_s + orDash(val("Art")) + u"\nУИН/ИНП:"_s + orDash(val("UIN"))
                       + u"\nКол-во:"_s + qtyText + u"шт."_s;
    // The item line's quantity is the weight times the count. Its price is amtB divided by that
    // quantity, and 0 when the weight is zero.
    const Money grams = mul(-wsum, qty);
    addLine(nm, grams, divRound2(amtB, grams), amtB, tax);
}

void TRptUtd::addLine(const QString &nm, Money qnt, Money prc, Money amnt, const Tax &tax)
{
    // The quantity goes to a float field, while price and amount go in as money values.
    bdsRpt11_Tbl.AppendRecord(
        {nm, qnt.toDouble(), QVariant::fromValue(prc), QVariant::fromValue(amnt), tax.rate, tax.type});
}

bool TRptUtd::Tax::noVat() const
{
    return type == kTaxTpNoVat;
}

void InstallUtdReport(TRDM &rdm)
{
    // The shared pointer captured by the builder keeps the report object alive for as long as the
    // builder exists.
    auto utd = std::make_shared<TRptUtd>(rdm);
    rdm.SetBuilder(riRpt11, [utd](TRDM &, const TRptCnd &cnd) { utd->ShowRpt11(cnd); });
}
