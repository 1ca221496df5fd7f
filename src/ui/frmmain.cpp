/*
 * Builds the application's main window: a toolbar with the reference-book menu and commands, and a
 * four-page control whose list and card pages are built at construction while the cash and
 * documents pages are built on first show. Handlers run inside gui::atBoundary, through
 * handlerAtBoundary or inline lambdas. Optional dialogs come from the Windows() registry, and the
 * commands for any that are not provided are disabled once at construction. The window links
 * itself to the data module with SetMainLink after FormCreate and unlinks in the destructor, after
 * saving the record-type filter to the local ini.
 */
#include "ui/frmmain.h"

#include "controls/fielddatalink.h"
#include "controls/vemradateedit.h"
#include "core/busy.h"
#include "core/dm.h"
#include "ui/frmabout.h"
#include "core/login.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/usrprm.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "ui/framcard.h"
#include "ui/frmcfg.h"
#include "ui/frmusrs.h"
#include "ui/themeicons.h"
#include "ui/windowregistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(u"frmMain"_s);
    // kAppName is read as Latin-1 text.
    setWindowTitle(QString::fromLatin1(kAppName));
    resize(1180, 720);

    buildMainToolBar();
    buildRefBookMenu();

    auto *central = new QWidget(this);
    central->setObjectName(u"pnlMain"_s);
    pcMain = new gui::PageControl(central);
    pcMain->setObjectName(u"pcMain"_s);
    // The page order is list, card, cash desk, documents; tsLst is made active by FormCreate.
    tsLst = pcMain->addPage(u"tsLst"_s, u"Список изделий"_s);
    tsDtls = pcMain->addPage(u"tsDtls"_s, u"Карточка изделия"_s);
    tsCsh = pcMain->addPage(u"tsCsh"_s, u"Касса"_s);
    tsDocs = pcMain->addPage(u"tsDocs"_s, u"Документы"_s);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pcMain);
    setCentralWidget(central);

    buildListPage();
    buildCardPage();
    connectListPage();
    // The cash desk and the documents are made when their pages are first shown.
    tsCsh->onFirstShow = [this] { buildCshPage(); };
    tsDocs->onFirstShow = [this] { buildDocsPage(); };
    connectRefBooks();
    // Leaving a page by its tab first asks the controls for what they hold: one that cannot write it
    // (an unreadable date) has said so, and the page stays.
    pcMain->onChanging = [] {
        DM().WritePending();
        return true;
    };
    // FormCreate runs after the list and card pages are built, since it sets their date editors
    // and filters.
    FormCreate();
    // The data module is linked last, once every widget it may reach exists.
    DM().SetMainLink(this);
}

TfrmMain::~TfrmMain()
{
    // The filter is saved through gui::atBoundary, like every handler, and before the data module
    // link is cleared.
    gui::atBoundary(this, [&] { RecTpFltr_SaveToIni(LocalIni()); });
    DM().SetMainLink(nullptr);
}

std::function<void()> TfrmMain::handlerAtBoundary(void (TfrmMain::*handler)())
{
    // The member pointer is bound into a std::function that captures `this`, so each toolbar
    // button can be connected with one call.
    return [this, handler] { gui::atBoundary(this, [&] { (this->*handler)(); }); };
}

QToolButton *TfrmMain::toolButton(QWidget *parent, const QString &name, const QString &hint, const TThemeIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setIcon(themeIcon(icon));
    return button;
}

void TfrmMain::buildMainToolBar()
{
    tlbMain = new QToolBar(this);
    tlbMain->setObjectName(u"tlbMain"_s);
    tlbMain->setMovable(false);
    tlbMain->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, tlbMain);

    tbHB = toolButton(tlbMain, u"tbHB"_s, u"Справочники..."_s, themeicons::kRefBooks);
    tbHB->setText(u"Справочники"_s);
    tbHB->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbHB->setPopupMode(QToolButton::InstantPopup);
    btRefresh = toolButton(tlbMain, u"btRefresh"_s, u"Перечитать данные из БД"_s, themeicons::kRefresh);
    btPrn = toolButton(tlbMain, u"btPrn"_s, u"Печать..."_s, themeicons::kPrint);
    btCfg = toolButton(tlbMain, u"btCfg"_s, u"Настройки..."_s, themeicons::kSettings);
    btAppInfo = toolButton(tlbMain, u"btAppInfo"_s, u"О программе..."_s, themeicons::kAbout);
    for (QToolButton *button : {tbHB, btRefresh, btPrn, btCfg, btAppInfo})
        tlbMain->addWidget(button);

    // The update picture keeps to the right edge: the spacer takes the rest of the bar.
    auto *spacer = new QWidget(tlbMain);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tlbMain->addWidget(spacer);
    auto *updHolder = new QWidget(tlbMain);
    imgUpdAvl = new QLabel(updHolder);
    imgUpdAvl->setObjectName(u"imgUpdAvl"_s);
    imgUpdAvl->setToolTip(u"Доступно обновление программы..."_s);
    imgUpdAvl->setCursor(Qt::PointingHandCursor);
    // Its picture is looked up when it first shows (ShowUpdAvl): hidden, it takes no room in the bar.
    imgUpdAvl->installEventFilter(this);
    imgUpdAvl->setVisible(false);
    auto *updLayout = new QHBoxLayout(updHolder);
    updLayout->setContentsMargins(0, 0, 4, 0);
    updLayout->addWidget(imgUpdAvl);
    tlbMain->addWidget(updHolder);

    connect(btRefresh, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btRefreshClick));
    connect(btPrn, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btPrnClick));
    connect(btCfg, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btCfgClick));
    connect(btAppInfo, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btAppInfoClick));
    // Print is enabled only when the registry supplies ShowPrn; this is decided once, at
    // construction.
    btPrn->setEnabled(bool(Windows().ShowPrn));
}

void TfrmMain::buildRefBookMenu()
{
    pmHB = new QMenu(this);
    pmHB->setObjectName(u"pmHB"_s);
    const auto item = [](QMenu *menu, const QString &name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    miSelf = item(pmHB, u"miSelf"_s, u"Свои реквизиты..."_s);
    pmHB->addSeparator();
    miUsers = item(pmHB, u"miUsers"_s, u"Пользователи и права доступа..."_s);
    pmHB->addSeparator();
    miClnt = item(pmHB, u"miClnt"_s, u"Клиенты..."_s);
    pmHB->addSeparator();
    miDvcTp = item(pmHB, u"miDvcTp"_s, u"Типы изделий..."_s);
    miBrnd = item(pmHB, u"miBrnd"_s, u"Изготовитель..."_s);
    miSrvTp = item(pmHB, u"miSrvTp"_s, u"Услуги..."_s);
    pmHB->addSeparator();
    miUnt = item(pmHB, u"miUnt"_s, u"Ед. изм. ..."_s);
    miMat = item(pmHB, u"miMat"_s, u"Материалы..."_s);
    miWrk = item(pmHB, u"miWrk"_s, u"Работы..."_s);
    // Prices is a submenu holding the material and work price books.
    miPrc = pmHB->addMenu(u"Цены"_s);
    miPrc->setObjectName(u"miPrc"_s);
    miPrcTMC = item(miPrc, u"miPrcTMC"_s, u"Цена материалов..."_s);
    miPrcWrk = item(miPrc, u"miPrcWrk"_s, u"Цена работ..."_s);
    tbHB->setMenu(pmHB);
    connect(miUsers, &QAction::triggered, this, [this] { gui::atBoundary(this, [&] { miUsersClick(); }); });
}

void TfrmMain::connectRefBooks()
{
    const std::pair<QAction *, THdBk> flat[] = {
        {miSelf, THdBk::Self}, {miClnt, THdBk::Clnt},     {miDvcTp, THdBk::DvcTp},   {miBrnd, THdBk::Brnd},
        {miUnt, THdBk::Unt},   {miPrcTMC, THdBk::PrcTMC}, {miPrcWrk, THdBk::PrcWrk},
    };
    for (const auto &[item, which] : flat) {
        connect(item, &QAction::triggered, this,
                [this, which = which] { gui::atBoundary(this, [&] { Windows().ShowHdBk(which); }); });
        // Each flat book is enabled only when the registry supplies ShowHdBk.
        item->setEnabled(bool(Windows().ShowHdBk));
    }
    connect(miSrvTp, &QAction::triggered, this, handlerAtBoundary(&TfrmMain::miSrvTpClick));
    miSrvTp->setEnabled(bool(Windows().ShowHdBk));
    connect(miMat, &QAction::triggered, this,
            [this] { gui::atBoundary(this, [&] { Windows().ShowTreeHB(DM().MatTreeHBArgs(-1)); }); });
    connect(miWrk, &QAction::triggered, this,
            [this] { gui::atBoundary(this, [&] { Windows().ShowTreeHB(DM().WrkTreeHBArgs(-1)); }); });
    miMat->setEnabled(bool(Windows().ShowTreeHB));
    miWrk->setEnabled(bool(Windows().ShowTreeHB));
}

void TfrmMain::miSrvTpClick()
{
    if (pcMain->activePage() != tsLst)
        pcMain->setActivePage(tsLst);
    Windows().ShowHdBk(THdBk::SrvTp);
    // Service names shown in the list may have changed.
    DM().qrLst.Refresh();
}

void TfrmMain::FormCreate()
{
    pcMain->setActivePage(tsLst);
    const QDate today = gui::clock().now().date();
    deLstFltrPrdLDt->SetDate(today);
    // The period runs from a month ago to today; QDate::addMonths keeps to a valid day, e.g. 31
    // March gives the last day of February.
    deLstFltrPrdFDt->SetDate(today.addMonths(-1));
    servListOpened();
    DM().qrGrpDocBeforeScroll(nullptr);
    // The record-type combo box must exist before its selection is loaded from the ini.
    RecTpFltr_CreateCBox();
    RecTpFltr_LoadFromIni(LocalIni());
    ApplyLstFltr(true);
}

void TfrmMain::ApplyUsrPrm()
{
    const TUsrPrm &prm = CurrentUser().Rights;
    // The users command needs the prmUsrs bit; deleting from the list is disabled when the
    // prmNoDelRcpt bit is set.
    miUsers->setEnabled(prm.GetBitN(prmUsrs));
    tbLstDel->setEnabled(!prm.GetBitN(prmNoDelRcpt));
    // framCard may not exist yet; it only gets the rights when it does.
    if (framCard)
        framCard->ApplyUsrPrm();
}

void TfrmMain::ShowUpdAvl(bool Avl)
{
    // The picture is looked up once, the first time the label is to show.
    if (Avl && imgUpdAvl->pixmap().isNull())
        imgUpdAvl->setPixmap(themeIcon(themeicons::kUpdateAvailable).pixmap(24, 24));
    // isVisibleTo the parent tests the label's own flag, so setVisible runs only on a real change.
    if (imgUpdAvl->isVisibleTo(imgUpdAvl->parentWidget()) != Avl)
        imgUpdAvl->setVisible(Avl);
}

void TfrmMain::btRefreshClick()
{
    // Asked before the busy window drops input: a control's refusal shows a box that must take an answer.
    DM().WritePending();
    // The busy window starts only after WritePending, then all edits are posted, the list page is
    // shown and the database is closed and reopened.
    const BusyScope wait(u"Обработка...."_s);
    DM().PostAll();
    pcMain->setActivePage(tsLst);
    DM().CloseDB();
    DM().OpenDB();
}

void TfrmMain::btPrnClick()
{
    DM().PostAll();
    // Any open edits are posted before printing; the argument tells ShowPrn whether the documents
    // page is active.
    if (Windows().ShowPrn)
        Windows().ShowPrn(this, pcMain->activePage() == tsDocs);
}

void TfrmMain::btCfgClick()
{
    // The card page, when active, is saved as by OK without leaving it: a refused value stops here.
    if (pcMain->activePage() == tsDtls && framCard)
        framCard->btDtlsOKClick(false);
    pcMain->setActivePage(tsLst);
    // A null result from CfgOnUse opens nothing.
    if (TfrmCfg *frm = CfgOnUse(this))
        frm->exec();
}

void TfrmMain::btAppInfoClick()
{
    // The shared about texts are filled in just before ShowAbout reads them.
    TAboutTexts &texts = AboutTexts();
    texts.ProductName = QString::fromLatin1(kAppName);
    texts.Slogan = u"ПО для ювелирной мастерской"_s;
    texts.Copyright = u"© 2025–2026 Разработчики Gildmore. Все права защищены."_s;
    texts.SiteURL = u"https://gildmore.example/"_s;
    ShowAbout(this);
}

void TfrmMain::imgUpdAvlClick()
{
    OpenUpdPage(this);
}

void TfrmMain::btLstLoadFromFileClick()
{
    if (Windows().ShowLoadFromFile)
        Windows().ShowLoadFromFile();
}

void TfrmMain::miUsersClick()
{
    DM().PostAll();
    // The users window is made once, parented to the main window, and reused.
    if (!m_frmUsrs)
        m_frmUsrs = new TfrmUsrs(this);
    m_frmUsrs->ShowUsrs(DM().tbUsr, u"UsrPrm"_s);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Closing cannot be refused: what could not be saved is named before it is given up.
    if (const QStringList unsaved = DM().PostAllAtClose(this); !unsaved.isEmpty())
        gui::boxes().warning(this, u"Не удалось сохранить изменения: "_s + unsaved.join(u", "_s) + u'.');
    // The base handler is always called, so the window always closes.
    QMainWindow::closeEvent(event);
}

bool TfrmMain::event(QEvent *event)
{
    // FormActivate runs on every activation of the window, and the event still goes to the base
    // class.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

void TfrmMain::FormActivate()
{
    // The list's last re-opening failed: the program cannot go on without its register.
    if (!DM().qrLst.Active() && DM().Terminate)
        DM().Terminate(1);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release counts as a click.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == imgUpdAvl) {
            gui::atBoundary(this, [&] { imgUpdAvlClick(); });
            // Returning true consumes the release, so the label does no further handling of it.
            return true;
        }
        // A disabled filter label ignores the click; an enabled one opens the filter menu at the
        // cursor.
        if (watched == lbLstFltr && lbLstFltr->isEnabled()) {
            pmLstFltr->popup(QCursor::pos());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
