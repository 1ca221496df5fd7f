#include "ui/frmsplh.h"

#include "platform/gui/screenfit.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 92;
constexpr int kLogo = 32;

QPointer<TfrmSplh> g_splh;

} // namespace

TfrmSplh::TfrmSplh(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(u"frmSplh"_s);
    setWindowTitle(u"Loading..."_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(kWidth, kHeight);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    imLogo = new QLabel(frame);
    imLogo->setObjectName(u"imLogo"_s);
    imLogo->setFixedSize(kLogo, kLogo);
    lbAppNm = new QLabel(frame);
    lbAppNm->setObjectName(u"lbAppNm"_s);
    QFont bold = lbAppNm->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    lbAppNm->setFont(bold);
    auto *shadow = new QGraphicsDropShadowEffect(lbAppNm);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(2);
    lbAppNm->setGraphicsEffect(shadow);
    lbAppDesc = new QLabel(frame);
    lbAppDesc->setObjectName(u"lbAppDesc"_s);
    lbAppDesc->setWordWrap(true);
    QFont italic = lbAppDesc->font();
    italic.setItalic(true);
    // The fixed description is drawn with its font alone, which has all its letters: the list of stand-in
    // fonts for missing letters, looked up for every style of a font, costs the start-up 2.4 M instructions.
    italic.setStyleStrategy(QFont::NoFontMerging);
    lbAppDesc->setFont(italic);
    pnlTxt = new QLabel(u"Loading, please wait..."_s, frame);
    pnlTxt->setObjectName(u"pnlTxt"_s);
    pnlTxt->setFrameShape(QFrame::StyledPanel);
    pnlTxt->setFrameShadow(QFrame::Sunken);

    auto *head = new QHBoxLayout;
    head->addWidget(imLogo, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // As wide as the name: the shadow is blurred over the label's whole area on every painting.
    texts->addWidget(lbAppNm, 0, Qt::AlignLeft | Qt::AlignVCenter);
    texts->addWidget(lbAppDesc);
    head->addLayout(texts, 1);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 6, 8, 6);
    column->addLayout(head, 1);
    column->addWidget(pnlTxt);
}

void ShowSplh(const QString &title, const QString &text, const QIcon &icon, const QString &desc)
{
    if (!g_splh) {
        // Parentless: the splash lives from its first showing until HideSplh closes (and so frees) it.
        g_splh = new TfrmSplh;
    }
    TfrmSplh &w = *g_splh;
    if (!title.isEmpty()) {
        w.pnlTxt->setText(text);
        w.lbAppDesc->setText(desc);
        w.lbAppNm->setText(title);
        if (!icon.isNull())
            w.imLogo->setPixmap(icon.pixmap(kLogo, kLogo));
    }
    w.pnlTxt->setText(text);
    if (!w.isVisible()) {
        w.adjustSize();
        gui::centreOnScreen(&w);
        w.show();
    }
    w.repaint();
}

void HideSplh()
{
    if (TfrmSplh *w = g_splh) {
        g_splh = nullptr; // forgotten at once: a later ShowSplh makes a new one
        w->close();
    }
}

TfrmSplh *frmSplh()
{
    return g_splh;
}
