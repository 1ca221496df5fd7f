/*
 * Runs the dataset's SQL text through its connection into a cached result set, defines one field
 * per result column and fills the rows from it. Rows are either converted up front or left in the
 * driver and converted cell by cell as they are read (`ReadStored*`), with `FirstRows` and
 * `InternalFetchMore` reading further blocks on demand. Edits and deletes go back through the same
 * result set, which is positioned by row index. A master link feeds master field values into
 * same-named parameters and reopens the dataset when they change, and a filter on a whole-number
 * column may narrow the query itself.
 */
#include "platform/dataset/sqldataset.h"

#include "platform/dataset/connection.h"
#include "platform/dataset/datalink.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fieldvalue.h"
#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/cachedresultset.h"
#include "platform/dbc/genericcachedresolver.h"
#include "platform/dbc/sqlstrings.h"
#include "platform/dbc/updatesql.h"
#include "platform/dbc/variantmanager.h"
#include "platform/base/oledate.h"

#include <algorithm>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

// Leaves the result set off its insert row and drops an edit it did not apply, when a write fails.
class ResultSetUndo
{
public:
    explicit ResultSetUndo(dbc::TAbstractCachedResultSet &rs) : m_rs(rs) {}
    // Runs only when a write throws before `dismiss`: it drops the pending column updates and
    // moves the cursor off the insert row, so the next write starts clean.
    ~ResultSetUndo()
    {
        if (m_armed) {
            m_rs.CancelRowUpdates();
            m_rs.MoveToCurrentRow();
        }
    }
    ResultSetUndo(const ResultSetUndo &) = delete;
    ResultSetUndo &operator=(const ResultSetUndo &) = delete;
    // Called once `UpdateRow` or `InsertRow` has succeeded, so the applied row is not cancelled.
    void dismiss() { m_armed = false; }

private:
    dbc::TAbstractCachedResultSet &m_rs;
    bool m_armed = true;
};

} // namespace

// The rows of one result repeat their dates (days without a time) many times over: a repeated value is
// shared, and a new one is converted with its day's local offset kept.
class TSqlDataSet::DateTimeCache
{
public:
    // Keyed by the exact OLE value. The returned reference lives until the map is next cleared, so
    // callers copy it straight into a `QVariant` or a cell.
    const QDateTime &get(double ole)
    {
        if (const auto it = m_values.find(ole); it != m_values.end())
            return it->second;
        // Drops the whole map instead of evicting one entry; the value being asked for is then
        // converted and stored afresh.
        if (m_values.size() >= kMaxEntries)
            m_values.clear();
        return m_values.emplace(ole, m_days.toDateTime(ole)).first->second;
    }

private:
    // Bounds the memory when every value is different; the days of a big register (some 20,000 at a million
    // items, read in scattered order) fit, so they are not converted again each time the cache fills.
    static constexpr size_t kMaxEntries = 32768;
    std::unordered_map<double, QDateTime> m_values;
    oledate::LocalDays m_days;
};

// Turns the master dataset's notifications into `masterChanged` calls on the detail, which decides
// whether a reopen is needed.
class TSqlDataSet::MasterLink final : public TDataLink
{
public:
    explicit MasterLink(TSqlDataSet &detail) : m_detail(detail) {}

protected:
    void ActiveChanged() override { m_detail.masterChanged(); }
    void CheckBrowseMode() override
    {
        if (m_detail.Active())
            m_detail.CheckBrowseMode();
    }
    void DataSetChanged() override { m_detail.masterChanged(); }
    void DataSetScrolled(int) override { m_detail.masterChanged(); }
    void RecordChanged(TField *field) override
    {
        // A null field stands for the whole record. Otherwise only a field whose name matches a
        // parameter can change what the detail reads.
        if (!field || m_detail.Params().FindParam(field->FieldName()))
            m_detail.masterChanged();
    }

private:
    TSqlDataSet &m_detail;
};

TSqlDataSet::TSqlDataSet(QString name) : TDataSet(std::move(name)), m_dates(std::make_unique<DateTimeCache>()) {}

// The master link goes first, so no master notification reaches the dataset while its result set
// and connection are being released.
TSqlDataSet::~TSqlDataSet()
{
    m_masterLink.reset();
    m_resultSet.reset();
    if (m_connection)
        m_connection->detach(this);
}

// The result set belongs to the old connection, so the dataset is closed before switching;
// assigning the same connection again does nothing.
void TSqlDataSet::SetConnection(TConnection *connection)
{
    if (m_connection == connection)
        return;
    Close();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

// Reparses only when the text changed or no parameters are known, so text without parameters is
// parsed again on every call.
void TSqlDataSet::syncParams()
{
    const QString text = SqlText();
    if (text == m_paramsText && m_params.Count() > 0)
        return;
    dbc::TSQLStrings sql;
    sql.SetText(text);
    m_params.SetNames(sql.GetParamNames());
    m_paramsText = text;
}

TParams &TSqlDataSet::Params()
{
    syncParams();
    return m_params;
}

TParam &TSqlDataSet::ParamByName(const QString &name)
{
    return Params().ParamByName(name);
}

TDataSource *TSqlDataSet::DataSource() const
{
    return m_masterLink ? m_masterLink->DataSource() : nullptr;
}

// Only a source whose own dataset is this one is rejected. A null source drops the link entirely
// rather than keeping an unattached one.
void TSqlDataSet::SetDataSource(TDataSource *master)
{
    if (master && master->DataSet() == this)
        throw dbc::DbError(u"%1: Circular datalinks are not allowed"_s.arg(Name()));
    if (!master) {
        m_masterLink.reset();
        return;
    }
    if (!m_masterLink)
        m_masterLink = std::make_unique<MasterLink>(*this);
    m_masterLink->SetDataSource(master);
}

// Takes effect at once on an open result set. Clearing it falls back to the native resolver, if
// there is one; a later open applies it in `execute`.
void TSqlDataSet::SetUpdateObject(std::shared_ptr<dbc::TUpdateSQL> updateObject)
{
    m_updateObject = std::move(updateObject);
    if (m_resultSet) {
        if (m_updateObject)
            m_resultSet->SetResolver(m_updateObject);
        else if (m_resultSet->GetNativeResolver())
            m_resultSet->SetResolver(m_resultSet->GetNativeResolver());
    }
}

// Only a source that is enabled feeds parameters. A parameter takes the value of the master field
// with its name, and an invalid value (null) while the master is closed.
void TSqlDataSet::takeMasterParams()
{
    TDataSet *master = DataSource() && DataSource()->Enabled() ? DataSource()->DataSet() : nullptr;
    if (!master)
        return;
    for (int i = 0; i < m_params.Count(); ++i) {
        TParam &p = m_params.Items(i);
        if (TField *f = master->FindField(p.Name))
            p.Value = master->Active() ? f->Value() : QVariant();
    }
}

// Reopens only when some parameter differs from its master field. `m_reopening` stops the
// notifications fired by `Close` and `Open` from starting another reopen.
void TSqlDataSet::masterChanged()
{
    if (!Active() || m_reopening)
        return;
    syncParams();
    TDataSet *master = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!master)
        return;
    bool changed = false;
    for (int i = 0; i < m_params.Count() && !changed; ++i) {
        const TParam &p = m_params.Items(i);
        if (TField *f = master->FindField(p.Name))
            changed = !sameValue(p.Value, master->Active() ? f->Value() : QVariant());
    }
    if (!changed)
        return;
    // Disables controls for the reopen and restores them, and the flag, even when `Open` throws.
    struct Reopening
    {
        TSqlDataSet &ds;
        explicit Reopening(TSqlDataSet &d) : ds(d)
        {
            ds.m_reopening = true;
            ds.DisableControls();
        }
        ~Reopening()
        {
            ds.m_reopening = false;
            ds.EnableControls();
        }
    } const guard(*this);
    Close();
    Open();
}

// With `narrow`, a store filter on a plain name (letters, digits, '_') is tried as a WHERE-equals
// query. That result is kept only if `narrowingExact` accepts it; otherwise it is closed and the
// full text runs, so the query executes twice.
std::shared_ptr<dbc::TAbstractCachedResultSet> TSqlDataSet::read(bool narrow, bool &narrowed)
{
    narrowed = false;
    if (const auto filter = narrow ? StoreFilter() : std::nullopt) {
        const bool plainName = !filter->Name.isEmpty() && std::ranges::all_of(filter->Name, [](QChar c) {
            return c.isLetterOrNumber() || c == u'_';
        });
        const QString text = plainName ? SqlTextWhereEquals(filter->Name, filter->Number) : QString();
        if (!text.isEmpty()) {
            auto rs = execute(text);
            if (narrowingExact(*filter, *rs)) {
                narrowed = true;
                return rs;
            }
            rs->Close();
        }
    }
    return execute(SqlText());
}

// A defined field of that name must be a data field of integer type. The result must hold exactly
// one column with that name, case ignored, and it must be of integer type; for example, columns
// labelled "ID" and "id" give two matches and refuse the narrowing.
bool TSqlDataSet::narrowingExact(const TFieldEquality &filter, dbc::TAbstractCachedResultSet &rs) const
{
    if (const TField *f = FindField(filter.Name);
        f && (f->FieldKind() != TFieldKind::fkData || !isIntegerType(f->DataType())))
        return false;
    int matches = 0;
    bool whole = false;
    for (const dbc::TColumnInfo &c : rs.GetColumnsInfo()) {
        const QString &name = c.ColumnLabel.isEmpty() ? c.ColumnName : c.ColumnLabel;
        if (name.compare(filter.Name, Qt::CaseInsensitive) == 0) {
            ++matches;
            whole = isIntegerType(fieldTypeOf(c.ColumnType));
        }
    }
    return matches == 1 && whole;
}

// Connects, refreshes the parameters from the text and the master, then runs only the first
// statement of the text.
std::shared_ptr<dbc::TAbstractCachedResultSet> TSqlDataSet::execute(const QString &text)
{
    if (!m_connection)
        throw dbc::DbError(u"%1: Database connection is not set"_s.arg(Name()));
    m_connection->Connect();
    const auto &conn = m_connection->DbcConnection();
    syncParams();
    takeMasterParams();
    dbc::TSQLStrings sql(conn->GetTokenizer());
    sql.SetText(text);
    if (sql.IsEmpty())
        throw dbc::DbError(u"%1: SQL text is empty"_s.arg(Name()));
    const dbc::TSQLStatement &st = sql.GetStatement(0);
    // The statement's parameter info is rebuilt from `m_params` on each run, so values from an
    // earlier run are not kept.
    st.ParamsInfo->Params.clear();
    for (int i = 0; i < m_params.Count(); ++i) {
        const TParam &p = m_params.Items(i);
        dbc::TSQLParamInfoItem item;
        item.Name = p.Name;
        item.DataType = p.DataType;
        item.Value = toDbc(p.Value);
        item.IsNull = p.IsNull();
        st.ParamsInfo->Params.push_back(std::move(item));
    }
    const TConnection::TBusy busy(*m_connection);
    auto stmt = conn->PrepareStatementWithParams(st.SQL, {}, st.ParamsInfo);
    stmt->SetReadColumns(ColumnsToRead());
    stmt->SetFirstRows(FirstRows());
    // Markers bind by position from 1, matched to parameters by name; a marker with no parameter
    // binds an empty variant.
    for (qsizetype i = 0; i < st.MarkerNames.size(); ++i) {
        const TParam *p = m_params.FindParam(st.MarkerNames.at(i));
        stmt->SetValue(int(i) + 1, p ? toDbc(p->Value) : dbc::Variant());
    }
    auto rs = stmt->ExecuteQueryPrepared();
    auto cached = std::dynamic_pointer_cast<dbc::TAbstractCachedResultSet>(rs);
    // A driver result without its own cache is wrapped, with a generic resolver built from the
    // prepared statement, so that edits can be written back.
    if (!cached) {
        auto resolver = std::make_shared<dbc::TGenericCachedResolver>(stmt, rs->GetMetadata());
        cached = std::make_shared<dbc::TCachedResultSet>(rs, st.SQL, resolver, conn->GetConSettings());
    }
    if (m_updateObject)
        cached->SetResolver(m_updateObject);
    return cached;
}

// The label wins over the column name. A text field's size falls back from display size to
// precision to 255: display 0 with precision 40 gives 40.
void TSqlDataSet::InternalOpen()
{
    m_resultSet = read(true, m_narrowed); // a filter set before opening may narrow the rows
    std::vector<TFieldDef> defs;
    for (const dbc::TColumnInfo &c : m_resultSet->GetColumnsInfo()) {
        TFieldDef d;
        d.Name = c.ColumnLabel.isEmpty() ? c.ColumnName : c.ColumnLabel;
        d.Type = fieldTypeOf(c.ColumnType);
        if (d.Type == TFieldType::ftString) // in characters: a text's precision may count bytes
            d.Size = c.ColumnDisplaySize > 0 ? c.ColumnDisplaySize : c.Precision > 0 ? c.Precision : 255;
        d.AutoIncrement = c.AutoIncrement;
        defs.push_back(std::move(d));
    }
    DefineDataFields(defs);
    fetchRows();
}

// Slot i matches column i; this relies on the fields being defined from the same result's columns.
std::vector<TFieldType> TSqlDataSet::slotTypes() const
{
    // A column with no field (see SetOnlyDefinedFields) keeps its own type.
    const auto fields = DataFields();
    const auto &columns = m_resultSet->GetColumnsInfo();
    std::vector<TFieldType> types;
    types.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        types.push_back(fields[i] ? fields[i]->DataType() : fieldTypeOf(columns[i].ColumnType));
    return types;
}

// Three paths. On-demand reading with `FirstRows` reads one block and marks more pending.
// On-demand reading without it appends references to every stored row. Otherwise every value is
// converted now, with dates shared through the cache.
void TSqlDataSet::fetchRows()
{
    ClearRows();
    auto &rows = Rows();
    auto &rs = *m_resultSet;
    m_sourceRows = 0;
    if (rs.ReadsRowsOnDemand() && FirstRows() > 0) {
        rs.FetchRows(FirstRows());
        takeFetchedRows();
        SetRowsPending(!rs.FetchedAllRows());
        return;
    }
    if (rs.ReadsRowsOnDemand()) {
        // The driver keeps the rows: each value is converted when it is read.
        const int count = rs.GetRowCount();
        m_sourceRows = count;
        rows.reserve(size_t(count));
        AppendStoredRecords(1, count);
        return;
    }
    const dbc::TVariantManager &vm = *rs.GetVariantManager();
    const std::vector<TFieldType> types = slotTypes();
    // `PeekValue` is used here, unlike `GetValue` in `WriteRecord`; the converted value goes
    // straight into the record.
    while (rs.Next()) {
        TRecordPtr r = NewRecord();
        for (size_t i = 0; i < types.size(); ++i) {
            const dbc::Variant &v = rs.PeekValue(int(i) + 1);
            r->Data[i] = isDateTimeType(types[i]) && !v.isNull() ? QVariant(m_dates->get(vm.GetAsDateTime(v)))
                                                                 : fromDbc(v, types[i], vm);
        }
        rows.push_back(std::move(r));
    }
}

// Appends the stored rows from `m_sourceRows + 1` to the fetched count, so each block adds only
// its new rows.
void TSqlDataSet::takeFetchedRows()
{
    auto &rows = Rows();
    const int fetched = m_resultSet->GetFetchedRowCount();
    // Room ahead, so a list read block by block is not copied again at each block.
    if (const size_t need = rows.size() + size_t(std::max(0, fetched - m_sourceRows)); need > rows.capacity())
        rows.reserve(std::max(need, rows.capacity() * 2));
    AppendStoredRecords(m_sourceRows + 1, fetched);
    m_sourceRows = std::max(m_sourceRows, fetched);
}

// Returns true while the result still has unread rows; a dataset not reading on demand has nothing
// more to fetch.
bool TSqlDataSet::InternalFetchMore(int count)
{
    if (!m_resultSet || !m_resultSet->ReadsRowsOnDemand())
        return false;
    // No wait cursor: the idle turns read this way, and a cursor flickering with them would be noise.
    m_resultSet->FetchRows(count);
    takeFetchedRows();
    return !m_resultSet->FetchedAllRows();
}

// The connection's hook, when set, runs the read itself; otherwise it runs here directly.
void TSqlDataSet::RunLongRead(const std::function<void()> &read)
{
    if (m_connection && m_connection->LongRead)
        m_connection->LongRead(read);
    else
        read();
}

void TSqlDataSet::LongReadPause()
{
    if (m_connection && m_connection->LongReadPause)
        m_connection->LongReadPause();
}

// A cell gets a typed kind only when the field type matches how `fromDbc` would convert it. Any
// mismatch stays `Other`, and the caller converts that cell the generic way.
TTypedCell TSqlDataSet::ReadStoredCell(int source, int slot, TFieldType type)
{
    // The plain kinds as `fromDbc` would convert the driver's value; anything else is `Other`.
    using Kind = dbc::TStoredCell::Kind;
    using Typed = TTypedCell::Kind;
    dbc::TStoredCell c = m_resultSet->GetSourceCell(source, slot + 1);
    TTypedCell out;
    switch (c.kind) {
    case Kind::Null: out.kind = Typed::Null; break;
    case Kind::Integer:
        // These field types hold the value as an `int`; `ftLargeint` keeps the full width.
        if (type == TFieldType::ftInteger || type == TFieldType::ftSmallint || type == TFieldType::ftWord
            || type == TFieldType::ftAutoInc) {
            out.kind = Typed::Integer;
            out.integer = int(c.integer);
        } else if (type == TFieldType::ftLargeint) {
            out.kind = Typed::Integer;
            out.integer = c.integer;
        }
        break;
    case Kind::Float:
        if (type == TFieldType::ftFloat || type == TFieldType::ftBCD || type == TFieldType::ftFMTBcd) {
            out.kind = Typed::Real;
            out.real = c.real;
        }
        break;
    case Kind::Currency:
        if (type == TFieldType::ftCurrency) {
            out.kind = Typed::Currency;
            out.money = c.money;
        }
        break;
    case Kind::DateTime:
        if (isDateTimeType(type)) {
            out.kind = Typed::DateTime;
            out.dateTime = m_dates->get(c.real);
        }
        break;
    case Kind::Boolean:
        if (type == TFieldType::ftBoolean) {
            out.kind = Typed::Boolean;
            out.integer = c.integer != 0;
        }
        break;
    case Kind::Text:
        if (isTextType(type)) {
            out.kind = Typed::Text;
            out.text = std::move(c.text);
        }
        break;
    case Kind::Other: break;
    }
    return out;
}

// The typed cell is the fast path; `Other` falls back to the driver's variant, and dates still go
// through the shared cache.
QVariant TSqlDataSet::ReadStoredValue(int source, int slot, TFieldType type)
{
    TTypedCell c = ReadStoredCell(source, slot, type);
    if (c.kind != TTypedCell::Kind::Other)
        return std::move(c).value(type);
    auto &rs = *m_resultSet;
    const dbc::Variant v = rs.GetSourceValue(source, slot + 1);
    return isDateTimeType(type) && !v.isNull() ? QVariant(m_dates->get(rs.GetVariantManager()->GetAsDateTime(v)))
                                               : fromDbc(v, type, *rs.GetVariantManager());
}

// Dates are handed to the sort as a timeline number instead of a `QDateTime`. Texts are handed
// over as the store's bytes when it keeps them, so nothing is decoded per row.
TSortInput TSqlDataSet::ReadStoredSortValue(int source, int slot, TFieldType type)
{
    using Kind = dbc::TStoredCell::Kind;
    if (isDateTimeType(type)) {
        const dbc::TStoredCell c = m_resultSet->GetSourceCell(source, slot + 1);
        if (c.kind == Kind::Null)
            return {};
        if (c.kind == Kind::DateTime)
            return QVariant(oledate::timeline(c.real));
    } else if (isTextType(type)) {
        // The sort decodes the kept bytes itself; they stay valid while the result set does.
        dbc::TStoredCell c = m_resultSet->GetSourceCell(source, slot + 1, dbc::TTextForm::Stored);
        if (c.kind == Kind::Null)
            return {};
        if (c.kind == Kind::Text)
            return c.isStored ? TSortInput::storedText(c.stored, c.storedUtf16) : TSortInput(std::move(c.text));
    }
    // Any other kind or type, such as a date cell that is not a date, is read by the base class.
    return TDataSet::ReadStoredSortValue(source, slot, type);
}

// Reads a whole column of integers at once. False leaves the caller to read cell by cell: no
// result, reading not on demand, a type outside those listed, or a column the result set cannot
// supply this way.
bool TSqlDataSet::ReadStoredIntegers(int slot, TFieldType type, std::vector<std::optional<qint64>> &out)
{
    // As ReadStoredValue converts an integer cell for these field types.
    const bool whole = type == TFieldType::ftInteger || type == TFieldType::ftSmallint || type == TFieldType::ftWord
                       || type == TFieldType::ftAutoInc;
    if (!m_resultSet || !m_resultSet->ReadsRowsOnDemand() || (!whole && type != TFieldType::ftLargeint)
        || !m_resultSet->GetSourceIntegers(slot + 1, out))
        return false;
    // Narrowed to `int` so the values match what `ReadStoredValue` gives the same cells.
    if (whole) {
        for (std::optional<qint64> &v : out) {
            if (v)
                v = int(*v);
        }
    }
    return true;
}

void TSqlDataSet::InternalClose()
{
    m_narrowed = false;
    if (m_resultSet)
        m_resultSet->Close();
    m_resultSet.reset();
}

// A refresh keeps the narrowing the dataset already had; a widen rereads without it.
void TSqlDataSet::InternalRefresh()
{
    reread(m_narrowed);
}

void TSqlDataSet::InternalWiden()
{
    reread(false);
}

// The new result is read before the old one is closed. A changed column count throws and leaves
// the old result in place for the rows already shown.
void TSqlDataSet::reread(bool narrow)
{
    bool narrowed = false;
    auto fresh = read(narrow, narrowed);
    // Checked before the swap: the rows shown until now still read the result they came from.
    if (size_t(fresh->GetColumnCount()) != DataFields().size()) {
        fresh->Close();
        throw dbc::DbError(u"%1: The columns changed; close and open the dataset"_s.arg(Name()));
    }
    if (m_resultSet)
        m_resultSet->Close();
    m_resultSet = std::move(fresh);
    m_narrowed = narrowed;
    fetchRows();
}

// An existing row is found by its index (1-based in the result set), and only changed values are
// sent. A new row sends only valid values, so the other columns keep whatever the insert gives
// them.
void TSqlDataSet::WriteRecord(const TRecord *stored, TRecord &buffer)
{
    auto &rs = *m_resultSet;
    const std::vector<TFieldType> types = slotTypes();
    const TConnection::TBusy busy(*m_connection);
    if (stored) {
        const int index = RowIndexOf(stored);
        if (index < 0 || !rs.MoveAbsolute(index + 1))
            throw dbc::DbError(u"%1: Record not found"_s.arg(Name()));
        ResultSetUndo undo(rs);
        for (size_t i = 0; i < types.size(); ++i) {
            if (!sameValue(DataValue(*stored, int(i)), buffer.Data[i]))
                rs.UpdateValue(int(i) + 1, toDbc(buffer.Data[i]));
        }
        rs.UpdateRow();
        undo.dismiss();
    } else {
        rs.MoveToInsertRow();
        ResultSetUndo undo(rs);
        for (size_t i = 0; i < types.size(); ++i) {
            if (buffer.Data[i].isValid())
                rs.UpdateValue(int(i) + 1, toDbc(buffer.Data[i]));
        }
        rs.InsertRow();
        undo.dismiss();
    }
    // Generated keys and values the update object read back.
    const dbc::TVariantManager &vm = *rs.GetVariantManager();
    // Every value is read back afterwards, so keys and values produced by the write reach the
    // buffer.
    for (size_t i = 0; i < types.size(); ++i)
        buffer.Data[i] = fromDbc(rs.GetValue(int(i) + 1), types[i], vm);
}

// The result set's rows are 1-based, hence `index + 1`; an index it cannot reach throws.
void TSqlDataSet::RemoveRecord(int index)
{
    auto &rs = *m_resultSet;
    const TConnection::TBusy busy(*m_connection);
    if (!rs.MoveAbsolute(index + 1))
        throw dbc::DbError(u"%1: Record not found"_s.arg(Name()));
    rs.DeleteRow();
}

// Runs every statement of the text, binding markers by name as `execute` does, and returns the sum
// of the rows each one reports affected.
int TSqlDataSet::ExecuteText()
{
    if (!m_connection)
        throw dbc::DbError(u"%1: Database connection is not set"_s.arg(Name()));
    m_connection->Connect();
    const auto &conn = m_connection->DbcConnection();
    syncParams();
    takeMasterParams();
    dbc::TSQLStrings sql(conn->GetTokenizer());
    sql.SetText(SqlText());
    int count = 0;
    const TConnection::TBusy busy(*m_connection);
    for (int s = 0; s < sql.GetStatementCount(); ++s) {
        const dbc::TSQLStatement &st = sql.GetStatement(s);
        auto stmt = conn->PrepareStatementWithParams(st.SQL, {}, st.ParamsInfo);
        for (qsizetype i = 0; i < st.MarkerNames.size(); ++i) {
            const TParam *p = m_params.FindParam(st.MarkerNames.at(i));
            stmt->SetValue(int(i) + 1, p ? toDbc(p->Value) : dbc::Variant());
        }
        count += stmt->ExecuteUpdatePrepared();
    }
    return count;
}

} // namespace dataset
