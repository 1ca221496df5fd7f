#include "controls/dbgrid.h"

#include "controls/griddelegate.h"
#include "controls/keyforward.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fieldvalue.h"
#include "platform/dataset/formatsettings.h"
#include "platform/gui/boundary.h"
#include "platform/gui/messageboxes.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace controls {

using namespace griddetail;

namespace {

constexpr int kIndicatorWidth = 12;

} // namespace

// ---- headers ----

class GridHeader final : public QHeaderView
{
public:
    GridHeader(Qt::Orientation orientation, DBGrid &grid) : QHeaderView(orientation, &grid), m_grid(grid)
    {
        connect(this, &QHeaderView::sectionCountChanged, this, [this] { m_mostLevels = -1; });
    }

    void setModel(QAbstractItemModel *model) override
    {
        if (this->model())
            disconnect(this->model(), &QAbstractItemModel::headerDataChanged, this, nullptr);
        QHeaderView::setModel(model);
        if (model)
            connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { m_mostLevels = -1; });
    }

    QSize sizeHint() const override
    {
        // The table reads only the width of its row header's hint: sizing every row's number is not needed.
        if (orientation() == Qt::Vertical)
            return {kIndicatorWidth, defaultSectionSize()};
        QSize s = QHeaderView::sizeHint();
        // Stacked titles: a band of one line for each upper level, the own caption with its margins.
        if (m_mostLevels < 0) {
            m_mostLevels = 1;
            for (int section = 0; section < count(); ++section)
                m_mostLevels = std::max(m_mostLevels, int(levels(section).size()));
        }
        if (m_mostLevels > 1)
            s.setHeight(std::max(s.height(), (m_mostLevels - 1) * bandHeight() + fontMetrics().height() + 6));
        return s;
    }

    void reset() override
    {
        m_mostLevels = -1;
        QHeaderView::reset();
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        if (orientation() == Qt::Horizontal && levels(logicalIndex).size() > 1)
            paintStacked(painter, rect, logicalIndex);
        else if (orientation() == Qt::Horizontal && m_grid.TitleReserve(logicalIndex) > 0)
            paintClearOfReserve(painter, rect, logicalIndex);
        else
            QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        if (orientation() == Qt::Vertical)
            m_grid.DrawIndicator(*painter, rect, logicalIndex);
        else
            m_grid.DrawTitle(*painter, rect, logicalIndex);
    }

public:
    /// The width a column needs to show its own caption whole beside what the grid draws at its end.
    int titleWidth(int section) const
    {
        const QString caption = levels(section).last();
        if (caption.isEmpty() || isHidden())
            return 0;
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        return captionAdvance(caption) + 2 * margin + 4 + m_grid.TitleReserve(section);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_advances.clear();
        QHeaderView::changeEvent(event);
    }

private:
    int bandHeight() const { return fontMetrics().height() + 2; }

    /// The grid asks for the titles' widths on every change of its columns; shaping a caption each time
    /// is the costly part, so the advances are kept until the font or the style changes.
    int captionAdvance(const QString &caption) const
    {
        constexpr qsizetype kMostKept = 256;
        auto it = m_advances.constFind(caption);
        if (it == m_advances.cend()) {
            if (m_advances.size() >= kMostKept)
                m_advances.clear();
            it = m_advances.insert(caption, fontMetrics().horizontalAdvance(caption));
        }
        return *it;
    }

    /// A plain title whose caption keeps clear of the grid's drawing at the title's right end.
    void paintClearOfReserve(QPainter *painter, const QRect &rect, int section) const
    {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, section);
        opt.rect = rect;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        QStyleOptionHeader label = opt;
        label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
        label.rect.setRight(std::max(label.rect.left(), rect.right() - m_grid.TitleReserve(section)));
        label.text = fontMetrics().elidedText(opt.text, textElideMode(), label.rect.width());
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    }

    /// The header levels of a title ("|" in the column's title).
    QStringList levels(int section) const
    {
        return model()->headerData(section, Qt::Horizontal).toString().split(u'\n');
    }

    /// Whether the section at visual position `visual` starts with the same levels 0..`level` as `title`.
    bool sharesLevels(int visual, const QStringList &title, int level) const
    {
        if (visual < 0 || visual >= count())
            return false;
        const QStringList other = levels(logicalIndex(visual));
        if (other.size() <= level + 1) // the other's last level is its own caption, never shared
            return false;
        for (int k = 0; k <= level; ++k) {
            if (other[k] != title[k])
                return false;
        }
        return true;
    }

    /// Upper levels in bands of one line, each spanning the neighbours that share it, and the column's own
    /// caption below. Every section paints its slice of a shared band with the text placed over the whole.
    void paintStacked(QPainter *painter, const QRect &rect, int section) const
    {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = section;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        const QStringList title = levels(section);
        const int visual = visualIndex(section);
        const int line = bandHeight();
        const QColor rule = palette().color(QPalette::Mid);
        int top = rect.top();
        for (int level = 0; level + 1 < title.size(); ++level) {
            int first = visual;
            int last = visual;
            while (sharesLevels(first - 1, title, level))
                --first;
            while (sharesLevels(last + 1, title, level))
                ++last;
            const QRect band(rect.left(), top, rect.width(), line);
            const int left = sectionViewportPosition(logicalIndex(first));
            const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
            // Inside a shared band the sections' own dividers give way to one cell.
            painter->fillRect(band.adjusted(0, 0, visual == last ? -1 : 0, 0), palette().button());
            painter->setPen(rule);
            painter->drawLine(band.bottomLeft(), band.bottomRight());
            if (visual == last)
                painter->drawLine(band.topRight(), band.bottomRight());
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->setClipRect(band);
            painter->drawText(QRect(left, top, right - left, line), Qt::AlignCenter, title[level]);
            painter->setClipping(false);
            top += line;
        }
        const QRect own(rect.left() + 3, top, rect.width() - 6 - m_grid.TitleReserve(section), rect.bottom() - top + 1);
        painter->setPen(palette().color(QPalette::ButtonText));
        const QVariant align = model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole);
        const auto flags = align.isValid() ? align.value<Qt::Alignment>() : defaultAlignment();
        painter->drawText(own, int(flags) | Qt::AlignVCenter, title.last());
    }

    DBGrid &m_grid;
    mutable int m_mostLevels = -1;          // the most levels of a title; -1: count again
    mutable QHash<QString, int> m_advances; // caption → its advance in the header's font
};

// ---- current cell ----

/// The grid's current cell is always on the dataset's record. A cell asked for on another row (a click, a
/// key of the view's own) moves the dataset there first, the row left posted, and the cell goes to the row
/// the dataset reached: while a refused post shows its box, and after, the grid shows no row the dataset
/// is not on.
class DBGrid::CurrentCell final : public QItemSelectionModel
{
public:
    CurrentCell(DBGrid &grid, QAbstractItemModel *model) : QItemSelectionModel(model, &grid), m_grid(grid) {}

    void setCurrentIndex(const QModelIndex &index, SelectionFlags command) override
    {
        QItemSelectionModel::setCurrentIndex(m_grid.reachRow(index), command);
    }

private:
    DBGrid &m_grid;
};

// ---- grid ----

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), m_model(new DataSetModel(this)), m_delegate(new GridDelegate(*this, m_edit)),
      m_indicator(new GridHeader(Qt::Vertical, *this)), m_titles(new GridHeader(Qt::Horizontal, *this))
{
    m_model->SetBoxParent(this);
    // Rows read in idle turns while the scroll bar's handle is held would change its range under the mouse.
    connect(verticalScrollBar(), &QAbstractSlider::sliderPressed, m_model,
            [model = m_model] { model->HoldIdleReading(true); });
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, m_model,
            [model = m_model] { model->HoldIdleReading(false); });
    // Each own header takes the model before it replaces the view's default one, so that it is handed a
    // model once (connecting a header to a model is the costly part of making a grid).
    m_indicator->setModel(m_model);
    m_titles->setModel(m_model);
    setVerticalHeader(m_indicator);
    setHorizontalHeader(m_titles);
    setModel(m_model);
    QItemSelectionModel *made = selectionModel();
    setSelectionModel(new CurrentCell(*this, m_model));
    delete made;
    setItemDelegate(m_delegate);
    m_indicator->setSectionResizeMode(QHeaderView::Fixed);
    m_indicator->setDefaultSectionSize(fontMetrics().height() + 4); // a line of text and its margins
    m_indicator->setHighlightSections(false);
    m_titles->setHighlightSections(false);
    m_titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);

    // A reset of the rows would release the open editor behind the grid's back; the grid closes it first,
    // what was typed into it written into the record being edited.
    // The reset also drops the current cell (a delete, a refresh): its column goes on at the dataset's row.
    auto column = std::make_shared<int>(-1);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this, column] {
        keepTypedText();
        HideEditor();
        *column = currentIndex().isValid() ? currentIndex().column() : -1;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, column] {
        const int kept = std::exchange(*column, -1);
        dataset::TDataSet *ds = DataSet();
        if (kept < 0 || kept >= ColumnCount() || isColumnHidden(kept) || !ds || ds->ControlsDisabled())
            return;
        const int row = ds->RecNo() - 1;
        if (row >= 0 && row < m_model->rowCount())
            selectionModel()->setCurrentIndex(m_model->index(row, kept), QItemSelectionModel::NoUpdate);
    });
    // The model outlives the grid's own parts: what it tells the grid ends with them.
    const QObject *heard = &m_modelNotices;
    connect(m_model, &DataSetModel::scrolled, heard, [this] { syncFromDataSet(); });
    connect(m_model, &DataSetModel::changed, heard, [this] {
        applyColumns();
        syncFromDataSet();
        updateIndicator();
    });
    connect(m_model, &DataSetModel::editingChanged, heard, [this] {
        if (!isEditingState(DataSet()))
            m_edit.SetAppended(false);
        updateIndicator();
    });
    connect(m_model, &DataSetModel::fieldChanged, heard, [this] { m_edit.SetAppended(false); });
    connect(m_model, &DataSetModel::checkBrowseMode, heard, [this] { dropUntouchedRow(); });
    connect(m_model, &DataSetModel::updateData, heard, [this] { m_edit.WriteInPost(); });

    connect(m_titles, &QHeaderView::sectionClicked, this, [this](int section) {
        if ((m_options & dgTitleClick) && OnTitleClick)
            gui::atBoundary(this, [&] { OnTitleClick(*this, section); });
    });
    connect(m_titles, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!m_applying && section < ColumnCount() && size > 0)
            Column(section).Width = size;
    });
    connect(m_titles, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (OnColumnMoved)
            gui::atBoundary(this, [&] { OnColumnMoved(*this, from, to); });
    });

    SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete
               | dgCancelOnExit);
}

DBGrid::~DBGrid() = default;

void DBGrid::SetDataSource(dataset::TDataSource *source)
{
    if (source != DataSource())
        keepTypedText();
    HideEditor();
    m_selectedRows.clear();
    m_edit.SetAppended(false);
    m_model->SetDataSource(source);
}

DBGridColumn &DBGrid::AddColumn(const QString &fieldName, const QString &title, int width)
{
    auto c = CreateColumn();
    c->FieldName = fieldName;
    c->Title = title;
    c->Width = width;
    DBGridColumn *added = nullptr;
    {
        const QScopedValueRollback adding(m_addingHidden, !isVisible());
        added = &m_model->AddColumn(std::move(c));
    }
    applyColumns();
    return *added;
}

void DBGrid::ColumnsChanged()
{
    m_model->RebindColumns();
}

int DBGrid::SelectedIndex() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : firstVisibleColumn();
}

void DBGrid::SetSelectedIndex(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() : (DataSet() ? DataSet()->RecNo() - 1 : -1);
    if (row < 0)
        return;
    selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
}

dataset::TField *DBGrid::SelectedField() const
{
    const int c = SelectedIndex();
    return c >= 0 && c < ColumnCount() ? Column(c).Field : nullptr;
}

void DBGrid::SetOptions(DBGridOptions options)
{
    m_options = options;
    const bool rowSelect = options & dgRowSelect;
    m_model->SetEditable((options & dgEditing) && !rowSelect && !m_readOnly);
    setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    EditTriggers triggers = NoEditTriggers;
    if ((options & dgEditing) && !rowSelect) {
        triggers = DoubleClicked | EditKeyPressed | AnyKeyPressed;
        if (options & dgAlwaysShowEditor)
            triggers |= CurrentChanged | SelectedClicked;
    }
    setEditTriggers(triggers);
    m_titles->setVisible(options & dgTitles);
    m_indicator->setVisible(options & dgIndicator);
    m_titles->setSectionResizeMode((options & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    m_titles->setSectionsMovable(options & dgColumnMove);
    m_titles->setSectionsClickable(options & dgTitleClick);
    setShowGrid(options & (dgColLines | dgRowLines));
    setTabKeyNavigation(options & dgTabs);
    verticalScrollBar()->setTracking(options & dgThumbTracking);
    if (!(options & dgMultiSelect))
        m_selectedRows.clear();
    selectCurrent();
    viewport()->update();
}

void DBGrid::SetReadOnly(bool value)
{
    m_readOnly = value;
    SetOptions(m_options);
}

void DBGrid::SetEditorMode(bool on)
{
    if (!on)
        leaveCell();
    else if (!EditorMode())
        m_edit.Open(currentIndex(), EditKeyPressed, nullptr);
}

void DBGrid::keepTypedText()
{
    // What was typed into the open editor goes into the record before the grid lets go of it.
    if (isEditingState(DataSet()))
        gui::atBoundary(this, [&] { m_edit.WriteInPost(); });
}

void DBGrid::HideEditor()
{
    m_edit.Cancel();
}

bool DBGrid::IsRowSelected(int recNo) const
{
    const dataset::TDataSet *ds = DataSet();
    if (!ds || m_selectedRows.empty())
        return false;
    const auto row = ds->BookmarkAt(recNo).Record.lock();
    if (!row)
        return false;
    for (const auto &b : m_selectedRows) {
        if (b.Record.lock() == row)
            return true;
    }
    return false;
}

void DBGrid::SetCurrentRowSelected(bool selected)
{
    const dataset::TDataSet *ds = DataSet();
    if (!ds || ds->RowsInView() == 0)
        return;
    const auto row = ds->GetBookmark().Record.lock();
    std::erase_if(m_selectedRows, [&](const dataset::TBookmark &b) { return b.IsNull() || b.Record.lock() == row; });
    if (selected)
        m_selectedRows.push_back(ds->GetBookmark());
    viewport()->update();
    m_indicator->viewport()->update();
}

void DBGrid::ClearSelectedRows()
{
    m_selectedRows.clear();
    viewport()->update();
    m_indicator->viewport()->update();
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    dataset::TDataSet *ds = DataSet();
    if (!ds || !(m_options & dgEditing) || (m_options & dgRowSelect) || m_readOnly)
        return false;
    return QTableView::edit(index, trigger, event);
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    if (TakeKey(event)) {
        event->accept();
        return;
    }
    // A key of the open editor that neither the editor nor the grid took goes on past the grid.
    if (const QWidget *editor = InplaceEditor();
        DataSet() && editor && editor->isAncestorOf(QApplication::focusWidget()))
        event->ignore();
    else
        QTableView::keyPressEvent(event);
}

bool DBGrid::TakeKey(QKeyEvent *event)
{
    bool handled = false;
    if (DataSet())
        gui::atBoundary(this, [&] { handled = handleKey(event); });
    return handled;
}

bool DBGrid::handleKey(QKeyEvent *event)
{
    using Action = bool (DBGrid::*)(QKeyEvent *, Qt::KeyboardModifiers);
    static const std::pair<int, Action> kKeys[] = {
        {Qt::Key_Delete, &DBGrid::keyDelete}, {Qt::Key_Insert, &DBGrid::keyInsert},
        {Qt::Key_Down, &DBGrid::keyMove},     {Qt::Key_Up, &DBGrid::keyMove},
        {Qt::Key_PageDown, &DBGrid::keyMove}, {Qt::Key_PageUp, &DBGrid::keyMove},
        {Qt::Key_Home, &DBGrid::keyHomeEnd},  {Qt::Key_End, &DBGrid::keyHomeEnd},
        {Qt::Key_Escape, &DBGrid::keyEscape}, {Qt::Key_Return, &DBGrid::keyEnter},
        {Qt::Key_Enter, &DBGrid::keyEnter},   {Qt::Key_Tab, &DBGrid::keyTab},
        {Qt::Key_Backtab, &DBGrid::keyTab},   {Qt::Key_F2, &DBGrid::keyEditorMode},
    };
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    for (const auto &[key, action] : kKeys) {
        if (key == event->key())
            return (this->*action)(event, mods);
    }
    return keyTyped(event, mods);
}

bool DBGrid::keyDelete(QKeyEvent *, Qt::KeyboardModifiers mods)
{
    if (mods != Qt::ControlModifier)
        return false;
    if (CanDelete() && !DataSet()->IsEmpty()) {
        HideEditor();
        deleteRecord();
    }
    return true;
}

bool DBGrid::keyInsert(QKeyEvent *, Qt::KeyboardModifiers mods)
{
    if (mods != Qt::NoModifier)
        return false;
    if (CanInsert() && leaveCell())
        DataSet()->Insert();
    return true;
}

bool DBGrid::keyMove(QKeyEvent *event, Qt::KeyboardModifiers mods)
{
    if (mods & (Qt::ShiftModifier | Qt::AltModifier))
        return false;
    if (!leaveCell())
        return true;
    dataset::TDataSet *ds = DataSet();
    const bool untouched = untouchedNewRow();
    // The last row read is the last row once no more are to be read (a move reads on by itself).
    const bool lastRow = ds->RecNo() == ds->RowsInView() && !ds->CanFetchMore();
    if (event->key() == Qt::Key_Down) {
        if (lastRow && untouched)
            return true; // an untouched new row is not followed by another
        if (lastRow && !(mods & Qt::ControlModifier) && CanInsert()) {
            ds->Append();
            m_edit.SetAppended(ds->State() == dataset::TDataSetState::dsInsert);
        } else {
            ds->Next();
        }
    } else if (event->key() == Qt::Key_Up) {
        if (untouched && lastRow)
            ds->Cancel();
        else
            ds->Prior();
    } else {
        const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)) - 1);
        ds->MoveBy(event->key() == Qt::Key_PageDown ? page : -page);
    }
    return true;
}

bool DBGrid::keyHomeEnd(QKeyEvent *event, Qt::KeyboardModifiers mods)
{
    if (mods != Qt::ControlModifier)
        return false;
    if (!leaveCell())
        return true;
    event->key() == Qt::Key_Home ? DataSet()->First() : DataSet()->Last();
    return true;
}

bool DBGrid::keyEscape(QKeyEvent *, Qt::KeyboardModifiers)
{
    if (m_edit.Dirty()) {
        m_edit.Cancel(); // the typing goes; the record's edit stays for the next Escape
        return true;
    }
    m_edit.Cancel();
    if (isEditingState(DataSet())) {
        DataSet()->Cancel();
        return true;
    }
    return false;
}

bool DBGrid::keyEnter(QKeyEvent *event, Qt::KeyboardModifiers)
{
    if (EditorMode())
        leaveCell();
    else if ((m_options & dgEditing) && !(m_options & dgRowSelect))
        m_edit.Open(currentIndex(), EditKeyPressed, event);
    return true;
}

bool DBGrid::keyTab(QKeyEvent *event, Qt::KeyboardModifiers mods)
{
    const bool back = event->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
    if (mods & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (!leaveCell())
        return true;
    // Without dgTabs, Tab leaves the grid as from any other control, the typed value written.
    if (!(m_options & dgTabs))
        return focusNextPrevChild(!back) || true;
    moveColumn(back ? -1 : 1);
    return true;
}

bool DBGrid::keyEditorMode(QKeyEvent *, Qt::KeyboardModifiers)
{
    SetEditorMode(!EditorMode());
    return true;
}

bool DBGrid::keyTyped(QKeyEvent *event, Qt::KeyboardModifiers mods)
{
    dataset::TDataSet *ds = DataSet();
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier));
    if (const QWidget *editor = InplaceEditor(); printable && editor && editor->isEnabled()) {
        // The editor is open but the grid holds the focus: the key belongs in the editor, once. A key the
        // editor does not take (read-only text) goes on from the grid.
        QWidget *target = m_edit.KeyTarget();
        target->setFocus();
        return sendKeyOnce(target, event);
    }
    if (ds->IsEmpty() && printable && (m_options & dgEditing) && !(m_options & dgRowSelect)) {
        // Typing into an empty grid starts a new row and goes on in its first cell.
        if (CanInsert()) {
            ds->Append();
            edit(currentIndex(), AnyKeyPressed, event);
        }
        return true;
    }
    return false;
}

void DBGrid::deleteRecord()
{
    dataset::TDataSet *ds = DataSet();
    if (!(m_options & dgConfirmDelete) || gui::boxes().confirm(this, u"Удалить запись?"_s))
        ds->Delete();
}

void DBGrid::moveColumn(int step)
{
    const QHeaderView *h = horizontalHeader();
    int visual = h->visualIndex(SelectedIndex());
    for (;;) {
        visual += step;
        if (visual < 0 || visual >= h->count())
            return;
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical)) {
            SetSelectedIndex(logical);
            return;
        }
    }
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    dataset::TDataSet *ds = DataSet();
    if (!(m_options & dgMultiSelect) || !ds || !at.isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    const int anchor = ds->RecNo();
    QTableView::mousePressEvent(event);
    if (ds->RecNo() != at.row() + 1)
        return; // the row could not be reached (a refused post)
    if (event->modifiers() & Qt::ShiftModifier)
        SelectRange(anchor, at.row() + 1);
    else if (event->modifiers() & Qt::ControlModifier)
        ToggleCurrentRowSelected();
    else
        ClearSelectedRows();
}

void DBGrid::SelectRange(int fromRecNo, int toRecNo)
{
    dataset::TDataSet *ds = DataSet();
    if (!ds)
        return;
    const int step = toRecNo >= fromRecNo ? 1 : -1;
    for (int rec = fromRecNo;; rec += step) {
        if (!IsRowSelected(rec))
            m_selectedRows.push_back(ds->BookmarkAt(rec));
        if (rec == toRecNo)
            break;
    }
    viewport()->update();
    m_indicator->viewport()->update();
}

void DBGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    if (!(m_options & dgCancelOnExit) || EditorMode() || !isActiveWindow())
        return;
    // Leaving the grid drops a new row nobody typed into.
    dataset::TDataSet *ds = DataSet();
    if (untouchedNewRow())
        gui::atBoundary(this, [&] { ds->Cancel(); });
}

void DBGrid::focusInEvent(QFocusEvent *event)
{
    // Without a current cell (the rows were just reset) the view would make its first row current and
    // so move the dataset away from the record it is inserting: the dataset's row is current instead.
    if (!currentIndex().isValid())
        syncFromDataSet();
    QTableView::focusInEvent(event);
    // An open editor takes the keys, as after a click into its cell.
    if (QWidget *editor = InplaceEditor(); editor && editor->isEnabled() && editor->isVisible())
        editor->setFocus(event->reason());
}

void DBGrid::keyboardSearch(const QString &search)
{
    (void)search; // typing never jumps to another row
}

bool DBGrid::untouchedNewRow() const
{
    const dataset::TDataSet *ds = DataSet();
    return ds && ds->State() == dataset::TDataSetState::dsInsert && (!ds->Modified() || m_edit.Appended());
}

void DBGrid::dropUntouchedRow()
{
    dataset::TDataSet *ds = DataSet();
    if (!m_edit.Appended() || !ds || ds->State() != dataset::TDataSetState::dsInsert)
        return;
    m_edit.SetAppended(false);
    m_edit.Cancel();
    ds->Cancel();
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    selectCurrent();
}

QModelIndex DBGrid::reachRow(const QModelIndex &index)
{
    dataset::TDataSet *ds = DataSet();
    if (!ds || !index.isValid())
        return index;
    const int column = index.column();
    if (index.row() != ds->RecNo() - 1)
        moveToRow(index.row());
    // The post may have read the rows again: the cell is made anew on the row the dataset is on.
    const int row = ds->RecNo() - 1;
    if (row < 0 || row >= m_model->rowCount() || column >= m_model->columnCount())
        return {};
    return m_model->index(row, column);
}

void DBGrid::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    (void)rect;
    (void)command;
    selectCurrent();
}

void DBGrid::selectCurrent()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        if (selectionModel()->hasSelection())
            selectionModel()->clearSelection();
        return;
    }
    const bool rows = m_options & dgRowSelect;
    const QItemSelection want = rows ? QItemSelection(m_model->index(current.row(), 0),
                                                      m_model->index(current.row(), m_model->columnCount() - 1))
                                     : QItemSelection(current, current);
    if (selectionModel()->selection() != want)
        selectionModel()->select(want, QItemSelectionModel::ClearAndSelect);
}

void DBGrid::moveToRow(int row)
{
    dataset::TDataSet *ds = DataSet();
    // Leaving the row posts it, and the post may sort it elsewhere: the row chosen is found again by its
    // record, or by its key when the post read the rows again.
    const dataset::TBookmark target = ds->BookmarkAt(row + 1);
    const dataset::TField *key = nullptr;
    for (int i = 0, n = ds->FieldCount(); i < n && !key; ++i) {
        if (const dataset::TField &f = ds->Fields(i); f.IsAutoIncrement())
            key = &f;
    }
    QVariant keyValue;
    if (key) {
        const dataset::TDataSet::TRecordScope at(*ds, row + 1);
        keyValue = key->Value();
    }
    gui::atBoundary(this, [&] {
        ds->CheckBrowseMode();
        if (ds->BookmarkValid(target))
            ds->GotoBookmark(target);
        else if (!key || !ds->Locate(key->FieldName(), keyValue))
            ds->SetRecNo(row + 1);
    });
    syncFromDataSet();
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    m_edit.Closed(editor);
    QTableView::closeEditor(editor, hint);
}

void DBGrid::PrepareCell(QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *editor = InplaceEditor();
    const bool focused = hasFocus() || (editor && editor->isAncestorOf(QApplication::focusWidget()));
    if (!focused && !(m_options & dgAlwaysShowSelection))
        option.state &= ~QStyle::State_Selected;
    // With multi-select only the ticked rows are marked.
    if (m_options & dgMultiSelect)
        option.state.setFlag(QStyle::State_Selected, IsRowSelected(index.row() + 1));
}

void DBGrid::DrawColumnCell(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    dataset::TDataSet *ds = DataSet();
    if (!OnDrawColumnCell || !ds)
        return;
    const dataset::TDataSet::TRecordScope row(*ds, index.row() + 1);
    painter.save();
    gui::atBoundary(this, [&] {
        OnDrawColumnCell(*this, painter, option.rect, index.column(), option.state & QStyle::State_Selected);
    });
    painter.restore();
}

void DBGrid::DrawIndicator(QPainter &painter, const QRect &rect, int row) const
{
    const dataset::TDataSet *ds = DataSet();
    if (!ds || row != ds->RecNo() - 1)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setBrush(palette().color(QPalette::ButtonText));
    const QPointF c = QRectF(rect).center();
    switch (ds->State()) {
    case dataset::TDataSetState::dsInsert: painter.drawText(rect, Qt::AlignCenter, u"*"_s); break;
    case dataset::TDataSetState::dsEdit: painter.drawText(rect, Qt::AlignCenter, u"I"_s); break;
    default: {
        QPainterPath arrow;
        arrow.moveTo(c.x() - 2, c.y() - 4);
        arrow.lineTo(c.x() + 2, c.y());
        arrow.lineTo(c.x() - 2, c.y() + 4);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        break;
    }
    }
    painter.restore();
}

void DBGrid::DrawTitle(QPainter &painter, const QRect &rect, int column) const
{
    (void)painter;
    (void)rect;
    (void)column;
}

bool DBGrid::CanInsert() const
{
    const dataset::TDataSet *ds = DataSet();
    return ds && (m_options & dgEditing) && !(m_options & dgDisableInsert) && !m_readOnly && ds->CanModify()
           && !m_model->DataLink().ReadOnly();
}

bool DBGrid::CanDelete() const
{
    const dataset::TDataSet *ds = DataSet();
    return ds && !(m_options & dgDisableDelete) && !m_readOnly && ds->CanModify() && !m_model->DataLink().ReadOnly();
}

void DBGrid::syncFromDataSet()
{
    dataset::TDataSet *ds = DataSet();
    if (!ds || ds->ControlsDisabled())
        return;
    const int row = ds->RecNo() - 1;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
    } else if (currentIndex().row() != row || !currentIndex().isValid()) {
        const int col = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
        if (col >= 0) {
            if (EditorMode() && m_edit.Index().row() != row)
                m_edit.Cancel();
            const QModelIndex target = m_model->index(row, col);
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
            scrollTo(target);
        }
    }
    selectCurrent();
    updateIndicator();
}

int DBGrid::dateTimeWidth(const DBGridColumn &c) const
{
    if (!c.Field || !dataset::isDateTimeType(c.Field->DataType()))
        return 0;
    // The widest digits of a day, a month and a time that are all two digits long.
    const QString widest = dataset::formatDateTime(c.Field->DisplayFormat(),
                                                   QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)));
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(widest) + 2 * margin + 4;
}

void DBGrid::applyColumns()
{
    const QScopedValueRollback applying(m_applying, true);
    for (int i = 0; i < ColumnCount(); ++i) {
        const DBGridColumn &c = Column(i);
        setColumnHidden(i, !c.Visible);
        // A width too narrow for the caption or for a date and time grows to show them whole.
        const int width = c.Width > 0 ? std::max({c.Width, m_titles->titleWidth(i), dateTimeWidth(c)}) : 0;
        if (width > 0 && columnWidth(i) != width)
            setColumnWidth(i, width);
    }
}

void DBGrid::editButtonClick()
{
    if (OnEditButtonClick)
        gui::atBoundary(this, [&] { OnEditButtonClick(*this); });
}

int DBGrid::firstVisibleColumn() const
{
    for (int i = 0; i < ColumnCount(); ++i) {
        if (!isColumnHidden(i))
            return i;
    }
    return ColumnCount() > 0 ? 0 : -1;
}

void DBGrid::updateIndicator()
{
    m_indicator->viewport()->update();
    viewport()->update();
}

} // namespace controls
