#pragma once

#include "platform/dbc/abstractresultset.h"
#include "platform/dbc/rowaccessor.h"

#include <map>
#include <memory>
#include <vector>

namespace dbc {

class ICachedResolver;

/// A result set whose rows live in memory: it scrolls, keeps inserted, changed and deleted rows with
/// their update kind and posts each change through its resolver.
///
/// Editing: `UpdateXxx` on the current row fills an edit buffer that `UpdateRow` applies and
/// `CancelRowUpdates` drops; `MoveToInsertRow`, `UpdateXxx` and `InsertRow` append a row; `DeleteRow`
/// removes the current one. Without cached updates each change is posted at once and applied only when
/// the post succeeds; with cached updates changes wait for `PostUpdates` (or `CancelUpdates`).
/// Without a resolver changes are only kept in memory.
class TAbstractCachedResultSet : public TAbstractResultSet
{
public:
    using TAbstractResultSet::TAbstractResultSet;
    ~TAbstractCachedResultSet() override;

    // Cursor over the cached rows; moving leaves the insert row and drops an unapplied edit.
    bool MoveAbsolute(int row) override;
    bool Last() override;
    void AfterLast() override;
    bool IsAfterLast() const override;
    bool IsLast() const override;
    void ResetCursor() override;
    /// Number of rows (all rows are fetched first).
    int GetRowCount();
    /// Fetches until `count` more rows are cached or the source has no more; the rows fetched so far.
    int FetchRows(int count);
    /// The rows fetched so far, without fetching.
    int GetFetchedRowCount() const { return m_fetchedCount; }
    /// True once the source has no more rows to fetch.
    bool FetchedAllRows() const { return m_fetchedAll; }

    // The typed getters are the base's, over these.
    bool IsNull(int column) override;
    Variant GetValue(int column) override;
    Money GetCurrency(int column) override { return ValueAs(column, &TVariantManager::GetAsCurrency); }
    /// The current row's value without a copy, for readers of many rows; valid until the cursor moves or
    /// the row changes. Throws as GetValue.
    const Variant &PeekValue(int column) { return Cell(column); }

    // Editing; each throws EZSQLException when the result set is read-only or no row is current.
    void UpdateValue(int column, const Variant &value);
    void UpdateNull(int column) { UpdateValue(column, Variant()); }
    void UpdateBoolean(int column, bool v) { UpdateValue(column, Variant::fromBool(v)); }
    void UpdateInt(int column, qint32 v) { UpdateValue(column, Variant::fromInt(v)); }
    void UpdateDouble(int column, double v) { UpdateValue(column, Variant::fromDouble(v)); }
    void UpdateUnicodeString(int column, const QString &v) { UpdateValue(column, Variant::fromUnicodeString(v)); }
    void UpdateValueByName(const QString &name, const Variant &value) { UpdateValue(GetColumnIndex(name), value); }

    void MoveToInsertRow();
    void MoveToCurrentRow();
    bool IsOnInsertRow() const { return m_onInsertRow; }
    /// Appends the insert row and makes it current.
    void InsertRow();
    /// Applies the edit buffer to the current row.
    void UpdateRow();
    void DeleteRow();
    /// Drops the edit buffer (or the insert row's values) without touching the row.
    void CancelRowUpdates();
    /// Fills the insert row from the column defaults through the resolver.
    void CalculateRowDefaults();
    /// Reads the current row back through the resolver.
    void RefreshRow();

    /// Update kind of the current row (`utUnmodified` on the insert row).
    TRowUpdateType GetUpdateType() const;

    /// Switching cached updates off posts what is pending.
    void SetCachedUpdates(bool value);
    /// Posts the pending changes in the order they were made; a failure leaves it and the rest pending.
    virtual void PostUpdates();
    /// Number of rows with a pending change (deleted ones included).
    int GetPendingCount() const { return int(m_changes.size()); }
    /// Reverts every pending change.
    void CancelUpdates();

    const std::shared_ptr<ICachedResolver> &GetResolver() const { return m_resolver; }
    /// Makes `resolver` the current one; the first resolver ever set also becomes the native one.
    virtual void SetResolver(std::shared_ptr<ICachedResolver> resolver);
    const std::shared_ptr<ICachedResolver> &GetNativeResolver() const { return m_nativeResolver; }

    /// The value the database generated for the row last inserted (a 64-bit integer), Null when none.
    const Variant &GetLastGeneratedValue() const { return m_lastGeneratedValue; }
    void SetLastGeneratedValue(const Variant &value) { m_lastGeneratedValue = value; }

    /// An accessor over `buffer` with this result set's columns.
    TRowAccessor MakeAccessor(TRowBuffer *buffer) const;

    /// True when fetched rows stay in the source and each is read when first needed (by a move onto it
    /// and a read, an edit or a delete), so a reader of many rows can take their cells from the source
    /// itself (`GetSourceCell`, `GetSourceValue`) without the cache ever holding them.
    virtual bool ReadsRowsOnDemand() const { return false; }
    /// Column `column` of fetched row `index` (`TRowBuffer::Index`) as the source keeps it; for rows the
    /// cache has not changed. `Other` when only `GetSourceValue` can tell.
    virtual TStoredCell GetSourceCell(int index, int column, TTextForm form = TTextForm::Decoded) const
    {
        (void)index;
        (void)column;
        (void)form;
        return {};
    }
    /// The whole numbers `GetSourceCell` gives for column `column` of every row the source keeps, by index
    /// from 1 (nullopt for Null); false when a cell is of another kind.
    virtual bool GetSourceIntegers(int column, std::vector<std::optional<qint64>> &out) const
    {
        (void)column;
        (void)out;
        return false;
    }
    /// The same as the source's `GetValue` gives it on that row. Throws EZSQLException when the source
    /// keeps no rows.
    virtual Variant GetSourceValue(int index, int column);

protected:
    /// Fetches one more row from the source into the cache; false at its end.
    virtual bool Fetch() { return false; }
    /// Appends a fetched row (values by 0-based column).
    void AppendFetchedRow(std::vector<Variant> values);
    /// Appends `count` fetched rows whose values `LoadPendingRow` reads when each is first needed.
    void AppendPendingRows(int count);
    /// Fills a pending row's `Columns` from source row `row.Index`.
    virtual void LoadPendingRow(TRowBuffer &row);
    void FetchAll();
    bool IsFetchedAll() const { return m_fetchedAll; }

private:
    const Variant &Cell(int column);
    TRowBuffer *CurrentBuffer();
    /// The current row, read from the source first when it is pending.
    std::shared_ptr<TRowBuffer> CurrentRow();
    TRowBuffer &Loaded(TRowBuffer &row);
    void CheckUpdatable() const;
    void Post(TRowUpdateType kind, TRowBuffer &oldRow, TRowBuffer &newRow);
    void RememberChange(const std::shared_ptr<TRowBuffer> &row);
    void ForgetChange(const std::shared_ptr<TRowBuffer> &row);
    void RemoveVisible(const std::shared_ptr<TRowBuffer> &row);

    std::vector<std::shared_ptr<TRowBuffer>> m_rows;    // visible rows in order
    std::vector<std::shared_ptr<TRowBuffer>> m_changes; // rows with a pending change, oldest first
    std::map<qint32, TRowBuffer> m_initial;             // state before the pending change, by row index
    TRowBuffer m_editRow;
    TRowBuffer m_insertRow;
    std::shared_ptr<ICachedResolver> m_resolver;
    std::shared_ptr<ICachedResolver> m_nativeResolver;
    Variant m_lastGeneratedValue;
    qint32 m_fetchedCount = 0;
    qint32 m_insertedCount = 0;
    bool m_editPending = false;
    bool m_onInsertRow = false;
    bool m_cachedUpdates = false;
    bool m_fetchedAll = false;
};

} // namespace dbc
