#pragma once

#include "platform/dataset/dataset.h"
#include "platform/dataset/params.h"

#include <memory>

namespace dbc {
class TAbstractCachedResultSet;
class TUpdateSQL;
}

namespace dataset {

class TConnection;
class TDataSource;

/// The base of the datasets that read through a connection: SQL text with ":name" parameters, a master
/// data source whose current row gives parameters of the same name (the dataset re-opens when those values
/// change: a master scroll, or the master's new row posted), an optional update object for the writes
/// (insert, modify, delete texts with OLD_/NEW_ parameters), and posts and deletes written at once through
/// the driver's cached result set.
class TSqlDataSet : public TDataSet
{
public:
    explicit TSqlDataSet(QString name = {});
    ~TSqlDataSet() override;

    TConnection *Connection() const { return m_connection; }
    void SetConnection(TConnection *connection);

    /// The parameters of the current text.
    TParams &Params();
    /// Throws DbError "Parameter '<name>' not found".
    TParam &ParamByName(const QString &name);

    /// Master data source for the parameters (not owned).
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *master);

    const std::shared_ptr<dbc::TUpdateSQL> &UpdateObject() const { return m_updateObject; }
    void SetUpdateObject(std::shared_ptr<dbc::TUpdateSQL> updateObject);

protected:
    /// The statement text the dataset runs.
    virtual QString SqlText() const = 0;
    /// The text reading only the rows whose column `column` holds `number`; empty when the kind cannot say
    /// it (then the filter judges every row read).
    virtual QString SqlTextWhereEquals(const QString &column, qint64 number) const
    {
        (void)column;
        (void)number;
        return {};
    }
    bool RowsNarrowedByFilter() const override { return m_narrowed; }
    void InternalWiden() override;

    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    void WriteRecord(const TRecord *stored, TRecord &buffer) override;
    void RemoveRecord(int index) override;
    /// Converts the cell the driver keeps straight to the field's value.
    QVariant ReadStoredValue(int source, int slot, TFieldType type) override;
    TTypedCell ReadStoredCell(int source, int slot, TFieldType type) override;
    TSortInput ReadStoredSortValue(int source, int slot, TFieldType type) override;
    bool ReadStoredIntegers(int slot, TFieldType type, std::vector<std::optional<qint64>> &out) override;
    bool InternalFetchMore(int count) override;
    void RunLongRead(const std::function<void()> &read) override;
    void LongReadPause() override;

    /// Runs the text as a statement without a result; the number of rows it touched.
    int ExecuteText();

private:
    class MasterLink;
    friend class MasterLink;
    class DateTimeCache;

    void syncParams();
    void takeMasterParams();
    void masterChanged();
    void fetchRows();
    /// Rows for the source rows the result set fetched beyond those the dataset holds.
    void takeFetchedRows();
    /// The type of each data column's values: its field's, else the column's own.
    std::vector<TFieldType> slotTypes() const;
    std::shared_ptr<dbc::TAbstractCachedResultSet> execute(const QString &text);
    /// Runs the text narrowed to the rows `StoreFilter` passes when `narrow` and that reads exactly those
    /// rows (`narrowed` says so), else the text as it is.
    std::shared_ptr<dbc::TAbstractCachedResultSet> read(bool narrow, bool &narrowed);
    /// Reads the rows again through a fresh result of the same columns (narrowed when `narrow` allows).
    void reread(bool narrow);
    /// Whether the rows of `rs` holding `filter`'s number are exactly those the filter passes: the column
    /// and the field (one defined in code, or the one the column will get) are both whole numbers.
    bool narrowingExact(const TFieldEquality &filter, dbc::TAbstractCachedResultSet &rs) const;

    TConnection *m_connection = nullptr;
    TParams m_params;
    QString m_paramsText;
    std::unique_ptr<MasterLink> m_masterLink;
    std::shared_ptr<dbc::TUpdateSQL> m_updateObject;
    std::shared_ptr<dbc::TAbstractCachedResultSet> m_resultSet;
    std::unique_ptr<DateTimeCache> m_dates;
    int m_sourceRows = 0; // source rows the dataset holds rows for
    bool m_reopening = false;
    bool m_narrowed = false; // the rows read are only those of the filter "field = number"
};

} // namespace dataset
