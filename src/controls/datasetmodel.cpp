/*
 * Puts a dataset behind a Qt table model. A private TDataLink subclass turns the dataset's notices
 * into model resets, row inserts, dataChanged and the signals the grid follows. Cells are read by
 * row number, while writes go through setData and WriteCellText, which move the cursor, put the
 * record into edit state and reword refusals. m_rows changes only in RebindColumns, datasetChanged
 * and rowsAppended. A dataset read in parts grows by fetchMore and by a zero-interval timer that
 * chains block reads until nothing is left, reading is held, or a read fails.
 */
#include "controls/datasetmodel.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fieldvalue.h"
#include "platform/gui/boundary.h"

namespace controls {

namespace {

// Numeric types are right-aligned and get the "wrong number" message.
bool isNumeric(dataset::TFieldType type)
{
    using T = dataset::TFieldType;
    switch (type) {
    case T::ftSmallint:
    case T::ftInteger:
    case T::ftWord:
    case T::ftLargeint:
    case T::ftAutoInc:
    case T::ftFloat:
    case T::ftCurrency:
    case T::ftBCD: return true;
    default: return false;
    }
}

/// A value the field refused, in words the user reads: the column named, the data layer's English
/// conversion texts put in Russian, the rule texts kept.
QString cellError(const QString &column, const QString &typed, const dataset::TField &field, const QString &error)
{
    using namespace Qt::Literals::StringLiterals;
    // An error matching neither pattern is kept word for word after the column prefix. Example:
    // the error "'abc' is not a valid integer" on an ftInteger column "Qty" gives "Столбец «Qty».
    // «abc» — неверное число."
    QString reason = error;
    if (error == u"Overflow"_s || error.startsWith(u"Numeric field overflow"_s))
        reason = u"Число «%1» слишком велико."_s.arg(typed);
    else if (error.contains(u" is not a valid "_s) || error.startsWith(u"Could not convert"_s))
        reason = (dataset::isDateTimeType(field.DataType()) ? u"«%1» — неверная дата."_s
                  : isNumeric(field.DataType())             ? u"«%1» — неверное число."_s
                                                            : u"«%1» — неверное значение."_s)
                     .arg(typed);
    return u"Столбец «%1». %2"_s.arg(column, reason);
}

constexpr int kFetchRows = 256; // rows a view scrolled to the end asks for
constexpr int kIdleRows = 8192; // rows read in one idle turn: a few milliseconds, so input stays prompt

} // namespace

class DataSetModel::Link final : public dataset::TDataLink
{
public:
    explicit Link(DataSetModel &model) : m_model(model) {}

protected:
    // A change in activation or in the field layout can change both the field pointers and the row
    // count, so both rebind.
    void ActiveChanged() override { m_model.RebindColumns(); }
    void LayoutChanged() override { m_model.RebindColumns(); }
    void DataSetChanged() override { m_model.datasetChanged(); }
    // The distance is not passed on; cells are read by number, so moving the cursor changes no
    // cell text.
    void DataSetScrolled(int distance) override
    {
        (void)distance;
        emit m_model.scrolled();
    }
    void RecordChanged(dataset::TField *field) override
    {
        // A null field means the whole record changed; fieldChanged is sent only when a single
        // field was named.
        m_model.recordChanged();
        if (field)
            emit m_model.fieldChanged();
    }
    void CheckBrowseMode() override { emit m_model.checkBrowseMode(); }
    void EditingChanged() override { emit m_model.editingChanged(); }
    void UpdateData() override { emit m_model.updateData(); }
    void RowsAppended(int /*count*/) override { m_model.rowsAppended(); }

private:
    DataSetModel &m_model;
};

// m_linkOwner is declared before m_link, so the reference binds to an object that is already
// built.
DataSetModel::DataSetModel(QObject *parent)
    : QAbstractTableModel(parent), m_linkOwner(std::make_unique<Link>(*this)), m_link(*m_linkOwner),
      m_idleRead(new QTimer(this))
{
    // Fires once after pending events; readIdleBlock restarts it to chain the next block.
    m_idleRead->setSingleShot(true);
    m_idleRead->setInterval(0);
    connect(m_idleRead, &QTimer::timeout, this, &DataSetModel::readIdleBlock);
}

DataSetModel::~DataSetModel()
{
    // Set first, so any notice that detaching raises skips the model resets.
    m_dying = true;
    m_link.SetDataSource(nullptr);
}

void DataSetModel::SetDataSource(dataset::TDataSource *source)
{
    // The same source again causes no rebind and no reset.
    if (m_link.DataSource() == source)
        return;
    m_link.SetDataSource(source);
    RebindColumns();
}

dataset::TDataSet *DataSetModel::DataSet() const
{
    return m_link.Active() ? m_link.DataSet() : nullptr;
}

DBGridColumn &DataSetModel::AddColumn(std::unique_ptr<DBGridColumn> column)
{
    // The new column's index is the old count; its Field stays null with no active dataset or with
    // a blank FieldName.
    const int at = int(m_columns.size());
    beginInsertColumns({}, at, at);
    m_columns.push_back(std::move(column));
    dataset::TDataSet *ds = DataSet();
    m_columns.back()->Field = ds && !m_columns.back()->FieldName.isEmpty() ? ds->FindField(m_columns.back()->FieldName)
                                                                           : nullptr;
    endInsertColumns();
    return *m_columns.back();
}

void DataSetModel::ClearColumns()
{
    if (m_columns.empty())
        return;
    beginRemoveColumns({}, 0, int(m_columns.size()) - 1);
    m_columns.clear();
    endRemoveColumns();
}
void DataSetModel::RebindColumns()
{
    if (m_dying)
        return;
    beginResetModel();
    dataset::TDataSet *ds = DataSet();
    for (const auto &c : m_columns)
        c->Field = ds && !c->FieldName.isEmpty() ? ds->FindField(c->FieldName) : nullptr;
    // Only the rows read so far; later growth arrives through rowsAppended.
    m_rows = ds ? ds->RowsInView() : 0;
    endResetModel();
    readInIdleTurns();
    emit changed();
}

void DataSetModel::SetEditable(bool value)
{
    m_editable = value;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    dataset::TDataSet *ds = DataSet();
    // Rows past m_rows give nothing until a notice counts them in.
    if (!ds || !index.isValid() || index.row() >= m_rows)
        return {};
    const DBGridColumn &c = *m_columns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole: {
        if (!c.Field)
            return {};
        // Record numbers start at 1, so view row 4 reads record 5.
        const dataset::TDataSet::TRecordScope row(*ds, index.row() + 1);
        // A boolean field shows only a check box, with no text.
        const bool boolean = c.Field->DataType() == dataset::TFieldType::ftBoolean;
        if (role == Qt::CheckStateRole)
            return boolean ? QVariant(c.Field->AsBoolean() ? Qt::Checked : Qt::Unchecked) : QVariant();
        if (boolean)
            return {};
        // The view shows the formatted DisplayText, and the editor starts from the raw Text.
        return role == Qt::DisplayRole ? c.Field->DisplayText() : c.Field->Text();
    }
    case Qt::TextAlignmentRole:
        // An alignment set on the column takes precedence over the numeric default.
        if (c.Alignment)
            return QVariant::fromValue(c.Alignment);
        if (c.Field && isNumeric(c.Field->DataType()))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: return c.Color.isValid() ? QVariant(c.Color) : QVariant();
    case Qt::ForegroundRole: return c.FontColor.isValid() ? QVariant(c.FontColor) : QVariant();
    default: return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < int(m_columns.size())) {
        const DBGridColumn &c = *m_columns[size_t(section)];
        if (role == Qt::DisplayRole)
            return c.ShownTitle();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(c.TitleAlignment);
        return {};
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString(); // the indicator is drawn, not written
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A boolean cell is toggled through setData with CheckStateRole instead of opening a text
    // editor.
    if (CanEditCell(index)) {
        const DBGridColumn &c = *m_columns[size_t(index.column())];
        f |= c.Field->DataType() == dataset::TFieldType::ftBoolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    } else if (HasButton(index)) {
        f |= Qt::ItemIsEditable; // the editor shows the button over read-only text
    }
    return f;
}

bool DataSetModel::HasButton(const QModelIndex &index) const
{
    if (!m_editable || !DataSet() || !index.isValid() || index.column() >= int(m_columns.size()))
        return false;
    const DBGridColumn &c = *m_columns[size_t(index.column())];
    // Unlike CanEditCell, this ignores the column's and the field's read-only state; only a
    // read-only link removes the button.
    return c.Field && c.ButtonStyle == ColumnButtonStyle::cbsEllipsis && !m_link.ReadOnly();
}

bool DataSetModel::CanEditCell(const QModelIndex &index) const
{
    dataset::TDataSet *ds = DataSet();
    if (!m_editable || !ds || !index.isValid() || index.column() >= int(m_columns.size()))
        return false;
    const DBGridColumn &c = *m_columns[size_t(index.column())];
    // All five conditions must hold for the cell to be editable.
    return c.Field && !c.ReadOnly && !m_link.ReadOnly() && c.Field->CanModify() && ds->CanModify();
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    dataset::TDataSet *ds = DataSet();
    if (!ds || !CanEditCell(index) || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    dataset::TField *field = m_columns[size_t(index.column())]->Field;
    // A thrown refusal shows its box under m_boxParent and makes setData return false, so
    // CellEdit::Commit keeps its text dirty.
    return gui::atBoundary(m_boxParent, [&] {
        // The cursor has to be on the edited row before Edit and the write, or they would touch
        // another record.
        if (ds->RecNo() != index.row() + 1)
            ds->SetRecNo(index.row() + 1);
        if (role == Qt::CheckStateRole) {
            const bool ticked = value.toInt() == Qt::Checked;
            // Edit fails when the other controls' pending values are refused; nothing is ticked
            // then.
            if (!m_link.Edit())
                return;
            field->SetAsBoolean(ticked);
            return;
        }
        const QString text = value.toString();
        const bool editing = ds->State() == dataset::TDataSetState::dsEdit
                             || ds->State() == dataset::TDataSetState::dsInsert;
        // An untouched editor left while browsing does not put the record into edit state.
        if (!editing && text == field->Text())
            return;
        if (!m_link.Edit())
            return;
        WriteCellText(index, text);
    });
}

void DataSetModel::WriteCellText(const QModelIndex &index, const QString &text)
{
    const DBGridColumn &column = *m_columns[size_t(index.column())];
    dataset::TField *field = column.Field;
    try {
        // A lookup field is set by its value; empty text clears the keys with a null variant.
        if (field->FieldKind() == dataset::TFieldKind::fkLookup)
            field->SetValue(text.isEmpty() ? QVariant() : QVariant(text)); // writes the key fields
        else
            field->SetText(text);
    } catch (const dbc::DbError &e) {
        // Rethrown in the user's words, with the original error code kept.
        throw dbc::DbError(cellError(column.ShownTitle(), text, *field, e.message()), e.code());
    }
}

void DataSetModel::datasetChanged()
{
    if (m_dying)
        return;
    dataset::TDataSet *ds = DataSet();
    const int rows = ds ? ds->RowsInView() : 0;
    // A changed count needs a reset; with the same count, dataChanged over every cell keeps the
    // view's current index and scroll position.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (m_rows > 0 && !m_columns.empty()) {
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
    }
    readInIdleTurns();
    emit changed();
}

void DataSetModel::rowsAppended()
{
    if (m_dying)
        return;
    dataset::TDataSet *ds = DataSet();
    const int rows = ds ? ds->RowsInView() : 0;
    // Only growth is inserted: going from 256 rows to 512 inserts rows 256 to 511.
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    readInIdleTurns();
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    const dataset::TDataSet *ds = DataSet();
    // A flat table has no child rows, so only the root can fetch more.
    return !parent.isValid() && ds && ds->CanFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    dataset::TDataSet *ds = DataSet();
    if (parent.isValid() || !ds)
        return;
    gui::atBoundary(m_boxParent, [&] { ds->FetchMore(kFetchRows); });
}

void DataSetModel::readInIdleTurns()
{
    const dataset::TDataSet *ds = DataSet();
    // A timer that is still pending is not restarted, so each idle turn reads at most one block.
    if (ds && ds->CanFetchMore() && !m_idleRead->isActive())
        m_idleRead->start();
}

void DataSetModel::HoldIdleReading(bool held)
{
    m_idleReadingHeld = held;
    // Letting go restarts the chain of idle reads.
    if (!held)
        readInIdleTurns();
}

void DataSetModel::readIdleBlock()
{
    dataset::TDataSet *ds = DataSet();
    // Code walking the rows with the controls disabled keeps its view; enabling them starts the reading again.
    if (!ds || !ds->CanFetchMore() || ds->ControlsDisabled() || m_idleReadingHeld)
        return;
    // A failed read shows its box once; the rows then come only as the view asks for them.
    if (gui::atBoundary(m_boxParent, [&] { ds->FetchMore(kIdleRows); }))
        readInIdleTurns();
}

void DataSetModel::recordChanged()
{
    if (m_dying)
        return;
    dataset::TDataSet *ds = DataSet();
    // RecNo is 1-based; -1 without a dataset, and a record outside the counted rows is skipped.
    const int row = ds ? ds->RecNo() - 1 : -1;
    if (row >= 0 && row < m_rows && !m_columns.empty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

} // namespace controls
