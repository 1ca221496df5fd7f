// The item card's widgets: header, line tabs and buttons, built once with their names and bindings.
#include "ui/framcard.h"

#include "controls/fillcolumn.h"
#include "controls/dbedit.h"
#include "controls/dblookupcombobox.h"
#include "controls/dbmemo.h"
#include "controls/vemradateedit.h"
#include "controls/vemradbgrid.h"
#include "controls/vemradblookupedit.h"
#include "core/dm.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "ui/framdbflslst.h"
#include "ui/themeicons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// The sketch panel's least width; `buildSkth` also derives the splitter's starting sizes from it,
// 4 × 200 = 800 pixels for the pages and 200 for the sketch.
constexpr int kSkthMinWidth = 200;

// Every widget the card builds is made here. It is parented to `parent`, so Qt deletes it with the
// card, and it gets an object name matching the member or panel it fills.
template<class Control> Control *named(QWidget *parent, const QString &name)
{
    auto *control = new Control(parent);
    control->setObjectName(name);
    return control;
}

// A named label with its caption. Its parent's layout places it.
QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *lb = named<QLabel>(parent, name);
    lb->setText(text);
    return lb;
}

// Header edits show and write fields of the list row through `DM().dsLst`, so the data module must
// exist before the card is constructed.
template<class Edit> Edit *bound(QWidget *parent, const QString &name, const QString &field)
{
    auto *edit = named<Edit>(parent, name);
    edit->SetDataSource(&DM().dsLst);
    edit->SetDataField(field);
    return edit;
}

// A combo that writes `field` of the list row. It picks among the rows of `list` by `key` and
// shows `shown`. For example, `lcbRecTp` stores `RecTpID` of the chosen `dsRecTp` row into `RecTp`
// and displays its `RecTpNm`.
controls::DBLookupComboBox *lookupBox(QWidget *parent, const QString &name, const QString &field,
                                      dataset::TDataSource *list, const QString &key, const QString &shown)
{
    auto *box = bound<controls::DBLookupComboBox>(parent, name, field);
    box->SetListSource(list);
    box->SetKeyField(key);
    box->SetListField(shown);
    return box;
}

/// A line grid; a column without a field is a read-only spacer (grey, no title).
TvemraDBGrid *lineGrid(QWidget *parent, const QString &name, dataset::TDataSource *source,
                       const std::vector<std::tuple<QString, QString, int>> &columns, const QStringList &readOnly)
{
    // Columns are added in the order given, each as (field, title, width). `source` may be null;
    // such a grid is built without data here.
    auto *grid = named<TvemraDBGrid>(parent, name);
    for (const auto &[field, title, width] : columns) {
        controls::DBGridColumn &column = grid->AddColumn(field, title, width);
        // A column is read-only when it is a spacer or its field is listed in `readOnly`. A field
        // missing from `readOnly` stays editable as long as the grid options allow editing.
        column.ReadOnly = field.isEmpty() || readOnly.contains(field);
        // Spacers take the parent palette's disabled-text colour, so they read as separators
        // rather than data.
        if (field.isEmpty())
            column.Color = parent->palette().color(QPalette::Disabled, QPalette::Text);
    }
    // Announced once, after every column exists, and before the data source is set.
    grid->ColumnsChanged();
    grid->SetDataSource(source);
    return grid;
}

/// A line page: the new, edit and delete buttons above the grid; the bar, for more buttons.
QHBoxLayout *page(gui::TabPage *tab, QWidget *grid, std::initializer_list<std::pair<QToolButton **, QString>> buttons)
{
    // The vertical layout belongs to the tab. The buttons go in a bar above the grid, and the grid
    // takes all the remaining height.
    auto *v = new QVBoxLayout(tab);
    auto *bar = new QHBoxLayout;
    // Icons follow the button order: new, edit, delete. The index wraps every three, so a fourth
    // button would get the new icon again. Every call in this file passes exactly three buttons.
    const TThemeIcon icons[] = {themeicons::kNew, themeicons::kEdit, themeicons::kDelete};
    int i = 0;
    for (const auto &[button, name] : buttons) {
        *button = named<QToolButton>(tab, name);
        (*button)->setIcon(themeIcon(icons[i++ % 3]));
        bar->addWidget(*button);
    }
    // The stretch keeps the buttons packed to the left. Widgets inserted into the returned bar at
    // index 3 land after the three buttons and before the stretch.
    bar->addStretch(1);
    v->addLayout(bar);
    v->addWidget(grid, 1);
    return bar;
}

} // namespace

// The card is three stacked panels: the header, the pages with the sketch, and the totals with OK
// and Cancel.
TframCard::TframCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"framCard"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pnlDtlsInfo = named<QWidget>(this, u"pnlDtlsInfo"_s);
    buildHeader(pnlDtlsInfo);
    auto *pnlDtlsPC = named<QWidget>(this, u"pnlDtlsPC"_s);
    buildTabs(pnlDtlsPC);
    auto *pnlDtlsBtns = named<QWidget>(this, u"pnlDtlsBtns"_s);
    buildBottom(pnlDtlsBtns);
    layout->addWidget(pnlDtlsInfo);
    // Only the pages grow with the window. The header and the bottom panel keep the height their
    // contents ask for.
    layout->addWidget(pnlDtlsPC, 1);
    layout->addWidget(pnlDtlsBtns);
    // Line and money handlers are connected only after every panel is built, because they connect
    // to widgets made in `buildTabs` and `buildBottom`.
    connectLines();
    connectMny();
    // The speed buttons of the client and of the materials mode are not locked either.
    CardLockExcl = {btDtlsCancel, btDtlsOK,     btAddDtlsMny, btEdtDtlsMny, btDelDtlsMny,
                    dbgDtlsCsh,   btClntFromHB, btClntToHB,   btTMCSmplMode};
}

// The four boxes sit side by side. Client and info take two shares of spare width each, notes one
// share, and the document box keeps its natural width.
void TframCard::buildHeader(QWidget *parent)
{
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);
    buildDocBox(parent);
    buildClntBox(parent);
    buildInfoBox(parent);
    buildNtsBox(parent);
    row->addWidget(gbDocDtls);
    row->addWidget(gbClnt, 2);
    row->addWidget(gbInfo, 2);
    row->addWidget(gbNts, 1);
    // Connected after all four boxes exist, since the handlers connect to the clear and client
    // buttons.
    connectHeader();
}

// A five-row grid. Most edits span columns 1 and 2, but the out-date row splits them between the
// date edit and its clear button.
void TframCard::buildDocBox(QWidget *parent)
{
    TDM &dm = DM();
    gbDocDtls = named<QGroupBox>(parent, u"gbDocDtls"_s);
    gbDocDtls->setTitle(u"Реквизиты"_s);
    auto *doc = new QGridLayout(gbDocDtls);
    lcbRecTp = lookupBox(gbDocDtls, u"lcbRecTp"_s, u"RecTp"_s, &dm.dsRecTp, u"RecTpID"_s, u"RecTpNm"_s);
    lbDocDt = label(gbDocDtls, u"lbDocDt"_s, u"Дата приема\n(оприходования материалов)"_s);
    dbeDocDt = bound<TvemraDBDateEdit>(gbDocDtls, u"dbeDocDt"_s, u"Dt"_s);
    dbeDocN = bound<controls::DBEdit>(gbDocDtls, u"dbeDocN"_s, u"N"_s);
    lbOutDt = label(gbDocDtls, u"lbOutDt"_s, u"Дата выдачи\n(списания материалов)"_s);
    dbeOutDt = bound<TvemraDBDateEdit>(gbDocDtls, u"dbeOutDt"_s, u"ODt"_s);
    btClearOutDt = named<QToolButton>(gbDocDtls, u"btClearOutDt"_s);
    btClearOutDt->setText(u"X"_s);
    btClearOutDt->setToolTip(u"Очистить дату выдачи заказа (сделать этот заказ не выданным)"_s);
    lbServ = label(gbDocDtls, u"lbServ"_s, u"Услуга:"_s);
    lcbServ = lookupBox(gbDocDtls, u"lcbServ"_s, u"ServTp"_s, &dm.dsServTp, u"ServTpID"_s, u"Nm"_s);
    doc->addWidget(label(gbDocDtls, u"lbRecTp"_s, u"Тип документа:"_s), 0, 0);
    doc->addWidget(lcbRecTp, 0, 1, 1, 2);
    doc->addWidget(lbDocDt, 1, 0);
    doc->addWidget(dbeDocDt, 1, 1, 1, 2);
    doc->addWidget(label(gbDocDtls, u"lbDocN"_s, u"Номер документа"_s), 2, 0);
    doc->addWidget(dbeDocN, 2, 1, 1, 2);
    doc->addWidget(lbOutDt, 3, 0);
    doc->addWidget(dbeOutDt, 3, 1);
    doc->addWidget(btClearOutDt, 3, 2);
    doc->addWidget(lbServ, 4, 0);
    doc->addWidget(lcbServ, 4, 1, 1, 2);
    // An empty stretch row under row 4 keeps the fields at the top of the box when it grows
    // taller.
    doc->setRowStretch(5, 1);
}

// The client edits look names, addresses and phones up in `dsClnt` by `ClntID`. Unlike the other
// header edits, they get no data source of the list row here.
void TframCard::buildClntBox(QWidget *parent)
{
    TDM &dm = DM();
    gbClnt = named<QGroupBox>(parent, u"gbClnt"_s);
    gbClnt->setTitle(u"Клиент"_s);
    auto *clnt = new QGridLayout(gbClnt);
    // Three parallel arrays (names with lookup fields, captions, member slots) indexed together by
    // the loop below. They must keep the same length and order.
    const std::pair<const char16_t *, const char16_t *> clntEditNames[] = {
        {u"dbleClntNm", u"Nm"}, {u"dbleClntAdr", u"Adr"}, {u"dbleClntTel", u"Tel"}};
    const QString clntCaptions[] = {u"ФИО:"_s, u"Адрес:"_s, u"Тел.:"_s};
    TvemraDBLookupEdit **edits[] = {&dbleClntNm, &dbleClntAdr, &dbleClntTel};
    for (int i = 0; i < 3; ++i) {
        auto *edit = named<TvemraDBLookupEdit>(gbClnt, QString::fromUtf16(clntEditNames[i].first));
        edit->SetLookupSource(&dm.dsClnt);
        edit->SetLookupField(u"ClntID"_s);
        edit->SetLookupDisplay(QString::fromUtf16(clntEditNames[i].second));
        // Text that matches no client in the book is still accepted, so a new client can be typed
        // in directly.
        edit->SetOnlyFromListValues(false);
        *edits[i] = edit;
        clnt->addWidget(new QLabel(clntCaptions[i], gbClnt), i, 0);
        clnt->addWidget(edit, i, 1);
    }
    btClntFromHB = named<QToolButton>(gbClnt, u"btClntFromHB"_s);
    btClntFromHB->setToolTip(u"Взять данные о клиенте из справочника клиентов..."_s);
    btClntFromHB->setIcon(themeIcon(themeicons::kRefBooks));
    btClntToHB = named<QToolButton>(gbClnt, u"btClntToHB"_s);
    btClntToHB->setToolTip(u"Добавить текущие данные о клиенте в справочник..."_s);
    btClntToHB->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // The book buttons sit beside the name and address rows, in column 2.
    clnt->addWidget(btClntFromHB, 0, 2);
    clnt->addWidget(btClntToHB, 1, 2);
    clnt->setColumnStretch(1, 1);
    // Row 3 is empty. Its stretch keeps the three edits at the top.
    clnt->setRowStretch(3, 1);
}

// A seven-row grid of label/edit pairs. The price, UIN and count labels are kept as members,
// unlike the first four.
void TframCard::buildInfoBox(QWidget *parent)
{
    TDM &dm = DM();
    gbInfo = named<QGroupBox>(parent, u"gbInfo"_s);
    gbInfo->setTitle(u"Сведения"_s);
    auto *info = new QGridLayout(gbInfo);
    lcbDocSts = lookupBox(gbInfo, u"lcbDocSts"_s, u"LSts"_s, &dm.dsStsDtls, u"StsID"_s, u"StsNm"_s);
    lcbBrnd = lookupBox(gbInfo, u"lcbBrnd"_s, u"Brnd"_s, &dm.dsBrnd, u"BrndID"_s, u"BrndNm"_s);
    lcbTp = lookupBox(gbInfo, u"lcbTp"_s, u"DvcTp"_s, &dm.dsDvcTp, u"DvcTpID"_s, u"DvcTpNm"_s);
    dbeDvcNm = bound<controls::DBEdit>(gbInfo, u"dbeDvcNm"_s, u"DvcNm"_s);
    lbPrcIn = label(gbInfo, u"lbPrcIn"_s, u"Цена закупки:"_s);
    dbePrcIn = bound<controls::DBEdit>(gbInfo, u"dbePrcIn"_s, u"PrcIn"_s);
    lbUIN = label(gbInfo, u"lbUIN"_s, u"УИН/ИНП:"_s);
    dbeUIN = bound<controls::DBEdit>(gbInfo, u"dbeUIN"_s, u"UIN"_s);
    lbPrtQnt = label(gbInfo, u"lbPrtQnt"_s, u"Кол-во изд.:"_s);
    dbePrtQnt = bound<controls::DBEdit>(gbInfo, u"dbePrtQnt"_s, u"PrtQnt"_s);
    const std::pair<QWidget *, QWidget *> infoRows[] = {
        {label(gbInfo, u"lbDocSts"_s, u"Статус:"_s), lcbDocSts},
        {label(gbInfo, u"lbBrnd"_s, u"Изготовитель:"_s), lcbBrnd},
        {label(gbInfo, u"lbTp"_s, u"Тип:"_s), lcbTp},
        {label(gbInfo, u"lbDvcNm"_s, u"Наименование \nизделия:"_s), dbeDvcNm},
        {lbPrcIn, dbePrcIn},
        {lbUIN, dbeUIN},
        {lbPrtQnt, dbePrtQnt}};
    // After the loop `r` is 7, one past the last row, so the stretch goes to an empty row under
    // the pairs.
    int r = 0;
    for (const auto &[lb, edit] : infoRows) {
        info->addWidget(lb, r, 0);
        info->addWidget(edit, r++, 1);
    }
    info->setColumnStretch(1, 1);
    info->setRowStretch(r, 1);
}

void TframCard::buildNtsBox(QWidget *parent)
{
    gbNts = named<QGroupBox>(parent, u"gbNts"_s);
    gbNts->setTitle(u"Примечания"_s);
    dbmNts = bound<controls::DBMemo>(gbNts, u"dbmNts"_s, u"Nts"_s);
    (new QVBoxLayout(gbNts))->addWidget(dbmNts);
}

void TframCard::connectHeader()
{
    // Each click handler runs through `gui::atBoundary` with the card, as every handler connected
    // in this file does.
    connect(btClearOutDt, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btClearOutDtClick(); }); });
    connect(btClntFromHB, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btClntFromHBClick(); }); });
    connect(btClntToHB, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btClntToHBClick(); }); });
    // The type change (a write-off's batch and count, the status reset) writes the type itself.
    lcbRecTp->OnUserChoice = [this](const QVariant &) { gui::atBoundary(this, [&] { lcbRecTpChange(); }); };
}

// The page control goes into the splitter first and the sketch panel second. `buildSkth` relies on
// that order, since it addresses the sketch as splitter index 1.
void TframCard::buildTabs(QWidget *parent)
{
    auto *layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(parent);
    layout->addWidget(splitter);
    pcDtls = named<gui::PageControl>(splitter, u"pcDtls"_s);
    tsDtlsTMC = pcDtls->addPage(u"tsDtlsTMC"_s, u"Материалы"_s);
    tsWrkTMC = pcDtls->addPage(u"tsWrkTMC"_s, u"Работы"_s);
    tsDtlsADt = pcDtls->addPage(u"tsDtlsADt"_s, u"Прочие данные"_s);
    tsDtlsMny = pcDtls->addPage(u"tsDtlsMny"_s, u"Деньги"_s);
    tsFls = pcDtls->addPage(u"tsFls"_s, u"Файлы"_s);
    // The grids must exist before `setLineGridOptions` configures them. `connectTabs` needs
    // `btTMCSmplMode` and `framDBFlsList`, so it runs last.
    buildTMCPage();
    buildLinePages();
    setLineGridOptions();
    buildFlsPage();
    buildSkth(splitter);
    connectTabs();
}

/// The materials page: three grids of the same lines (simple, extended, a batch's), one shown at a time.
void TframCard::buildTMCPage()
{
    // Column titles are parts separated by `|`. The `out` prefix gives every written-off column
    // the same leading part.
    TDM &dm = DM();
    nbDtlsTMC = named<QStackedWidget>(tsDtlsTMC, u"nbDtlsTMC"_s);
    const QString out = u"Списано (выдано)|"_s;
    // Only the batch grid is bound here, to `dsDvc_TMCMv`. Its written-off total, in-article and
    // loss-in-grams columns are read-only.
    dbgTMCArt = lineGrid(nbDtlsTMC, u"dbgTMCArt"_s, &dm.dsDvc_TMCMv,
                         {{u"clcFullTMCNm"_s, u"Материал"_s, 220},
                          {QString(), QString(), 3},
                          {u"IBQnt"_s, u"Оприходовано (получено)|В граммах"_s, 170},
                          {QString(), QString(), 3},
                          {u"Loss"_s, out + u"Потери(%)"_s, 125},
                          {u"BQnt"_s, out + u"В граммах|Всего"_s, 125},
                          {u"InArt"_s, out + u"В граммах|В том числе|В изделии"_s, 125},
                          {u"Rmd"_s, out + u"В граммах|В том числе|Остатки"_s, 125},
                          {u"clcLoss"_s, out + u"В граммах|В том числе|Потери"_s, 125},
                          {QString(), QString(), 3},
                          {u"PrcIn"_s, u"Цена|Покупка"_s, 80},
                          {u"PrcOut"_s, u"Цена|Продажа"_s, 80}},
                         {u"BQnt"_s, u"InArt"_s, u"clcLoss"_s});
    // Built without a data source. Quantity and unit columns appear both under received and under
    // written off, while the unit name and the loss in grams stay read-only.
    dbgTMC = lineGrid(nbDtlsTMC, u"dbgTMC"_s, nullptr,
                      {{u"clcFullTMCNm"_s, u"Материал"_s, 200},
                       {u"Nts"_s, u"Описание ценностей и дефектов"_s, 200},
                       {QString(), QString(), 3},
                       {u"IQnt"_s, u"Оприходовано (получено)|В ед. изм. материала|Кол-во"_s, 80},
                       {u"clcUntNm"_s, u"Оприходовано (получено)|В ед. изм. материала|Ед.изм."_s, 70},
                       {u"IBQnt"_s, u"Оприходовано (получено)|В граммах|Всего"_s, 90},
                       {QString(), QString(), 3},
                       {u"Loss"_s, out + u"Потери\n(%)"_s, 70},
                       {u"Qnt"_s, out + u"В ед. изм. материала|Кол-во"_s, 80},
                       {u"clcUntNm"_s, out + u"В ед. изм. материала|Ед.изм."_s, 70},
                       {u"BQnt"_s, out + u"В граммах|Всего"_s, 80},
                       {u"InArt"_s, out + u"В граммах|В том числе|В изделии"_s, 80},
                       {u"Rmd"_s, out + u"В граммах|В том числе|Остатки"_s, 80},
                       {u"clcLoss"_s, out + u"В граммах|В том числе|Потери"_s, 80},
                       {QString(), QString(), 3},
                       {u"PrcIn"_s, u"Цена|Покупка"_s, 80},
                       {u"PrcOut"_s, u"Цена|Продажа"_s, 80}},
                      {u"clcUntNm"_s, u"clcLoss"_s});
    // Six plain columns with no spacers and nothing read-only.
    dbgTMCSmpl = lineGrid(nbDtlsTMC, u"dbgTMCSmpl"_s, nullptr,
                          {{u"clcFullTMCNm"_s, u"Материал"_s, 260},
                           {u"Nts"_s, u"Описание ценностей и дефектов"_s, 260},
                           {u"IBQnt"_s, u"Получено(гр.)"_s, 100},
                           {u"Loss"_s, u"Потери(%)"_s, 80},
                           {u"InArt"_s, u"Выдано клиенту|Выдано в изделии(гр.)"_s, 160},
                           {u"Rmd"_s, u"Выдано клиенту|Выдано остатками(гр.)"_s, 160}},
                          {});
    // The insertion order fixes the stack indices: 0 is the simple grid, 1 the extended one, 2 the
    // batch's.
    nbDtlsTMC->addWidget(dbgTMCSmpl);
    nbDtlsTMC->addWidget(dbgTMC);
    nbDtlsTMC->addWidget(dbgTMCArt);
    // The page is laid out only after the stack holds all three grids. Its new, edit and delete
    // buttons serve whichever grid is shown.
    QHBoxLayout *tmcBar = page(tsDtlsTMC, nbDtlsTMC,
                               {{&btAddTMC, u"btAddTMC"_s}, {&btEdtTMC, u"btEdtTMC"_s}, {&btDelTMC, u"btDelTMC"_s}});
    btTMCSmplMode = named<QToolButton>(tsDtlsTMC, u"btTMCSmplMode"_s);
    btTMCSmplMode->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Index 3 puts the mode button after delete and before the bar's stretch.
    tmcBar->insertWidget(3, btTMCSmplMode);
}

/// The works, other data and money pages.
void TframCard::buildLinePages()
{
    TDM &dm = DM();
    // The article column is read-only. Amount and photo columns are editable unless the grid
    // itself refuses edits.
    dbgWrk = lineGrid(tsWrkTMC, u"dbgWrk"_s, &dm.dsDvc_Wrk,
                      {{u"luArt"_s, u"Артикул"_s, 80},
                       {u"luWrk"_s, u"Наименование работ"_s, 260},
                       {u"Cntnt"_s, u"Проба"_s, 60},
                       {u"Qnt"_s, u"Кол-во"_s, 70},
                       {u"Prc"_s, u"Цена"_s, 90},
                       {u"clcAmnt"_s, u"Сумма"_s, 90},
                       {u"Foto"_s, u"Артикул и эскиз"_s, 120},
                       {u"Nts"_s, u"Примечания"_s, 200}},
                      {u"luArt"_s});
    page(tsWrkTMC, dbgWrk,
         {{&btAddTMCWrk, u"btAddTMCWrk"_s}, {&btEdtTMCWrk, u"btEdtTMCWrk"_s}, {&btDelTMCWrk, u"btDelTMCWrk"_s}});
    dbgDtlsADt = lineGrid(tsDtlsADt, u"dbgDtlsADt"_s, &dm.dsDvc_ADt,
                          {{u"luADtNm"_s, u"Наименование"_s, 220}, {u"Vle"_s, u"Значение"_s, 320}}, {});
    page(tsDtlsADt, dbgDtlsADt, {{&btAddADt, u"btAddADt"_s}, {&btEdtADt, u"btEdtADt"_s}, {&btDelADt, u"btDelADt"_s}});
    // Five columns, counting the 18-pixel spacer after the date. Only the link text is read-only.
    dbgDtlsCsh = lineGrid(tsDtlsMny, u"dbgDtlsCsh"_s, &dm.dsDvc_Csh,
                          {{u"Dt"_s, u"Дата"_s, 120},
                           {QString(), QString(), 18},
                           {u"Amt"_s, u"Сумма"_s, 100},
                           {u"Nts"_s, u"Примечания"_s, 240},
                           {u"clcLnk"_s, u"Привязка"_s, 360}},
                          {u"clcLnk"_s});
    // The link's long text takes the room the date, the sum and the note do not need.
    controls::fillWithColumn(*dbgDtlsCsh, dbgDtlsCsh->ColumnCount() - 1);
    page(tsDtlsMny, dbgDtlsCsh,
         {{&btAddDtlsMny, u"btAddDtlsMny"_s}, {&btEdtDtlsMny, u"btEdtDtlsMny"_s}, {&btDelDtlsMny, u"btDelDtlsMny"_s}});
}

void TframCard::setLineGridOptions()
{
    // Lines come from the tool bars' commands only; only money lines may be deleted from their grid.
    using namespace controls;
    const DBGridOptions lines = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines
                                | dgAlwaysShowSelection | dgConfirmDelete | dgDisableInsert;
    // The three materials grids share the same settings whichever one is shown.
    for (TvemraDBGrid *grid : {dbgTMCSmpl, dbgTMC, dbgTMCArt}) {
        // Materials grids allow no column moves. Their delete goes through the page's button only.
        grid->SetOptions(lines | dgTabs | dgDisableDelete);
        grid->SetPostOnEnterPress(true);
        // Column 0 of each is `clcFullTMCNm`.
        grid->Column(0).ButtonStyle = ColumnButtonStyle::cbsEllipsis; // the material is picked in its book
    }
    dbgWrk->SetOptions(lines | dgColumnMove | dgDisableDelete);
    dbgWrk->SetPostOnEnterPress(true);
    // Column 1 is `luWrk`, since column 0 is the article.
    dbgWrk->Column(1).ButtonStyle = ColumnButtonStyle::cbsEllipsis; // the work is picked in its book
    // The other-data grid does not post its row on Enter, unlike the line grids around it.
    dbgDtlsADt->SetOptions(lines | dgColumnMove | dgTabs | dgDisableDelete);
    // The money grid alone lacks `dgDisableDelete`. A delete there is confirmed first, through
    // `dgConfirmDelete`.
    dbgDtlsCsh->SetOptions(lines | dgColumnMove | dgTabs);
    dbgDtlsCsh->SetPostOnEnterPress(true);
}

void TframCard::buildFlsPage()
{
    // The files frame fills its tab with no margins.
    auto *fls = new QVBoxLayout(tsFls);
    fls->setContentsMargins(0, 0, 0, 0);
    framDBFlsList = named<TframDBFlsLst>(tsFls, u"framDBFlsList"_s);
    fls->addWidget(framDBFlsList);
}

void TframCard::connectTabs()
{
    // The mode button switches which materials grid the stack shows.
    connect(btTMCSmplMode, &QToolButton::clicked, this,
            [this] { gui::atBoundary(this, [&] { btTMCSmplModeClick(); }); });
    // The tab is enabled only for a stored item; should the frame still meet a new one, it is stored first
    // so that no file lands outside an item's own folder.
    framDBFlsList->SetPostItem([] {
        // The frame calls this for the id of the item whose folder it uses.
        TDM &dm = DM();
        // A row still in insert state has no stored id yet, so it is posted first. Any other state
        // is read as it stands.
        if (dm.qrLst.State() == dataset::TDataSetState::dsInsert)
            dm.qrLst.Post();
        // The item's `DvcID`, converted by `TDM::VarToID`.
        return TDM::VarToID(dm.qrLst.FieldByName(u"DvcID"_s).Value());
    });
    // The show and hide hooks open and close the folder listing with the tab.
    tsFls->onShow = [this] { gui::atBoundary(this, [&] { tsFlsShow(); }); };
    tsFls->onHide = [this] { gui::atBoundary(this, [&] { tsFlsHide(); }); };
}

/// The sketch beside the pages.
void TframCard::buildSkth(QSplitter *splitter)
{
    // A caption above the image label, which takes all the height left.
    auto *pnlSkth = named<QWidget>(splitter, u"pnlSkth"_s);
    auto *skth = new QVBoxLayout(pnlSkth);
    skth->addWidget(label(pnlSkth, u"lbSkth"_s, u"Эскиз"_s));
    imgSkth = named<QLabel>(pnlSkth, u"imgSkth"_s);
    imgSkth->setAlignment(Qt::AlignCenter);
    imgSkth->setFrameShape(QFrame::StyledPanel);
    skth->addWidget(imgSkth, 1);
    // The grids would take every pixel: the sketch keeps a width it can be seen at.
    pnlSkth->setMinimumWidth(kSkthMinWidth);
    // The sketch cannot be dragged closed. When the window widens, spare width goes 4 : 1 to the
    // pages and the sketch.
    splitter->setCollapsible(1, false);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({4 * kSkthMinWidth, kSkthMinWidth});
}

// The totals fill the left of the row and the buttons stack at the bottom right.
void TframCard::buildBottom(QWidget *parent)
{
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);
    auto *pnlTtlInfo = named<QWidget>(parent, u"pnlTtlInfo"_s);
    auto *ttl = new QGridLayout(pnlTtlInfo);
    ttl->setContentsMargins(0, 0, 0, 0);
    mTtlIn = named<QPlainTextEdit>(pnlTtlInfo, u"mTtlIn"_s);
    mTtlOut = named<QPlainTextEdit>(pnlTtlInfo, u"mTtlOut"_s);
    // Both total memos are display-only and capped at five text lines, so they cannot crowd out
    // the pages.
    for (QPlainTextEdit *memo : {mTtlIn, mTtlOut}) {
        memo->setReadOnly(true);
        memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 5);
    }
    lbTtl = named<QLabel>(pnlTtlInfo, u"lbTtl"_s);
    lbTtl->setWordWrap(true);
    // Room for both lines of the totals at all times, so the pages above keep their height as they change.
    lbTtl->setMinimumHeight(2 * lbTtl->fontMetrics().lineSpacing());
    ttl->addWidget(mTtlIn, 0, 0);
    ttl->addWidget(mTtlOut, 0, 1);
    // The totals label spans both memo columns under them.
    ttl->addWidget(lbTtl, 1, 0, 1, 2);
    btDtlsOK = named<QPushButton>(parent, u"btDtlsOK"_s);
    btDtlsOK->setText(u"OK"_s);
    btDtlsCancel = named<QPushButton>(parent, u"btDtlsCancel"_s);
    btDtlsCancel->setText(u"Отмена"_s);
    row->addWidget(pnlTtlInfo, 1);
    auto *buttons = new QVBoxLayout;
    // The stretch pushes OK and Cancel to the bottom of the panel.
    buttons->addStretch(1);
    buttons->addWidget(btDtlsOK);
    buttons->addWidget(btDtlsCancel);
    row->addLayout(buttons);
    // OK passes `true`, so it saves and leaves the card.
    connect(btDtlsOK, &QPushButton::clicked, this, [this] { gui::atBoundary(this, [&] { btDtlsOKClick(true); }); });
    connect(btDtlsCancel, &QPushButton::clicked, this, [this] { gui::atBoundary(this, [&] { btDtlsCancelClick(); }); });
}
