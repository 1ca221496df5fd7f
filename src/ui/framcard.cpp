#include "ui/framcard.h"

#include "controls/dbedit.h"
#include "controls/dblookupcombobox.h"
#include "controls/dbmemo.h"
#include "controls/vemradateedit.h"
#include "controls/vemradbgrid.h"
#include "controls/vemradblookupedit.h"
#include "core/cardttl.h"
#include "core/dm.h"
#include "core/formats.h"
#include "core/login.h"
#include "core/rectypes.h"
#include "core/usrprm.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "ui/framdbflslst.h"
#include "ui/frmhdbk.h"
#include "ui/refbooks.h"
#include "ui/windowregistry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

template<class Control> Control *named(QWidget *parent, const QString &name)
{
    auto *control = new Control(parent);
    control->setObjectName(name);
    return control;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *lb = named<QLabel>(parent, name);
    lb->setText(text);
    return lb;
}

template<class Edit> Edit *bound(QWidget *parent, const QString &name, const QString &field)
{
    auto *edit = named<Edit>(parent, name);
    edit->SetDataSource(&DM().dsLst);
    edit->SetDataField(field);
    return edit;
}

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
    auto *grid = named<TvemraDBGrid>(parent, name);
    for (const auto &[field, title, width] : columns) {
        controls::DBGridColumn &column = grid->AddColumn(field, title, width);
        column.ReadOnly = field.isEmpty() || readOnly.contains(field);
        if (field.isEmpty())
            column.Color = parent->palette().color(QPalette::Disabled, QPalette::Text);
    }
    grid->ColumnsChanged();
    grid->SetDataSource(source);
    return grid;
}

/// The statuses a record type offers.
QString stsIdsOf(int recTp)
{
    switch (recTp) {
    case rtRcpt: return u"1,2,3,4"_s;
    case rtCard: return u"1,5,6"_s;
    case rtPrtIn: return u"1"_s;
    case rtPrtOut: return u"5,6"_s;
    }
    return {};
}

bool editing(const dataset::TDataSet &ds)
{
    return ds.State() == dataset::TDataSetState::dsEdit || ds.State() == dataset::TDataSetState::dsInsert;
}

} // namespace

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
    layout->addWidget(pnlDtlsPC, 1);
    layout->addWidget(pnlDtlsBtns);
    connectLines();
    connectMny();
    // The speed buttons of the client and of the materials mode are not locked either.
    CardLockExcl = {btDtlsCancel, btDtlsOK,     btAddDtlsMny, btEdtDtlsMny, btDelDtlsMny,
                    dbgDtlsCsh,   btClntFromHB, btClntToHB,   btTMCSmplMode};
}

void TframCard::buildHeader(QWidget *parent)
{
    TDM &dm = DM();
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);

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
    doc->setRowStretch(5, 1);

    gbClnt = named<QGroupBox>(parent, u"gbClnt"_s);
    gbClnt->setTitle(u"Клиент"_s);
    auto *clnt = new QGridLayout(gbClnt);
    const std::pair<const char16_t *, const char16_t *> clntEditNames[] = {
        {u"dbleClntNm", u"Nm"}, {u"dbleClntAdr", u"Adr"}, {u"dbleClntTel", u"Tel"}};
    const QString clntCaptions[] = {u"ФИО:"_s, u"Адрес:"_s, u"Тел.:"_s};
    TvemraDBLookupEdit **edits[] = {&dbleClntNm, &dbleClntAdr, &dbleClntTel};
    for (int i = 0; i < 3; ++i) {
        auto *edit = named<TvemraDBLookupEdit>(gbClnt, QString::fromUtf16(clntEditNames[i].first));
        edit->SetLookupSource(&dm.dsClnt);
        edit->SetLookupField(u"ClntID"_s);
        edit->SetLookupDisplay(QString::fromUtf16(clntEditNames[i].second));
        edit->SetOnlyFromListValues(false);
        *edits[i] = edit;
        clnt->addWidget(new QLabel(clntCaptions[i], gbClnt), i, 0);
        clnt->addWidget(edit, i, 1);
    }
    btClntFromHB = named<QToolButton>(gbClnt, u"btClntFromHB"_s);
    btClntFromHB->setToolTip(u"Взять данные о клиенте из справочника клиентов..."_s);
    btClntFromHB->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btClntToHB = named<QToolButton>(gbClnt, u"btClntToHB"_s);
    btClntToHB->setToolTip(u"Добавить текущие данные о клиенте в справочник..."_s);
    btClntToHB->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    clnt->addWidget(btClntFromHB, 0, 2);
    clnt->addWidget(btClntToHB, 1, 2);
    clnt->setColumnStretch(1, 1);
    clnt->setRowStretch(3, 1);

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
    int r = 0;
    for (const auto &[lb, edit] : infoRows) {
        info->addWidget(lb, r, 0);
        info->addWidget(edit, r++, 1);
    }
    info->setColumnStretch(1, 1);
    info->setRowStretch(r, 1);

    gbNts = named<QGroupBox>(parent, u"gbNts"_s);
    gbNts->setTitle(u"Примечания"_s);
    dbmNts = bound<controls::DBMemo>(gbNts, u"dbmNts"_s, u"Nts"_s);
    (new QVBoxLayout(gbNts))->addWidget(dbmNts);

    row->addWidget(gbDocDtls);
    row->addWidget(gbClnt, 2);
    row->addWidget(gbInfo, 2);
    row->addWidget(gbNts, 1);

    connect(btClearOutDt, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btClearOutDtClick(); }); });
    connect(btClntFromHB, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btClntFromHBClick(); }); });
    connect(btClntToHB, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btClntToHBClick(); }); });
    connect(lcbRecTp, &QComboBox::activated, this, [this] { gui::atBoundary(this, [&] { lcbRecTpChange(); }); });
}

void TframCard::buildTabs(QWidget *parent)
{
    TDM &dm = DM();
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

    auto page = [this](gui::TabPage *tab, QWidget *grid,
                       std::initializer_list<std::pair<QToolButton **, QString>> buttons) {
        auto *v = new QVBoxLayout(tab);
        auto *bar = new QHBoxLayout;
        const int icons[] = {QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogDetailedView, QStyle::SP_TrashIcon};
        int i = 0;
        for (const auto &[button, name] : buttons) {
            *button = named<QToolButton>(tab, name);
            (*button)->setIcon(style()->standardIcon(QStyle::StandardPixmap(icons[i++ % 3])));
            bar->addWidget(*button);
        }
        bar->addStretch(1);
        v->addLayout(bar);
        v->addWidget(grid, 1);
        return bar;
    };
    nbDtlsTMC = named<QStackedWidget>(tsDtlsTMC, u"nbDtlsTMC"_s);
    const QString out = u"Списано (выдано)|"_s;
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
    dbgTMCSmpl = lineGrid(nbDtlsTMC, u"dbgTMCSmpl"_s, nullptr,
                          {{u"clcFullTMCNm"_s, u"Материал"_s, 260},
                           {u"Nts"_s, u"Описание ценностей и дефектов"_s, 260},
                           {u"IBQnt"_s, u"Получено(гр.)"_s, 100},
                           {u"Loss"_s, u"Потери(%)"_s, 80},
                           {u"InArt"_s, u"Выдано клиенту|Выдано в изделии(гр.)"_s, 160},
                           {u"Rmd"_s, u"Выдано клиенту|Выдано остатками(гр.)"_s, 160}},
                          {});
    nbDtlsTMC->addWidget(dbgTMCSmpl);
    nbDtlsTMC->addWidget(dbgTMC);
    nbDtlsTMC->addWidget(dbgTMCArt);
    QHBoxLayout *tmcBar = page(tsDtlsTMC, nbDtlsTMC,
                               {{&btAddTMC, u"btAddTMC"_s}, {&btEdtTMC, u"btEdtTMC"_s}, {&btDelTMC, u"btDelTMC"_s}});
    btTMCSmplMode = named<QToolButton>(tsDtlsTMC, u"btTMCSmplMode"_s);
    btTMCSmplMode->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tmcBar->insertWidget(3, btTMCSmplMode);
    connect(btTMCSmplMode, &QToolButton::clicked, this,
            [this] { gui::atBoundary(this, [&] { btTMCSmplModeClick(); }); });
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
    dbgDtlsCsh = lineGrid(tsDtlsMny, u"dbgDtlsCsh"_s, &dm.dsDvc_Csh,
                          {{u"Dt"_s, u"Дата"_s, 120},
                           {QString(), QString(), 18},
                           {u"Amt"_s, u"Сумма"_s, 100},
                           {u"Nts"_s, u"Примечания"_s, 240},
                           {u"clcLnk"_s, u"Привязка"_s, 240}},
                          {u"clcLnk"_s});
    page(tsDtlsMny, dbgDtlsCsh,
         {{&btAddDtlsMny, u"btAddDtlsMny"_s}, {&btEdtDtlsMny, u"btEdtDtlsMny"_s}, {&btDelDtlsMny, u"btDelDtlsMny"_s}});
    auto *fls = new QVBoxLayout(tsFls);
    fls->setContentsMargins(0, 0, 0, 0);
    framDBFlsList = named<TframDBFlsLst>(tsFls, u"framDBFlsList"_s);
    fls->addWidget(framDBFlsList);
    // The tab is enabled only for a stored item; should the frame still meet a new one, it is stored first
    // so that no file lands outside an item's own folder.
    framDBFlsList->SetPostItem([] {
        TDM &dm = DM();
        if (dm.qrLst.State() == dataset::TDataSetState::dsInsert)
            dm.qrLst.Post();
        return TDM::VarToID(dm.qrLst.FieldByName(u"DvcID"_s).Value());
    });
    tsFls->onShow = [this] { gui::atBoundary(this, [&] { tsFlsShow(); }); };
    tsFls->onHide = [this] { gui::atBoundary(this, [&] { tsFlsHide(); }); };

    auto *pnlSkth = named<QWidget>(splitter, u"pnlSkth"_s);
    auto *skth = new QVBoxLayout(pnlSkth);
    skth->addWidget(label(pnlSkth, u"lbSkth"_s, u"Эскиз"_s));
    imgSkth = named<QLabel>(pnlSkth, u"imgSkth"_s);
    imgSkth->setAlignment(Qt::AlignCenter);
    imgSkth->setFrameShape(QFrame::StyledPanel);
    skth->addWidget(imgSkth, 1);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
}

void TframCard::buildBottom(QWidget *parent)
{
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);
    auto *pnlTtlInfo = named<QWidget>(parent, u"pnlTtlInfo"_s);
    auto *ttl = new QGridLayout(pnlTtlInfo);
    ttl->setContentsMargins(0, 0, 0, 0);
    mTtlIn = named<QPlainTextEdit>(pnlTtlInfo, u"mTtlIn"_s);
    mTtlOut = named<QPlainTextEdit>(pnlTtlInfo, u"mTtlOut"_s);
    for (QPlainTextEdit *memo : {mTtlIn, mTtlOut}) {
        memo->setReadOnly(true);
        memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 5);
    }
    lbTtl = named<QLabel>(pnlTtlInfo, u"lbTtl"_s);
    lbTtl->setWordWrap(true);
    ttl->addWidget(mTtlIn, 0, 0);
    ttl->addWidget(mTtlOut, 0, 1);
    ttl->addWidget(lbTtl, 1, 0, 1, 2);
    btDtlsOK = named<QPushButton>(parent, u"btDtlsOK"_s);
    btDtlsOK->setText(u"OK"_s);
    btDtlsCancel = named<QPushButton>(parent, u"btDtlsCancel"_s);
    btDtlsCancel->setText(u"Отмена"_s);
    row->addWidget(pnlTtlInfo, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btDtlsOK);
    buttons->addWidget(btDtlsCancel);
    row->addLayout(buttons);
    connect(btDtlsOK, &QPushButton::clicked, this, [this] { gui::atBoundary(this, [&] { btDtlsOKClick(true); }); });
    connect(btDtlsCancel, &QPushButton::clicked, this, [this] { gui::atBoundary(this, [&] { btDtlsCancelClick(); }); });
}

std::vector<std::pair<TvemraDBLookupEdit *, QString>> TframCard::clntEdits() const
{
    return {{dbleClntNm, u"ClntNm"_s}, {dbleClntAdr, u"ClntAdr"_s}, {dbleClntTel, u"ClntTel"_s}};
}

void TframCard::tsDtlsShow()
{
    TDM &dm = DM();
    DtlsPostOnHide = true;
    dm.MainLink().WrkPrcDirty = false;
    for (dataset::TDataSet *ds : std::initializer_list<dataset::TDataSet *>{
             &dm.qrDvc_TMCDoc, &dm.qrDvc_TMCMv, &dm.qrDvc_ADt, &dm.qrDvc_Wrk, &dm.qrDvc_Csh})
        ds->Open();
    pcDtls->setActivePage(tsDtlsTMC);
    UpdSkth(false);
    SetClntEditEvents(false);
    for (const auto &[edit, field] : clntEdits()) {
        edit->SetKeyValue(QVariant());
        edit->SetText(TDM::VarToStrDef(dm.qrLst.FieldByName(field).Value()));
    }
    SetClntEditEvents(true);
    UpdTtl();
    SetNewRecCtrlsEnabled(dm.qrLst.State() == dataset::TDataSetState::dsInsert);
    lcbRecTpChange();
    dm.qrStsDtls.Open();
    lcbDocSts->SetListSource(&dm.dsStsDtls);
    dm.qrDocInGrpDoc.Open();
    lcbDocSts->SetReadOnly(!dm.qrDocInGrpDoc.IsEmpty());
    dm.qrDocInGrpDoc.Close();
    // A stored batch receipt is read-only but for its money lines.
    if (dm.GetRecTp() == rtPrtIn && (CardLockSaved.empty() || !ChkLockProps(CardLockSaved))) {
        static const TControlAvialable_ClassArray kCardLockClasses = {
            {&TvemraDBLookupEdit::staticMetaObject, TControlAvialable_Property::capReadOnly},
            {&TvemraDBDateEdit::staticMetaObject, TControlAvialable_Property::capReadOnly},
            {&controls::DBEdit::staticMetaObject, TControlAvialable_Property::capReadOnly},
            {&controls::DBMemo::staticMetaObject, TControlAvialable_Property::capReadOnly},
            {&QToolButton::staticMetaObject, TControlAvialable_Property::capEnabled},
            {&TvemraDBGrid::staticMetaObject, TControlAvialable_Property::capReadOnly},
            {&controls::DBLookupComboBox::staticMetaObject, TControlAvialable_Property::capReadOnly},
        };
        ApplyLockProps(this, kCardLockClasses, CardLockExcl, CardLockSaved);
    }
}

void TframCard::tsDtlsHide()
{
    TDM &dm = DM();
    tsFlsHide();
    SetClntEditEvents(false);
    imgSkth->clear();
    if (DtlsPostOnHide)
        btDtlsOKClick(false);
    for (dataset::TDataSet *ds : std::initializer_list<dataset::TDataSet *>{
             &dm.qrDvc_Csh, &dm.qrDvc_TMCMv, &dm.qrDvc_Wrk, &dm.qrDvc_TMCDoc, &dm.qrDvc_ADt, &dm.qrStsDtls})
        ds->Close();
    RestoreLockProps(CardLockSaved);
    CardLockSaved.clear();
}

void TframCard::PostDtls(bool withClient)
{
    TDM &dm = DM();
    if (withClient)
        for (const auto &[edit, field] : clntEdits()) {
            if (edit->Text() == TDM::VarToStrDef(dm.qrLst.FieldByName(field).Value()))
                continue;
            if (!editing(dm.qrLst))
                dm.qrLst.Edit();
            dm.qrLst.FieldByName(field).SetAsString(edit->Text());
        }
    TMainLink &link = dm.MainLink();
    dm.PostIfEdit(dm.qrLst);
    dm.PostIfEdit(dm.qrDvc_TMCMv);
    if (link.WrkPrcDirty && LiveCfg().WrkPrcOnWgh)
        dm.SetWrkQntPrc(link.WghWrkQnt, std::nullopt);
    dm.PostIfEdit(dm.qrDvc_Wrk);
    dm.PostIfEdit(dm.qrDvc_Csh);
    dm.PostIfEdit(dm.qrDvc_ADt);
}

void TframCard::CancelDtls()
{
    TDM &dm = DM();
    SetClntEditEvents(false);
    for (const auto &[edit, field] : clntEdits()) {
        const QString stored = TDM::VarToStrDef(dm.qrLst.FieldByName(field).Value());
        if (edit->Text() != stored) {
            edit->SetKeyValue(QVariant());
            edit->SetText(stored);
        }
    }
    SetClntEditEvents(true);
    dm.CancelIfEdit(dm.qrDvc_TMCMv);
    dm.CancelIfEdit(dm.qrDvc_Wrk);
    dm.CancelIfEdit(dm.qrLst);
}

void TframCard::btDtlsOKClick(bool leave)
{
    TDM &dm = DM();
    DtlsPostOnHide = true;
    std::vector<dataset::TDataSet *> pending;
    for (dataset::TDataSet *ds :
         {static_cast<dataset::TDataSet *>(&dm.qrLst), static_cast<dataset::TDataSet *>(&dm.qrDvc_TMCMv),
          static_cast<dataset::TDataSet *>(&dm.qrDvc_Wrk), static_cast<dataset::TDataSet *>(&dm.qrDvc_Csh),
          static_cast<dataset::TDataSet *>(&dm.qrDvc_ADt)})
        if (editing(*ds))
            pending.push_back(ds);
    dm.MainLink().PostDtls();
    // A refused post was reported by its dataset; the card stays open so nothing is lost unseen.
    const bool failed = std::any_of(pending.begin(), pending.end(),
                                    [](const dataset::TDataSet *ds) { return ds->LastPostFailed() || editing(*ds); });
    if (leave && ShowList && !failed)
        ShowList();
}

void TframCard::btDtlsCancelClick()
{
    DtlsPostOnHide = false;
    CancelDtls();
    if (ShowList)
        ShowList();
}

void TframCard::btClearOutDtClick()
{
    TDM &dm = DM();
    if (!editing(dm.qrLst))
        dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"ODt"_s).Clear();
}

void TframCard::lcbRecTpChange()
{
    TDM &dm = DM();
    const QVariant key = lcbRecTp->currentData();
    if (key.isNull() || key == dm.qrLst.FieldByName(u"RecTp"_s).Value()) {
        SetRecTpLayout();
        return;
    }
    if (key.toInt() == rtPrtOut && FillFromBatch && !FillFromBatch()) {
        // No batch picked (or a write refused): the box shows the record's own type again.
        lcbRecTp->setCurrentIndex(lcbRecTp->findData(dm.qrLst.FieldByName(u"RecTp"_s).Value()));
        return;
    }
    if (!editing(dm.qrLst))
        dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"RecTp"_s).SetValue(key);
    SetRecTpLayout();
    // The status follows the new type; its change event runs the status rules.
    dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(key.toInt() == rtPrtOut ? stsHandedOver : stsAccepted);
}

void TframCard::SetRecTpLayout()
{
    TDM &dm = DM();
    const QVariant keyValue = dm.qrLst.FieldByName(u"RecTp"_s).Value();
    const int t = keyValue.isNull() ? 0 : keyValue.toInt();
    if (t < rtRcpt || t > rtPrtOut) {
        UpdDtlsCtrls();
        return;
    }
    const bool inserting = dm.qrLst.State() == dataset::TDataSetState::dsInsert;
    lbServ->setVisible(t == rtRcpt);
    lcbServ->setVisible(t == rtRcpt);
    lbPrcIn->setVisible(t != rtRcpt);
    dbePrcIn->setVisible(t != rtRcpt);
    dbeUIN->setEnabled(t == rtRcpt || t == rtCard || (t == rtPrtIn && inserting));
    // Only the shown materials grid is bound: a receipt's simple or extended one, else the item grid.
    dm.PostIfEdit(dm.qrDvc_TMCMv);
    TvemraDBGrid *shown = t != rtRcpt ? dbgTMCArt : m_tmcSmplModeTag == 0 ? dbgTMCSmpl : dbgTMC;
    for (TvemraDBGrid *grid : {dbgTMCSmpl, dbgTMC, dbgTMCArt})
        if (grid != shown)
            grid->SetDataSource(nullptr);
    shown->SetDataSource(&dm.dsDvc_TMCMv);
    nbDtlsTMC->setCurrentWidget(shown);
    btTMCSmplMode->setVisible(t == rtRcpt);
    btTMCSmplMode->setText(m_tmcSmplModeTag == 0 ? u"Переключить в расширенный режим"_s
                                                 : u"Переключить в простой режим"_s);
    lbPrtQnt->setVisible(t >= rtPrtIn);
    dbePrtQnt->setVisible(t >= rtPrtIn);
    btClearOutDt->setVisible(t <= rtCard);
    // A data-aware box is enabled by its link: disabling goes through its read-only flag.
    lcbBrnd->SetReadOnly(t == rtPrtOut);
    lcbTp->SetReadOnly(t == rtPrtOut);

    dataset::TDataSet &ds = dm.qrLst;
    auto set = [&ds](const QString &field, const QVariant &value) {
        dataset::TField &f = ds.FieldByName(field);
        if (f.Value() == value && f.IsNull() == value.isNull())
            return;
        if (!editing(ds))
            ds.Edit();
        value.isNull() ? f.Clear() : f.SetValue(value);
    };
    auto setIfNull = [&ds, &set](const QString &field, const QVariant &value) {
        if (ds.FieldByName(field).IsNull())
            set(field, value);
    };
    if (t == rtRcpt)
        set(u"PrcIn"_s, QVariant());
    else
        set(u"ServTp"_s, QVariant());
    if (t <= rtCard)
        set(u"PrtQnt"_s, QVariant());
    else
        setIfNull(u"PrtQnt"_s, 1);
    if (t == rtPrtIn)
        set(u"ODt"_s, QVariant());
    if (t == rtPrtOut)
        setIfNull(u"ODt"_s, QDateTime(gui::clock().now().date(), QTime(0, 0)));

    const QString ids = stsIdsOf(t);
    if (dm.qrStsDtls.SQL.value(1) != ids) {
        const bool wasOpen = dm.qrStsDtls.Active();
        dm.qrStsDtls.Close();
        dm.qrStsDtls.SQL[1] = ids;
        if (wasOpen)
            dm.qrStsDtls.Open();
    }
    UpdDtlsCtrls();
}

void TframCard::btTMCSmplModeClick()
{
    m_tmcSmplModeTag = 1 - m_tmcSmplModeTag;
    SetRecTpLayout();
}

TvemraDBGrid *TframCard::tmcGrid() const
{
    return static_cast<TvemraDBGrid *>(nbDtlsTMC->currentWidget());
}

void TframCard::setColEditable(TvemraDBGrid *grid, const QString &field, bool editable)
{
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        controls::DBGridColumn &column = grid->Column(i);
        if (column.FieldName != field)
            continue;
        column.ReadOnly = !editable;
        column.FontColor = editable ? QColor() : palette().color(QPalette::Disabled, QPalette::Text);
    }
    grid->ColumnsChanged();
}

void TframCard::UpdDtlsCtrls()
{
    TDM &dm = DM();
    const QVariant rt = dm.qrLst.FieldByName(u"RecTp"_s).Value();
    const QVariant st = dm.qrLst.FieldByName(u"LSts"_s).Value();
    const int t = rt.isNull() ? 0 : rt.toInt();
    const int s = st.isNull() ? 0 : st.toInt();
    // An item's files live in a folder named by its key: none before the item is stored.
    pcDtls->tabBar()->setTabEnabled(pcDtls->indexOf(tsFls), !dm.qrLst.FieldByName(u"DvcID"_s).IsNull());
    if (t < rtRcpt || t > rtPrtOut)
        return;
    // Material columns Loss / IBQnt / clcFullTMCNm / Rmd: 1 editable, 0 read-only, -1 unchanged.
    std::array<int, 4> mat{-1, -1, -1, -1};
    int matButtons = -1; // 1 all enabled, 0 all disabled, 2 only edit enabled, -1 unchanged
    int wrkButtons = 1;
    bool wrkEditable = true;
    int accDate = 1; // 1 visible, 0 hidden, -1 unchanged
    bool outDate = true;
    switch (t) {
    case rtRcpt:
        mat = {1, 1, 1, 1};
        matButtons = 1;
        break;
    case rtCard:
        if (s == 0 || s == stsHandedOver) {
            mat = {1, 1, 0, 1};
            matButtons = 0;
        } else if (s == stsAccepted) {
            mat = {1, 1, 1, 0};
            matButtons = 1;
        } else if (s == stsSold) {
            mat = {1, 0, 0, 0};
            matButtons = 0;
        }
        break;
    case rtPrtIn:
        mat = {0, 1, 1, 0};
        matButtons = 1;
        outDate = false;
        break;
    case rtPrtOut:
        matButtons = wrkButtons = 2;
        wrkEditable = false;
        if (s == stsHandedOver)
            mat = {1, 1, 0, 1};
        else if (s == stsSold) {
            mat = {1, 0, 0, 0};
            accDate = 0;
        } else {
            mat = {1, -1, 0, -1};
            accDate = -1;
        }
        break;
    }
    const QString matFields[] = {u"Loss"_s, u"IBQnt"_s, u"clcFullTMCNm"_s, u"Rmd"_s};
    for (size_t i = 0; i < mat.size(); ++i)
        if (mat[i] >= 0)
            setColEditable(dbgTMCArt, matFields[i], mat[i] == 1);
    auto setButtons = [](int mode, QToolButton *add, QToolButton *edt, QToolButton *del) {
        if (mode < 0)
            return;
        add->setEnabled(mode == 1);
        edt->setEnabled(mode != 0);
        del->setEnabled(mode == 1);
    };
    setButtons(matButtons, btAddTMC, btEdtTMC, btDelTMC);
    setButtons(wrkButtons, btAddTMCWrk, btEdtTMCWrk, btDelTMCWrk);
    setColEditable(dbgWrk, u"luWrk"_s, wrkEditable);
    setColEditable(dbgWrk, u"Foto"_s, wrkEditable);
    if (accDate >= 0) {
        lbDocDt->setVisible(accDate == 1);
        dbeDocDt->setVisible(accDate == 1);
    }
    lbOutDt->setVisible(outDate);
    dbeOutDt->setVisible(outDate);
}

void TframCard::UpdTtl()
{
    TDM &dm = DM();
    TMainLink &link = dm.MainLink();
    dataset::TDataSet &mv = dm.qrDvc_TMCMv;
    if (!mv.Active()) {
        mTtlIn->clear();
        mTtlOut->clear();
        lbTtl->clear();
        return;
    }
    std::vector<TTtlLine> lines;
    lines.reserve(size_t(mv.RecordCount()));
    auto money = [&mv](const QString &name) { return TDM::VarToCurr(mv.FieldByName(name).Value()); };
    for (int recNo = 1; recNo <= mv.RecordCount(); ++recNo) {
        const dataset::TDataSet::TRecordScope row(mv, recNo);
        lines.push_back({TDM::VarToID(mv.FieldByName(u"TMC"_s).Value()),
                         TDM::VarToID(mv.FieldByName(u"clcTMCCls"_s).Value()),
                         mv.FieldByName(u"clcFullTMCNm"_s).AsString(), money(u"IBQnt"_s), money(u"BQnt"_s),
                         money(u"InArt"_s), money(u"Rmd"_s), money(u"PrcIn"_s), money(u"PrcOut"_s)});
    }
    const TCardTtl ttl = calcTtl(lines, dm.qrLst.FieldByName(u"PrtQnt"_s).Value());
    mTtlIn->setPlainText(ttl.InText);
    mTtlOut->setPlainText(ttl.OutText);
    lbTtl->setText(ttl.TtlText);
    const bool onWgh = LiveCfg().WrkPrcOnWgh;
    link.WghWrkPrc = onWgh ? dm.GetWrkPrc(0, TDM::VarToID(dm.qrLst.FieldByName(u"DvcTp"_s).Value())) : Money();
    link.WghWrkQnt = onWgh ? ttl.WghWrkQnt : Money();
    for (int i = 0; i < dbgWrk->ColumnCount(); ++i)
        if (dbgWrk->Column(i).FieldName == u"clcAmnt"_s)
            dbgWrk->Column(i).ButtonStyle = onWgh ? controls::ColumnButtonStyle::cbsEllipsis
                                                  : controls::ColumnButtonStyle::cbsAuto;
    dbgWrk->ColumnsChanged();
    miWrkPrcOnWgh->setText(onWgh ? FmtCurr(link.WghWrkQnt * link.WghWrkPrc.toDouble()) + u" (цена от веса изделия, "_s
                                       + FmtQnt(link.WghWrkQnt.toDouble()) + u"гр. x "_s + FmtCurr(link.WghWrkPrc)
                                       + u")"_s
                                 : u"-"_s);
}

void TframCard::ApplyUsrPrm()
{
    const bool noEd = CurrentUser().Rights.GetBitN(prmNoEdRcptDtN);
    dbeDocDt->SetEnabled(!noEd);
    dbeDocN->setEnabled(!noEd);
}

void TframCard::tsFlsShow()
{
    framDBFlsList->SetItem(TDM::VarToID(DM().qrLst.FieldByName(u"DvcID"_s).Value()));
}

void TframCard::tsFlsHide()
{
    framDBFlsList->HideItem();
}

void TframCard::SetNewRecCtrlsEnabled(bool enabled)
{
    pcDtls->tabBar()->setTabEnabled(pcDtls->indexOf(tsFls), !enabled);
    lcbRecTp->SetReadOnly(!enabled);
    dbePrtQnt->setEnabled(enabled);
    // A batch receipt's UIN is chosen before its first save too.
    if (DM().GetRecTp() == rtPrtIn)
        dbeUIN->setEnabled(enabled);
}

void TframCard::SetClntEditEvents(bool on)
{
    for (const auto &[edit, field] : clntEdits()) {
        if (on)
            edit->OnChangedKeyValue = [this](QObject *sender) { dbleClntChange(sender); };
        else
            edit->OnChangedKeyValue = nullptr;
    }
}

void TframCard::dbleClntChange(QObject *sender)
{
    auto *from = qobject_cast<TvemraDBLookupEdit *>(sender);
    if (!from || from->Text().isEmpty())
        return;
    for (const auto &[edit, field] : clntEdits()) {
        if (edit == from || !edit->Text().isEmpty())
            continue;
        auto saved = std::move(edit->OnChangedKeyValue);
        edit->OnChangedKeyValue = nullptr;
        edit->SetKeyValue(from->KeyValue());
        edit->OnChangedKeyValue = std::move(saved);
    }
}

void TframCard::btClntFromHBClick()
{
    TDM &dm = DM();
    if (!Windows().HdBk)
        return;
    const std::unique_ptr<QObject> window = Windows().HdBk();
    auto *frm = qobject_cast<TfrmHdBk *>(window.get());
    if (!frm)
        return;
    const int id = PickClnt(*frm, dm, CurrentUser().Rights);
    if (id == 0)
        return;
    const auto edits = clntEdits();
    const bool filled = std::any_of(edits.begin(), edits.end(),
                                    [](const auto &e) { return !e.first->Text().isEmpty(); });
    if (filled && !gui::boxes().confirm(this, u"Заменить уже введенные данные о клиенте данными из справочника ?"_s))
        return;
    if (!dm.tbClnt.Locate(u"ClntID"_s, id))
        return;
    if (!editing(dm.qrLst))
        dm.qrLst.Edit();
    SetClntEditEvents(false);
    const QString fields[] = {u"Nm"_s, u"Adr"_s, u"Tel"_s};
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i].first->SetText(TDM::VarToStrDef(dm.tbClnt.FieldByName(fields[i]).Value()));
    SetClntEditEvents(true);
}

void TframCard::btClntToHBClick()
{
    AddClntToHB(this, DM(), CurrentUser().Rights, dbleClntNm->Text(), dbleClntAdr->Text(), dbleClntTel->Text());
}
