#pragma once

#include "platform/dbc/columninfo.h"
#include "platform/dbc/variant.h"

#include <memory>
#include <vector>

namespace dbc {

class TVariantManager;

/// One cached row: its values by 0-based column and its update kind.
struct TRowBuffer
{
    qint32 Index = 0; ///< stable row identity within its result set (0 = not yet assigned)
    TRowUpdateType UpdateType = TRowUpdateType::utUnmodified;
    /// Fetched but not read yet: `Columns` is empty and the values come from source row `Index` when the
    /// row is first needed (a result set whose source keeps its rows).
    bool Pending = false;
    std::vector<Variant> Columns;
};
static_assert(sizeof(TRowBuffer) <= 32, "a result set keeps one per row read");

/// Typed access to a row buffer by 1-based column. Values are stored as the column's kind (an integer
/// column keeps integers, a text column UTF-8 text, a stream column a large object), so a value set in
/// any kind reads back as the column type would deliver it.
class TRowAccessor final
{
public:
    TRowAccessor(std::shared_ptr<const TColumnsInfo> columns, std::shared_ptr<const TVariantManager> manager,
                 TRowBuffer *buffer = nullptr);

    int GetColumnCount() const { return int(m_columns->size()); }
    const TColumnInfo &GetColumnInfo(int column) const { return m_columns->at(size_t(column - 1)); }
    const std::shared_ptr<const TColumnsInfo> &GetColumnsInfo() const { return m_columns; }
    const TVariantManager &GetVariantManager() const { return *m_manager; }

    /// A row of Null values with the right column count.
    TRowBuffer NewRow() const;

    bool IsNull(int column) const;
    const Variant &GetValue(int column) const;
    bool GetBoolean(int column) const;
    qint64 GetLong(int column) const;
    double GetDouble(int column) const;
    Money GetCurrency(int column) const;
    QByteArray GetString(int column) const;
    QString GetUnicodeString(int column) const;
    QByteArray GetBytes(int column) const;
    double GetTimestamp(int column) const;
    IBlobPtr GetBlob(int column) const;

    void SetNull(int column);
    /// Stores the value converted to the column's kind; a large object is copied.
    void SetValue(int column, const Variant &value);
    /// Sets a column from a text (a default value), converted to the column's kind.
    void SetString(int column, const QString &text);

    /// The variant kind a column of that SQL type is stored as.
    static TVariantType StorageKind(TSQLType type);

private:
    Variant &Cell(int column) const;

    std::shared_ptr<const TColumnsInfo> m_columns;
    std::shared_ptr<const TVariantManager> m_manager;
    TRowBuffer *m_buffer = nullptr;
};

} // namespace dbc
