// The list page of the main window: the register of items, its filters and its commands.
#include "ui/frmmain.h"

#include "controls/fielddatalink.h"
#include "controls/vemradateedit.h"
#include "controls/vemradblookupedit.h"
#include "controls/vemrarxdbgrid.h"
#include "core/busy.h"
#include "core/dm.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "platform/ini/inistore.h"
#include "ui/browsegrid.h"
#include "ui/themeicons.h"
#include "ui/windowregistry.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// These are the ini section and the key under which the record-type ticks and the multi-select
// mode are stored.
const QString kIniRecTpSection = u"LstRecTpFltr"_s;
const QString kIniMultiSelect = u"MultiSelect"_s;

/// The search edit: Enter switches the filter on, Escape off.
class TLstFltrEdit final : public QLineEdit
{
public:
    // The edit keeps the box it toggles. Enter and Escape are consumed here and never reach
    // QLineEdit. Toggling the box fires its toggled signal, which runs cbLstFltrChange and so
    // re-applies the filter.
    TLstFltrEdit(QWidget *parent, QCheckBox *filterBox) : QLineEdit(parent), m_filterBox(filterBox) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_filterBox->setChecked(true);
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            m_filterBox->setChecked(false);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    QCheckBox *m_filterBox;
};

// A sunken vertical line. Two of them bracket the record-type boxes on the filter bar.
QFrame *separator(QWidget *parent, const QString &name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

TvemraDateEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *edit = new TvemraDateEdit(parent);
    edit->setObjectName(name);
    // The width fits a sample date string, plus the edit's button, plus 12 pixels of padding.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(u"00.00.00000"_s) + edit->ButtonWidth() + 12);
    return edit;
}

/// Locked filter controls stand out: highlight colours, bold text.
void setLockedLook(QWidget *w, bool locked)
{
    // Starting from the parent's palette lets unlocking restore the parent's colours. Locking
    // swaps the base and text colours for the highlight pair.
    QPalette palette = w->parentWidget() ? w->parentWidget()->palette() : QPalette();
    if (locked) {
        palette.setColor(QPalette::Base, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::Text, palette.color(QPalette::HighlightedText));
    }
    w->setPalette(palette);
    QFont font = w->font();
    font.setBold(locked);
    w->setFont(font);
}

} // namespace

// The tool bar is built before the filter, because buildListFilter puts its panel into tlbLst.
// bindListPage comes last, because it needs dbgLst and lcbLstFltrServ.
void TfrmMain::buildListPage()
{
    buildListToolBar();
    buildListFilter();
    buildRecTpFilterBar();
    buildListGrid();
    buildListFilterMenu();
    auto *page = new QVBoxLayout(tsLst);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(2);
    page->addWidget(tlbLst);
    page->addWidget(tlbLstRecTpFltr);
    page->addWidget(dbgLst, 1);
    bindListPage();
}

void TfrmMain::buildListToolBar()
{
    tlbLst = new QToolBar(tsLst);
    tlbLst->setObjectName(u"tlbLst"_s);
    tlbLst->setIconSize(QSize(20, 20));
    tbLstAdd = toolButton(tlbLst, u"tbLstAdd"_s, u"Новая строка..."_s, themeicons::kNew);
    tbLstEdt = toolButton(tlbLst, u"tbLstEdt"_s, u"Изменить выделенную строку..."_s, themeicons::kEdit);
    tbLstDel = toolButton(tlbLst, u"tbLstDel"_s, u"Удалить выделенную строку..."_s, themeicons::kDelete);
    btLstLoadFromFile = toolButton(tlbLst, u"btLstLoadFromFile"_s, u"Загрузить из файла..."_s, themeicons::kOpenFile);
    for (QToolButton *button : {tbLstAdd, tbLstEdt, tbLstDel, btLstLoadFromFile})
        tlbLst->addWidget(button);
    // Loading from file is enabled only when the window registry holds a ShowLoadFromFile handler.
    btLstLoadFromFile->setEnabled(bool(Windows().ShowLoadFromFile));
    tlbLst->addSeparator();
}

/// The period, the search and the service filter, on the list's tool bar.
void TfrmMain::buildListFilter()
{
    pnlLstFltr = new QWidget(tlbLst);
    pnlLstFltr->setObjectName(u"pnlLstFltr"_s);
    cbLstFltrPrd = new QCheckBox(u"Период:"_s, pnlLstFltr);
    cbLstFltrPrd->setObjectName(u"cbLstFltrPrd"_s);
    deLstFltrPrdFDt = dateEdit(pnlLstFltr, u"deLstFltrPrdFDt"_s);
    deLstFltrPrdLDt = dateEdit(pnlLstFltr, u"deLstFltrPrdLDt"_s);
    cbLstFltr = new QCheckBox(pnlLstFltr);
    cbLstFltr->setObjectName(u"cbLstFltr"_s);
    lbLstFltr = new QLabel(u"Фильтр по <Клиент>"_s, pnlLstFltr);
    lbLstFltr->setObjectName(u"lbLstFltr"_s);
    lbLstFltr->setTextFormat(Qt::PlainText);
    // The Tag property holds the number of the search column. It starts at 1, the first menu item;
    // lstFltr reads it as Column and miLstFltrClick changes it.
    lbLstFltr->setProperty("Tag", 1);
    QFont underlined = lbLstFltr->font();
    underlined.setUnderline(true);
    lbLstFltr->setFont(underlined);
    lbLstFltr->setCursor(Qt::PointingHandCursor);
    // The edit is given the search box so that Enter and Escape can tick and untick it.
    edLstFltr = new TLstFltrEdit(pnlLstFltr, cbLstFltr);
    edLstFltr->setObjectName(u"edLstFltr"_s);
    edLstFltr->setToolTip(u"<Enter>-вкл. фильтр, <Esc>-откл. фильтр"_s);
    edLstFltr->setMinimumWidth(140);
    cbLstFltrServ = new QCheckBox(u"Фильтр по <Услуга>:"_s, pnlLstFltr);
    cbLstFltrServ->setObjectName(u"cbLstFltrServ"_s);
    lcbLstFltrServ = new TvemraDBLookupEdit(pnlLstFltr);
    lcbLstFltrServ->setObjectName(u"lcbLstFltrServ"_s);
    lcbLstFltrServ->SetLookupField(u"ServTpID"_s);
    lcbLstFltrServ->SetLookupDisplay(u"Nm"_s);
    lcbLstFltrServ->setMinimumWidth(150);

    auto *fltr = new QHBoxLayout(pnlLstFltr);
    fltr->setContentsMargins(6, 0, 6, 0);
    fltr->setSpacing(4);
    fltr->addWidget(cbLstFltrPrd);
    fltr->addWidget(deLstFltrPrdFDt);
    fltr->addWidget(new QLabel(u" - "_s, pnlLstFltr));
    fltr->addWidget(deLstFltrPrdLDt);
    fltr->addSpacing(12);
    fltr->addWidget(cbLstFltr);
    fltr->addWidget(lbLstFltr);
    fltr->addWidget(new QLabel(u": "_s, pnlLstFltr));
    fltr->addWidget(edLstFltr, 1);
    fltr->addSpacing(12);
    fltr->addWidget(cbLstFltrServ);
    fltr->addWidget(lcbLstFltrServ);
    tlbLst->addWidget(pnlLstFltr);
}

void TfrmMain::buildRecTpFilterBar()
{
    tlbLstRecTpFltr = new QWidget(tsLst);
    tlbLstRecTpFltr->setObjectName(u"tlbLstRecTpFltr"_s);
    // The layout holds the label, the mode button, two separators and a stretch.
    // RecTpFltr_CreateCBox inserts the boxes between the separators, and RecTpBoxes finds them by
    // scanning this layout.
    m_recTpLayout = new QHBoxLayout(tlbLstRecTpFltr);
    m_recTpLayout->setContentsMargins(6, 2, 6, 2);
    m_recTpLayout->addWidget(new QLabel(u"Фильтр по типу записи: "_s, tlbLstRecTpFltr));
    tbtLstRecTpFltrMultiSelect = new QToolButton(tlbLstRecTpFltr);
    tbtLstRecTpFltrMultiSelect->setObjectName(u"tbtLstRecTpFltrMultiSelect"_s);
    tbtLstRecTpFltrMultiSelect->setToolTip(
        u"Вкл./Выкл. возможности выбора в фильтр нескольких типов записи одновременно."_s);
    tbtLstRecTpFltrMultiSelect->setAutoRaise(true);
    m_recTpLayout->addWidget(tbtLstRecTpFltrMultiSelect);
    sprLstRecTpFltr1 = separator(tlbLstRecTpFltr, u"sprLstRecTpFltr1"_s);
    sprLstRecTpFltr2 = separator(tlbLstRecTpFltr, u"sprLstRecTpFltr2"_s);
    m_recTpLayout->addWidget(sprLstRecTpFltr1);
    m_recTpLayout->addWidget(sprLstRecTpFltr2);
    m_recTpLayout->addStretch(1);
    // Multi-select starts on. RecTpFltr_LoadFromIni may switch it off.
    setRecTpFltrMulti(true);
}

void TfrmMain::buildListGrid()
{
    dbgLst = new TvemraRxDBGrid(tsLst);
    dbgLst->setObjectName(u"dbgLst"_s);
    setBrowseGrid(*dbgLst);
    const std::pair<QString, QString> columns[] = {
        {u"luRecTp"_s, u"Тип записи"_s}, {u"Dt"_s, u"Принят"_s},
        {u"ODt"_s, u"Выдан"_s},          {u"N"_s, u"№"_s},
        {u"luDvcTp"_s, u"Тип"_s},        {u"luBrnd"_s, u"Изготовитель"_s},
        {u"DvcNm"_s, u"Наименование"_s}, {u"luServTp"_s, u"Услуга"_s},
        {u"ClntNm"_s, u"Клиент"_s},      {u"ClntTel"_s, u"Тел."_s},
        {u"luSts"_s, u"Статус"_s},       {u"UIN"_s, u"УИН/ИНП"_s},
    };
    // The twelve widths follow the twelve columns in order.
    const int widths[] = {165, 80, 80, 75, 80, 220, 170, 165, 240, 120, 90, 130};
    for (size_t i = 0; i < std::size(columns); ++i)
        dbgLst->AddColumn(columns[i].first, columns[i].second, widths[i]);
    dbgLst->ColumnsChanged();
}

void TfrmMain::buildListFilterMenu()
{
    pmLstFltr = new QMenu(this);
    pmLstFltr->setObjectName(u"pmLstFltr"_s);
    // Each tag is stored in its action's data and its name. Choosing an item copies the tag into
    // the label's Tag property.
    const std::pair<int, QString> searchColumns[] = {
        {1, u"Клиент"_s}, {2, u"Телефон"_s}, {3, u"№ квитанции"_s}, {4, u"УИН"_s}};
    for (const auto &[tag, caption] : searchColumns) {
        QAction *item = pmLstFltr->addAction(caption);
        item->setObjectName(u"miLstFltr%1"_s.arg(tag));
        item->setData(tag);
    }
}

void TfrmMain::bindListPage()
{
    lcbLstFltrServ->SetLookupSource(&DM().dsServTp);
    // The link watches dsServTp becoming active, so the service filter can start on the first
    // service once the services are read.
    m_servLink = std::make_unique<controls::FieldDataLink>();
    m_servLink->OnActiveChange = [this] { servListOpened(); };
    m_servLink->SetDataSource(&DM().dsServTp);
    dbgLst->SetDataSource(&DM().dsLst);
}

void TfrmMain::connectListPage()
{
    // The label's events pass through this window's eventFilter.
    lbLstFltr->installEventFilter(this);
    connect(tbLstAdd, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::tbLstAddClick));
    connect(tbLstEdt, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::tbLstEdtClick));
    connect(tbLstDel, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::tbLstDelClick));
    connect(btLstLoadFromFile, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btLstLoadFromFileClick));
    connect(dbgLst, &QAbstractItemView::doubleClicked, this, handlerAtBoundary(&TfrmMain::tbLstEdtClick));
    // Toggling any of the three boxes runs cbLstFltrChange, and that re-opens the list.
    for (QCheckBox *box : {cbLstFltrPrd, cbLstFltr, cbLstFltrServ})
        connect(box, &QCheckBox::toggled, this, handlerAtBoundary(&TfrmMain::cbLstFltrChange));
    connect(tbtLstRecTpFltrMultiSelect, &QToolButton::clicked, this,
            handlerAtBoundary(&TfrmMain::RecTpFltr_tbtLstRecTpFltrMultiSelectClick));
    // The menu handler runs without the boundary. It changes only the label and does no database
    // work.
    connect(pmLstFltr, &QMenu::triggered, this, [this](QAction *item) { miLstFltrClick(item); });
}

TLstFltr TfrmMain::lstFltr() const
{
    TLstFltr f;
    f.Search = cbLstFltr->isChecked();
    f.Column = lbLstFltr->property("Tag").toInt();
    f.Text = edLstFltr->text();
    f.Serv = cbLstFltrServ->isChecked();
    f.ServKey = lcbLstFltrServ->KeyValue();
    f.Prd = cbLstFltrPrd->isChecked();
    f.FDt = deLstFltrPrdFDt->Date();
    f.LDt = deLstFltrPrdLDt->Date();
    f.RecTpWhere = RecTpFltr_GetSQLWhere();
    return f;
}

void TfrmMain::ApplyLstFltr(bool NoReopen)
{
    TDM &dm = DM();
    // With NoReopen only the parameters are set and the query's state is untouched. Otherwise the
    // query is closed, given the parameters, and opened again under the busy window.
    if (NoReopen) {
        ApplyLstFltrParams(dm.qrLst, lstFltr());
        return;
    }
    const BusyScope wait(u"Обработка...."_s);
    dm.qrLst.Close();
    ApplyLstFltrParams(dm.qrLst, lstFltr());
    dm.qrLst.Open();
}

void TfrmMain::RecTpFltr_CreateCBox()
{
    dataset::TDataSet &recTp = DM().tbRecTp;
    // The boxes go in just before the second separator, and `at` is incremented so they keep
    // record order. With three record types, the separator at index 3 leaves the boxes at 3, 4 and
    // 5 and ends up at 6.
    int at = m_recTpLayout->indexOf(sprLstRecTpFltr2);
    // All records are fetched and counted first. Record numbers run from 1, and each box is built
    // with the dataset scoped to that record.
    for (int recNo = 1, n = recTp.FetchAllAndCount(); recNo <= n; ++recNo) {
        const dataset::TDataSet::TRecordScope row(recTp, recNo);
        auto *box = new QCheckBox(recTp.FieldByName(u"RecTpNm"_s).AsString() + u' ', tlbLstRecTpFltr);
        // The box name is the prefix plus RecTpID; both the ini keys and RecTpSqlWhere use that
        // name. Every box starts ticked.
        box->setObjectName(kRecTpBoxPrefix + QString::number(recTp.FieldByName(u"RecTpID"_s).AsInteger()));
        box->setChecked(true);
        m_recTpLayout->insertWidget(at++, box);
        connect(box, &QCheckBox::clicked, this,
                [this, box] { gui::atBoundary(this, [&] { RecTpFltr_CBoxClick(box); }); });
    }
}

std::vector<QCheckBox *> TfrmMain::RecTpBoxes() const
{
    std::vector<QCheckBox *> boxes;
    for (int i = 0; i < m_recTpLayout->count(); ++i) {
        // Only check boxes are collected, in layout order. The label, the button, the separators
        // and the stretch item are skipped.
        if (auto *box = qobject_cast<QCheckBox *>(m_recTpLayout->itemAt(i)->widget()))
            boxes.push_back(box);
    }
    return boxes;
}

namespace {

// The states follow the order of the boxes, so index i in one list matches index i in the other.
std::vector<TRecTpBox> boxStates(const std::vector<QCheckBox *> &boxes)
{
    std::vector<TRecTpBox> states;
    for (const QCheckBox *box : boxes)
        states.push_back({box->objectName(), box->isChecked()});
    return states;
}

} // namespace

QString TfrmMain::RecTpFltr_GetSQLWhere() const
{
    return RecTpSqlWhere(boxStates(RecTpBoxes()));
}

void TfrmMain::setQuiet(QCheckBox *box, bool checked)
{
    // Signals are blocked only for this scope, so setting the tick runs no click handler.
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
}

void TfrmMain::RecTpFltr_CBoxClick(QCheckBox *Sender)
{
    const std::vector<QCheckBox *> boxes = RecTpBoxes();
    std::vector<TRecTpBox> states = boxStates(boxes);
    // A null or unknown Sender gives -1, which RecTpClickRule receives as "no box clicked".
    const auto found = std::find(boxes.begin(), boxes.end(), Sender);
    const int sender = found == boxes.end() ? -1 : int(found - boxes.begin());
    RecTpClickRule(states, RecTpFltrMulti(), sender);
    // The states after the rule are written back quietly, and then the list is re-opened once.
    for (size_t i = 0; i < boxes.size(); ++i)
        setQuiet(boxes[i], states[i].Checked);
    ApplyLstFltr(false);
}

bool TfrmMain::RecTpFltrMulti() const
{
    return tbtLstRecTpFltrMultiSelect->isChecked();
}

void TfrmMain::setRecTpFltrMulti(bool multi)
{
    // Checkability is set on every call. The icon follows the mode through multiSelectIcon.
    tbtLstRecTpFltrMultiSelect->setCheckable(true);
    tbtLstRecTpFltrMultiSelect->setChecked(multi);
    tbtLstRecTpFltrMultiSelect->setIcon(multiSelectIcon(multi));
}

void TfrmMain::RecTpFltr_tbtLstRecTpFltrMultiSelectClick()
{
    // The click has toggled the button already; its new state is the mode chosen.
    const bool multi = tbtLstRecTpFltrMultiSelect->isChecked();
    // In multi mode the ticks are left as they are.
    setRecTpFltrMulti(multi);
    if (multi)
        return;
    const std::vector<QCheckBox *> boxes = RecTpBoxes();
    std::vector<TRecTpBox> states = boxStates(boxes);
    // When RecTpKeepFirstOnly reports no change, nothing is re-applied. Otherwise the trimmed
    // ticks are written quietly, and the click path with a null sender re-opens the list.
    if (!RecTpKeepFirstOnly(states))
        return;
    for (size_t i = 0; i < boxes.size(); ++i)
        setQuiet(boxes[i], states[i].Checked);
    RecTpFltr_CBoxClick(nullptr);
}

void TfrmMain::RecTpFltr_SaveToIni(ini::IniStore &Ini) const
{
    // Only boxes whose names start with the prefix are saved. The mode is saved under the same
    // section.
    for (const QCheckBox *box : tlbLstRecTpFltr->findChildren<QCheckBox *>()) {
        if (box->objectName().startsWith(kRecTpBoxPrefix))
            Ini.writeBool(kIniRecTpSection, box->objectName(), box->isChecked());
    }
    Ini.writeBool(kIniRecTpSection, kIniMultiSelect, RecTpFltrMulti());
}

void TfrmMain::RecTpFltr_LoadFromIni(const ini::IniStore &Ini)
{
    int ticked = 0;
    for (QCheckBox *box : tlbLstRecTpFltr->findChildren<QCheckBox *>()) {
        // Only keys present in the store change a box; a missing key leaves its current tick. Each
        // box's tick is counted either way.
        if (Ini.valueExists(kIniRecTpSection, box->objectName()))
            setQuiet(box, Ini.readBool(kIniRecTpSection, box->objectName(), true));
        ticked += box->isChecked() ? 1 : 0;
    }
    // More than one ticked box forces multi mode, whatever was saved. For example, two ticks and a
    // saved MultiSelect of false still give multi mode on. Otherwise the saved flag decides, and
    // it defaults to on.
    setRecTpFltrMulti(ticked > 1 || Ini.readBool(kIniRecTpSection, kIniMultiSelect, true));
}

void TfrmMain::tbLstAddClick()
{
    TDM &dm = DM();
    dm.qrLst.Insert();
    // The new row is dated today at midnight and given LSts 1 before the card opens on it.
    dm.qrLst.FieldByName(u"Dt"_s).SetAsDateTime(QDateTime(gui::clock().now().date(), QTime(0, 0)));
    dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(1);
    tbLstEdtClick();
}

void TfrmMain::tbLstEdtClick()
{
    // The card also opens on an insert into an empty list, which lets Add work when the list has
    // no rows.
    if (!DM().qrLst.IsEmpty() || DM().qrLst.State() == dataset::TDataSetState::dsInsert)
        pcMain->setActivePage(tsDtls);
}

void TfrmMain::tbLstDelClick()
{
    TDM &dm = DM();
    if (dm.qrLst.IsEmpty())
        return;
    if (gui::boxes().confirm(this, u"Удалить строку?"_s))
        dm.qrLst.Delete();
}

void TfrmMain::cbLstFltrChange()
{
    const bool search = cbLstFltr->isChecked();
    // A ticked filter locks its controls. The search edit turns read-only and highlighted, and the
    // label is disabled so the column cannot change. The service lookup is disabled and bold, and
    // the dates turn read-only.
    edLstFltr->setReadOnly(search);
    lbLstFltr->setEnabled(!search);
    setLockedLook(edLstFltr, search);
    const bool serv = cbLstFltrServ->isChecked();
    lcbLstFltrServ->setEnabled(!serv);
    QFont servFont = lcbLstFltrServ->font();
    servFont.setBold(serv);
    lcbLstFltrServ->setFont(servFont);
    const bool prd = cbLstFltrPrd->isChecked();
    for (TvemraDateEdit *edit : {deLstFltrPrdFDt, deLstFltrPrdLDt}) {
        edit->setReadOnly(prd);
        setLockedLook(edit, prd);
    }
    // Every change of a filter box re-opens the list.
    ApplyLstFltr(false);
}

void TfrmMain::servListOpened()
{
    dataset::TDataSet &serv = DM().tbServTp;
    // The key is set only once, on the first opening that finds services. Later re-openings keep
    // whatever the user chose.
    if (m_servKeySet || !serv.Active() || serv.IsEmpty())
        return;
    m_servKeySet = true;
    const dataset::TDataSet::TRecordScope first(serv, 1);
    lcbLstFltrServ->SetKeyValue(serv.FieldByName(u"ServTpID"_s).Value());
}

void TfrmMain::miLstFltrClick(QAction *item)
{
    // Only the column and its caption change here; the list is not re-opened until a filter is
    // applied.
    lbLstFltr->setProperty("Tag", item->data().toInt());
    lbLstFltr->setText(u"Фильтр по <%1>"_s.arg(item->text()));
}
