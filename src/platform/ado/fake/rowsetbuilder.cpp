/*
 * Implements RowsetBuilder and the two StatementResult helpers. column() fills in a defined size
 * and flags derived from the data type whenever the caller leaves the defaults; precision() and
 * property() amend whichever column was added last; row() appends cells in column order through
 * appendVariant. Every column must be added before the first row, and each row needs exactly one
 * cell per column, both checked by Q_ASSERT only. rowsResult and affectedResult wrap a rowset or a
 * change count into a StatementResult.
 */
#include "platform/ado/fake/rowsetbuilder.h"

#include "platform/ado/ado.h"

namespace ado::fake {

namespace {

bool isText(DataType t)
{
    return t == adBSTR || t == adChar || t == adWChar || t == adVarChar || t == adVarWChar;
}

bool isLong(DataType t)
{
    return t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary;
}

qint64 derivedSize(DataType t)
{
    // A non-zero size from fixedSizeOf wins, so fixed-size types never reach the text, binary or
    // long rules below; anything matching no rule gets 0.
    if (const qint64 fixed = fixedSizeOf(t))
        return fixed;
    if (t == adBinary || t == adVarBinary)
        return 510;
    if (isText(t))
        return 255;
    if (isLong(t))
        return 0x7FFFFFFF; // the "unlimited" size providers report for long data
    return 0;
}

} // namespace

RowsetBuilder &RowsetBuilder::column(const QString &name, DataType type, qint64 definedSize, quint32 flags)
{
    // Once rows exist the column list is frozen, because row() checks each row's cell count
    // against it.
    Q_ASSERT(m_rowset.rowCount() == 0);
    ColumnInfo c;
    c.name = name;
    c.type = type;
    // Any size of 0 or below is derived, e.g. column("Name", adVarWChar) gets 255.
    c.definedSize = definedSize > 0 ? definedSize : derivedSize(type);
    // kDerivedFlags has every bit set, so it cannot be requested literally; any other value,
    // including 0, is stored unchanged. For example, adBinary gains the fixed-length flag while
    // adVarBinary does not.
    if (flags == kDerivedFlags) {
        flags = dbColumnFlagWriteUnknown | dbColumnFlagIsNullable | dbColumnFlagMaybeNull;
        if (isLong(type))
            flags |= dbColumnFlagIsLong;
        else if (!isText(type) && type != adVarBinary && type != adVariant)
            flags |= dbColumnFlagIsFixedLength;
    }
    c.flags = flags;
    m_rowset.columns.push_back(std::move(c));
    return *this;
}

RowsetBuilder &RowsetBuilder::precision(int precision, int scale)
{
    Q_ASSERT(!m_rowset.columns.empty());
    m_rowset.columns.back().precision = precision;
    m_rowset.columns.back().numericScale = scale;
    return *this;
}

RowsetBuilder &RowsetBuilder::property(const QString &name, OleVariant value)
{
    Q_ASSERT(!m_rowset.columns.empty());
    m_rowset.columns.back().properties.emplace_back(name, std::move(value));
    return *this;
}

RowsetBuilder &RowsetBuilder::row(std::initializer_list<Cell> cells)
{
    // The cells are appended in the order of the columns they belong to.
    Q_ASSERT(qsizetype(cells.size()) == m_rowset.columnCount());
    for (const Cell &c : cells)
        m_rowset.appendVariant(c.value());
    return *this;
}

RowsetBuilder &RowsetBuilder::row(const std::vector<OleVariant> &cells)
{
    Q_ASSERT(qsizetype(cells.size()) == m_rowset.columnCount());
    for (const OleVariant &v : cells)
        m_rowset.appendVariant(v);
    return *this;
}

StatementResult rowsResult(std::shared_ptr<const Rowset> rowset)
{
    return {std::move(rowset), -1};
}

StatementResult affectedResult(qint64 count)
{
    // A null rowset is what marks a result without rows.
    return {nullptr, count};
}

} // namespace ado::fake
