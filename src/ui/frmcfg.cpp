/*
 * Runs the settings window, whose three pages are picked from the list on the left. Values are
 * read from the shared and local ini files through ReadCfgValues and written back through
 * WriteCfgValues when the window is done. Every control change copies Values() into LiveCfg
 * straight away, so the rest of the program sees the settings before they are stored. g_frmCfg
 * tracks the single window that CfgOnUse creates on demand. LoadLiveCfg fills LiveCfg without any
 * window, and asShown makes its values match what the controls would hold.
 */
#include "ui/frmcfg.h"

#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/textinput.h"
#include "core/dm.h"
#include "core/mainlink.h"
#include "core/printhooks.h"
#include "core/settings.h"
#include "platform/gui/boundary.h"
#include "platform/gui/messageboxes.h"
#include "ui/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// kMaxPort bounds the register's port box, kMaxTcpPort is the highest TCP port, and kMaxWrkPrc
// with kPrcDecimals set the price box's range and precision; asShown uses the same constants, so
// the two stay in step.
constexpr int kMaxPort = 256;
constexpr int kMaxTcpPort = 65535;
constexpr int kMaxWrkPrc = 99999999;
constexpr int kPrcDecimals = 2;

// The QPointer becomes null when the window is destroyed, so frmCfg and CfgOnUse see that it is
// gone.
QPointer<TfrmCfg> g_frmCfg;

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template<class W> W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

/// Whether `list` has a row whose `key` equals `value`, as a lookup box finds its item.
bool listHasKey(dataset::TDataSet &list, const QString &key, int value)
{
    // An inactive list never has the key. Otherwise each record from 1 to n is visited and its key
    // compared as a QVariant with value, which is how findData finds the item in fillLookup's box.
    if (!list.Active())
        return false;
    for (int rec = 1, n = list.FetchAllAndCount(); rec <= n; ++rec) {
        const dataset::TDataSet::TRecordScope row(list, rec);
        if (list.FieldByName(key).Value() == QVariant(value))
            return true;
    }
    return false;
}

/// The stored values as the window's controls hold them: numbers within their boxes' ranges, the price
/// to the cent, a list position or tax key the list lacks as none.
TCfgValues asShown(TCfgValues v)
{
    // An index outside the item list becomes -1, the index a combo box has when it has no current
    // item.
    const auto position = [](int index, const QStringList &items) {
        return index >= 0 && index < items.size() ? index : -1;
    };
    // The spin box rounds through its decimal text, then bounds.
    v.WrkPrcOnWghPrc = std::clamp(QString::number(v.WrkPrcOnWghPrc, 'f', kPrcDecimals).toDouble(), 0.0,
                                  double(kMaxWrkPrc));
    v.FRMdl = position(v.FRMdl, kFRModels);
    v.FRPSpd = position(v.FRPSpd, kFRPortSpeeds);
    // Ports are bounded to their boxes' ranges: 0 becomes 1, and 300 becomes 256 for the register
    // port.
    v.FRPort = std::clamp(v.FRPort, 1, kMaxPort);
    v.TMDMDK_Port = std::clamp(v.TMDMDK_Port, 1, kMaxTcpPort);
    // A tax key that is not in its list becomes 0, which is also what Values reports when the box
    // has no current item.
    if (!listHasKey(DM().tbFRTaxSys, u"TaxSysID"_s, v.TaxSysDflt))
        v.TaxSysDflt = 0;
    if (!listHasKey(DM().tbFRTaxTp, u"TaxTpID"_s, v.TaxTpDflt))
        v.TaxTpDflt = 0;
    return v;
}

} // namespace

TfrmCfg::TfrmCfg(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"frmCfg"_s);
    setWindowTitle(u"Настройки"_s);

    lbCfgPage = named(new QListWidget(this), u"lbCfgPage"_s);
    lbCfgPage->addItems({u"Разное"_s, u"Фискальный регистратор"_s, u"ТМ ГИИС ДМДК"_s});
    // The list is as wide as its widest page name plus 24 pixels.
    lbCfgPage->setFixedWidth(lbCfgPage->sizeHintForColumn(0) + 24);
    nb = named(new QStackedWidget(this), u"nb"_s);
    nbpOther = named(new QWidget(nb), u"nbpOther"_s);
    nbpFR = named(new QWidget(nb), u"nbpFR"_s);
    nbpDMDK = named(new QWidget(nb), u"nbpDMDK"_s);
    nb->addWidget(nbpOther);
    nb->addWidget(nbpFR);
    nb->addWidget(nbpDMDK);
    buildOther();
    buildFR();
    buildDMDK();

    auto *row = new QHBoxLayout(this);
    row->addWidget(lbCfgPage);
    row->addWidget(nb, 1);
    row->setSizeConstraint(QLayout::SetFixedSize);

    // List rows and stack pages are in the same order, so the row index is the page index.
    connect(lbCfgPage, &QListWidget::currentRowChanged, this, [this] { lbCfgPageClick(); });
    connect(cbWrkPrcOnWgh, &QCheckBox::toggled, this, [this] { cbWrkPrcOnWghChange(); });
    // clicked, not toggled: setChecked in FormCreate does not fire it, so RunUpdateFRControls runs
    // only on a user click. This box is also missing from the live list below, so its syncLive
    // comes from cbUseFRClick.
    connect(cbUseFR, &QCheckBox::clicked, this, [this] { cbUseFRClick(); });
    connect(btFRChkCon, &QPushButton::clicked, this, [this] { btFRChkConClick(); });
    connect(btDesignReport, &QPushButton::clicked, this, [this] { btDesignReportClick(); });
    // Readers take the settings as they stand in the controls, before anything is stored.
    const auto live = [this] { syncLive(); };
    for (QCheckBox *cb : {cbNotShowZeroWrk, cbWrkPrcOnWgh, cbUseDMDK})
        connect(cb, &QCheckBox::toggled, this, live);
    connect(edWrkPrcOnWgh, &QDoubleSpinBox::valueChanged, this, live);
    for (QComboBox *box : {lcbFRMdl, lcbFRPSpd, lcbTaxSysDflt, lcbTaxTpDflt})
        connect(box, &QComboBox::currentIndexChanged, this, live);
    for (QSpinBox *spin : {seFRPort, seTMDMDK_Port})
        connect(spin, &QSpinBox::valueChanged, this, live);
    for (QLineEdit *ed : {edDocNFmt, edDocNCharCnt, edTMDMDK_Adr})
        connect(ed, &QLineEdit::textChanged, this, live);

    // Set before FormCreate, so frmCfg() already returns this window while it is being filled.
    g_frmCfg = this;
    FormCreate();
}

TfrmCfg::~TfrmCfg() = default;

void TfrmCfg::buildOther()
{
    auto *grp = named(new QGroupBox(u"Нумерация квитанций"_s, nbpOther), u"grpDocN"_s);
    edNextDocN = named(new controls::DBEdit(grp), u"edNextDocN"_s);
    // The next receipt number is bound to DocCntr in dsCfg. It is stored through that dataset,
    // posted in FormClose, and not through the ini files.
    edNextDocN->SetDataSource(&DM().dsCfg);
    edNextDocN->SetDataField(u"DocCntr"_s);
    edDocNFmt = named(new QLineEdit(grp), u"edDocNFmt"_s);
    edDocNCharCnt = named(new QLineEdit(grp), u"edDocNCharCnt"_s);
    auto *form = new QFormLayout(grp);
    form->addRow(u"Номер следующей квитанции:"_s, edNextDocN);
    form->addRow(u"Формат номера:"_s, edDocNFmt);
    form->addRow(u"Количество цифр номера:"_s, edDocNCharCnt);

    cbNotShowZeroWrk = named(new QCheckBox(u"Не показывать в квит. работы  с нулевой стоимостью"_s, nbpOther),
                             u"cbNotShowZeroWrk"_s);
    cbNotShowZeroWrk->setToolTip(u"Если флажок установлен то при печати квитанции работы, для которых указана "
                                 u"нулевая стоимость, видны не будут."_s);
    cbWrkPrcOnWgh = named(new QCheckBox(u"Стоимость работы от веса изделия"_s, nbpOther), u"cbWrkPrcOnWgh"_s);
    lbWrkPrcOnWgh = named(new QLabel(u"цена работы по умолчанию"_s, nbpOther), u"lbWrkPrcOnWgh"_s);
    edWrkPrcOnWgh = named(new controls::DecimalSpinBox(nbpOther), u"edWrkPrcOnWgh"_s);
    edWrkPrcOnWgh->setRange(0, kMaxWrkPrc);
    edWrkPrcOnWgh->setDecimals(kPrcDecimals);
    lbWrkPrcOnWgh2 = named(new QLabel(u" за 1 гр."_s, nbpOther), u"lbWrkPrcOnWgh2"_s);
    auto *price = new QHBoxLayout;
    price->setContentsMargins(20, 0, 0, 0);
    price->addWidget(lbWrkPrcOnWgh);
    price->addWidget(edWrkPrcOnWgh);
    price->addWidget(lbWrkPrcOnWgh2);
    price->addStretch(1);
    btDesignReport = named(new QPushButton(u"Открыть редактор печатных форм (файлов типа lrf)"_s, nbpOther),
                           u"btDesignReport"_s);
    btDesignReport->setAutoDefault(false); // Enter in an edit must not open the designer

    auto *page = new QVBoxLayout(nbpOther);
    page->addWidget(grp);
    page->addWidget(cbNotShowZeroWrk);
    page->addWidget(cbWrkPrcOnWgh);
    page->addLayout(price);
    page->addStretch(1);
    page->addWidget(btDesignReport, 0, Qt::AlignLeft);
}

void TfrmCfg::buildFR()
{
    cbUseFR = named(new QCheckBox(u"Использовать фискальный регистратор"_s, nbpFR), u"cbUseFR"_s);
    lcbFRMdl = named(new QComboBox(nbpFR), u"lcbFRMdl"_s);
    // The model and port speed are stored as list positions, so the order of kFRModels and
    // kFRPortSpeeds matters.
    lcbFRMdl->addItems(kFRModels);
    seFRPort = named(new QSpinBox(nbpFR), u"seFRPort"_s);
    seFRPort->setRange(1, kMaxPort);
    lcbFRPSpd = named(new QComboBox(nbpFR), u"lcbFRPSpd"_s);
    lcbFRPSpd->addItems(kFRPortSpeeds);
    btFRChkCon = named(new QPushButton(u"Проверить соединение с ФР"_s, nbpFR), u"btFRChkCon"_s);
    btFRChkCon->setAutoDefault(false);
    lbFRChkCon = named(new QLabel(nbpFR), u"lbFRChkCon"_s);
    lbFRChkCon->setWordWrap(true);
    auto *device = new QFormLayout;
    device->addRow(u"Модель ФР:"_s, lcbFRMdl);
    device->addRow(u"Номер порта:"_s, seFRPort);
    device->addRow(u"Скорость порта:"_s, lcbFRPSpd);
    auto *check = new QHBoxLayout;
    check->addWidget(btFRChkCon);
    check->addWidget(lbFRChkCon, 1);

    auto *grpDflt = named(new QGroupBox(u"Система налогообложения по умолчанию"_s, nbpFR), u"grpTaxDflt"_s);
    lcbTaxSysDflt = named(new QComboBox(grpDflt), u"lcbTaxSysDflt"_s);
    lcbTaxTpDflt = named(new QComboBox(grpDflt), u"lcbTaxTpDflt"_s);
    // Both tax boxes are filled once, at construction; if the tables are not active they stay
    // empty.
    fillLookup(lcbTaxSysDflt, DM().tbFRTaxSys, u"TaxSysID"_s, u"TaxSysNm"_s);
    fillLookup(lcbTaxTpDflt, DM().tbFRTaxTp, u"TaxTpID"_s, u"TaxTpNm"_s);
    auto *dflt = new QFormLayout(grpDflt);
    dflt->addRow(u"СНО:"_s, lcbTaxSysDflt);
    dflt->addRow(u"Ставка налога:"_s, lcbTaxTpDflt);

    auto *grpServ = named(new QGroupBox(u"Система налогообложения для квитанций"_s, nbpFR), u"grpTaxServ"_s);
    dbgTaxSys = named(new controls::DBGrid(grpServ), u"dbgTaxSys"_s);
    dbgTaxSys->AddColumn(u"Nm"_s, u"Услуга"_s, 150).ReadOnly = true;
    dbgTaxSys->AddColumn(u"luTaxSys"_s, u"СНО"_s, 70);
    dbgTaxSys->AddColumn(u"luTaxTp"_s, u"Ставка нал."_s, 80);
    dbgTaxSys->ColumnsChanged();
    // Rows can be edited but not inserted or deleted, and the service name column is read-only.
    dbgTaxSys->SetOptions(dbgTaxSys->Options() | controls::dgEditing | controls::dgDisableInsert
                          | controls::dgDisableDelete);
    dbgTaxSys->SetDataSource(&DM().dsServTp);
    dbgTaxSys->setMinimumSize(360, 140);
    auto *serv = new QVBoxLayout(grpServ);
    serv->addWidget(dbgTaxSys);

    auto *page = new QVBoxLayout(nbpFR);
    page->addWidget(cbUseFR);
    page->addLayout(device);
    page->addLayout(check);
    page->addWidget(grpDflt);
    page->addWidget(grpServ, 1);
}

void TfrmCfg::buildDMDK()
{
    cbUseDMDK = named(new QCheckBox(u"Использовать ТМ ГИИС ДМДК (экспериментально)"_s, nbpDMDK), u"cbUseDMDK"_s);
    edTMDMDK_Adr = named(new QLineEdit(nbpDMDK), u"edTMDMDK_Adr"_s);
    seTMDMDK_Port = named(new QSpinBox(nbpDMDK), u"seTMDMDK_Port"_s);
    seTMDMDK_Port->setRange(1, kMaxTcpPort);
    auto *form = new QFormLayout;
    form->addRow(u"Адрес ТМ ДМДК:"_s, edTMDMDK_Adr);
    form->addRow(u"Порт ТМ ДМДК:"_s, seTMDMDK_Port);
    auto *page = new QVBoxLayout(nbpDMDK);
    page->addWidget(cbUseDMDK);
    page->addLayout(form);
    page->addStretch(1);
}

void TfrmCfg::fillLookup(QComboBox *box, dataset::TDataSet &list, const QString &key, const QString &name)
{
    // An inactive list adds nothing. Otherwise there is one item per record in record order, with
    // the name as its text and the key as its data.
    if (!list.Active())
        return;
    for (int rec = 1, n = list.FetchAllAndCount(); rec <= n; ++rec) {
        const dataset::TDataSet::TRecordScope row(list, rec);
        box->addItem(list.FieldByName(name).AsString(), list.FieldByName(key).Value());
    }
}

TCfgValues TfrmCfg::Values() const
{
    // Reads every setting from the controls as they stand. A combo box with no item gives index
    // -1, or 0 for the tax keys.
    TCfgValues v;
    v.DocNFmt = edDocNFmt->text();
    v.DocNCharCnt = edDocNCharCnt->text();
    v.NotShowZeroWrk = cbNotShowZeroWrk->isChecked();
    v.WrkPrcOnWgh = cbWrkPrcOnWgh->isChecked();
    v.WrkPrcOnWghPrc = edWrkPrcOnWgh->value();
    const QVariant taxSys = lcbTaxSysDflt->currentData();
    const QVariant taxTp = lcbTaxTpDflt->currentData();
    v.TaxSysDflt = taxSys.isValid() ? taxSys.toInt() : 0;
    v.TaxTpDflt = taxTp.isValid() ? taxTp.toInt() : 0;
    v.UseFR = cbUseFR->isChecked();
    v.FRMdl = lcbFRMdl->currentIndex();
    v.FRPort = seFRPort->value();
    v.FRPSpd = lcbFRPSpd->currentIndex();
    v.UseDMDK = cbUseDMDK->isChecked();
    v.TMDMDK_Adr = edTMDMDK_Adr->text();
    v.TMDMDK_Port = seTMDMDK_Port->value();
    return v;
}

void TfrmCfg::syncLive()
{
    TCfgValues v = Values();
    // Fiscal register and ДМДК use counts only while their check box is enabled, whatever its
    // tick.
    v.UseFR = v.UseFR && cbUseFR->isEnabled();
    v.UseDMDK = v.UseDMDK && cbUseDMDK->isEnabled();
    // Only the TCfgValues part of LiveCfg is replaced.
    static_cast<TCfgValues &>(LiveCfg()) = v;
}

void TfrmCfg::FormCreate()
{
    lbCfgPage->setCurrentRow(0);
    nb->setCurrentWidget(nbpOther);
    // FormShow loads the shared settings. The model, port, speed and both use flags are set only
    // here, so later showings keep whatever those controls hold.
    FormShow();
    const TCfgValues v = ReadCfgValues(SharedIni(), LocalIni());
    lcbFRMdl->setCurrentIndex(v.FRMdl);
    seFRPort->setValue(v.FRPort);
    lcbFRPSpd->setCurrentIndex(v.FRPSpd);
    cbUseFR->setChecked(v.UseFR);
    cbUseDMDK->setChecked(v.UseDMDK);
    syncLive();
}

void TfrmCfg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every showing starts on the first page, through currentRowChanged, and reloads the settings.
    lbCfgPage->setCurrentRow(0);
    FormShow();
}

void TfrmCfg::FormShow()
{
    // DM().LoadCfg runs before the ini files are read, and both happen again on every showing.
    gui::atBoundary(this, [&] { DM().LoadCfg(true); });
    showLoaded(ReadCfgValues(SharedIni(), LocalIni()));
}

void TfrmCfg::showLoaded(const TCfgValues &v)
{
    edDocNFmt->setText(v.DocNFmt);
    edDocNCharCnt->setText(v.DocNCharCnt);
    edTMDMDK_Adr->setText(v.TMDMDK_Adr);
    seTMDMDK_Port->setValue(v.TMDMDK_Port);
    cbNotShowZeroWrk->setChecked(v.NotShowZeroWrk);
    cbWrkPrcOnWgh->setChecked(v.WrkPrcOnWgh);
    edWrkPrcOnWgh->setValue(v.WrkPrcOnWghPrc);
    // Re-read on every showing like the rest, so closing does not undo another computer's change.
    lcbTaxSysDflt->setCurrentIndex(lcbTaxSysDflt->findData(v.TaxSysDflt));
    lcbTaxTpDflt->setCurrentIndex(lcbTaxTpDflt->findData(v.TaxTpDflt));
    // Called directly because setChecked with an unchanged state does not emit toggled, which
    // would leave the price controls' enabled state stale.
    cbWrkPrcOnWghChange();
    // The setters above already trigger syncLive one at a time; this last call makes sure LiveCfg
    // reflects every value together.
    syncLive();
}

void TfrmCfg::done(int result)
{
    // Runs before the base done, so OK, Escape and the close box all store the settings.
    FormClose();
    QDialog::done(result);
}

void TfrmCfg::FormClose()
{
    gui::atBoundary(this, [&] {
        // Order: the ini values are written, then DM saves its settings, then pending edits to the
        // settings and service tables are posted.
        WriteCfgValues(Values(), SharedIni(), LocalIni());
        DM().SaveCfg();
        TDM::PostIfEdit(DM().tbCfg);
        TDM::PostIfEdit(DM().tbServTp);
    });
}

void TfrmCfg::lbCfgPageClick()
{
    const int row = lbCfgPage->currentRow();
    // The guard skips -1, which currentRow reports when the list has no current row.
    if (row >= 0 && row < nb->count())
        nb->setCurrentIndex(row);
}

void TfrmCfg::cbWrkPrcOnWghChange()
{
    const bool on = cbWrkPrcOnWgh->isChecked();
    lbWrkPrcOnWgh->setEnabled(on);
    edWrkPrcOnWgh->setEnabled(on);
    lbWrkPrcOnWgh2->setEnabled(on);
}

void TfrmCfg::cbUseFRClick()
{
    syncLive();
    // syncLive runs first so RunUpdateFRControls sees the new UseFR.
    RunUpdateFRControls();
}

void TfrmCfg::btFRChkConClick()
{
    // Without a hook there is only an information box. ConnectFR returns an empty text on success;
    // any other text is appended straight after "ERROR", so ": timeout" shows as "ERROR: timeout".
    if (!PrintHooks().ConnectFR) {
        gui::boxes().information(this,
                                 u"Работа с фискальным регистратором в этой версии программы ещё не подключена."_s);
        return;
    }
    gui::atBoundary(this, [&] {
        const QString msg = PrintHooks().ConnectFR();
        lbFRChkCon->setText(msg.isEmpty() ? u"OK"_s : u"ERROR"_s + msg);
    });
}

void TfrmCfg::btDesignReportClick()
{
    // Without the designer hook there is only an information box; otherwise the designer opens
    // with this window as its parent.
    if (!PrintHooks().DesignReport) {
        gui::boxes().information(this, u"Редактор печатных форм в этой версии программы ещё не подключён."_s);
        return;
    }
    gui::atBoundary(this, [&] { PrintHooks().DesignReport(this); });
}

TfrmCfg *frmCfg()
{
    // Null when no settings window exists.
    return g_frmCfg;
}

TfrmCfg *CfgOnUse(QWidget *parent)
{
    TWindowRegistry &registry = Windows();
    // A window is created only when none exists and the registry has a Keep function. The registry
    // takes ownership, and the constructor sets g_frmCfg, so the new window is returned; without
    // Keep the result is null.
    if (!g_frmCfg && registry.Keep)
        registry.Keep(std::make_unique<TfrmCfg>(parent));
    return g_frmCfg;
}

void LoadLiveCfg(QWidget *parent)
{
    gui::atBoundary(parent, [&] { DM().LoadCfg(true); });
    // Fills LiveCfg without a window. asShown bounds and rounds the stored values the way the
    // window's controls would.
    static_cast<TCfgValues &>(LiveCfg()) = asShown(ReadCfgValues(SharedIni(), LocalIni()));
}
