/*
 * Shows the register's last receipt and an item's UIN in read-only edits and sends them to the
 * transport module. A click builds the cheque from the edits' texts, turns it into the XML, the
 * multipart body and the HTTP request, and hands the request to the TDMDKPost, whose finished
 * signal comes back to `sent`. The result line has four looks: idle, sending, success and error.
 * While a send runs both buttons are disabled, so only Escape reaches `reject`, which aborts the
 * post. On success a single-shot timer accepts the dialog shortly afterwards.
 */
#include "printing/frmdmdk.h"

#include "platform/gui/clock.h"
#include "platform/gui/timer.h"
#include "printing/dmdk.h"
#include "core/mainlink.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kCloseAfterSuccessMs = 500; // long enough to see the green line
} // namespace

TfrmDMDK::TfrmDMDK(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"frmDMDK"_s);
    setWindowTitle(u"Списание ЮИ через ТМ ГИИС ДМДК"_s);

    // Every edit is read-only, so the cheque sent is exactly what Fill put there.
    const auto edit = [this](const char *name) {
        auto *ed = new QLineEdit(this);
        ed->setObjectName(QString::fromLatin1(name));
        ed->setReadOnly(true);
        return ed;
    };
    auto *gbChk = new QGroupBox(u"Данные чека ФР"_s, this);
    auto *chkForm = new QFormLayout(gbChk);
    chkForm->addRow(u"Наименование организации:"_s, edOrgName = edit("edOrgName"));
    chkForm->addRow(u"ИНН организации:"_s, edINN = edit("edINN"));
    chkForm->addRow(u"Адрес:"_s, edAdr = edit("edAdr"));
    chkForm->addRow(u"Номер ФН ККМ:"_s, edFN = edit("edFN"));
    chkForm->addRow(u"Номер смены ККМ:"_s, edShift = edit("edShift"));
    chkForm->addRow(u"Номер чека:"_s, edChkN = edit("edChkN"));
    chkForm->addRow(u"Дата чека:"_s, edChkDt = edit("edChkDt"));
    chkForm->addRow(u"Сумма чека:"_s, edChkAm = edit("edChkAm"));
    auto *gbItem = new QGroupBox(u"Данные изделия"_s, this);
    auto *itemForm = new QFormLayout(gbItem);
    itemForm->addRow(u"УИН:"_s, edUIN = edit("edUIN"));

    lbResult = new QLabel(this);
    lbResult->setObjectName(u"lbResult"_s);
    lbResult->setWordWrap(true);
    // The line takes the dialog's width, not its longest word's (an address typed as one long word).
    QSizePolicy resultPolicy = lbResult->sizePolicy();
    resultPolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    lbResult->setSizePolicy(resultPolicy);
    lbResult->setMinimumHeight(40);
    lbResult->setAutoFillBackground(true);
    btSendData = new QPushButton(u"Отправить данные"_s, this);
    btSendData->setObjectName(u"btSendData"_s);
    btClose = new QPushButton(u"Закрыть"_s, this);
    btClose->setObjectName(u"btClose"_s);
    m_resultRow = new QHBoxLayout;
    m_resultRow->addWidget(lbResult, 1);
    m_resultRow->addWidget(btSendData);
    m_resultRow->addWidget(btClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbChk);
    layout->addWidget(gbItem);
    layout->addLayout(m_resultRow);
    // The width is fixed at 560 and the height is what the layout needs; ShowResult grows the
    // height later when the result text wraps onto more lines.
    resize(560, layout->sizeHint().height());

    m_post = new TDMDKPost(this);
    connect(m_post, &TDMDKPost::finished, this, &TfrmDMDK::sent);
    connect(btSendData, &QPushButton::clicked, this, [this] { btSendDataClick(); });
    connect(btClose, &QPushButton::clicked, this, [this] { reject(); });
    // The timer is single-shot, so a success accepts the dialog once, kCloseAfterSuccessMs after
    // the green line appears.
    m_closeTimer = gui::clock().createTimer(this);
    m_closeTimer->setSingleShot(true);
    connect(m_closeTimer, &gui::Timer::timeout, this, &QDialog::accept);

    // Starts in the idle look, with an empty line and both buttons enabled.
    ShowResult(0, {});
}

TfrmDMDK::~TfrmDMDK() = default;

void TfrmDMDK::Fill(const TFRLasDocInfo &info, const QString &uin)
{
    edOrgName->setText(info.OrgName);
    edINN->setText(info.INN);
    edAdr->setText(info.Adr);
    edFN->setText(info.FN);
    edShift->setText(info.Shift);
    edChkN->setText(info.ChkN);
    edChkDt->setText(FmtChkDt(info.ChkDt));
    edChkAm->setText(FmtChkAm(info.ChkAm));
    edUIN->setText(uin);
    // Resets the result line so a reused dialog does not show the previous send's outcome.
    ShowResult(0, {});
}

void TfrmDMDK::ShowForCheck(const TFRLasDocInfo &info, const QString &uin)
{
    Fill(info, uin);
    // exec blocks the caller until the dialog closes, either through accept after a success or
    // through reject.
    exec();
}

void TfrmDMDK::ShowResult(int kind, const QString &text)
{
    struct Look
    {
        const char *style;
        Qt::Alignment align;
        bool buttons;
    };
    // Indexed by kind: 0 is idle (no style, buttons on), 1 is sending (yellow, buttons off), 2 is
    // success (green, buttons off while the close timer runs), and 3 is error (red, buttons on so
    // the user can resend or close).
    static const Look looks[] = {
        {"", Qt::AlignLeft, true},
        {"QLabel { background-color: yellow; color: black; }", Qt::AlignHCenter, false},
        {"QLabel { background-color: green; color: white; }", Qt::AlignHCenter, false},
        {"QLabel { background-color: red; color: white; }", Qt::AlignLeft, true},
    };
    // Out-of-range kinds are clamped, so 5 shows the error look and -1 shows the idle look.
    const Look &look = looks[qBound(0, kind, 3)];
    lbResult->setStyleSheet(QString::fromLatin1(look.style));
    lbResult->setAlignment(look.align | Qt::AlignVCenter);
    lbResult->setText(text);
    // A long text takes more lines than the dialog has room for: the dialog grows to hold them, within the
    // screen (its width stays). The row's layout keeps what it knew of the line until told.
    m_resultRow->invalidate();
    // Example: if the wrapped text needs 420 pixels and the dialog is 300 high, the dialog grows
    // to 420, or to the screen's available height if that is smaller. The dialog never shrinks
    // here.
    if (const int needed = layout()->heightForWidth(width()); needed > height()) {
        const QScreen *screen = this->screen();
        resize(width(), screen ? std::min(needed, screen->availableGeometry().height()) : needed);
    }
    btSendData->setEnabled(look.buttons);
    btClose->setEnabled(look.buttons);
    // Paints now rather than at the next event-loop pass.
    lbResult->repaint();
}

bool TfrmDMDK::Sending() const
{
    return m_post->running();
}

void TfrmDMDK::btSendDataClick()
{
    // The sending look goes up first and disables both buttons, so a second click cannot start
    // another post while this one runs.
    ShowResult(1, u"Выполняется отправка данных через ТМ ДМДК..."_s);
    // The order follows TDMDKCheque: shift, number, name, address, kassa (the FN edit), datetime,
    // inn, price, and barcode (the UIN).
    const TDMDKCheque cheque{edShift->text(), edChkN->text(), edOrgName->text(), edAdr->text(), edFN->text(),
                             edChkDt->text(), edINN->text(),  edChkAm->text(),   edUIN->text()};
    QString error;
    // The address and port are read from the live settings on each send, so a change made in the
    // settings window applies to the next click.
    const QUrl url = DMDKUrl(LiveCfg().TMDMDK_Adr, LiveCfg().TMDMDK_Port, error);
    // A host that DMDKUrl rejects is reported through the same path as a failed post, leaving the
    // error look with both buttons enabled.
    if (!url.isValid()) {
        sent(error, {});
        return;
    }
    // The answer comes back later through finished and sent; start is given TimeoutMs as its wait.
    m_post->start(url, DMDKRequest(url, DMDKBody(DMDKXml(cheque))), TimeoutMs);
}

void TfrmDMDK::sent(const QString &failure, const QByteArray &body)
{
    // A non-empty failure from the post is shown as it is. The body is examined only when the post
    // succeeded, and no text from it means success.
    const std::optional<QString> text = failure.isEmpty() ? DMDKAnswerError(body) : failure;
    if (!text) {
        ShowResult(2, u"Ошибок нет."_s);
        m_closeTimer->start(kCloseAfterSuccessMs);
        return;
    }
    // The error look re-enables both buttons, so the user can resend or close.
    ShowResult(3, u"Ошибка"_s + u": "_s + *text);
}

void TfrmDMDK::reject()
{
    // Nothing is remembered: a write-off not sent yet is given up with the window.
    m_post->abort();
    // Stopping the timer keeps a pending success close from calling accept after the dialog was
    // rejected.
    m_closeTimer->stop();
    QDialog::reject();
}
