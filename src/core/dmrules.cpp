// The item rules of the data module: numbering, statuses, material balances, conversions, prices.
#include "core/dm.h"

#include "core/detailsopen.h"
#include "core/rectypes.h"
#include "core/settings.h"
#include "core/treelookup.h"
#include "platform/base/dberror.h"
#include "platform/dataset/event.h"
#include "platform/dataset/formatsettings.h"
#include "platform/dataset/query.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;
using dataset::DetachEvent;
using dataset::DisableControlsScope;
using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;

namespace {

// Loss percentage written into every material line when an item card or write-off is handed over or sold.
constexpr double kIssueLoss = 8;
// Attempts at taking a receipt number while other computers keep taking them first.
constexpr int kCounterAttempts = 1000;

} // namespace

void TDM::SetMainLink(TMainLink *link)
{
    m_mainLink = link ? link : &m_noMainLink;
}

// ---- numbering ----

QString TDM::GetNextDocN()
{
    LoadCfg(true);
    // A cleared format is the default one: an empty number would have the record numbered again by its
    // own post, without end.
    const QString defaultFormat = u"[YY]-[N]"_s;
    QString format = SharedIni().readString(u"AutoNum"_s, u"Fmt"_s, defaultFormat);
    if (format.isEmpty())
        format = defaultFormat;
    const int digits = SharedIni().readInteger(u"AutoNum"_s, u"NumCharCnt"_s, 4);
    const qint64 n = takeDocCounter();
    return formatDocN(format, digits, n, gui::clock().now().date().year());
}

qint64 TDM::takeDocCounter()
{
    // On an empty configuration table this call hands out number 1 and stores 2, so the next
    // caller gets 2 from TakeDocCounter. A failed post throws instead of returning a number that
    // was never stored.
    if (tbCfg.IsEmpty()) {
        tbCfg.Append();
        tbCfg.FieldByName(u"DocCntr"_s).SetAsInteger(2);
        if (!tbCfg.Post())
            throw dbc::DbError(u"Не удалось получить номер квитанции."_s);
        return 1;
    }
    const qint64 n = TakeDocCounter(DB, tbCfg.FieldByName(u"CfgID"_s).Value());
    // The record is refreshed only while it is being browsed, so that it shows the advanced
    // counter. An edit in progress on it is left untouched.
    if (tbCfg.State() == TDataSetState::dsBrowse)
        tbCfg.Refresh();
    return n;
}

qint64 TDM::TakeDocCounter(dataset::TConnection &connection, const QVariant &CfgID)
{
    // Compare and swap: the counter moves on only from the value read here, so when another computer
    // took a number in between, the update touches no row and the read is repeated.
    dataset::TQuery read(u"qrDocCntr"_s);
    read.SetConnection(&connection);
    read.SQL = {u"SELECT DocCntr FROM Cfg WHERE CfgID = :pID"_s};
    read.ParamByName(u"pID"_s).Value = CfgID;
    dataset::TQuery advance(u"qrDocCntrNext"_s);
    advance.SetConnection(&connection);
    // Each attempt reads the counter again, so a number taken by another computer is seen before
    // the next update is tried. The loop gives up after kCounterAttempts tries.
    for (int attempt = 0; attempt < kCounterAttempts; ++attempt) {
        read.Close();
        read.Open();
        // No row for CfgID ends the loop, and the exception below is thrown.
        if (read.IsEmpty())
            break;
        const QVariant stored = read.Fields(0).Value();
        // A null counter counts as 1. That caller gets 1 and the stored value becomes 2.
        const qint64 n = stored.isValid() ? stored.toLongLong() : 1;
        // An SQL "= :pOld" comparison never matches NULL, so a null counter needs its own Is Null
        // condition to be claimed.
        advance.SQL = {stored.isValid() ? u"UPDATE Cfg SET DocCntr = :pNext WHERE CfgID = :pID AND DocCntr = :pOld"_s
                                        : u"UPDATE Cfg SET DocCntr = :pNext WHERE CfgID = :pID AND DocCntr Is Null"_s};
        advance.ParamByName(u"pNext"_s).Value = n + 1;
        advance.ParamByName(u"pID"_s).Value = CfgID;
        if (stored.isValid())
            advance.ParamByName(u"pOld"_s).Value = stored;
        // Exactly one changed row means this caller moved the counter from the value it read. Zero
        // rows means another caller got there first.
        if (advance.ExecSQL() == 1)
            return n;
    }
    throw dbc::DbError(u"Не удалось получить номер квитанции."_s);
}

// ---- statuses ----

int TDM::GetRecTp() const
{
    // An empty list or a null RecTp both give 0.
    if (qrLst.RowsInView() == 0)
        return 0;
    const QVariant recTp = qrLst.FieldByName(u"RecTp"_s).Value();
    return recTp.isValid() ? recTp.toInt() : 0;
}

void TDM::ApplyStsRules(TStsSender sender)
{
    // The status field and status box take the record type from the current row. The type box
    // supplies a value that may not be posted yet. Other returns before the detail controls are
    // updated.
    int recTp = 0;
    switch (sender) {
    case TStsSender::StsField:
    case TStsSender::StsBox: recTp = GetRecTp(); break;
    case TStsSender::RecTpBox: recTp = VarToID(MainLink().RecTpBoxValue()); break;
    case TStsSender::Other: return;
    }
    MainLink().UpdDtlsCtrls();
    // UpdDtlsCtrls has already run, even when the list is closed or empty.
    if (!qrLst.Active() || qrLst.IsEmpty())
        return;

    const int s = VarToID(qrLst.FieldByName(u"LSts"_s).Value());
    TField &oDt = qrLst.FieldByName(u"ODt"_s);
    // OnChange is detached while the date is written, so its handler does not fire for this
    // change. The row stays in edit state until it is posted below or by the caller.
    const auto setODt = [&](const QVariant &value) {
        const DetachEvent quiet(oDt.OnChange);
        qrLst.Edit();
        oDt.SetValue(value);
    };
    switch (issueDateForSts(recTp, s)) {
    case TIssueDate::Clear:
        if (!oDt.IsNull())
            setODt(QVariant());
        break;
    case TIssueDate::Set:
        if (oDt.IsNull())
            setODt(today());
        break;
    case TIssueDate::Keep: break;
    }
    TField &iBQnt = qrDvc_TMCMv.FieldByName(u"IBQnt"_s);
    TField &bQnt = qrDvc_TMCMv.FieldByName(u"BQnt"_s);
    TField &inArt = qrDvc_TMCMv.FieldByName(u"InArt"_s);

    // Example for an item card that is handed over, starting with IBQnt 10, InArt 0 and BQnt 3.
    // InArt is filled from IBQnt and becomes 10, and IBQnt becomes BQnt, which is 3. When sold,
    // IBQnt instead becomes InArt (10) and Rmd becomes 0.
    switch (recTp) {
    case rtCard:
    case rtPrtOut:
        if (s == stsAccepted) {
            processMatLines([&] {
                iBQnt.SetValue(inArt.Value());
                bQnt.SetAsFloat(0);
            });
        } else if (s == stsHandedOver || s == stsSold) {
            processMatLines([&] {
                qrDvc_TMCMv.FieldByName(u"Loss"_s).SetAsFloat(kIssueLoss);
                if (s == stsSold)
                    qrDvc_TMCMv.FieldByName(u"Rmd"_s).SetAsFloat(0);
                if (VarToFloatDef(inArt.Value()) == 0)
                    inArt.SetValue(iBQnt.Value());
                iBQnt.SetValue(s == stsSold ? inArt.Value() : bQnt.Value());
            });
        } else {
            // An empty change leaves the lines as they are, but AfterPost and the weight-based
            // work prices still run.
            processMatLines({});
        }
        break;
    case rtPrtIn:
        if (s == stsAccepted)
            processMatLines([&] { bQnt.SetAsFloat(0); });
        break;
    default: break;
    }

    // Only a change from the status box posts the list row here. The other senders leave any edit
    // to their caller.
    if (sender == TStsSender::StsBox && qrLst.State() == TDataSetState::dsEdit)
        qrLst.Post();
}

void TDM::processMatLines(const std::function<void()> &change)
{
    // The caller's pending edit is posted first, so the walk starts from saved lines.
    TDataSet &lines = qrDvc_TMCMv;
    if (lines.Active()) {
        {
            const DisableControlsScope quiet(lines);
            // AfterPost is detached for the walk, so its handler does not run once per line. It is
            // called a single time after the scope closes.
            const DetachEvent keep(lines.AfterPost);
            PostIfEdit(lines);
            const dataset::TBookmark position = lines.GetBookmark();
            if (change) {
                // A line whose post fails is reported (and cancelled) by the dataset; the walk goes on.
                for (lines.First(); !lines.Eof(); lines.Next()) {
                    lines.Edit();
                    change();
                    lines.Post();
                }
            }
            // The earlier current line is restored only if its bookmark is still valid.
            if (lines.BookmarkValid(position))
                lines.GotoBookmark(position);
        }
        lines.AfterPost(lines);
    }
    // Work prices are set from the weighed values whenever WrkPrcOnWgh is on, even when the
    // material lines are closed.
    if (LiveCfg().WrkPrcOnWgh)
        SetWrkQntPrc(MainLink().WghWrkQnt, MainLink().WghWrkPrc);
}

void TDM::SetSts(int sts)
{
    // Statuses outside 1..6 are ignored, as is a closed or empty list. The status change then runs
    // its rules through the field's handlers when posted.
    if (sts < 1 || sts > 6 || !qrLst.Active() || qrLst.IsEmpty())
        return;
    const DetailsOpen details({&qrDvc_TMCDoc, &qrDvc_TMCMv, &qrDvc_Wrk, &qrDvc_ADt});
    qrLst.Edit();
    qrLst.FieldByName(u"LSts"_s).SetAsInteger(sts);
    qrLst.Post();
}

void TDM::SetWrkQntPrc(std::optional<Money> qnt, std::optional<Money> prc)
{
    TDataSet &lines = qrDvc_Wrk;
    if (lines.Active()) {
        const DisableControlsScope quiet(lines);
        const dataset::TBookmark position = lines.GetBookmark();
        TField &lineQnt = lines.FieldByName(u"Qnt"_s);
        TField &linePrc = lines.FieldByName(u"Prc"_s);
        for (lines.First(); !lines.Eof(); lines.Next()) {
            // An empty optional leaves that column alone, and a null cell always counts as
            // different. A line is edited only when at least one given value differs from what it
            // holds.
            const bool qntDiffers = qnt && (lineQnt.IsNull() || Money::fromDouble(lineQnt.AsFloat()) != *qnt);
            const bool prcDiffers = prc && (linePrc.IsNull() || linePrc.AsCurrency() != *prc);
            if (!qntDiffers && !prcDiffers)
                continue;
            lines.Edit();
            if (qnt)
                lineQnt.SetAsFloat(qnt->toDouble());
            if (prc)
                linePrc.SetAsCurrency(*prc);
            lines.Post();
        }
        if (lines.BookmarkValid(position))
            lines.GotoBookmark(position);
    }
    // The dirty flag is cleared even when the work lines are closed.
    MainLink().WrkPrcDirty = false;
}

// ---- material lines ----

void TDM::BalanceMatOut(int mode, const QVariant &IBQnt, QVariant &Loss, QVariant &BQnt, QVariant &InArt, QVariant &Rmd)
{
    // Null or invalid inputs enter the calculation as the VarToFloatDef default. All four outputs
    // are overwritten with the results.
    const TMatOut v = balanceMatOut(
        static_cast<TBalanceMode>(mode), VarToFloatDef(IBQnt),
        {VarToFloatDef(Loss), VarToFloatDef(BQnt), VarToFloatDef(InArt), VarToFloatDef(Rmd)});
    Loss = v.Loss;
    BQnt = v.BQnt;
    InArt = v.InArt;
    Rmd = v.Rmd;
}

Money TDM::CalcLoss(const QVariant &IBQnt, const QVariant &BQnt, const QVariant &InArt, const QVariant &Loss)
{
    (void)IBQnt;
    (void)BQnt;
    // Only InArt and the loss percentage affect the result.
    return calcLoss(VarToFloatDef(InArt), VarToFloatDef(Loss));
}

int TDM::TMCCls(int TMC)
{
    // The class is inherited along UpID. A negative class is returned as its absolute value, so -3
    // gives 3, and a missing class gives 0.
    const QVariant cls = GetInheritedVal(TMC, tbTMC, u"ClsID"_s, u"TMCID"_s, u"UpID"_s);
    const int value = cls.isValid() ? cls.toInt() : 0;
    return value < 0 ? -value : value;
}

TDM::TBaseQnt TDM::ToBaseQnt(const QVariant &TMC, const QVariant &Qnt)
{
    TBaseQnt result;
    const int key = VarToID(TMC);
    double ratio = 0;
    {
        const TDataSet::TRecordScope material(tbTMC, u"TMCID"_s, key);
        // For an unknown material, Found stays false and all three texts read "?".
        if (!material.Found()) {
            result.BUntNm = result.QntText = result.UntNm = u"?"_s;
            return result;
        }
        ratio = VarToFloatDef(tbTMC.FieldByName(u"Ratio"_s).Value());
        result.UntNm = tbTMC.FieldByName(u"luUnt"_s).AsString();
    }
    result.Found = true;
    // The base unit is always grams. Example: a base quantity of 12.5 is shown as "12.50 грамм".
    result.BUntNm = u"грамм"_s;
    result.Cls = TMCCls(key);
    result.BQnt = toBaseQnt(result.Cls, ratio, VarToFloatDef(Qnt));
    result.QntText = dataset::formatFloat(u"#0.00"_s, result.BQnt) + u" грамм"_s;
    return result;
}

double TDM::FromBaseQnt(const QVariant &TMC, double BQnt)
{
    const int key = VarToID(TMC);
    double ratio = 0;
    {
        const TDataSet::TRecordScope material(tbTMC, u"TMCID"_s, key);
        // An unknown material converts to 0.
        if (!material.Found())
            return 0;
        ratio = VarToFloatDef(tbTMC.FieldByName(u"Ratio"_s).Value());
    }
    return fromBaseQnt(TMCCls(key), ratio, BQnt);
}

void TDM::FillQntFields(const QVariant &TMC, const QVariant &Qnt, TField *ClsFld, TField *BUntFld, TField *BQntFld,
                        TField *QntTxtFld, TField *UntFld)
{
    const TBaseQnt q = ToBaseQnt(TMC, Qnt);
    // The class is written only for a material that was found. The other fields are written in
    // both cases, so an unknown material puts "?" into them.
    if (ClsFld && q.Found)
        ClsFld->SetAsInteger(q.Cls);
    if (BUntFld)
        BUntFld->SetAsString(q.BUntNm);
    if (BQntFld)
        BQntFld->SetAsFloat(q.BQnt);
    if (QntTxtFld)
        QntTxtFld->SetAsString(q.QntText);
    if (UntFld)
        UntFld->SetAsString(q.UntNm);
}

// ---- prices and taxes ----

void TDM::GetTMCPrc(int TMC, const QVariant &DvcTp, Money &PrcIn, Money &PrcOut)
{
    const auto read = [&](TDataSet &ds) {
        PrcIn = VarToCurr(ds.FieldByName(u"PrcIn"_s).Value());
        PrcOut = VarToCurr(ds.FieldByName(u"PrcOut"_s).Value());
    };
    // Both prices start at zero. A price for this device type overrides the material's own prices,
    // and with neither record found both stay zero.
    PrcIn = PrcOut = Money();
    if (const TDataSet::TRecordScope price(tbPrcTMC, u"TMC;DvcTp"_s, QVariantList{TMC, DvcTp}); price.Found()) {
        read(tbPrcTMC);
        return;
    }
    if (const TDataSet::TRecordScope material(tbTMC, u"TMCID"_s, TMC); material.Found())
        read(tbTMC);
}

Money TDM::GetWrkPrc(int Wrk, int DvcTp)
{
    // With prices on weight, the price depends only on the device type: its tbPrcWrk row, or else
    // the configured price. Wrk is not used in that case.
    if (LiveCfg().WrkPrcOnWgh) {
        const TDataSet::TRecordScope price(tbPrcWrk, u"DvcTp"_s, DvcTp);
        return price.Found() ? VarToCurr(tbPrcWrk.FieldByName(u"Prc"_s).Value())
                             : Money::fromDouble(LiveCfg().WrkPrcOnWghPrc);
    }
    const TDataSet::TRecordScope work(tbWrk, u"WrkID"_s, Wrk);
    return work.Found() ? VarToCurr(tbWrk.FieldByName(u"WrkPrc"_s).Value()) : Money();
}

double TDM::GetServTaxRate(int ServTp)
{
    QVariant taxTp;
    {
        const TDataSet::TRecordScope service(tbServTp, u"ServTpID"_s, ServTp);
        // An unknown service or tax type gives a rate of 0.
        if (!service.Found())
            return 0;
        taxTp = tbServTp.FieldByName(u"TaxTp"_s).Value();
    }
    const TDataSet::TRecordScope rate(tbFRTaxTp, u"TaxTpID"_s, taxTp);
    return rate.Found() ? VarToFloatDef(tbFRTaxTp.FieldByName(u"TaxRate"_s).Value()) : 0.0;
}

std::vector<TDM::TSavePart> TDM::saveParts()
{
    // The number is added only when the dataset is open and its N is not empty.
    const auto numbered = [](const QString &what, TDataSet &ds) {
        const QString n = ds.Active() ? ds.FieldByName(u"N"_s).AsString() : QString();
        return n.isEmpty() ? what : what + u" № "_s + n;
    };
    // Parts are posted in this order: item card details, cash line, group document, group document
    // line. The name closure is read only when a part has to be reported.
    return {
        {[this] { MainLink().PostDtls(); }, [=, this] { return numbered(u"карточка изделия"_s, qrLst); }},
        {[this] { PostIfEdit(qrCshAll); }, [] { return u"строка кассы"_s; }},
        {[this] { PostIfEdit(qrGrpDoc); }, [=, this] { return numbered(u"групповой документ"_s, qrGrpDoc); }},
        {[this] { PostIfEdit(qrGrpDocRec); }, [] { return u"строка группового документа"_s; }},
    };
}

void TDM::PostAll()
{
    // DtlsPostOnHide is set before any part is posted.
    MainLink().DtlsPostOnHide = true;
    for (const TSavePart &part : saveParts())
        part.post();
}

void TDM::WritePending()
{
    // Rows in edit state have their control values written into the record buffer without being
    // posted.
    for (TDataSet *ds :
         {static_cast<TDataSet *>(&qrLst), static_cast<TDataSet *>(&qrDvc_TMCMv), static_cast<TDataSet *>(&qrDvc_Wrk),
          static_cast<TDataSet *>(&qrDvc_Csh), static_cast<TDataSet *>(&qrDvc_ADt), static_cast<TDataSet *>(&qrCshAll),
          static_cast<TDataSet *>(&qrGrpDoc), static_cast<TDataSet *>(&qrGrpDocRec)})
        if (editing(*ds))
            ds->UpdateRecord();
}

QStringList TDM::PostAllAtClose(QWidget *parent)
{
    MainLink().DtlsPostOnHide = true;
    QStringList unsaved;
    for (const TSavePart &part : saveParts()) {
        // A write the database refused was reported and undone by its dataset; a refusal stops here.
        if (!gui::atBoundary(parent, part.post))
            unsaved.append(part.name());
    }
    return unsaved;
}
