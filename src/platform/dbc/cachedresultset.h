#pragma once

#include "platform/dbc/abstractcachedresultset.h"

namespace dbc {

/// The cached result set over a forward reader: rows are fetched on demand (each column with the getter
/// of its SQL type) and the reader's column descriptions and metadata are shared, not copied. It is
/// updatable and scrollable whatever the statement asked for. Over a reader that keeps its rows
/// (`GetStoredRowCount`) a row is read only when it is first needed, and readers may take cells from the
/// reader directly (`ReadsRowsOnDemand`).
class TCachedResultSet : public TAbstractCachedResultSet
{
public:
    TCachedResultSet(std::shared_ptr<TAbstractResultSet> resultSet, const QString &sql,
                     std::shared_ptr<ICachedResolver> resolver, std::shared_ptr<TConSettings> settings);

    const std::shared_ptr<TAbstractResultSet> &GetSourceResultSet() const { return m_resultSet; }
    /// Closes the reader too.
    void Close() override;

    bool ReadsRowsOnDemand() const override { return m_storedRows >= 0; }
    TStoredCell GetSourceCell(int index, int column, TTextForm form = TTextForm::Decoded) const override;
    bool GetSourceIntegers(int column, std::vector<std::optional<qint64>> &out) const override;
    Variant GetSourceValue(int index, int column) override;

protected:
    bool Fetch() override;
    void LoadPendingRow(TRowBuffer &row) override;

private:
    std::shared_ptr<TAbstractResultSet> m_resultSet;
    static constexpr int kReadBlock = 4096; // rows a reader that reads in parts reads on at a time
    int m_storedRows = -1;                  // rows the reader keeps, -1 when it reads forward only
    int m_fetched = 0;                      // rows fetched from a reader that keeps its rows
};

} // namespace dbc
