/*
 * Owns the program's register driver and the fiscal print dialog. ConnectFR, FreeFR and StartFR
 * manage the global driver and give the settings window its connection check and fiscal switch;
 * g_frInUse records that switch and gates the print button. The dialog sums the receipt lines' Amt
 * into ChkTotal to label and enable the print button, and on a click it prints through the driver.
 * After a successful print it records the receipt on the item (a money line and the issued status)
 * and, when chosen, opens the state-register dialog with the register's last document. A QPointer
 * instance lets SetFRInUse reach the live dialog.
 */
#include "printing/frmfprn.h"

#include "controls/dbgrid.h"
#include "core/busy.h"
#include "core/dm.h"
#include "core/formats.h"
#include "core/mainlink.h"
#include "core/printhooks.h"
#include "core/rectypes.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"
#include "platform/gui/messageboxes.h"
#include "printing/atolfrdrv.h"
#include "printing/fiscalcfg.h"
#include "printing/frmdmdk.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<TAtolFRDrv> FRDrv;
Money ChkTotal;

namespace {

bool g_frInUse = false; // the register is switched on in the settings

constexpr int kUinLength = 16;
constexpr int kFullSettlement = 4; // method of settlement, tag 1214
// The LSts value a receipt gets when it is issued; recordReceipt writes it only when the status
// differs.
constexpr int kStatusIssued = 4;

// A QPointer turns null when the dialog is destroyed, so frmFPrn() never hands out a dangling
// pointer.
QPointer<TfrmFPrn> &instance()
{
    static QPointer<TfrmFPrn> p;
    return p;
}

QString frErrorText(const QString &msg)
{
    return u"Ошибка ФР.\n\r"_s + msg;
}

} // namespace

void ConnectFR(QString &Msg)
{
    const TCfgValues &cfg = LiveCfg();
    Msg.clear();
    // Any previous driver is closed and dropped first, so a reconnect always starts from a new
    // instance.
    FreeFR();
    FRDrv = std::make_unique<TAtolFRDrv>();
    // The model index from the settings is turned into the register's model number; Msg receives
    // the failure text of the check.
    CheckConnection(FRDrv.get(), FRModelNumber(cfg.FRMdl), cfg.FRPort, cfg.FRPSpd, true, Msg);
}

void FreeFR()
{
    // Closes the driver if there is one, then leaves FRDrv null, which btPrnClick treats as not
    // connected.
    CloseIfAssigned(FRDrv.get());
    FRDrv.reset();
}

bool IsValidUIN(const QString &uin)
{
    // Example: 1234567890123456 passes, while 15 digits, 17 digits or any letter fail. Only ASCII
    // 0 to 9 count.
    if (uin.size() != kUinLength)
        return false;
    return std::all_of(uin.begin(), uin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void SetFRInUse(bool inUse)
{
    g_frInUse = inUse;
    // When the dialog does not exist, only the flag changes, and FormShow reads it the next time
    // the dialog is shown.
    if (TfrmFPrn *dlg = frmFPrn())
        dlg->UpdatePrnButton();
}

void StartFR()
{
    TPrintHooks &hooks = PrintHooks();
    // The settings window's connection check returns the failure text, which is empty on success.
    hooks.ConnectFR = [] {
        QString msg;
        ConnectFR(msg);
        return msg;
    };
    // Set only when nothing has set it yet, so the print dialog's own UpdateFRControls is kept.
    if (!hooks.UpdateFRControls)
        hooks.UpdateFRControls = [] { SetFRInUse(LiveCfg().UseFR); };
    // Runs the hook once now, so the controls match the current setting.
    RunUpdateFRControls();
    if (LiveCfg().UseFR) {
        QString ignored;
        // A failure here is dropped; btPrnClick connects again when the driver is not open and
        // shows the error then.
        ConnectFR(ignored);
    }
}

TfrmFPrn *frmFPrn()
{
    return instance();
}

TfrmFPrn::TfrmFPrn(dataset::TDataSet &lines, QWidget *parent)
    : QDialog(parent), m_lines(lines), m_ds(std::make_unique<dataset::TDataSource>(&lines))
{
    setObjectName(u"frmFPrn"_s);
    setWindowTitle(u"Печать чека на ФР"_s);

    dbg = new controls::DBGrid(this);
    dbg->setObjectName(u"dbg"_s);
    dbg->SetReadOnly(true);
    dbg->AddColumn(u"N"_s, u"№"_s, 30);
    dbg->AddColumn(u"TpNm"_s, u"Вид"_s, 60);
    dbg->AddColumn(u"Nm"_s, u"Наименование"_s, 300);
    dbg->AddColumn(u"Prc"_s, u"Цена"_s, 70);
    dbg->AddColumn(u"Qnt"_s, u"Кол-во"_s, 60);
    dbg->AddColumn(u"MsrUntNm"_s, u"Ед.изм."_s, 50);
    dbg->AddColumn(u"Amt"_s, u"Сумма"_s, 75);
    dbg->AddColumn(u"DscSum"_s, u"Скидка"_s, 60);
    dbg->SetDataSource(m_ds.get());

    rgPayTp = new QGroupBox(this);
    rgPayTp->setObjectName(u"rgPayTp"_s);
    auto *payLayout = new QHBoxLayout(rgPayTp);
    m_payTp = new QButtonGroup(rgPayTp);
    // FormCreate: the two items.
    const QString payTexts[] = {u"Наличными"_s, u"Безналичными"_s};
    // The button ids 0 and 1 are what payTpIndex returns. btPrnClick passes card (1) to the print
    // as 1 and anything else as 0.
    for (int i = 0; i < 2; ++i) {
        auto *rb = new QRadioButton(payTexts[i], rgPayTp);
        rb->setObjectName(i == 0 ? u"rbPayCash"_s : u"rbPayCard"_s);
        m_payTp->addButton(rb, i);
        payLayout->addWidget(rb);
    }
    // Cash is checked from the start, so checkedButton() returns a button when UpdatePrnButton
    // builds the label.
    m_payTp->button(0)->setChecked(true);
    connect(m_payTp, &QButtonGroup::idClicked, this, [this] { rgPayTpClick(); });

    cbToManyTab = new QCheckBox(u"Провести на вкладке \"Деньги\""_s, this);
    cbToManyTab->setObjectName(u"cbToManyTab"_s);
    cbToManyTab->setChecked(true);
    // Both options start checked and locked; recordReceipt still checks each one and its
    // visibility.
    cbToManyTab->setEnabled(false);
    cbSetIssued = new QCheckBox(u"Установить статус \"Выданные\""_s, this);
    cbSetIssued->setObjectName(u"cbSetIssued"_s);
    cbSetIssued->setChecked(true);
    cbSetIssued->setEnabled(false);
    cbDMDK = new QCheckBox(u"Провести через ТМ ДМДК"_s, this);
    cbDMDK->setObjectName(u"cbDMDK"_s);

    btPrn = new QPushButton(this);
    btPrn->setObjectName(u"btPrn"_s);
    QFont bold = btPrn->font();
    bold.setBold(true);
    btPrn->setFont(bold);
    connect(btPrn, &QPushButton::clicked, this, [this] { btPrnClick(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dbg, 1);
    layout->addWidget(rgPayTp);
    layout->addWidget(cbToManyTab);
    layout->addWidget(cbSetIssued);
    layout->addWidget(cbDMDK);
    layout->addWidget(btPrn);
    resize(760, 330);

    // The saved send choice is loaded only when the state register is in use; FormShow may still
    // clear it.
    if (LiveCfg().UseDMDK)
        cbDMDK->setChecked(ReadDMDKSend());
    // Registers this dialog as the one that frmFPrn() and SetFRInUse reach.
    instance() = this;
}

TfrmFPrn::~TfrmFPrn()
{
    // FormDestroy: the choice survives the run.
    if (LiveCfg().UseDMDK)
        WriteDMDKSend(cbDMDK->isChecked());
}

void TfrmFPrn::Execute(int taxSys, int taxTp, int payDir)
{
    FTaxSys = taxSys;
    FTaxTp = taxTp;
    FPayDir = payDir;
    exec();
}

void TfrmFPrn::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs on every show, so each Execute recomputes the total and the button.
    FormShow();
}

void TfrmFPrn::FormShow()
{
    ChkTotal = Money();
    setEnabled(true);
    UpdatePrnButton();
    // The send option needs both the state register and the fiscal register switched on. Otherwise
    // it is disabled and unchecked, which is also what the destructor then saves.
    const bool dmdk = LiveCfg().UseDMDK && LiveCfg().UseFR;
    cbDMDK->setEnabled(dmdk);
    if (!dmdk)
        cbDMDK->setChecked(false);
}

void TfrmFPrn::rgPayTpClick()
{
    // Clicks before the dialog is shown are ignored, because FormShow updates the button then.
    if (isVisible())
        UpdatePrnButton();
}

int TfrmFPrn::payTpIndex() const
{
    return m_payTp->checkedId();
}

void TfrmFPrn::UpdatePrnButton()
{
    ChkTotal = Money();
    if (m_lines.Active()) {
        const dataset::DisableControlsScope quiet(m_lines);
        // The walk moves the table's cursor, so afterwards the cursor is returned to the first
        // row.
        for (m_lines.First(); !m_lines.Eof(); m_lines.Next()) {
            const QVariant amt = m_lines.FieldByName(u"Amt"_s).Value();
            // An invalid Amt is skipped. Example: rows of 100.00, null and 50.50 give 150.50.
            if (amt.isValid())
                ChkTotal += amt.value<Money>();
        }
        m_lines.First();
    }
    // A zero or negative total disables printing and shows the reason on the button itself.
    if (ChkTotal <= Money()) {
        btPrn->setText(u"Сумма чека должна быть больше нуля."_s);
        btPrn->setEnabled(false);
        return;
    }
    btPrn->setText(u"Печать чека"_s + u" ("_s + (FPayDir == 1 ? u"Выдано из кассы"_s : u"Принято в кассу"_s) + u"; "_s
                   + FmtCurr(ChkTotal) + u"; "_s + m_payTp->checkedButton()->text() + u")"_s);
    // With a positive total the button is still enabled only when the register is switched on.
    btPrn->setEnabled(g_frInUse);
}

void TfrmFPrn::btPrnClick()
{
    TDM &dm = DM();
    const QVariant uinValue = dm.qrLst.FieldByName(u"UIN"_s).Value();
    const QString uin = uinValue.isValid() ? uinValue.toString() : QString();
    // Only an option that is both enabled and checked leads to a send.
    const bool toDMDK = cbDMDK->isEnabled() && cbDMDK->isChecked();
    // The UIN is checked before anything is printed, so a bad UIN stops the click before the
    // register is touched.
    if (toDMDK && !IsValidUIN(uin)) {
        gui::boxes().error(this, u"УИН/ИНП должен состоять из 16 цифр."_s);
        return;
    }
    QString Msg;
    QString notice;
    QString notRecorded;
    {
        BusyScope busyScope(u"Печать чека"_s);
        setEnabled(false);
        // Connects on demand when the driver is missing or not open. A connection failure leaves
        // Msg set, which skips the print.
        if (!FRDrv || !FRDrv->IsOpened())
            ConnectFR(Msg);
        if (Msg.isEmpty()) {
            // Card (index 1) is passed as 1 and cash as 0; the method of settlement is always full
            // settlement.
            PrintCheck(FRDrv.get(), FTaxSys, FTaxTp, payTpIndex() == 1 ? 1 : 0, m_lines, FPayDir, {}, kFullSettlement,
                       Msg, &notice);
        }
        // The busy scope is ended before a modal box or dialog opens, here and again before the
        // state-register dialog.
        if (!notice.isEmpty()) {
            busyScope.end();
            gui::boxes().warning(this, notice);
        }
        if (Msg.isEmpty()) {
            // Recording runs only after a successful print; its failures are collected as text and
            // do not stop the rest.
            notRecorded = recordReceipt();
            if (toDMDK) {
                busyScope.end();
                TFRLasDocInfo info;
                // The state-register dialog gets the register's last document. If reading it
                // fails, Msg is set and the dialog is not shown.
                GetLastDocInfo(FRDrv.get(), info, Msg);
                if (Msg.isEmpty()) {
                    TfrmDMDK dlg(this);
                    dlg.ShowForCheck(info, uin);
                }
            }
        }
        setEnabled(true);
    }
    // The boxes open after the busy scope has closed. A receipt that printed but was not recorded
    // is reported before any register error.
    if (!notRecorded.isEmpty())
        gui::boxes().error(this, notRecorded);
    if (!Msg.isEmpty())
        gui::boxes().error(this, frErrorText(Msg));
    // The dialog closes after every print attempt, successful or not; only a bad UIN returns
    // earlier.
    accept();
}

QString TfrmFPrn::recordReceipt()
{
    TDM &dm = DM();
    QStringList missed;
    // The money line is written only when this option is checked and not hidden.
    if (cbToManyTab->isChecked() && !cbToManyTab->isHidden()) {
        bool saved = false;
        gui::atBoundary(this, [&] {
            auto &csh = dm.qrDvc_Csh;
            // When the money table is closed, it is opened just for the append and closed again
            // afterwards, leaving it in the state it was found.
            const bool wasOpen = csh.Active();
            if (!wasOpen)
                csh.Open();
            csh.Append();
            csh.FieldByName(u"Dvc"_s).SetValue(dm.qrLst.FieldByName(u"DvcID"_s).Value());
            // Paid out of the till (FPayDir 1) is recorded as a negative amount, so a 150.50
            // receipt gives -150.50.
            csh.FieldByName(u"Amt"_s).SetValue(QVariant::fromValue(FPayDir == 1 ? -ChkTotal : ChkTotal));
            csh.FieldByName(u"TMCMv"_s).Clear();
            csh.FieldByName(u"DvcWrk"_s).Clear();
            saved = csh.Post();
            // A failed post is cancelled so the table is not left in insert state.
            if (!saved)
                csh.Cancel();
            // MoneyLineAdded fires only for a table that was already open and only when the post
            // succeeded.
            if (!wasOpen)
                csh.Close();
            else if (saved && MoneyLineAdded)
                MoneyLineAdded();
        });
        if (!saved)
            missed << u"сумма чека не записана на вкладке \"Деньги\""_s;
    }
    // Only a receipt is handed out: a card or a write-off keeps its own statuses (and a sold write-off its value).
    if (cbSetIssued->isChecked() && !cbSetIssued->isHidden() && dm.GetRecTp() == rtRcpt
        && dm.qrLst.FieldByName(u"LSts"_s).Value().toInt() != kStatusIssued) {
        bool saved = false;
        gui::atBoundary(this, [&] {
            dm.qrLst.Edit();
            dm.qrLst.FieldByName(u"LSts"_s).SetValue(kStatusIssued);
            // A failed post is cancelled so qrLst is not left in edit state.
            saved = dm.qrLst.Post();
            if (!saved)
                dm.qrLst.Cancel();
        });
        if (!saved)
            missed << u"статус \"Выданные\" не установлен"_s;
    }
    // Empty when everything was recorded; otherwise one sentence that joins each missed step with
    // "; ".
    if (missed.isEmpty())
        return {};
    return u"Чек на ФР напечатан, но "_s + missed.join(u"; "_s) + u". Внесите это вручную."_s;
}
