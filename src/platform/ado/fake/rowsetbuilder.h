#pragma once

#include "platform/ado/provider.h"
#include "platform/base/money.h"
#include "platform/base/olevariant.h"

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace ado::fake {

/// One cell of a scripted row, made from the literal a test writes: 1 (I4), 2LL (I8), 2.5 (R8),
/// true (Bool), u"text" or "text" (BSTR), nullptr (Null), a Money (currency) or any OleVariant.
class Cell final
{
public:
    Cell(OleVariant v) : m_value(std::move(v)) {}
    Cell(std::nullptr_t) : m_value(OleVariant::null()) {}
    Cell(int v) : m_value(OleVariant::fromI4(v)) {}
    Cell(qint64 v) : m_value(OleVariant::fromI8(v)) {}
    Cell(double v) : m_value(OleVariant::fromR8(v)) {}
    Cell(bool v) : m_value(OleVariant::fromBool(v)) {}
    Cell(Money v) : m_value(OleVariant::fromCurrency(v)) {}
    Cell(const QString &v) : m_value(OleVariant::fromString(v)) {}
    Cell(const char16_t *v) : m_value(OleVariant::fromString(QString::fromUtf16(v))) {}
    Cell(const char *v) : m_value(OleVariant::fromString(QString::fromUtf8(v))) {}

    const OleVariant &value() const { return m_value; }

private:
    OleVariant m_value;
};

/// Builds the rowset of a canned answer column by column, then row by row.
class RowsetBuilder final
{
public:
    /// Flags derived from the type: writable-unknown, nullable, long for the long types, fixed length
    /// for the fixed-size ones.
    static constexpr quint32 kDerivedFlags = ~quint32(0);

    /// Adds a column. A defined size of 0 takes the type's size (255 characters for texts).
    RowsetBuilder &column(const QString &name, DataType type, qint64 definedSize = 0, quint32 flags = kDerivedFlags);
    /// Precision and scale of the last column.
    RowsetBuilder &precision(int precision, int scale = 0);
    /// A named property of the last column ("ISAUTOINCREMENT", "BASECOLUMNNAME", ...).
    RowsetBuilder &property(const QString &name, OleVariant value);
    /// Appends a row; it must have one cell per column (checked by assertion).
    RowsetBuilder &row(std::initializer_list<Cell> cells);
    RowsetBuilder &row(const std::vector<OleVariant> &cells);

    std::shared_ptr<const Rowset> build() const { return std::make_shared<const Rowset>(m_rowset); }
    operator std::shared_ptr<const Rowset>() const { return build(); }

private:
    Rowset m_rowset;
};

/// A statement result with rows (rows affected: -1, as for a select).
StatementResult rowsResult(std::shared_ptr<const Rowset> rowset);
/// A statement result without rows that changed `count` rows.
StatementResult affectedResult(qint64 count);

} // namespace ado::fake
