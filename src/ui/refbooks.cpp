/*
 * Describes each reference book the program opens (its dataset, shown columns, column captions,
 * window title and key field) and shows it in a TfrmHdBk window. The client book is shown with the
 * user's client rights applied only for the length of the call: ClntRightsScope narrows the
 * window's buttons and grid options and restores them on leaving. PickClnt reuses the client
 * description for a picker that returns the chosen client's ID. AddClntToHB adds a client after
 * checking rights and duplicates.
 */
#include "ui/refbooks.h"

#include "controls/dbgrid.h"
#include "core/dm.h"
#include "core/usrprm.h"
#include "platform/gui/messageboxes.h"
#include "ui/frmhdbk.h"

#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The clients rights on the window for one call; the buttons and the grid options come back after it.
class ClntRightsScope final
{
public:
    // The current button states and grid options are saved before anything changes; the scope only
    // ever turns permissions off, never on.
    ClntRightsScope(TfrmHdBk &frm, const TUsrPrm &rights)
        : m_frm(frm), m_add(frm.btAdd->isEnabled()), m_del(frm.btDel->isEnabled()), m_options(frm.dbg->Options())
    {
        const TClntRights allowed = ClntRights(rights);
        controls::DBGridOptions options = m_options;
        // Deleting is blocked both on the button and through the grid's own option, since the grid
        // takes its permissions from its options.
        if (!allowed.CanDelete) {
            frm.btDel->setEnabled(false);
            options |= controls::dgDisableDelete;
        }
        if (!allowed.CanEdit) {
            frm.btAdd->setEnabled(false);
            // Without the edit right, adding is blocked on the button, editing cells is cleared
            // and inserting in the grid is disabled.
            options &= ~controls::DBGridOptions(controls::dgEditing);
            options |= controls::dgDisableInsert;
        }
        frm.dbg->SetOptions(options);
    }
    // Runs when the enclosing block ends, including while an exception unwinds, so the next
    // reference book opens with the saved state.
    ~ClntRightsScope()
    {
        m_frm.btAdd->setEnabled(m_add);
        m_frm.btDel->setEnabled(m_del);
        m_frm.dbg->SetOptions(m_options);
    }
    ClntRightsScope(const ClntRightsScope &) = delete;
    ClntRightsScope &operator=(const ClntRightsScope &) = delete;

private:
    TfrmHdBk &m_frm;
    bool m_add;
    bool m_del;
    controls::DBGridOptions m_options;
};

// An empty `pickKey` means plain browsing; passing a key field name asks for a pick, and the
// picked key comes back.
QVariant show(TfrmHdBk &frm, const THdBkCall &call, const QString &pickKey = {})
{
    return frm.ShowHdBk(call.DataSet, call.FieldNames, call.Captions, call.Caption, call.KeyField, pickKey);
}

} // namespace

THdBkCall HdBkCall(TDM &dm, THdBk which)
{
    // FieldNames and Captions pair up by position; PickClnt relies on the client book's date added
    // being at index 4.
    switch (which) {
    case THdBk::Self:
        return {&dm.tbSelf,
                {u"Nm"_s, u"Tel"_s, u"Eml"_s, u"WWW"_s, u"Adr"_s, u"INN"_s, u"OGRN"_s},
                {u"Наим./ФИО"_s, u"Тел."_s, u"EMail"_s, u"WWW"_s, u"Адрес"_s, u"ИНН"_s, u"ОГРН"_s},
                u"Справочник: <Свои реквизиты>"_s,
                u"ClntID"_s};
    case THdBk::Clnt:
        return {&dm.tbClnt,
                {u"Nm"_s, u"Tel"_s, u"Eml"_s, u"Adr"_s, u"AddDate"_s, u"INN"_s, u"OGRN"_s},
                {u"Наим./ФИО"_s, u"Тел."_s, u"EMail"_s, u"Адрес"_s, u"Дата добавления"_s, u"ИНН"_s, u"ОГРН"_s},
                u"Справочник: <Клиенты>"_s,
                u"ClntID"_s};
    case THdBk::SrvTp:
        return {&dm.tbServTp,
                {u"Nm"_s, u"Code"_s, u"Loss"_s},
                {u"Услуга"_s, u"Код"_s, u"Потери"_s},
                u"Справочник: <Услуги>"_s,
                u"ServTpID"_s};
    case THdBk::Unt: return {&dm.tbUnt, {u"UntNm"_s}, {u"Наименование"_s}, u"Справочник: <Ед. изм.>"_s, u"UntID"_s};
    case THdBk::Brnd:
        return {&dm.tbBrnd, {u"BrndNm"_s}, {u"Наименование"_s}, u"Справочник: <Изготовитель>"_s, u"BrndID"_s};
    case THdBk::DvcTp:
        return {&dm.tbDvcTp, {u"DvcTpNm"_s}, {u"Наименование"_s}, u"Справочник: <Тип изделия>"_s, u"DvcTpID"_s};
    case THdBk::PrcTMC:
        return {&dm.tbPrcTMC,
                {u"clcFullTMCNm"_s, u"luDvcTpNm"_s, u"PrcIn"_s, u"PrcOut"_s},
                {u"Материал"_s, u"Тип изделия"_s, u"Цена покупки"_s, u"Цена продажи"_s},
                u"Цены материалов"_s,
                u"PrcTMCID"_s};
    case THdBk::PrcWrk:
        return {
            &dm.tbPrcWrk, {u"luDvcTpNm"_s, u"Prc"_s}, {u"Тип изделия"_s, u"Цена"_s}, u"Цены работ"_s, u"PrcWrkID"_s};
    }
    // Any other value returns an empty call with a null dataset.
    return {};
}

void ShowHdBkMenu(TfrmHdBk &frm, TDM &dm, THdBk which, const TUsrPrm &rights)
{
    const THdBkCall call = HdBkCall(dm, which);
    // Rights are applied only to the client book; the scope ends when ShowHdBk returns.
    if (which == THdBk::Clnt) {
        const ClntRightsScope restricted(frm, rights);
        show(frm, call);
        return;
    }
    show(frm, call);
}

int PickClnt(TfrmHdBk &frm, TDM &dm, const TUsrPrm &rights)
{
    THdBkCall call = HdBkCall(dm, THdBk::Clnt);
    // Index 4 is "AddDate" in the client list, so reordering that list in HdBkCall would make this
    // remove the wrong column.
    call.FieldNames.removeAt(4); // the pickers leave out the date added
    call.Captions.removeAt(4);
    const ClntRightsScope restricted(frm, rights);
    const QVariant key = show(frm, call, u"ClntID"_s);
    return TDM::VarToID(key);
}

bool AddClntToHB(QWidget *parent, TDM &dm, const TUsrPrm &rights, const QString &Nm, const QString &Adr,
                 const QString &Tel)
{
    // Rights are checked before the dataset is touched, so a refused call leaves the table
    // unchanged.
    if (!ClntRights(rights).CanEdit) {
        gui::boxes().warning(parent, u"Нет прав на изменение справочника клиентов."_s);
        return false;
    }
    // A duplicate is a row whose name, address and phone all match the given values.
    if (dm.tbClnt.Locate(u"Nm;Adr;Tel"_s, QVariantList{Nm, Adr, Tel})) {
        gui::boxes().warning(parent, u"Такая запись уже есть в справочнике."_s);
        return false;
    }
    // Insert comes first, the three fields are set, and Post writes the row.
    dm.tbClnt.Insert();
    dm.tbClnt.FieldByName(u"Nm"_s).SetAsString(Nm);
    dm.tbClnt.FieldByName(u"Adr"_s).SetAsString(Adr);
    dm.tbClnt.FieldByName(u"Tel"_s).SetAsString(Tel);
    if (!dm.tbClnt.Post())
        return false; // the dataset has reported why
    gui::boxes().information(parent, u"Добавлено в справочник."_s);
    return true;
}
