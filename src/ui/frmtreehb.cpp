/*
 * Shows a reference book as a folder tree beside a data-aware grid, with an optional photo panel,
 * and lets the caller browse it or pick an element. ShowTreeHB takes the caller's dataset and
 * connection, loads the tree, builds the grid columns and the quick-find menu, and positions on
 * the initial record. It then runs the dialog modally, writes the changed flag and current key
 * back, and detaches everything so the same dialog can serve another call. Selecting a tree node
 * filters the dataset to that folder's rows, and double-clicking a folder row selects its node.
 * Grid rows dragged onto the tree reach tvDragDrop. Most handlers run inside gui::atBoundary, and
 * m_treeHandlers and m_keepRecordOnSelect decide how tree signals reach the dataset.
 */
#include "ui/frmtreehb.h"

#include "controls/vemradblookupedit.h"
#include "controls/vemrarxdbgrid.h"
#include "core/frmstate.h"
#include "core/treelookup.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/readonlyquery.h"
#include "platform/gui/boundary.h"
#include "platform/gui/imagelist.h"
#include "platform/gui/messageboxes.h"
#include "platform/ini/inistore.h"
#include "ui/framdbimg.h"
#include "ui/refbookgrid.h"
#include "ui/refbookicons.h"
#include "ui/treehbbusy.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TDataSetState;

namespace {

constexpr int kFindBoxWidth = 407;
constexpr int kTreeMinWidth = 150;
constexpr int kPanelMinWidth = 200;
constexpr int kMarkColumnWidth = 20;

// Wraps refbookicons::ToolButton so callers pass an image index instead of an icon, looked up in
// the tree image list.
QToolButton *toolButton(QWidget *parent, const QString &name, int image, const QString &hint)
{
    return refbookicons::ToolButton(parent, name, refbookicons::TreeIcon(image), hint);
}

} // namespace

/// The folder tree: accepts the rows dragged from the window's grid.
class TfrmTreeHB::TTreeView final : public QTreeWidget
{
public:
    // Drops are enabled on the viewport as well, because item views receive drag events there.
    // DropOnly keeps the tree from being a drag source.
    explicit TTreeView(TfrmTreeHB &owner) : QTreeWidget(&owner), m_owner(owner)
    {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
        setDropIndicatorShown(false);
    }

protected:
    // Entering only checks that the owner accepts the mime data; whether an item lies under the
    // cursor is checked on every move.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (m_owner.acceptsDrag(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    // Moving over empty space below the last item is refused, so a drop is offered only onto a
    // folder item.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (m_owner.acceptsDrag(event->mimeData()) && itemAt(event->position().toPoint()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        if (!m_owner.acceptsDrag(event->mimeData())) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // itemAt gives null when no item lies under the drop point; tvDragDrop receives whatever
        // it returns.
        QTreeWidgetItem *target = itemAt(event->position().toPoint());
        gui::atBoundary(&m_owner, [&] { m_owner.tvDragDrop(target); });
    }

private:
    // The tree is a child of the owner, so the owner outlives this reference.
    TfrmTreeHB &m_owner;
};

// dsrc feeds the grid and the photo frame, and ds_lcb feeds the quick-find box. The build steps
// run in order: the tree and grid panel must exist before layOutSplitters adds them, and the menus
// and widgets must exist before connectWidgets wires them.
TfrmTreeHB::TfrmTreeHB(QWidget *parent)
    : QDialog(parent), dsrc(std::make_unique<dataset::TDataSource>()), ds_lcb(std::make_unique<dataset::TDataSource>())
{
    setObjectName(u"frmTreeHB"_s);
    setWindowTitle(u"Справочник"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(1300, 487);

    // The outer splitter holds the tree-and-grid splitter on the left and the photo panel on the
    // right; changeEvent reaches it as spltr's parent.
    auto *spltrFoto = new QSplitter(Qt::Horizontal, this);
    spltrFoto->setObjectName(u"spltrFoto"_s);
    spltr = new QSplitter(Qt::Horizontal, spltrFoto);
    spltr->setObjectName(u"spltrTree"_s);
    // With collapsing off, the minimum widths of the tree and the panels always hold when a handle
    // is dragged.
    spltr->setChildrenCollapsible(false);
    spltrFoto->setChildrenCollapsible(false);
    buildTree();
    buildGridPanel();
    buildPhotoPanel(spltrFoto);
    layOutSplitters(spltrFoto);
    buildMenus();
    connectWidgets();
}

void TfrmTreeHB::buildTree()
{
    // Built with the dialog as parent because TTreeView needs its owner, then moved into the inner
    // splitter.
    tv = new TTreeView(*this);
    tv->setObjectName(u"tv"_s);
    tv->setParent(spltr);
    tv->setHeaderHidden(true);
    tv->setMinimumWidth(kTreeMinWidth);
    tv->setIconSize(QSize(16, 16));
    tv->setContextMenuPolicy(Qt::CustomContextMenu);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->setRootIsDecorated(true);
}

/// The grid with its tool bar and column boxes above it and the picker's buttons below.
void TfrmTreeHB::buildGridPanel()
{
    // Created before the build steps that follow, because each of them parents its widgets to
    // pnldbg.
    pnldbg = new QWidget(spltr);
    pnldbg->setObjectName(u"pnldbg"_s);
    pnldbg->setMinimumWidth(kPanelMinWidth);
    buildToolBar();
    buildColumnBar();
    buildGrid();
    buildButtons();
    auto *middle = new QVBoxLayout(pnldbg);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(tb);
    middle->addWidget(tbColsSel);
    middle->addWidget(dbg, 1);
    middle->addWidget(pnlBtn);
}

void TfrmTreeHB::buildToolBar()
{
    tb = new QWidget(pnldbg);
    tb->setObjectName(u"tb"_s);
    btAdd = toolButton(tb, u"btAdd"_s, refbookicons::imgAdd, u"Добавить элемент в текущую папку"_s);
    btDel = toolButton(tb, u"btDel"_s, refbookicons::imgDelete, u"Удалить текущий элемент справочника..."_s);
    btShowTV = toolButton(tb, u"btShowTV"_s, refbookicons::imgTree, u"Показать/скрыть дерево папок"_s);
    // The checked state is read when the tree is shown or hidden, stored in the ini file on close
    // and read back on the next call.
    btShowTV->setCheckable(true);
    btShowTV->setChecked(true);
    btUp = toolButton(tb, u"btUp"_s, refbookicons::imgUp, QString());
    btShowFoto = toolButton(tb, u"btShowFoto"_s, refbookicons::imgPhoto, u"Показать/скрыть фото"_s);
    btShowFoto->setCheckable(true);
    btShowFoto->setChecked(true);
    // The panel's labels and box are kept as members; ShowTreeHB hides them until the find menu
    // gets at least one field.
    const TQuickFindPanel find = MakeQuickFindPanel(tb, u"lcbFind"_s, this);
    pnlFind = find.pnlFind;
    lbFind = find.lbFind;
    lbFind1 = find.lbFind1;
    lcbFind = find.box;
    // The box shrinks to at most half its full width when the tool bar is narrow.
    lcbFind->setMaximumWidth(kFindBoxWidth);
    lcbFind->setMinimumWidth(kFindBoxWidth / 2);
    auto *tools = new QHBoxLayout(tb);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(2);
    for (QWidget *w : {static_cast<QWidget *>(btAdd), static_cast<QWidget *>(btDel), static_cast<QWidget *>(btShowTV),
                       static_cast<QWidget *>(btUp), static_cast<QWidget *>(btShowFoto)})
        tools->addWidget(w);
    // The find panel takes all width left over by the tool buttons.
    tools->addWidget(pnlFind, 1);
}

void TfrmTreeHB::buildColumnBar()
{
    tbColsSel = new QWidget(pnldbg);
    tbColsSel->setObjectName(u"tbColsSel"_s);
    lbDbgColCapt = new QLabel(u"Колонки: "_s, tbColsSel);
    lbDbgColCapt->setObjectName(u"lbDbgColCapt"_s);
    pnlDbgCols = new QWidget(tbColsSel);
    pnlDbgCols->setObjectName(u"pnlDbgCols"_s);
    auto *colsRow = new QHBoxLayout(pnlDbgCols);
    colsRow->setContentsMargins(0, 0, 0, 0);
    colsRow->setSpacing(12);
    // The stretch stays last: buildColumnBoxes inserts each box just before it, which keeps the
    // boxes packed on the left.
    colsRow->addStretch(1);
    // The boxes keep their captions whole; a narrow window scrolls them instead.
    auto *colsScroll = new QScrollArea(tbColsSel);
    colsScroll->setFrameShape(QFrame::NoFrame);
    colsScroll->setWidgetResizable(true);
    colsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    colsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    colsScroll->setWidget(pnlDbgCols);
    // One check-box line plus a horizontal scroll bar's thickness and 2 pixels, so a scroll bar
    // that appears never hides the boxes and no vertical bar is needed.
    colsScroll->setFixedHeight(QCheckBox(u"Ag"_s).sizeHint().height() + style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                               + 2);
    auto *colsBar = new QHBoxLayout(tbColsSel);
    colsBar->setContentsMargins(6, 0, 2, 0);
    colsBar->addWidget(lbDbgColCapt);
    colsBar->addWidget(colsScroll, 1);
}

void TfrmTreeHB::buildGrid()
{
    dbg = new TvemraRxDBGrid(pnldbg);
    dbg->setObjectName(u"dbg"_s);
    dbg->SetOptions(controls::dgEditing | controls::dgTitles | controls::dgIndicator | controls::dgColumnResize
                    | controls::dgColLines | controls::dgRowLines | controls::dgTabs | controls::dgAlwaysShowSelection
                    | controls::dgConfirmDelete | controls::dgCancelOnExit | controls::dgHeaderPushedLook
                    | controls::dgRowHighlight | controls::dgThumbTracking | controls::dgTitleClick);
    // The source stays empty until ShowTreeHB gives it the caller's dataset, and it is emptied
    // again when the call ends.
    dbg->SetDataSource(dsrc.get());
}

void TfrmTreeHB::buildButtons()
{
    pnlBtn = new QWidget(pnldbg);
    pnlBtn->setObjectName(u"pnlBtn"_s);
    btCallBackProc = new QToolButton(pnlBtn);
    btCallBackProc->setObjectName(u"btCallBackProc"_s);
    btCallBackProc->setIcon(refbookicons::TreeIcon(refbookicons::imgAdd));
    btCallBackProc->setToolTip(u"Добавить выбранную позицию в текущий документ не закрывая это окно"_s);
    btOk = new QPushButton(u"OK"_s, pnlBtn);
    btOk->setObjectName(u"btOk"_s);
    btCancel = new QPushButton(u"Отмена"_s, pnlBtn);
    btCancel->setObjectName(u"btCancel"_s);
    // Kept so each call can restore the caption after btCallBackProcClick has renamed the button.
    m_cancelCaption = btCancel->text();
    auto *buttons = new QHBoxLayout(pnlBtn);
    buttons->setContentsMargins(6, 4, 6, 6);
    buttons->addWidget(btCallBackProc);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
}

void TfrmTreeHB::buildPhotoPanel(QSplitter *spltrFoto)
{
    pnlFoto = new QWidget(spltrFoto);
    pnlFoto->setObjectName(u"pnlFoto"_s);
    pnlFoto->setMinimumWidth(kPanelMinWidth);
    // The frame is bound to the grid's source per call and unbound when the call ends and in the
    // destructor.
    framImg = new TframDBImg(pnlFoto);
    auto *fotoLayout = new QVBoxLayout(pnlFoto);
    fotoLayout->setContentsMargins(0, 0, 0, 0);
    fotoLayout->addWidget(framImg);
}

void TfrmTreeHB::layOutSplitters(QSplitter *spltrFoto)
{
    spltr->addWidget(tv);
    spltr->addWidget(pnldbg);
    // Extra width goes to the grid; the tree keeps its size.
    spltr->setStretchFactor(1, 1);
    // 190 + 690 = 880, the width the outer splitter gives this left part.
    spltr->setSizes({190, 690});
    spltrFoto->addWidget(spltr);
    spltrFoto->addWidget(pnlFoto);
    // On resizing, the photo panel keeps its width and the left part takes the change.
    spltrFoto->setStretchFactor(0, 1);
    spltrFoto->setSizes({880, 220});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spltrFoto);
}

void TfrmTreeHB::buildMenus()
{
    // Filled per call by buildColumns with one action per searchable field, and cleared at the
    // start of each call.
    pmFind = new QMenu(this);
    pmFind->setObjectName(u"pmFind"_s);
    pmtv = new QMenu(tv);
    pmtv->setObjectName(u"pmtv"_s);
    // The node actions are created with icons only and no text.
    miNewNode = pmtv->addAction(refbookicons::TreeIcon(refbookicons::imgAdd), QString());
    miNewNode->setObjectName(u"miNewNode"_s);
    miRenNode = pmtv->addAction(refbookicons::TreeIcon(refbookicons::imgRename), QString());
    miRenNode->setObjectName(u"miRenNode"_s);
    pmtv->addSeparator()->setObjectName(u"miSpr1"_s);
    miCopyNode = pmtv->addAction(refbookicons::TreeIcon(refbookicons::imgCopy), QString());
    miCopyNode->setObjectName(u"miCopyNode"_s);
    pmtv->addSeparator()->setObjectName(u"miSpr2"_s);
    miDelNode = pmtv->addAction(refbookicons::TreeIcon(refbookicons::imgDelete), QString());
    miDelNode->setObjectName(u"miDelNode"_s);
}

void TfrmTreeHB::connectWidgets()
{
    // Turns a member handler into a slot that runs it inside gui::atBoundary for this dialog.
    auto boundary = [this](void (TfrmTreeHB::*handler)()) {
        return [this, handler] { gui::atBoundary(this, [&] { (this->*handler)(); }); };
    };
    const std::pair<QAbstractButton *, void (TfrmTreeHB::*)()> clicks[] = {
        {btAdd, &TfrmTreeHB::btAddClick},
        {btDel, &TfrmTreeHB::btDelClick},
        {btUp, &TfrmTreeHB::btUpClick},
        {btShowTV, &TfrmTreeHB::btShowTVClick},
        {btShowFoto, &TfrmTreeHB::btShowFotoClick},
        {btCallBackProc, &TfrmTreeHB::btCallBackProcClick},
        {btOk, &TfrmTreeHB::dbgDblClick}};
    for (const auto &[button, handler] : clicks)
        connect(button, &QAbstractButton::clicked, this, boundary(handler));
    // close() reaches done() through QDialog's reject, so the window state is saved and m_result
    // keeps its value: 0 in pick mode.
    connect(btCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(pmtv, &QMenu::aboutToShow, this, boundary(&TfrmTreeHB::pmtvPopup));
    // Right-clicking an item makes it current first, so the menu acts on it; a click on empty
    // space leaves the current item as it was.
    connect(tv, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QTreeWidgetItem *item = tv->itemAt(at))
            tv->setCurrentItem(item);
        pmtv->popup(tv->viewport()->mapToGlobal(at));
    });
    const std::pair<QAction *, void (TfrmTreeHB::*)()> items[] = {{miNewNode, &TfrmTreeHB::miNewNodeClick},
                                                                  {miRenNode, &TfrmTreeHB::miRenNodeClick},
                                                                  {miCopyNode, &TfrmTreeHB::miCopyNodeClick},
                                                                  {miDelNode, &TfrmTreeHB::miDelNodeClick}};
    for (const auto &[item, handler] : items)
        connect(item, &QAction::triggered, this, boundary(handler));
    // m_treeHandlers is off while the tree is loaded and after a call ends, so filling or clearing
    // the tree never refilters the dataset.
    connect(tv, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_treeHandlers)
            gui::atBoundary(this, [&] { tvChange(); });
    });
    // setIcon also emits itemChanged (swapIcon does so on every expand), so only changes made
    // while m_editItem is set reach tvEdited.
    connect(tv, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_treeHandlers && m_editItem)
            gui::atBoundary(this, [&] { tvEdited(item); });
    });
    // The class flag stored by addNode picks the class or folder image, and its open variant while
    // the node is expanded.
    auto swapIcon = [](QTreeWidgetItem *item, bool open) {
        const bool cls = item->data(0, Qt::UserRole + 1).toBool();
        const int image = cls ? (open ? refbookicons::imgClassOpen : refbookicons::imgClass)
                              : (open ? refbookicons::imgFolderOpen : refbookicons::imgFolder);
        item->setIcon(0, refbookicons::TreeIcon(image));
    };
    connect(tv, &QTreeWidget::itemExpanded, this, [swapIcon](QTreeWidgetItem *item) { swapIcon(item, true); });
    connect(tv, &QTreeWidget::itemCollapsed, this, [swapIcon](QTreeWidgetItem *item) { swapIcon(item, false); });

    lcbFind->OnClosePopup = [this](QObject *) { gui::atBoundary(this, [&] { lcbFindClosePopup(); }); };
    // The grid's viewport is filtered for double clicks and for starting row drags.
    dbg->viewport()->installEventFilter(this);
    dbg->OnTitleClick = [this](controls::DBGrid &, int column) { dbgTitleClick(column); };
    dbg->OnDrawColumnCell = [this](controls::DBGrid &, QPainter &painter, const QRect &rect, int column,
                                   bool selected) { drawCell(painter, rect, column, selected); };
}

// Members such as dsrc are destroyed before the base class deletes child widgets, so the grid and
// the photo frame are detached while the source still exists.
TfrmTreeHB::~TfrmTreeHB()
{
    framImg->Unbind();
    dbg->SetDataSource(nullptr);
}

// Copies the arguments into a call whose extra fields keep their defaults. The result is clamped
// so that browse mode's -1 comes back as 0.
int TfrmTreeHB::ShowTreeHB(const TTreeHBArgs &args)
{
    TTreeHBCall call;
    static_cast<TTreeHBArgs &>(call) = args;
    return std::max(ShowTreeHB(call), 0);
}

// The caller's DataSet and Conn must be set. The result is -1 in browse mode; in pick mode it
// starts at 0 and becomes the key of the element picked.
int TfrmTreeHB::ShowTreeHB(const TTreeHBCall &call)
{
    Q_ASSERT(call.DataSet && call.Conn);
    m_busyCount = 0;
    m_changed = false;
    if (!call.Caption.isEmpty())
        setWindowTitle(call.Caption);
    m_call = call;
    m_editable = call.Editable;
    // A non-negative InitialID means pick mode: 0 picks with no preset record, and -1 only
    // browses.
    m_pickMode = call.InitialID >= 0;
    // The start position can come from *CurIDOut. Example: InitialID -1 and *CurIDOut 57 browse,
    // positioned on record 57; m_pickMode was already taken from the original InitialID.
    if (call.CurIDOut && call.InitialID <= 0)
        m_call.InitialID = *call.CurIDOut;
    m_result = m_pickMode ? 0 : -1;

    // Undoes what btCallBackProcClick changed during an earlier call.
    btOk->setEnabled(true);
    btCancel->setText(m_cancelCaption);
    lbFind->hide();
    lbFind1->hide();
    lcbFind->hide();
    m_ds = call.DataSet;
    // Emptied before buildColumns refills it; when buildColumns keeps the old columns, the menu
    // stays empty and the find panel stays hidden.
    pmFind->clear();

    installHooks();
    m_query = std::make_unique<dataset::TReadOnlyQuery>(u"qrTreeHB"_s);
    m_query->SetConnection(m_call.Conn);
    btCallBackProc->setVisible(bool(call.Callback));

    // When the boundary call returns false, the dialog is not shown, but the cleanup after exec
    // still runs.
    bool opened = gui::atBoundary(this, [&] {
        {
            // One busy section for loading the tree and selecting the first folder (a disabled window takes
            // no focus, so the focus is placed after it).
            const TreeHBBusy busy(*this, *m_ds, m_busyCount);
            // The busy section ends before the focus is set and before the columns are fitted.
            LoadTree();
            // Tree signals are acted on only after the whole tree is built; from here, selecting a
            // node filters the dataset.
            m_treeHandlers = true;
            buildColumns(call.FieldNames, call.Captions);
            dsrc->SetDataSet(m_ds);
            positionOn(m_call.InitialID);
        }
        dbg->setFocus();
        FitColumnWidths(*dbg);
        buildColumnBoxes();
        // The column matching the dataset's current sort order is coloured and marked.
        recolourColumns(m_ds->SortedFields());
        if (!pmFind->actions().isEmpty()) {
            lbFind->show();
            lbFind1->show();
            lcbFind->show();
            // Selects the find field with tag 0, the first entry of FieldNames.
            pmFindItemClick(0);
        }
    });

    // OK, Cancel and the callback button are shown only in pick mode.
    pnlBtn->setVisible(m_pickMode);
    btAdd->setEnabled(editable());
    btDel->setEnabled(editable());
    // Without an image folder the photo is unavailable; with one, the ini value can still hide it.
    const bool withFoto = !call.ImageFolder.isEmpty();
    btShowFoto->setEnabled(withFoto);
    btShowFoto->setChecked(withFoto);
    if (call.IniFile) {
        btShowTV->setChecked(call.IniFile->readBool(call.IniSection, u"ShowTV"_s, true));
        if (withFoto)
            btShowFoto->setChecked(call.IniFile->readBool(call.IniSection, u"ShowFoto"_s, true));
    }
    // Pictures are bound in one of two ways, which differ in the flag and the key field passed;
    // pictures stored in a blob need no key field.
    if (call.PicInBlob)
        framImg->Bind(dsrc.get(), call.ImageFolder, call.NameField, false, QString());
    else if (withFoto)
        framImg->Bind(dsrc.get(), call.ImageFolder, call.NameField, true, call.KeyField);
    framImg->SetEditable(editable());
    tv->setVisible(btShowTV->isChecked());
    pnlFoto->setVisible(btShowFoto->isChecked() && withFoto);

    // exec blocks until the dialog closes; done() saves the window state on the way out.
    if (opened)
        exec();

    framImg->Unbind();
    // A pending insert or edit is posted so it is not lost when the dataset is handed back.
    if (m_ds->Active() && m_ds->State() != TDataSetState::dsBrowse)
        gui::atBoundary(this, [&] { m_ds->Post(); });
    if (call.ChangedOut)
        *call.ChangedOut = m_changed ? 1 : 0;
    // Zeroed first so that a failure inside the boundary leaves 0. The key is 0 for an inactive or
    // empty dataset or a non-integer key.
    if (call.CurIDOut) {
        *call.CurIDOut = 0;
        gui::atBoundary(this, [&] {
            bool ok = false;
            const int key = m_ds->Active() && !m_ds->IsEmpty() ? m_ds->FieldByName(call.KeyField).Value().toInt(&ok)
                                                               : 0;
            *call.CurIDOut = ok ? key : 0;
        });
    }
    // Detaches the dataset, the query and the tree so the dialog can be reused. Handlers are
    // switched off before tv->clear so clearing does not filter a dataset being released.
    dsrc->SetDataSet(nullptr);
    ds_lcb->SetDataSet(nullptr);
    m_treeHandlers = false;
    m_editItem = nullptr;
    m_query.reset();
    tv->clear();
    restoreHooks();
    m_ds = nullptr;
    return m_result;
}

// Column 0 is a read-only mark column with no field, painted by drawCell. Each non-boolean field
// also gets a find action whose data is its index in FieldNames. Example: fields Name, Active
// (boolean) and Price give grid columns 1 to 3 and find actions 0 and 2.
void TfrmTreeHB::buildColumns(const QStringList &fieldNames, const QStringList &captions)
{
    if (fieldNames.size() != captions.size())
        return; // the grid keeps the columns of the previous call
    dbg->ClearColumns();
    controls::DBGridColumn &mark = dbg->AddColumn(QString(), u"*"_s, kMarkColumnWidth);
    mark.TitleAlignment = Qt::AlignCenter;
    mark.ReadOnly = true;
    for (int i = 0; i < fieldNames.size(); ++i) {
        controls::DBGridColumn &column = dbg->AddColumn(fieldNames[i], captions[i]);
        column.TitleAlignment = Qt::AlignCenter;
        const dataset::TField *field = m_ds->FindField(fieldNames[i]);
        if (field && field->DataType() == dataset::TFieldType::ftBoolean)
            continue;
        QAction *item = pmFind->addAction(captions[i]);
        connect(item, &QAction::triggered, this, [this, i] { gui::atBoundary(this, [&] { pmFindItemClick(i); }); });
        item->setData(i);
    }
    dbg->ColumnsChanged();
    // Lets the 20-pixel mark column be sized that narrow.
    dbg->horizontalHeader()->setMinimumSectionSize(kMarkColumnWidth);
}

// Rebuilds one box per data column. Each box's tag holds its column index, and its object name
// cbCol_N is the ini key for its visibility.
void TfrmTreeHB::buildColumnBoxes()
{
    for (QCheckBox *box : pnlDbgCols->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly))
        delete box;
    auto *row = static_cast<QHBoxLayout *>(pnlDbgCols->layout());
    for (int c = 1; c < dbg->ColumnCount(); ++c) {
        const QString title = dbg->Column(c).ShownTitle();
        auto *box = new QCheckBox(title, pnlDbgCols);
        box->setObjectName(u"cbCol_"_s + QString::number(c));
        box->setProperty("tag", c);
        box->setToolTip(u"Показать/спрятать колонку"_s + u' ' + u'"' + title + u'"');
        box->setChecked(true);
        // Inserted before the trailing stretch.
        row->insertWidget(row->count() - 1, box);
        connect(box, &QCheckBox::clicked, this, [this, box] { gui::atBoundary(this, [&] { colBoxClick(box); }); });
        // The box starts checked and the column visible, so this call changes nothing yet;
        // FormActivate later applies the stored state.
        colBoxClick(box);
    }
}

// Finds the folder of record id through UpField and selects that folder's node. When the node is
// missing or already current, it refilters directly instead. Example: record 57 with parent 12
// selects node 12, filters to folder 12, then locates 57. A missing record gives folder 0.
void TfrmTreeHB::positionOn(int id)
{
    id = std::max(id, 0);
    int folder = 0;
    const auto query = openQuery(u"SELECT [%1] FROM [%2] WHERE [%3] = %4"_s.arg(m_call.UpField, m_call.TableName,
                                                                                m_call.KeyField, QString::number(id)));
    if (!query->IsEmpty()) {
        const QVariant up = query->Fields(0).Value();
        // A null parent reads as folder 0, the top level.
        folder = up.isValid() ? up.toInt() : 0;
    }
    QTreeWidgetItem *node = findNode(folder);
    // With this flag set, tvChange filters without moving to the first row; it is cleared right
    // after.
    m_keepRecordOnSelect = true;
    if (node && node != tv->currentItem())
        selectNode(node);
    else
        applyFolderFilter(true);
    m_keepRecordOnSelect = false;
    // Id 0 selects a folder only; no record is located.
    if (id > 0)
        m_ds->Locate(m_call.KeyField, id);
}

// Runs on every show. It restores the window and grid state and each column box from the ini
// section, keyed as cbcolvisible- followed by the box's object name.
void TfrmTreeHB::FormActivate()
{
    if (!m_call.IniFile)
        return;
    LoadFrmState(this, m_call.IniFile, m_call.IniSection, u"frm"_s);
    LoadFrmState(dbg, m_call.IniFile, m_call.IniSection, u"dbg"_s);
    for (QCheckBox *box : pnlDbgCols->findChildren<QCheckBox *>()) {
        box->setChecked(m_call.IniFile->readBool(m_call.IniSection, u"cbcolvisible-"_s + box->objectName(), true));
        colBoxClick(box);
    }
}

// Mirrors FormActivate and also stores the tree and photo toggles that ShowTreeHB reads back.
void TfrmTreeHB::FormClose()
{
    if (!m_call.IniFile)
        return;
    SaveFrmState(dbg, m_call.IniFile, m_call.IniSection, u"dbg"_s);
    SaveFrmState(this, m_call.IniFile, m_call.IniSection, u"frm"_s);
    m_call.IniFile->writeBool(m_call.IniSection, u"ShowTV"_s, btShowTV->isChecked());
    m_call.IniFile->writeBool(m_call.IniSection, u"ShowFoto"_s, btShowFoto->isChecked());
    for (const QCheckBox *box : pnlDbgCols->findChildren<QCheckBox *>())
        m_call.IniFile->writeBool(m_call.IniSection, u"cbcolvisible-"_s + box->objectName(), box->isChecked());
}

void TfrmTreeHB::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    gui::atBoundary(this, [&] { FormActivate(); });
    // Fired so the photo and anything else following the current record catch up once the window
    // is visible.
    if (m_ds)
        gui::atBoundary(this, [&] { m_ds->AfterScroll(*m_ds); });
}

// Each way of closing goes through here, so the state is saved before the dialog ends.
void TfrmTreeHB::done(int result)
{
    gui::atBoundary(this, [&] { FormClose(); });
    QDialog::done(result);
}

void TfrmTreeHB::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // On maximising or restoring, the photo panel drops to its minimum width. Example: an outer
    // width of 1300 gives sizes 1100 and 200.
    if (event->type() == QEvent::WindowStateChange) {
        auto *outer = static_cast<QSplitter *>(spltr->parentWidget());
        const int total = outer->width();
        outer->setSizes({total - pnlFoto->minimumWidth(), pnlFoto->minimumWidth()});
    }
}

bool TfrmTreeHB::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbFind && event->type() == QEvent::MouseButtonRelease) {
        pmFind->popup(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    }
    if (watched == dbg->viewport()) {
        // A double click opens a folder or picks an element; cells are edited by typing.
        if (event->type() == QEvent::MouseButtonDblClick) {
            const auto *click = static_cast<QMouseEvent *>(event);
            // Only left double clicks on a cell are taken; others go to the grid as usual.
            if (click->button() == Qt::LeftButton && dbg->indexAt(click->position().toPoint()).isValid()) {
                gui::atBoundary(this, [&] { dbgDblClick(); });
                return true;
            }
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // The press point is remembered for measuring the drag distance. A move with the left
            // button held is a drag once its Manhattan length reaches the start distance, for
            // example 6 across plus 5 down gives 11, unless a cell editor is open.
            m_dragStart = static_cast<QMouseEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(event);
            if ((move->buttons() & Qt::LeftButton) && !dbg->EditorMode()
                && (move->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
                startRowDrag();
                // Consumed so the grid does not also extend its selection.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- tree and selection ----

QTreeWidgetItem *TfrmTreeHB::addNode(QTreeWidgetItem *parent, const QString &text, int key, bool classFolder)
{
    // The key goes in UserRole and the class flag in UserRole + 1, where swapIcon reads it; items
    // without a parent are top-level.
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tv);
    item->setText(0, text);
    item->setData(0, Qt::UserRole, key);
    item->setData(0, Qt::UserRole + 1, classFolder);
    item->setIcon(0, refbookicons::TreeIcon(classFolder ? refbookicons::imgClass : refbookicons::imgFolder));
    item->setToolTip(0, text);
    return item;
}

QTreeWidgetItem *TfrmTreeHB::findNode(int key) const
{
    // A depth-first walk over every item; the first match wins, and null means no node has that
    // key.
    for (QTreeWidgetItemIterator it(tv); *it; ++it) {
        if (nodeKey(*it) == key)
            return *it;
    }
    return nullptr;
}

int TfrmTreeHB::nodeKey(const QTreeWidgetItem *item)
{
    // A null item gives 0, the top-level folder key, so having no current item filters on parent
    // 0.
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

int TfrmTreeHB::selectedFolder() const
{
    // The folder last applied by applyFolderFilter, which is not updated while the dataset is
    // inactive.
    return m_folderKey;
}

void TfrmTreeHB::selectNode(QTreeWidgetItem *item)
{
    tv->setCurrentItem(item);
    if (item)
        tv->scrollToItem(item);
}

void TfrmTreeHB::tvChange()
{
    applyFolderFilter(m_keepRecordOnSelect);
}

// Filters the dataset to the current node's children. Example: UpField PARENT and node 12 give
// PARENT = 12. The filter is reapplied only when its text changed or filtering was off, inside a
// busy section; AfterScroll always fires at the end.
void TfrmTreeHB::applyFolderFilter(bool keepRecord)
{
    if (!m_ds || !m_ds->Active())
        return;
    const int folder = nodeKey(tv->currentItem());
    const QString filter = m_call.UpField + u" = "_s + QString::number(folder);
    // A pending edit is posted first, so changing the filter cannot drop it.
    if (m_ds->State() != TDataSetState::dsBrowse)
        m_ds->Post();
    const bool opened = m_ds->Filter() != filter || !m_ds->Filtered();
    if (opened) {
        const TreeHBBusy busy(*this, *m_ds, m_busyCount);
        m_ds->SetFilter(filter);
        m_ds->SetFiltered(true);
        if (!keepRecord)
            m_ds->First();
    }
    m_folderKey = folder;
    // The widths follow the rows the folder shows: its elements' names and prices, not only its sub-folders'.
    if (opened)
        FitColumnWidths(*dbg);
    m_ds->AfterScroll(*m_ds);
}

// ---- grid and buttons ----

bool TfrmTreeHB::isFolderRow() const
{
    const QVariant flag = m_ds->FieldByName(m_call.FolderField).Value();
    // A null flag counts as an element.
    return flag.isValid() && flag.toInt() != 0;
}

bool TfrmTreeHB::nameColumnSelected() const
{
    const dataset::TField *field = dbg->SelectedField();
    return field && field->FieldName().compare(m_call.NameField, Qt::CaseInsensitive) == 0;
}

bool TfrmTreeHB::folderRenamed(const dataset::TDataSet &ds) const
{
    const dataset::TField *name = ds.FindField(m_call.NameField);
    // True only while the record is being edited and its name differs from the stored value.
    return name && ds.State() == TDataSetState::dsEdit && name->Value() != name->OldValue();
}

// Rows with a null folder flag are ignored. A folder row selects the tree node with the row's key.
// An element row posts any pending edit, and in pick mode it becomes the result and closes the
// dialog.
void TfrmTreeHB::dbgDblClick()
{
    if (!m_ds || !m_ds->Active() || m_ds->IsEmpty())
        return;
    const QVariant flag = m_ds->FieldByName(m_call.FolderField).Value();
    if (!flag.isValid())
        return;
    const int key = m_ds->FieldByName(m_call.KeyField).AsInteger();
    if (flag.toInt() != 0) {
        if (QTreeWidgetItem *node = findNode(key))
            selectNode(node);
        return;
    }
    if (m_ds->State() != TDataSetState::dsBrowse)
        m_ds->Post();
    if (m_pickMode) {
        m_result = key;
        close();
    }
}

void TfrmTreeHB::btAddClick()
{
    // The cell editor is switched off before inserting, so the new row starts in navigation mode
    // inside the current folder.
    dbg->SetEditorMode(false);
    m_ds->Insert();
    dbg->setFocus();
}

void TfrmTreeHB::btDelClick()
{
    if (!m_ds->Active() || m_ds->IsEmpty())
        return;
    try {
        m_ds->Delete(); // a data-module dataset reports its own failure and returns false
    } catch (const dbc::DbError &e) {
        // The driver's message is shown on a new line after the fixed text.
        gui::boxes().information(
            this, u"Не удалось удалить запись! Драйвер базы данных сообщает: %1"_s.arg(u"\n\r"_s + e.message()));
    }
}

void TfrmTreeHB::btUpClick()
{
    // A top-level node has no parent, so the button does nothing there.
    if (QTreeWidgetItem *node = tv->currentItem(); node && node->parent())
        selectNode(node->parent());
}

void TfrmTreeHB::btShowTVClick()
{
    tv->setVisible(btShowTV->isChecked());
    // Refiltering moves to the first row of the current folder.
    applyFolderFilter(false);
}

void TfrmTreeHB::btShowFotoClick()
{
    pnlFoto->setVisible(btShowFoto->isChecked());
    m_ds->AfterScroll(*m_ds);
}

// Splits rows as dbgDblClick does. For an element, OK is disabled, Cancel is renamed, and the
// callback runs with the folder filter off and the controls quiet.
void TfrmTreeHB::btCallBackProcClick()
{
    if (!m_call.Callback || !m_ds->Active() || m_ds->IsEmpty())
        return;
    const QVariant flag = m_ds->FieldByName(m_call.FolderField).Value();
    if (!flag.isValid())
        return;
    if (flag.toInt() != 0) {
        if (QTreeWidgetItem *node = findNode(m_ds->FieldByName(m_call.KeyField).AsInteger()))
            selectNode(node);
        return;
    }
    if (m_ds->State() != TDataSetState::dsBrowse)
        m_ds->Post();
    btOk->setEnabled(false);
    btCancel->setText(u"Закрыть"_s);
    const dataset::DisableControlsScope quiet(*m_ds);
    const QString filter = m_ds->Filter();
    const bool filtered = m_ds->Filtered();
    m_ds->SetFiltered(false);
    // The destructor puts the filter back when the method returns, even if the callback throws. It
    // is declared after quiet and after the saved filter, so it runs while both still exist.
    struct Restore
    {
        TDataSet &ds;
        const QString &filter;
        bool filtered;
        ~Restore()
        {
            ds.SetFilter(filter);
            ds.SetFiltered(filtered);
        }
    } restore{*m_ds, filter, filtered};
    m_call.Callback(QVariant(QVariantList()), 0);
}

// Only data fields can be sorted; clicking any other column does nothing.
void TfrmTreeHB::dbgTitleClick(int column)
{
    if (column < 0 || column >= dbg->ColumnCount())
        return;
    const dataset::TField *field = dbg->Column(column).Field;
    if (!field || field->FieldKind() != dataset::TFieldKind::fkData)
        return;
    m_ds->SetSortedFields(field->FieldName());
    m_ds->First();
    recolourColumns(field->FieldName());
}

// Column 0 is skipped. The column whose field name matches sorted, ignoring case, gets the button
// colour and an up marker; all others return to the default colour.
void TfrmTreeHB::recolourColumns(const QString &sorted)
{
    dbg->ClearSortMarkers();
    for (int c = 1; c < dbg->ColumnCount(); ++c) {
        controls::DBGridColumn &column = dbg->Column(c);
        const bool plain = column.Field && column.Field->FieldKind() == dataset::TFieldKind::fkData;
        if (plain && !sorted.isEmpty() && column.FieldName.compare(sorted, Qt::CaseInsensitive) == 0) {
            column.Color = palette().color(QPalette::Button);
            dbg->SetSortMarker(c, controls::SortMarker::smUp);
        } else {
            column.Color = QColor();
        }
    }
    dbg->ColumnsChanged();
}

void TfrmTreeHB::colBoxClick(QCheckBox *box)
{
    const int column = box->property("tag").toInt();
    // Out-of-range tags and boxes that already match their column's visibility are ignored.
    if (column <= 0 || column >= dbg->ColumnCount() || dbg->Column(column).Visible == box->isChecked())
        return;
    int shown = 0;
    for (int c = 0; c < dbg->ColumnCount(); ++c)
        shown += dbg->Column(c).Visible ? 1 : 0;
    // The count includes the mark column, so with fewer than 3 visible, hiding one would leave no
    // data column. Example: mark plus two data columns gives 3 and one can be hidden; the next
    // attempt sees 2 and is refused.
    if (!box->isChecked() && dbg->Column(column).Visible && shown < 3) {
        gui::boxes().information(this, u"Должна быть видима минимум одна колонка."_s);
        box->setChecked(true);
        return;
    }
    // The dataset's controls stay quiet while the column layout changes.
    const dataset::DisableControlsScope quiet(*m_ds);
    dbg->Column(column).Visible = box->isChecked();
    dbg->ColumnsChanged();
}

// Reads the folder flag of the dataset's current record; rows with a null flag get no extra
// painting.
void TfrmTreeHB::drawCell(QPainter &painter, const QRect &rect, int column, bool selected)
{
    (void)selected;
    const QVariant flag = m_ds->FieldByName(m_call.FolderField).Value();
    if (!flag.isValid())
        return;
    const bool folder = flag.toInt() != 0;
    if (column == 0) {
        // A folder with a negative class value gets the class image instead.
        int image = folder ? refbookicons::imgFolder : refbookicons::imgElement;
        if (folder && !m_call.ClassField.isEmpty()) {
            const QVariant cls = m_ds->FieldByName(m_call.ClassField).Value();
            if (cls.isValid() && cls.toInt() < 0)
                image = refbookicons::imgClass;
        }
        // Centres the 16-pixel image: for a cell starting at 0 and 20 wide, right is 19, so x = 19
        // - 10 - 8 = 1.
        refbookicons::TreeImages().draw(painter, QPoint(rect.right() - rect.width() / 2 - 8, rect.top() + 1), image);
        return;
    }
    // Folders carry no yes/no values: their check boxes are painted over.
    const dataset::TField *field = dbg->Column(column).Field;
    if (folder && field && field->DataType() == dataset::TFieldType::ftBoolean)
        painter.fillRect(rect, dbg->palette().color(QPalette::Base));
}

// Finds the action tagged tag (the last one if several match) and names it in the label. A tag
// outside FieldNames leaves the find field empty, and that empty target is still applied to the
// box.
void TfrmTreeHB::pmFindItemClick(int tag)
{
    QAction *item = nullptr;
    for (QAction *a : pmFind->actions()) {
        if (a->data().toInt() == tag)
            item = a;
    }
    lbFind->setText(u"Поиск по <%1>"_s.arg(item ? item->text() : QString()));
    m_find = {};
    m_findField.clear();
    lcbFind->setProperty("tag", tag);
    if (tag >= 0 && tag < m_call.FieldNames.size()) {
        m_findField = m_call.FieldNames[tag];
        m_find = QuickFindTarget(*m_ds, m_findField, m_call.KeyField);
    }
    ApplyQuickFindTarget(*lcbFind, *ds_lcb, m_find);
    // During ShowTreeHB the window is not yet visible, so the focus stays where that method placed
    // it.
    if (isVisible())
        lcbFind->setFocus();
}

void TfrmTreeHB::lcbFindClosePopup()
{
    // The picture follows the record the popup reached.
    if (m_ds)
        m_ds->AfterScroll(*m_ds);
}

void TfrmTreeHB::startRowDrag()
{
    if (!m_ds || !m_ds->Active() || m_ds->IsEmpty())
        return;
    auto *drag = new QDrag(dbg);
    auto *mime = new QMimeData;
    // The payload is this dialog's address as decimal text under a private mime type; the tree
    // asks acceptsDrag about this same mime data.
    mime->setData(u"application/x-gmr-treehb-row"_s, QByteArray::number(quintptr(this)));
    drag->setMimeData(mime);
    // Blocks until the drop is made or cancelled.
    drag->exec(Qt::MoveAction);
}
