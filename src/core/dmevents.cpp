// The dataset and field events of the data module: defaults of new rows, refusals, the quantities of a
// material line kept consistent while the user types, the display fields of the card's grids.
#include "core/dm.h"
#include "core/hzwrite.h"

#include "core/login.h"
#include "core/paths.h"
#include "core/rectypes.h"
#include "core/treelookup.h"
#include "platform/base/abort.h"
#include "platform/base/moneyproduct.h"
#include "platform/dataset/event.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;
using dataset::DetachEvent;
using dataset::DisableControlsScope;
using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;

namespace {

// True when the field is Null or holds zero; `handedInChanged` uses it to decide whether a receipt
// line's issued quantity is still unset and may take the handed-in value.
bool nullOrZero(const TField &field)
{
    return field.IsNull() || field.AsFloat() == 0;
}

/// Sets a field with its own change event suspended.
void setQuietly(TField &field, const QVariant &value)
{
    // Only the field's own OnChange is held off while the guard lives. Handlers of other fields
    // still run, and so does whatever SetValue does with OnValidate.
    const DetachEvent quiet(field.OnChange);
    field.SetValue(value);
}

// A new money line is dated with the clock's current moment, time included, unlike `today()`. It
// starts with all three link columns (item, material line, work line) empty.
void initCshLine(TDataSet &ds)
{
    ds.FieldByName(u"Dt"_s).SetAsDateTime(gui::clock().now());
    for (const QString &link : {u"Dvc"_s, u"TMCMv"_s, u"DvcWrk"_s})
        ds.FieldByName(link).Clear();
}

/// The refusal of a value that the line's money sums cannot hold.
const QString kLineSumsTooLarge = u"Число слишком велико: суммы строки вышли бы за пределы денежных значений."_s;

/// Runs `sums` (the line's money arithmetic); a value money cannot hold refuses the field's new value.
template<class F> void checkLineSums(F &&sums)
{
    // Any DbError from the arithmetic, whether an unconvertible value in VarToCurr or a product
    // money cannot hold, is replaced by the one refusal text. The person sees the same message
    // whichever part overflowed.
    try {
        sums();
    } catch (const dbc::DbError &) {
        throw dbc::DbError(kLineSumsTooLarge);
    }
}

/// `price` × `qnt` as money; none when money cannot hold it (or either part).
std::optional<Money> amountOrNone(const QVariant &qnt, const QVariant &price)
{
    // The result is the product of the two money values. Calculated-field handlers use it so that
    // an out-of-range row leaves its amount unset instead of throwing out of the calculation pass.
    try {
        return TDM::VarToCurr(price) * TDM::VarToCurr(qnt);
    } catch (const dbc::DbError &) {
        return std::nullopt;
    }
}

} // namespace

// `on` turns a member handler into a dataset callback bound to this data module. `onField` finds
// the field by name when it is called, so each field wired this way must already be in its
// dataset's field list here. qrDvc_Wrk's Qnt and Prc, made at opening, are wired in AfterOpen
// instead.
void TDM::setupEvents()
{
    const auto on = [this](void (TDM::*handler)(TDataSet &)) {
        return [this, handler](TDataSet &ds) { (this->*handler)(ds); };
    };
    const auto onField = [this](TDataSet &ds, const QString &name, void (TDM::*handler)(TField &)) {
        ds.FieldByName(name).OnChange = [this, handler](TField &f) { (this->*handler)(f); };
    };

    // BeforeInsert shares the delete handler, so the same Abort refuses both adding and removing
    // the self row.
    tbSelf.BeforeInsert = on(&TDM::tbSelfBeforeDelete);
    tbSelf.BeforeDelete = on(&TDM::tbSelfBeforeDelete);
    tbClnt.AfterInsert = on(&TDM::tbClntAfterInsert);
    tbPrcTMC.AfterInsert = on(&TDM::tbPrcTMCAfterInsert);
    tbPrcTMC.OnCalcFields = on(&TDM::tbPrcTMCCalcFields);
    tbUsr.AfterInsert = on(&TDM::tbUsrAfterInsert);
    tbUsr.BeforePost = on(&TDM::tbUsrBeforePost);
    tbUsr.BeforeDelete = on(&TDM::tbUsrBeforeDelete);

    qrLst.AfterInsert = on(&TDM::qrLstAfterInsert);
    qrLst.BeforePost = on(&TDM::qrLstBeforePost);
    qrLst.AfterPost = on(&TDM::qrLstAfterPost);
    onField(qrLst, u"LSts"_s, &TDM::qrLst_LStsChange);
    onField(qrLst, u"ODt"_s, &TDM::qrLst_ODtChange);
    // A batch and a write-off count whole pieces, at least one, however the count is entered.
    qrLst.FieldByName(u"PrtQnt"_s).OnValidate = [](TField &f) {
        // A Null count passes. 0 or -3, for example, is refused with the message.
        if (!f.IsNull() && f.AsInteger() < 1)
            throw dbc::DbError(u"Кол-во изделий должно быть целым числом не меньше 1."_s);
    };

    qrDvc_TMCMv.AfterPost = on(&TDM::qrDvc_TMCMvAfterPost);
    // A deleted line affects the totals and work prices just as a saved one does, so the
    // after-post handler serves both.
    qrDvc_TMCMv.AfterDelete = on(&TDM::qrDvc_TMCMvAfterPost);
    qrDvc_TMCMv.OnCalcFields = on(&TDM::qrDvc_TMCMvCalcFields);
    // These four quantities are kept in balance with each other. Typing any one of them rebalances
    // the rest through `BalanceMatOut`.
    for (const QString &name : {u"BQnt"_s, u"InArt"_s, u"Loss"_s, u"Rmd"_s})
        onField(qrDvc_TMCMv, name, &TDM::qrDvc_TMCMvMatOutFieldChange);
    onField(qrDvc_TMCMv, u"IBQnt"_s, &TDM::qrDvc_TMCMvIBQntChange);
    onField(qrDvc_TMCMv, u"IQnt"_s, &TDM::qrDvc_TMCMvIQntChange);
    onField(qrDvc_TMCMv, u"Qnt"_s, &TDM::qrDvc_TMCMvQntChange);
    // A material line's quantities and prices are money in its amount and in the card's totals, per piece of
    // a batch: a value they cannot hold is refused where it is typed.
    for (const QString &name :
         {u"IQnt"_s, u"IBQnt"_s, u"Qnt"_s, u"BQnt"_s, u"InArt"_s, u"Rmd"_s, u"PrcIn"_s, u"PrcOut"_s})
        qrDvc_TMCMv.FieldByName(name).OnValidate = [this](TField &f) {
            // The check reads the whole line as it stands, together with the piece count of
            // qrLst's current row. n is at least 1, so a Null, zero or negative count checks a
            // single piece. Example: PrtQnt 5, IBQnt 10, PrcIn 3 checks 10×5 = 50, then 50×3 =
            // 150.
            TDataSet &ds = f.DataSet();
            const QVariant pieces = qrLst.FieldByName(u"PrtQnt"_s).Value();
            const double n = pieces.isValid() ? std::max(1, pieces.toInt()) : 1;
            checkLineSums([&] {
                const Money prcIn = VarToCurr(ds.FieldByName(u"PrcIn"_s).Value());
                const Money prcOut = VarToCurr(ds.FieldByName(u"PrcOut"_s).Value());
                const auto qnt = [&](const QString &name) { return VarToCurr(ds.FieldByName(name).Value()); };
                (void)(qnt(u"IQnt"_s) * n);
                (void)(qnt(u"Qnt"_s) * prcOut);
                // Each gram quantity, and the difference IBQnt − BQnt, is multiplied by the piece
                // count and then by both prices. The products are computed only to learn whether
                // money can hold them, and their results are discarded.
                for (const Money q : {qnt(u"IBQnt"_s), qnt(u"BQnt"_s), qnt(u"IBQnt"_s) - qnt(u"BQnt"_s),
                                      qnt(u"InArt"_s), qnt(u"Rmd"_s)}) {
                    const Money all = q * n;
                    (void)(all * prcIn);
                    (void)(all * prcOut);
                }
            });
        };

    // A new row of an item's detail refers to the item through its link column, whoever appends it.
    const std::pair<TDataSet *, QString> itemLinks[] = {
        {&qrDvc_TMCDoc, u"Dvc"_s}, {&qrDvc_Wrk, u"Dvc"_s}, {&qrDvc_ADt, u"DocID"_s}};
    // The link takes the DvcID of whatever row qrLst is on at that moment, so a detail row must be
    // appended while the list stands on its item. `link = link` copies the name into the handler
    // because the local array does not outlive this function.
    for (const auto &[detail, link] : itemLinks)
        detail->OnNewRecord = [this, link = link](TDataSet &ds) {
            ds.FieldByName(link).SetValue(qrLst.FieldByName(u"DvcID"_s).Value());
        };

    qrDvc_Wrk.AfterDelete = on(&TDM::qrDvc_WrkAfterDelete);
    qrDvc_Wrk.OnCalcFields = on(&TDM::qrDvc_WrkCalcFields);
    // A work's count and price make its amount: a value money cannot hold is refused where it is typed. The
    // two fields are made at opening.
    qrDvc_Wrk.AfterOpen = [](TDataSet &ds) {
        for (const QString &name : {u"Qnt"_s, u"Prc"_s})
            if (TField *f = ds.FindField(name))
                f->OnValidate = [&ds](TField &) {
                    checkLineSums([&] {
                        (void)(VarToCurr(ds.FieldByName(u"Prc"_s).Value())
                               * VarToCurr(ds.FieldByName(u"Qnt"_s).Value()));
                    });
                };
    };
    onField(qrDvc_Wrk, u"Foto"_s, &TDM::qrDvc_WrkFotoChange);
    onField(qrDvc_Wrk, u"Wrk"_s, &TDM::qrDvc_WrkWrkChange);

    qrDvc_Csh.AfterInsert = on(&TDM::qrDvc_CshAfterInsert);
    qrDvc_Csh.OnCalcFields = on(&TDM::qrDvc_CshCalcFields);
    qrCshAll.BeforeOpen = on(&TDM::qrCshAllBeforeOpen);
    qrCshAll.AfterClose = on(&TDM::qrCshAllAfterClose);
    qrCshAll.AfterInsert = on(&TDM::qrCshAllAfterInsert);
    qrCshAll.OnCalcFields = on(&TDM::qrCshAllCalcFields);

    qrGrpDoc.AfterInsert = on(&TDM::qrGrpDocAfterInsert);
    qrGrpDoc.AfterScroll = on(&TDM::qrGrpDocAfterScroll);
    // The wrapper passes a pointer because the same handler is called by the main window with
    // null.
    qrGrpDoc.BeforeScroll = [this](TDataSet &ds) { qrGrpDocBeforeScroll(&ds); };
    qrGrpDoc.AfterDelete = on(&TDM::qrGrpDocAfterDelete);
}

// ---- reference tables ----

void TDM::tbSelfBeforeDelete(TDataSet &)
{
    // The workshop's own requisites are edited, never added or removed.
    throw dataset::Abort();
}

// tbClnt holds only rows not flagged slf, so a new client gets slf 0 to stay within its own query.
// It gets today's date at midnight as its date added.
void TDM::tbClntAfterInsert(TDataSet &DataSet)
{
    DataSet.FieldByName(u"slf"_s).SetAsInteger(0);
    DataSet.FieldByName(u"AddDate"_s).SetAsDateTime(today());
}

void TDM::tbPrcTMCAfterInsert(TDataSet &DataSet)
{
    // A new price row starts by picking its material. With no tree window registered, or when the
    // picker gives no id above 0, the insert is cancelled and no price row without a material is
    // left.
    const TTreeHBArgs args = MatTreeHBArgs(0);
    const int chosen = m_treeHBLink ? m_treeHBLink->ShowTreeHB(args) : 0;
    if (chosen > 0)
        DataSet.FieldByName(u"TMC"_s).SetAsInteger(chosen);
    else
        DataSet.Cancel();
}

// FieldNames and Captions pair up by position, seven each. Only the material tree sets ClassField
// and passes the material image folder.
TTreeHBArgs TDM::MatTreeHBArgs(int InitialID)
{
    TTreeHBArgs args;
    args.Conn = &DB;
    args.TableName = u"TMC"_s;
    args.KeyField = u"TMCID"_s;
    args.UpField = u"UpID"_s;
    args.NameField = u"TMCNm"_s;
    args.FolderField = u"IsFld"_s;
    args.DataSet = &tbTMC;
    args.FieldNames = {u"TMCArt"_s, u"TMCNm"_s, u"Dsc"_s, u"luUnt"_s, u"Ratio"_s, u"PrcIn"_s, u"PrcOut"_s};
    args.Captions = {u"Артикул"_s,     u"Наименование"_s, u"Примечания"_s,  u"Ед. изм."_s,
                     u"Коэффициент"_s, u"Цена покупки"_s, u"Цена продажи"_s};
    args.InitialID = InitialID;
    args.Caption = u"Справочник: <ТМЦ>"_s;
    args.ImageFolder = AppPaths::matImgDir();
    args.ClassField = u"ClsID"_s;
    return args;
}

TTreeHBArgs TDM::WrkTreeHBArgs(int InitialID)
{
    TTreeHBArgs args;
    args.Conn = &DB;
    args.TableName = u"Wrk"_s;
    args.KeyField = u"WrkID"_s;
    args.UpField = u"UpID"_s;
    args.NameField = u"WrkNm"_s;
    args.FolderField = u"IsFld"_s;
    args.DataSet = &tbWrk;
    args.FieldNames = {u"WrkArt"_s, u"WrkNm"_s, u"WrkPrc"_s};
    args.Captions = {u"Артикул"_s, u"Наименование"_s, u"Цена"_s};
    args.InitialID = InitialID;
    args.Caption = u"Справочник: <Работы>"_s;
    args.ImageFolder = AppPaths::wrkImgDir();
    return args;
}

// The full name is built from the row's TMC id over tbTMC's TMCID key and UpID parent columns.
// VarToID throws for a value that does not convert.
void TDM::tbPrcTMCCalcFields(TDataSet &DataSet)
{
    TPrcTMCFields &f = m_prcTMCFields;
    f.clcFullTMCNm.In(DataSet).SetAsString(
        GetFullNm(VarToID(f.TMC.In(DataSet).Value()), tbTMC, u"TMCNm"_s, u"TMCID"_s, u"UpID"_s));
}

// ---- users ----

void TDM::tbUsrAfterInsert(TDataSet &DataSet)
{
    // A new user starts with an empty stored password.
    DataSet.FieldByName(u"UsrPwd"_s).SetAsString(QString());
}

// An empty name shows a box and cancels the edit or insert rather than throwing. Only an edit of a
// row whose stored name was Admin is guarded. If that row was renamed or disabled, the name and
// Enabled are put back and the post goes on with them after the box.
void TDM::tbUsrBeforePost(TDataSet &DataSet)
{
    TField &name = DataSet.FieldByName(u"UsrNm"_s);
    if (name.AsString().isEmpty()) {
        gui::boxes().information(nullptr, u"Сначала введите имя пользователя."_s);
        DataSet.Cancel();
        return;
    }
    if (DataSet.State() != TDataSetState::dsEdit || name.OldValue().toString() != kAdminUsr)
        return;
    TField &enabled = DataSet.FieldByName(u"Enabled"_s);
    if (name.AsString() == kAdminUsr && enabled.AsBoolean())
        return;
    name.SetAsString(kAdminUsr);
    enabled.SetAsBoolean(true);
    gui::boxes().information(nullptr, u"Пользователя <Admin> нельзя переименовать или отключить."_s);
}

void TDM::tbUsrBeforeDelete(TDataSet &DataSet)
{
    // On an empty table there is no row to name or protect, so nothing is asked.
    if (DataSet.IsEmpty())
        return;
    const QString name = DataSet.FieldByName(u"UsrNm"_s).AsString();
    // Admin is refused with a box, then an Abort. Any other user needs confirmation, and declining
    // aborts the delete without further message.
    if (name == kAdminUsr) {
        gui::boxes().information(nullptr, u"Пользователя <%1> удалить нельзя."_s.arg(name));
        throw dataset::Abort();
    }
    if (!gui::boxes().confirm(nullptr, u"Удалить <%1>?"_s.arg(name)))
        throw dataset::Abort();
}

// ---- item list ----

void TDM::qrLstAfterInsert(TDataSet &DataSet)
{
    // Every new item starts as a receipt.
    DataSet.FieldByName(u"RecTp"_s).SetAsInteger(rtRcpt);
}

void TDM::qrLstBeforePost(TDataSet &DataSet)
{
    // Only the first post of a new item disables the main window's new-record controls. Edits
    // leave them as they are.
    if (DataSet.State() == TDataSetState::dsInsert)
        MainLink().SetNewRecCtrlsEnabled(false);
}

void TDM::qrLstAfterPost(TDataSet &DataSet)
{
    // Numbered after the first save, so a cancelled insert uses no number; the second post finds N set.
    if (!DataSet.FieldByName(u"N"_s).AsString().isEmpty())
        return;
    // The number is taken before the edit: when the counter cannot be advanced, the failure is reported
    // like any failed write, the list stays browsing and the next post of the record numbers it.
    QString number;
    try {
        number = GetNextDocN();
    } catch (const dbc::DbError &e) {
        reportFailedWrite(DataSet, e.message());
        return;
    }
    DataSet.Edit();
    DataSet.FieldByName(u"N"_s).SetAsString(number);
    DataSet.Post();
}

void TDM::qrLst_LStsChange(TField &)
{
    // A status written by the card's status box counts as StsBox. Any other change to the field,
    // typed or set in code, counts as StsField.
    ApplyStsRules(MainLink().DocStsBoxWriting() ? TStsSender::StsBox : TStsSender::StsField);
}

void TDM::qrLst_ODtChange(TField &Sender)
{
    // The status is first made to agree with whether an issue date is present; setting LSts runs
    // its own handler, and so the status rules. Then the record type's rule on the date applies.
    // Example: a write-off whose date is cleared gets its stored date back, or today if it had
    // none.
    const int s = VarToID(qrLst.FieldByName(u"LSts"_s).Value());
    const bool issued = !Sender.IsNull();
    const int recTp = GetRecTp();
    if (const int agreeing = stsForIssueDate(recTp, s, issued); agreeing != s)
        qrLst.FieldByName(u"LSts"_s).SetAsInteger(agreeing);
    switch (recTp) {
    case rtPrtIn:
        // A batch receipt is never issued.
        if (issued)
            setQuietly(Sender, QVariant());
        break;
    case rtPrtOut:
        // A write-off always has a date.
        if (!issued) {
            const QVariant previous = Sender.OldValue();
            setQuietly(Sender, previous.isValid() ? previous : QVariant(today()));
        }
        break;
    default: break;
    }
}

// ---- material lines ----

void TDM::qrDvc_TMCMvAfterPost(TDataSet &)
{
    // After each save or delete of a material line, the card's totals are recomputed. The work
    // prices are marked stale until `SetWrkQntPrc` clears the mark.
    MainLink().UpdTtl();
    MainLink().WrkPrcDirty = true;
}

void TDM::qrDvc_TMCMvCalcFields(TDataSet &DataSet)
{
    // The amount is PrcOut × Qnt and stays unset when money cannot hold it. FillQntFields gets
    // null for the gram and text fields, so only the class, base unit and unit names are shown.
    TMatLineFields &f = m_matLineFields;
    const auto value = [&](dataset::TFieldRef &field) { return field.In(DataSet).Value(); };
    const QVariant tmc = value(f.TMC);
    const QVariant qnt = value(f.Qnt);
    if (const std::optional<Money> amount = amountOrNone(value(f.PrcOut), qnt))
        f.clcAmnt.In(DataSet).SetAsCurrency(*amount);
    f.clcFullTMCNm.In(DataSet).SetAsString(GetFullNm(VarToID(tmc), tbTMC, u"TMCNm"_s, u"TMCID"_s, u"UpID"_s));
    FillQntFields(tmc, qnt, &f.clcTMCCls.In(DataSet), &f.clcBUntNm.In(DataSet), nullptr, nullptr,
                  &f.clcUntNm.In(DataSet));
    f.clcLoss.In(DataSet).SetAsFloat(CalcLoss(value(f.IBQnt), value(f.BQnt), value(f.InArt), value(f.Loss)).toDouble());
}

void TDM::qrDvc_TMCMvMatOutFieldChange(TField &Sender)
{
    TDataSet &ds = qrDvc_TMCMv;
    // Changes made while the line is neither edited nor inserted are ignored.
    if (!editing(ds))
        return;
    const bool card = GetRecTp() == rtCard;
    const QString &name = Sender.FieldName();
    // The mode follows the field typed: Rmd by default, and the card variants when the item is a
    // card. Example: typing Loss on a card item gives bmCardLoss.
    TBalanceMode mode = bmRmd;
    if (name.compare(u"Loss"_s, Qt::CaseInsensitive) == 0)
        mode = card ? bmCardLoss : bmLoss;
    else if (name.compare(u"BQnt"_s, Qt::CaseInsensitive) == 0)
        mode = card ? bmCardBQnt : bmBQnt;
    else if (name.compare(u"InArt"_s, Qt::CaseInsensitive) == 0)
        mode = card ? bmCardInArt : bmInArt;

    TField &loss = ds.FieldByName(u"Loss"_s);
    TField &bQnt = ds.FieldByName(u"BQnt"_s);
    TField &inArt = ds.FieldByName(u"InArt"_s);
    TField &rmd = ds.FieldByName(u"Rmd"_s);
    {
        const DetachEvent quietLoss(loss.OnChange);
        const DetachEvent quietBQnt(bQnt.OnChange);
        const DetachEvent quietInArt(inArt.OnChange);
        const DetachEvent quietRmd(rmd.OnChange);
        QVariant vLoss = loss.Value();
        QVariant vBQnt = bQnt.Value();
        QVariant vInArt = inArt.Value();
        QVariant vRmd = rmd.Value();
        BalanceMatOut(mode, ds.FieldByName(u"IBQnt"_s).Value(), vLoss, vBQnt, vInArt, vRmd);
        loss.SetValue(vLoss);
        bQnt.SetValue(vBQnt);
        inArt.SetValue(vInArt);
        rmd.SetValue(vRmd);
    }
    const double q = FromBaseQnt(ds.FieldByName(u"TMC"_s).Value(), bQnt.AsFloat());
    if (q >= 0)
        setQuietly(ds.FieldByName(u"Qnt"_s), q);
}

// Grams typed as handed in become units in IQnt; on a receipt they also fill BQnt when it is still
// empty.
void TDM::qrDvc_TMCMvIBQntChange(TField &Sender)
{
    if (editing(qrDvc_TMCMv))
        handedInChanged(Sender, FromBaseQnt(qrDvc_TMCMv.FieldByName(u"TMC"_s).Value(), Sender.AsFloat()), u"IQnt"_s,
                        u"BQnt"_s);
}

// Units typed as handed in become grams in IBQnt; on a receipt they also fill Qnt when it is still
// empty.
void TDM::qrDvc_TMCMvIQntChange(TField &Sender)
{
    if (editing(qrDvc_TMCMv))
        handedInChanged(Sender, ToBaseQnt(qrDvc_TMCMv.FieldByName(u"TMC"_s).Value(), Sender.Value()).BQnt, u"IBQnt"_s,
                        u"Qnt"_s);
}

// The issued field is set without detaching its handler, so its own rules run. Example: on a
// receipt IQnt 2 with Qnt empty sets Qnt to 2, whose handler sets BQnt to the grams, which in turn
// rebalances the line.
void TDM::handedInChanged(TField &typed, double converted, const QString &otherUnit, const QString &issued)
{
    if (converted >= 0)
        setQuietly(qrDvc_TMCMv.FieldByName(otherUnit), converted);
    TField &issue = qrDvc_TMCMv.FieldByName(issued);
    if (GetRecTp() == rtRcpt && nullOrZero(issue))
        issue.SetValue(typed.Value());
}

void TDM::qrDvc_TMCMvQntChange(TField &Sender)
{
    TDataSet &ds = qrDvc_TMCMv;
    if (!editing(ds))
        return;
    // BQnt is set with its handler active, so Loss, InArt and Rmd rebalance in BQnt mode. Qnt is
    // then written back quietly from the grams.
    const double base = ToBaseQnt(ds.FieldByName(u"TMC"_s).Value(), Sender.Value()).BQnt;
    if (base >= 0)
        ds.FieldByName(u"BQnt"_s).SetAsFloat(base);
}

// ---- work lines ----

void TDM::qrDvc_WrkAfterDelete(TDataSet &)
{
    // The sketch is refreshed after a work line is deleted, with the flag false.
    MainLink().UpdSkth(false);
}

void TDM::qrDvc_WrkCalcFields(TDataSet &DataSet)
{
    // An amount money cannot hold shows empty.
    TWrkLineFields &f = m_wrkLineFields;
    if (const std::optional<Money> amount = amountOrNone(f.Qnt.In(DataSet).Value(), f.Prc.In(DataSet).Value()))
        f.clcAmnt.In(DataSet).SetAsCurrency(*amount);
}

void TDM::qrDvc_WrkFotoChange(TField &Sender)
{
    // A new line with no work yet is cancelled, so ticking the photo on an empty row creates
    // nothing. The flag stays set only with an item, a work and a true value, and the row is
    // posted at once. Controls are disabled and the handler detached so the loop below neither
    // redraws the grid nor re-enters here.
    TDataSet &ds = qrDvc_Wrk;
    TField &wrk = ds.FieldByName(u"Wrk"_s);
    if (ds.State() == TDataSetState::dsInsert && wrk.IsNull()) {
        ds.Cancel();
        return;
    }
    const DisableControlsScope quiet(ds);
    const DetachEvent keep(Sender.OnChange);
    if (ds.FieldByName(u"Dvc"_s).IsNull() || wrk.IsNull() || Sender.IsNull())
        Sender.SetAsBoolean(false);
    ds.Post();
    // At most one work line of an item carries the photo.
    if (Sender.AsBoolean()) {
        const dataset::TBookmark position = ds.GetBookmark();
        const int current = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // The line just posted is told apart by record number, and rows without the flag are
            // left unedited.
            if (ds.RecNo() == current || !Sender.AsBoolean())
                continue;
            ds.Edit();
            Sender.SetAsBoolean(false);
            ds.Post();
        }
        if (ds.BookmarkValid(position))
            ds.GotoBookmark(position);
    }
    MainLink().UpdSkth(true);
}

void TDM::qrDvc_WrkWrkChange(TField &)
{
    // Only a saved line carrying the photo refreshes the sketch when its work changes.
    if (qrDvc_Wrk.State() != TDataSetState::dsInsert && qrDvc_Wrk.FieldByName(u"Foto"_s).AsBoolean())
        MainLink().UpdSkth(true);
}

// ---- money lines ----

void TDM::qrDvc_CshAfterInsert(TDataSet &DataSet)
{
    initCshLine(DataSet);
}

// The text names what a money line pays for. For a material or work line, the linked detail row is
// found by its key and its shown texts are added. When that detail is closed, or the key is not
// found, only the heading remains. Example: IQnt 2 and Qnt 1.5 in unit g give "… ( +2g; -1.5g)".
void TDM::qrDvc_CshCalcFields(TDataSet &DataSet)
{
    TCshLineFields &f = m_cshLineFields;
    const QVariant tmcMv = f.TMCMv.In(DataSet).Value();
    const QVariant dvcWrk = f.DvcWrk.In(DataSet).Value();
    QString text;
    switch (GetCshLnkKind(f.Dvc.In(DataSet).Value(), tmcMv, dvcWrk)) {
    case lnkItem: text = u"Эта квитанция"_s; break;
    case lnkMatLine:
        text = u"Материал этой квитанции: "_s;
        if (qrDvc_TMCMv.Active()) {
            const TDataSet::TRecordScope line(qrDvc_TMCMv, u"TMCMvID"_s, tmcMv);
            if (line.Found()) {
                const auto shown = [this](const QString &name) { return qrDvc_TMCMv.FieldByName(name).DisplayText(); };
                const QString unit = shown(u"clcUntNm"_s);
                text += shown(u"clcFullTMCNm"_s) + u" ( +"_s + shown(u"IQnt"_s) + unit + u"; -"_s + shown(u"Qnt"_s)
                        + unit + u')';
            }
        }
        break;
    case lnkWrkLine:
        text = u"Работа этой квитанции: "_s;
        if (qrDvc_Wrk.Active()) {
            const TDataSet::TRecordScope line(qrDvc_Wrk, u"DvcWrkID"_s, dvcWrk);
            if (line.Found()) {
                const auto shown = [this](const QString &name) { return qrDvc_Wrk.FieldByName(name).DisplayText(); };
                text += shown(u"luWrk"_s) + u" ("_s + shown(u"Qnt"_s) + u'x' + shown(u"Prc"_s) + u')';
            }
        }
        break;
    default: text = u"??"_s; break;
    }
    f.clcLnk.In(DataSet).SetAsString(text);
}

void TDM::qrCshAllBeforeOpen(TDataSet &)
{
    // The cache lives only while qrCshAll is open and is emptied at both ends, so texts from an
    // earlier opening never appear. The item copy is opened first, so the calculated fields of the
    // first rows find their items.
    m_receiptTexts.clear();
    qrCshAll_Dvc.Open();
}

void TDM::qrCshAllAfterClose(TDataSet &)
{
    qrCshAll_Dvc.Close();
    m_receiptTexts.clear();
}

void TDM::qrCshAllAfterInsert(TDataSet &DataSet)
{
    initCshLine(DataSet);
}

void TDM::qrCshAllCalcFields(TDataSet &DataSet)
{
    TCshAllFields &f = m_cshAllFields;
    const QVariant dvc = f.Dvc.In(DataSet).Value();
    const QVariant tmcDvc = f.TMCDvc.In(DataSet).Value();
    const QVariant wrkDvc = f.WrkDvc.In(DataSet).Value();
    // Each item's text is built once and cached by its key. An item that is not found gives an
    // empty text that is not cached, so it is looked up again on the next row. The suffix tells
    // material and work lines apart from the item itself.
    const auto receipt = [this](const QVariant &id, const QString &suffix) {
        // Item keys are whole numbers: an int is taken as it is, without the variant's general conversion.
        const qint64 key = id.typeId() == QMetaType::Int ? id.value<int>() : id.toLongLong();
        auto text = m_receiptTexts.constFind(key);
        if (text == m_receiptTexts.cend()) {
            const TDataSet::TRecordScope item(qrCshAll_Dvc, u"DvcID"_s, id);
            if (!item.Found())
                return QString();
            // "Квитанция № N от Dt", put together in one block.
            const QString number = qrCshAll_Dvc.FieldByName(u"N"_s).AsString();
            const QString day = qrCshAll_Dvc.FieldByName(u"Dt"_s).AsString();
            const QStringView head = u"Квитанция № ";
            const QStringView from = u" от ";
            QString made;
            made.reserve(head.size() + number.size() + from.size() + day.size());
            made.append(head).append(number).append(from).append(day);
            text = m_receiptTexts.insert(key, made);
        }
        if (suffix.isEmpty())
            return *text;
        return *text + suffix;
    };
    QString text;
    switch (GetCshLnkKind(dvc, tmcDvc, wrkDvc)) {
    // A money line linked to nothing shows a dash.
    case lnkNone: text = u"-"_s; break;
    case lnkItem: text = receipt(dvc, QString()); break;
    case lnkMatLine: text = receipt(tmcDvc, u", материалы"_s); break;
    case lnkWrkLine: text = receipt(wrkDvc, u", работы"_s); break;
    default: text = u"??"_s; break;
    }
    f.clcLnk.In(DataSet).SetAsString(text);
}

// ---- group documents ----

void TDM::qrGrpDocAfterInsert(TDataSet &DataSet)
{
    // A new group document is dated today at midnight.
    DataSet.FieldByName(u"Dt"_s).SetAsDateTime(today());
}

void TDM::qrGrpDocAfterScroll(TDataSet &)
{
    // The details timer runs only when there is a current document to load.
    if (qrGrpDoc.IsEmpty())
        MainLink().StopDocDtlsTimer();
    else
        MainLink().StartDocDtlsTimer();
}

// Any pending details load is stopped. The wait image shows unless the list is open and empty. The
// wait page is shown when it is not already up, or whenever the main window calls with null. The
// timer restarts only for a dataset event with a document to load, so a null call never starts it.
void TDM::qrGrpDocBeforeScroll(TDataSet *DataSet)
{
    TMainLink &main = MainLink();
    main.StopDocDtlsTimer();
    const bool openEmpty = qrGrpDoc.Active() && qrGrpDoc.IsEmpty();
    main.ShowDocDtlsWaitImage(!openEmpty);
    if (!main.DocDtlsOnWaitPage() || !DataSet)
        main.ShowDocDtlsWaitPage();
    if (DataSet && !openEmpty)
        main.StartDocDtlsTimer();
}

void TDM::qrGrpDocAfterDelete(TDataSet &DataSet)
{
    // After a delete, the details are reset for the row that becomes current, the same way as
    // before a scroll.
    qrGrpDocBeforeScroll(&DataSet);
}
