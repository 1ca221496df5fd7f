/*
 * Implements Field, Fields and Recordset. A recordset takes the statement results from a command
 * or a connection, shows the first result's rowset through a position, and keeps the rest for
 * nextRecordset. Rows not read yet stay behind a RowFeed; forward moves, moveLast, a Last-based
 * move and setSort pull them in, so counts grow as the cursor advances. Fields ask the recordset
 * for column descriptions and for the current value, which is decoded lazily and cached per row. A
 * sort is a permutation of row indices kept in m_order, and the read options must be set before
 * opening.
 */
#include "platform/ado/ado.h"

#include "platform/ado/adoerrors.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace ado {

namespace {

const QString kSource = u"ADODB.Recordset"_s;
constexpr qint64 kReadBlock = 4096; // rows read on when a forward move reaches the rows read so far

// Bytes a value of a fixed-size variant type takes; 0 for every other type, which callers read as
// "the size depends on the value".
qint64 fixedSizeOf(VarType type)
{
    switch (type) {
    case vtI1:
    case vtUI1: return 1;
    case vtI2:
    case vtUI2:
    case vtBool: return 2;
    case vtI4:
    case vtUI4:
    case vtR4:
    case vtError: return 4;
    case vtI8:
    case vtUI8:
    case vtR8:
    case vtCy:
    case vtDate: return 8;
    case vtDecimal: return 16;
    default: return 0;
    }
}

// ANSI text types, which actualSize counts at one byte per UTF-16 unit; other text types count
// two.
bool isNarrowText(DataType type)
{
    return type == adChar || type == adVarChar || type == adLongVarChar;
}

// Sort order of values of different kinds: Null first, then numbers, texts, binary data, the rest.
int kindRank(const OleVariant &v)
{
    if (v.isEmptyOrNull())
        return 0;
    if (v.isText())
        return 2;
    if (v.isBytes())
        return 3;
    // Arrays and error codes rank together after binary data, and any two of them compare equal.
    if (v.isArray() || v.type() == vtError)
        return 4;
    return 1;
}

int compareValues(const OleVariant &a, const OleVariant &b)
{
    const int ra = kindRank(a);
    const int rb = kindRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 1: {
        const bool intA = a.isInteger() || a.type() == vtBool;
        const bool intB = b.isInteger() || b.type() == vtBool;
        // Integer kinds and booleans, vtUI8 excepted, compare exactly as qint64 values, so 2^53 +
        // 1 and 2^53 stay distinct where doubles would tie.
        if (intA && intB && a.type() != vtUI8 && b.type() != vtUI8) {
            const qint64 x = a.intValue();
            const qint64 y = b.intValue();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // Two currencies compare by their stored ten-thousandths; a currency against any other
        // number falls through to the double comparison.
        if (a.type() == vtCy && b.type() == vtCy) {
            const qint64 x = a.intValue();
            const qint64 y = b.intValue();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // Every other mix goes through doubles, so an integer 3 and a double 3.0 compare equal;
        // with a NaN both tests fail and the result is 0.
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Texts ignore letter case, so "abc" and "ABC" tie and keep their order under the stable sort.
    case 2: return a.stringValue().compare(b.stringValue(), Qt::CaseInsensitive);
    case 3: {
        // Bytewise order; the result is folded to -1, 0 or 1.
        const int c = a.bytesValue().compare(b.bytesValue());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: return 0;
    }
}

// One column of a Sort string: its field index and whether it runs downward.
struct SortKey
{
    int column;
    bool descending;
};

// Strips one pair of enclosing brackets, so "[Order Date]" names the field Order Date.
QString unbracketed(const QString &name)
{
    if (name.size() >= 2 && name.front() == u'[' && name.back() == u']')
        return name.mid(1, name.size() - 2);
    return name;
}

} // namespace

// The byte size of a column type whose values all have the same length, 0 when it varies with the
// value.
qint64 fixedSizeOf(DataType type)
{
    switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt: return 1;
    case adSmallInt:
    case adUnsignedSmallInt:
    case adBoolean: return 2;
    case adInteger:
    case adUnsignedInt:
    case adSingle:
    case adError: return 4;
    case adDouble:
    case adCurrency:
    case adDate:
    case adBigInt:
    case adUnsignedBigInt:
    case adFileTime: return 8;
    case adDBDate:
    case adDBTime: return 6;
    case adDecimal:
    case adGUID:
    case adDBTimeStamp: return 16;
    case adNumeric: return 19;
    default: return 0;
    }
}

// --- Field ------------------------------------------------------------------------------------------

QString Field::name() const
{
    // Each getter reads its column's description through the owning recordset, so it raises
    // object-closed once that recordset is closed.
    return m_owner->columnInfo(m_index).name;
}
DataType Field::type() const
{
    return m_owner->columnInfo(m_index).type;
}
qint64 Field::definedSize() const
{
    return m_owner->columnInfo(m_index).definedSize;
}
int Field::precision() const
{
    return m_owner->columnInfo(m_index).precision;
}
int Field::numericScale() const
{
    return m_owner->columnInfo(m_index).numericScale;
}
quint32 Field::columnFlags() const
{
    return m_owner->columnInfo(m_index).flags;
}
const OleVariant &Field::value() const
{
    // Raises when there is no current row. The reference points into the recordset's decode cache,
    // so it is overwritten when the same column is read on another row.
    return m_owner->currentValue(m_index);
}
const Properties &Field::properties() const
{
    return m_props;
}

qint64 Field::actualSize() const
{
    return ado::actualSize(m_owner->columnInfo(m_index), value());
}

// Null and Empty take 0. Next come the column's fixed size, then the value: narrow text counts one
// per UTF-16 unit, other text two ("abc" in a wide-text column gives 6), binary data its byte
// count, a fixed variant type its size, and anything else the column's defined size.
qint64 actualSize(const ColumnInfo &column, const OleVariant &v)
{
    if (v.isEmptyOrNull())
        return 0;
    if (const qint64 fixed = fixedSizeOf(column.type))
        return fixed;
    if (v.isText())
        return isNarrowText(column.type) ? v.stringValue().size() : 2 * v.stringValue().size();
    if (v.isBytes())
        return v.bytesValue().size();
    if (const qint64 fixed = fixedSizeOf(v.type()))
        return fixed;
    return column.definedSize;
}

// --- Fields -----------------------------------------------------------------------------------------

const Field &Fields::item(int index) const
{
    // Positions are zero-based, so -1 and count() both raise.
    if (index < 0 || index >= count())
        detail::raise(kAdErrItemNotFound, u"ADODB.Fields"_s);
    return m_fields[size_t(index)];
}

const Field &Fields::item(const QString &name) const
{
    if (const Field *f = find(name))
        return *f;
    detail::raise(kAdErrItemNotFound, u"ADODB.Fields"_s);
}

const Field *Fields::find(const QString &name) const
{
    // Letter case is ignored; when a rowset repeats a name, the first field wins.
    for (const Field &f : m_fields) {
        if (f.name().compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

// --- Recordset --------------------------------------------------------------------------------------

std::shared_ptr<Recordset> Recordset::create()
{
    return std::shared_ptr<Recordset>(new Recordset());
}

// The read options can only change while no rowset is attached, and open passes them to the
// provider. A MaxRecords of 0 means no cap.
void Recordset::setMaxRecords(qint64 n)
{
    if (m_rowset)
        detail::raise(kAdErrObjectOpen, kSource);
    if (n < 0)
        detail::raise(kAdErrInvalidArgument, kSource);
    m_maxRecords = n;
}

void Recordset::setReadColumns(QStringList columns)
{
    if (m_rowset)
        detail::raise(kAdErrObjectOpen, kSource);
    m_readColumns = std::move(columns);
}

void Recordset::setFirstRows(qint64 n)
{
    if (m_rowset)
        detail::raise(kAdErrObjectOpen, kSource);
    if (n < 0)
        detail::raise(kAdErrInvalidArgument, kSource);
    m_firstRows = n;
}

// Returns whether rows may remain; once the answer is no, the feed is dropped, so later calls
// return false without asking the provider.
bool Recordset::readMore(qint64 count)
{
    checkOpen();
    if (!m_feed)
        return false;
    // The session may have read the feed to its end meanwhile (before a write): those rows count too.
    const bool more = !m_feed->finished() && m_feed->readMore(count);
    // The feed appends to the same rowset this recordset shows, so the count is taken from it
    // again.
    m_rowCount = m_rowset->rowCount();
    if (!more)
        m_feed.reset();
    return more;
}

// Reads the feed to its end in one call; does nothing when no rows remain to be read.
void Recordset::readAll()
{
    checkOpen();
    if (readsMore())
        readMore(std::numeric_limits<qint64>::max());
}

// The cursor type and options go unused, because attach makes every cursor static.
void Recordset::open(const std::shared_ptr<Command> &source, int /*cursorType*/, int lockType, int /*options*/)
{
    if (m_rowset)
        detail::raise(kAdErrObjectOpen, kSource);
    if (!source)
        detail::raise(kAdErrInvalidArgument, kSource);
    std::vector<StatementResult> results = source->run(OleVariant(), {m_maxRecords, m_readColumns, m_firstRows});
    // Set before attach, whose reset leaves the lock type alone.
    m_lockType = lockType;
    attach(std::move(results), source->activeConnection());
}

void Recordset::open(const QString &source, const std::shared_ptr<Connection> &connection, int /*cursorType*/,
                     int lockType, int /*options*/)
{
    if (m_rowset)
        detail::raise(kAdErrObjectOpen, kSource);
    // Without a connection argument, the one kept from an earlier attach is used; reset does not
    // clear it.
    std::shared_ptr<Connection> target = connection ? connection : m_connection;
    if (!target || target->state() != adStateOpen)
        detail::raise(kAdErrInvalidConnection, kSource);
    // execute takes the parameters by reference so it can write outputs back, hence an empty local
    // vector.
    std::vector<ParamValue> noParams;
    std::vector<StatementResult> results = target->session().execute(source, noParams,
                                                                     {m_maxRecords, m_readColumns, m_firstRows});
    m_lockType = lockType;
    attach(std::move(results), std::move(target));
}

void Recordset::close()
{
    checkOpen();
    reset();
}

bool Recordset::bof() const
{
    checkOpen();
    // An empty recordset is at both BOF and EOF: m_pos is 0, which equals the row count.
    return m_rowCount == 0 || m_pos < 0;
}

bool Recordset::eof() const
{
    checkOpen();
    return m_pos >= m_rowCount;
}

void Recordset::moveFirst()
{
    checkOpen();
    if (m_rowCount > 0)
        m_pos = 0;
}

void Recordset::moveLast()
{
    // Everything is read first, so the position lands on the true last row rather than the last
    // row read so far.
    readAll();
    if (m_rowCount > 0)
        m_pos = m_rowCount - 1;
}

void Recordset::moveNext()
{
    if (eof())
        detail::raise(kAdErrNoCurrentRecord, kSource);
    ++m_pos;
    // Stepping onto the end of the rows read so far pulls up to 4096 more from the feed; if any
    // arrive, the position is on the first of them instead of at EOF.
    if (m_pos == m_rowCount && readsMore())
        readMore(kReadBlock);
}

void Recordset::movePrevious()
{
    if (bof())
        detail::raise(kAdErrNoCurrentRecord, kSource);
    // From EOF this lands on the last row: with 5 rows and m_pos 5, it goes to 4.
    m_pos = std::min(m_pos, m_rowCount) - 1;
}

void Recordset::move(qint64 count, int start)
{
    checkOpen();
    if (m_rowCount == 0)
        detail::raise(kAdErrNoCurrentRecord, kSource);
    qint64 base = 0;
    switch (start) {
    case adBookmarkCurrent:
        // Moving further out from BOF or EOF is an error; moving back in is not.
        if ((m_pos < 0 && count < 0) || (m_pos >= m_rowCount && count > 0))
            detail::raise(kAdErrNoCurrentRecord, kSource);
        base = m_pos;
        break;
    case adBookmarkFirst: base = 0; break;
    case adBookmarkLast:
        readAll();
        base = m_rowCount - 1;
        break;
    // Any other start raises invalid-argument.
    default: detail::raise(kAdErrInvalidArgument, kSource);
    }
    // A forward move past the rows read so far first asks the feed for just enough rows to reach
    // the target: base 10, count 5 and 12 rows read asks for 4, so row 15 exists if the result
    // holds it.
    if (count > 0 && readsMore() && base + count >= m_rowCount)
        readMore(base + count - m_rowCount + 1);
    // Clamp before adding so a huge count cannot overflow.
    const qint64 step = std::clamp<qint64>(count, -(m_rowCount + 1), m_rowCount + 1);
    moveTo(base + step);
}

void Recordset::moveTo(qint64 position)
{
    // Targets outside the rows become BOF (-1) or EOF (m_rowCount). With 5 rows, base 3 and count
    // 10, the step clamps to 6 and 9 becomes 5, which is EOF.
    m_pos = std::clamp<qint64>(position, -1, m_rowCount);
}

qint64 Recordset::absolutePosition() const
{
    // Positions are 1-based here and 0-based in m_pos; an empty recordset reports unknown before
    // BOF or EOF are considered.
    checkOpen();
    if (m_rowCount == 0)
        return adPosUnknown;
    if (m_pos < 0)
        return adPosBOF;
    if (m_pos >= m_rowCount)
        return adPosEOF;
    return m_pos + 1;
}

void Recordset::setAbsolutePosition(qint64 position)
{
    checkOpen();
    // Only rows already read can be named; a position beyond them raises even if the feed still
    // holds it.
    if (position < 1 || position > m_rowCount)
        detail::raise(kAdErrInvalidArgument, kSource);
    m_pos = position - 1;
}

qint64 Recordset::recordCount() const
{
    checkOpen();
    // Counts only the rows read so far (capped by MaxRecords at attach), so it can grow as moves
    // pull in more.
    return m_rowCount;
}

Fields &Recordset::fields()
{
    return m_fields;
}

quint32 Recordset::columnFlags(int index) const
{
    return columnInfo(index).flags;
}

void Recordset::setSort(const QString &sort)
{
    // The sort order must cover every row, so the feed is read to its end first.
    readAll();
    std::vector<SortKey> keys;
    if (!sort.trimmed().isEmpty()) {
        // A comma list of field names, each optionally ending in ASC or DESC: "Name DESC, [Order
        // Date]" sorts by Name downward, then by Order Date upward.
        const QStringList parts = sort.split(u',');
        for (const QString &part : parts) {
            QString name = part.trimmed();
            bool descending = false;
            const qsizetype blank = name.lastIndexOf(u' ');
            // A last word that is neither ASC nor DESC stays part of the name, so bracketed names
            // that contain spaces still work.
            if (blank > 0) {
                const QString word = name.mid(blank + 1);
                if (word.compare(u"DESC", Qt::CaseInsensitive) == 0 || word.compare(u"ASC", Qt::CaseInsensitive) == 0) {
                    descending = word.compare(u"DESC", Qt::CaseInsensitive) == 0;
                    name = name.left(blank).trimmed();
                }
            }
            const Field *field = m_fields.find(unbracketed(name));
            if (!field)
                detail::raise(kAdErrItemNotFound, kSource);
            keys.push_back({field->m_index, descending});
        }
    }

    // The current record is remembered by its physical row, so the cursor stays on it after the
    // reordering.
    const bool onRow = m_pos >= 0 && m_pos < m_rowCount;
    const qsizetype current = onRow ? physicalRow(m_pos) : -1;
    // An empty Sort string restores the provider's order.
    if (keys.empty()) {
        m_order.clear();
    } else {
        // Always from the natural order, so equal keys keep the order the provider gave.
        m_order.resize(size_t(m_rowCount));
        std::iota(m_order.begin(), m_order.end(), qsizetype(0));
        // Each key column is decoded once, not twice per comparison.
        std::vector<std::vector<OleVariant>> keyValues(keys.size());
        for (size_t k = 0; k < keys.size(); ++k) {
            keyValues[k].reserve(size_t(m_rowCount));
            for (qsizetype row = 0; row < m_rowCount; ++row)
                keyValues[k].push_back(m_rowset->cell(row, keys[k].column));
        }
        std::stable_sort(m_order.begin(), m_order.end(), [&](qsizetype x, qsizetype y) {
            for (size_t k = 0; k < keys.size(); ++k) {
                const int c = compareValues(keyValues[k][size_t(x)], keyValues[k][size_t(y)]);
                if (c != 0)
                    return keys[k].descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    if (onRow) {
        // The remembered row's new position is found by a linear search of the permutation.
        m_pos = m_order.empty() ? qint64(current)
                                : qint64(std::find(m_order.begin(), m_order.end(), current) - m_order.begin());
    }
    m_sort = sort;
}

std::shared_ptr<Recordset> Recordset::nextRecordset(qint64 *rowsAffected)
{
    // The test is whether results were attached, not whether a rowset is open, so a statement
    // without rows still leads to the next one.
    if (!m_attached)
        detail::raise(kAdErrObjectClosed, kSource);
    // Moved out first, because reset clears m_pending; m_connection survives reset and is handed
    // on below.
    std::vector<StatementResult> rest = std::move(m_pending);
    reset();
    if (rest.empty()) {
        if (rowsAffected)
            *rowsAffected = -1;
        return nullptr;
    }
    if (rowsAffected)
        *rowsAffected = rest.front().rowsAffected;
    // The new recordset inherits the read options and the cursor and lock types, and attach makes
    // the front result its rowset.
    std::shared_ptr<Recordset> next = create();
    next->m_maxRecords = m_maxRecords;
    next->m_readColumns = m_readColumns;
    next->m_firstRows = m_firstRows;
    next->m_cursorType = m_cursorType;
    next->m_lockType = m_lockType;
    next->attach(std::move(rest), m_connection);
    return next;
}

const OleVariant &Recordset::currentValue(int column) const
{
    if (!m_rowset)
        detail::raise(kAdErrObjectClosed, kSource);
    if (m_pos < 0 || m_pos >= m_rowCount)
        detail::raise(kAdErrNoCurrentRecord, kSource);
    if (column < 0 || column >= m_columnCount)
        detail::raise(kAdErrItemNotFound, kSource);
    const qsizetype row = physicalRow(m_pos);
    // A move to another row bumps the stamp, which marks every cached column stale at once; each
    // column is then decoded on its first read for that row.
    if (row != m_decodedRow) {
        m_decodedRow = row;
        ++m_decodeStamp;
    }
    const size_t i = size_t(column);
    if (m_decodedAt[i] != m_decodeStamp) {
        m_decoded[i] = m_rowset->cell(row, column);
        m_decodedAt[i] = m_decodeStamp;
    }
    return m_decoded[i];
}

const ColumnInfo &Recordset::columnInfo(int column) const
{
    checkOpen();
    if (column < 0 || column >= m_columnCount)
        detail::raise(kAdErrItemNotFound, kSource);
    return m_rowset->columns[size_t(column)];
}

void Recordset::attach(std::vector<StatementResult> results, std::shared_ptr<Connection> connection)
{
    if (m_rowset)
        detail::raise(kAdErrObjectOpen, kSource);
    // Clears all per-result state, though the connection is set again just below.
    reset();
    m_connection = std::move(connection);
    m_attached = true;
    // A client cursor is static whatever was asked for.
    m_cursorType = adOpenStatic;
    // With no results, or a first statement that has no rows, the recordset is attached but has no
    // rowset: it reads as closed, while nextRecordset still works.
    if (results.empty())
        return;
    m_rowset = std::move(results.front().rowset);
    m_feed = std::move(results.front().feed);
    // Every result after the first waits here for nextRecordset.
    m_pending.assign(std::make_move_iterator(results.begin() + 1), std::make_move_iterator(results.end()));
    if (!m_rowset)
        return;
    m_columnCount = m_rowset->columnCount();
    m_rowCount = m_rowset->rowCount();
    // MaxRecords caps the visible rows even if the provider returned more: a cap of 10 on 25 rows
    // shows 10.
    if (m_maxRecords > 0)
        m_rowCount = std::min(m_rowCount, m_maxRecords);
    // Starts on the first row, or at EOF when the rowset is empty.
    m_pos = 0;
    m_decoded.resize(size_t(m_columnCount));
    // Every column starts stale; the first read finds m_decodedRow at -1 and bumps the stamp.
    m_decodedAt.assign(size_t(m_columnCount), 0);
    buildFields();
}

void Recordset::checkOpen() const
{
    if (!m_rowset)
        detail::raise(kAdErrObjectClosed, kSource);
}

// Each Field gets a copy of its column's named properties and a pointer back to this recordset;
// fields are rebuilt on every attach and cleared by reset.
void Recordset::buildFields()
{
    m_fields.m_fields.clear();
    m_fields.m_fields.reserve(size_t(m_columnCount));
    for (qsizetype i = 0; i < m_columnCount; ++i) {
        std::vector<Property> props;
        const auto &source = m_rowset->columns[size_t(i)].properties;
        props.reserve(source.size());
        for (const auto &[name, value] : source)
            props.push_back({name, value});
        m_fields.m_fields.push_back(Field(this, int(i), Properties(std::move(props))));
    }
}
// Clears the rowset, feed, pending results, sort, fields and decode cache. The connection, read
// options and cursor and lock types are kept, for later opens and nextRecordset.
void Recordset::reset()
{
    m_rowset.reset();
    m_feed.reset();
    m_order.clear();
    m_pending.clear();
    m_fields.m_fields.clear();
    m_pos = 0;
    m_sort.clear();
    m_rowCount = 0;
    m_columnCount = 0;
    m_attached = false;
    m_decoded.clear();
    m_decodedAt.clear();
    m_decodedRow = -1;
}

} // namespace ado
