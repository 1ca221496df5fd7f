/*
 * Builds and runs the about box. The constructor builds the widgets, lays them out, connects them
 * and then fills them from AboutTexts, in that order, because each step uses the widgets made by
 * the one before. The first showing fills in the version, pauses the update checker's timer and
 * starts a check. The checker's PanelState signal then drives UpdPanel, and done turns the timer
 * back on only if it was on before. TLinkLabel turns a left click into a clicked signal. Its
 * underline tells lbUpdClick whether the update text is currently a link.
 */
#include "ui/frmabout.h"

#include "core/appicon.h"
#include "core/exever.h"
#include "core/updchk.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/shell.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Side of the application icon in pixels, used for both the label's fixed size and the pixmap it
// shows; kMinWidth is the width of the strut that keeps the box from getting narrower.
constexpr int kIcon = 32;
constexpr int kMinWidth = 340;

// A sunken horizontal rule with an object name, returned so it can be added to a layout in one
// expression.
QFrame *line(QWidget *parent, const QString &name)
{
    auto *l = new QFrame(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

/// Opens `link` in the browser; on failure the warning the program has always shown.
void openLink(QWidget *parent, const QString &link)
{
    // A true result from the shell ends here; otherwise the warning names the likely cause, picked
    // by whether isWebLink accepts the link.
    if (gui::shell().openLink(link))
        return;
    const QString reason = gui::isWebLink(QUrl(link)) ? u"the browser could not be started"_s
                                                      : u"not an http or https address"_s;
    gui::boxes().warning(parent, u"Error open link.\n\rWindows error: "_s + reason + u"."_s);
}

} // namespace

// The underline does double duty: lbUpdClick reads it to decide whether the update text is an
// active link.
void TLinkLabel::setLinkLook(bool link)
{
    QFont f = font();
    f.setUnderline(link);
    f.setBold(!link);
    setFont(f);
    setForegroundRole(link ? QPalette::Link : QPalette::WindowText);
    setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first. The signal fires only for a left button released inside the
    // label while it is enabled, so pressing and then dragging off the label is not a click.
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        emit clicked();
}

TAboutTexts &AboutTexts()
{
    // A function-local static, made on first call and shared by every about box, so texts written
    // into it before ShowAbout are what FormCreate reads.
    static TAboutTexts texts;
    return texts;
}

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"frmAbout"_s);
    setWindowTitle(u"О программе"_s);
    buildWidgets();
    layOutWidgets();
    connectWidgets();
    FormCreate();
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::buildWidgets()
{
    imIcon = new QLabel(this);
    imIcon->setObjectName(u"imIcon"_s);
    imIcon->setFixedSize(kIcon, kIcon);
    lbAppNm = new QLabel(this);
    lbAppNm->setObjectName(u"lbAppNm"_s);
    QFont bold = lbAppNm->font();
    bold.setBold(true);
    // The product name is bold and 1.3 times the label's default point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    lbAppNm->setFont(bold);
    lbSlogan = new QLabel(this);
    lbSlogan->setObjectName(u"lbSlogan"_s);
    QFont italic = lbSlogan->font();
    italic.setItalic(true);
    lbSlogan->setFont(italic);
    lbSlogan->setWordWrap(true);
    lbVer = new QLabel(this);
    lbVer->setObjectName(u"lbVer"_s);
    // The version text can be selected with the mouse, so it can be copied.
    lbVer->setTextInteractionFlags(Qt::TextSelectableByMouse);

    pnlSite = new QWidget(this);
    pnlSite->setObjectName(u"pnlSite"_s);
    lbURL = new TLinkLabel(pnlSite);
    lbURL->setObjectName(u"lbURL"_s);
    lbURL->setLinkLook(true);

    pnlUpd = new QWidget(this);
    pnlUpd->setObjectName(u"pnlUpd"_s);
    // Starts as plain text with the link look off; UpdPanel replaces both once a check reports.
    lbUpd = new TLinkLabel(u"No updates available"_s, pnlUpd);
    lbUpd->setObjectName(u"lbUpd"_s);
    lbUpd->setLinkLook(false);
    lbChkDt = new QLabel(u"checked --.--.---- --:--:--"_s, pnlUpd);
    lbChkDt->setObjectName(u"lbChkDt"_s);
    lbChkDt->setFont(italic);
    lbChkUpd = new TLinkLabel(u"Проверить"_s, pnlUpd);
    lbChkUpd->setObjectName(u"lbChkUpd"_s);
    lbChkUpd->setLinkLook(true);

    lbCopyright = new QLabel(this);
    lbCopyright->setObjectName(u"lbCopyright"_s);
    // One line: a wrapped label takes the width of its neighbours and breaks "Все права / защищены."
    lbCopyright->setWordWrap(false);
    btOk = new QPushButton(u"OK"_s, this);
    btOk->setObjectName(u"btOk"_s);
    btOk->setDefault(true);
}

void TfrmAbout::layOutWidgets()
{
    auto *head = new QHBoxLayout;
    head->addWidget(imIcon, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->addWidget(lbAppNm);
    names->addWidget(lbSlogan);
    auto *ver = new QHBoxLayout;
    ver->addWidget(new QLabel(u"Версия:"_s, this));
    ver->addWidget(lbVer, 1);
    names->addLayout(ver);
    head->addLayout(names, 1);

    auto *site = new QVBoxLayout(pnlSite);
    site->setContentsMargins(0, 0, 0, 0);
    site->addWidget(line(pnlSite, u"bvlSite"_s));
    auto *siteRow = new QHBoxLayout;
    siteRow->addWidget(new QLabel(u"Сайт программы:"_s, pnlSite));
    siteRow->addWidget(lbURL, 1);
    site->addLayout(siteRow);

    auto *upd = new QVBoxLayout(pnlUpd);
    upd->setContentsMargins(0, 0, 0, 0);
    upd->addWidget(line(pnlUpd, u"bvlUpd"_s));
    auto *updRow = new QHBoxLayout;
    updRow->addWidget(lbUpd);
    updRow->addStretch(1);
    updRow->addWidget(lbChkUpd);
    upd->addLayout(updRow);
    upd->addWidget(lbChkDt);
    upd->addWidget(line(pnlUpd, u"bvlUpd2"_s));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addStretch(1);

    auto *column = new QVBoxLayout(this);
    column->addLayout(head);
    column->addWidget(pnlSite);
    column->addWidget(pnlUpd);
    column->addWidget(lbCopyright);
    column->addLayout(buttons);
    // The box takes its layout's size; the strut keeps it wide enough for the slogan on one line.
    column->addItem(new QSpacerItem(kMinWidth, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    // With SetFixedSize the dialog always takes its layout's size hint, so hiding the site or
    // update panel in FormCreate shrinks the box.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmAbout::connectWidgets()
{
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(lbURL, &TLinkLabel::clicked, this, &TfrmAbout::lbURLClick);
    connect(lbUpd, &TLinkLabel::clicked, this, &TfrmAbout::lbUpdClick);
    connect(lbChkUpd, &TLinkLabel::clicked, this, &TfrmAbout::lbChkUpdClick);
    // UpdChk() can return null; without a checker nothing is connected, and the update panel stays
    // hidden (see FormCreate).
    if (TUpdChk *chk = UpdChk())
        connect(chk, &TUpdChk::PanelState, this, &TfrmAbout::UpdPanel);
}

void TfrmAbout::FormCreate()
{
    const TAboutTexts &texts = AboutTexts();
    imIcon->setPixmap(AppIcon().pixmap(kIcon, kIcon));
    lbAppNm->setText(texts.ProductName);
    lbSlogan->setText(texts.Slogan);
    // Empty texts hide their labels. The update panel shows only when a checker exists and has a
    // URL set.
    lbSlogan->setVisible(!texts.Slogan.isEmpty());
    lbCopyright->setText(texts.Copyright);
    lbCopyright->setVisible(!texts.Copyright.isEmpty());
    lbURL->setText(texts.SiteURL);
    pnlSite->setVisible(!texts.SiteURL.isEmpty());
    const TUpdChk *chk = UpdChk();
    pnlUpd->setVisible(chk && !chk->Cfg.URL.isEmpty());
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent also runs when the box is shown again (for example after being minimised); m_shown
    // limits the version fill and the check start to the first showing.
    if (m_shown)
        return;
    m_shown = true;
    lbVer->setText(GetExeVerStr());
    if (TUpdChk *chk = UpdChk()) {
        // The timer's state is saved before the timer is disabled, so done can restore it. The
        // check started here passes false, while the check link passes true.
        m_timerWasOn = chk->Timer().Enabled();
        chk->Timer().Enable(false);
        chk->StartChk(false, this);
    }
}

void TfrmAbout::done(int result)
{
    // The timer comes back only if it was on at the first showing. The flag is then cleared, so a
    // second call to done does not turn it on again.
    if (TUpdChk *chk = UpdChk(); chk && m_timerWasOn)
        chk->Timer().Enable(true);
    m_timerWasOn = false;
    QDialog::done(result);
}

void TfrmAbout::UpdPanel(int state)
{
    TUpdChk *chk = UpdChk();
    if (!chk)
        return;
    // State 0 disables the check link, and it shows the checking text only when an earlier check
    // time exists. State 1 shows the result. Any other value resets the panel to "no updates" with
    // an empty date line.
    switch (state) {
    case 0:
        lbChkUpd->setEnabled(false);
        if (chk->Info().LastChk.isValid())
            lbChkDt->setText(u"выполняется проверка..."_s);
        break;
    case 1: {
        lbChkUpd->setEnabled(true);
        const bool newer = chk->NewerReleased();
        lbUpd->setText(newer ? u"Доступно обновление"_s : u"Обновлений нет"_s);
        // Only a newer release gets the link look, so only then does a click on lbUpd open the
        // update page.
        lbUpd->setLinkLook(newer);
        chk->ChkUpdAvl();
        const QDateTime last = chk->Info().LastChk;
        // An invalid last-check time clears the date line instead of showing a bad date.
        lbChkDt->setText(last.isValid()
                             ? u"проверено"_s + u" "_s + last.toLocalTime().toString(u"dd.MM.yyyy hh:mm:ss"_s)
                             : QString());
        break;
    }
    default:
        lbChkUpd->setEnabled(true);
        lbUpd->setText(u"Обновлений нет"_s);
        lbUpd->setLinkLook(false);
        lbChkDt->clear();
        break;
    }
}

void TfrmAbout::lbChkUpdClick()
{
    if (TUpdChk *chk = UpdChk())
        chk->StartChk(true, this);
}

void TfrmAbout::lbUpdClick()
{
    // Reads the underline set by setLinkLook, so a click on "Обновлений нет" does nothing.
    if (lbUpd->font().underline())
        OpenUpdPage(this);
}

void TfrmAbout::lbURLClick()
{
    openLink(this, lbURL->text());
}

void ShowAbout(QWidget *parent)
{
    // The box lives on the stack: exec runs it modally and it is destroyed when exec returns.
    TfrmAbout box(parent);
    box.exec();
}

void OpenUpdPage(QWidget *parent)
{
    // Without a checker nothing opens and no warning is shown.
    if (const TUpdChk *chk = UpdChk())
        openLink(parent, chk->Info().UpdPageURL);
}
