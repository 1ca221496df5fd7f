#pragma once

#include "platform/dbc/abstractresultset.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace ado {
class Recordset;
}

namespace dbc {
class TAbstractStatement;
struct TConSettings;
}

namespace db {

/// Forward reader of one open ADO recordset: describes its columns and converts the current row's
/// values to what each getter asks for. Keeps no row data; every getter reads the recordset again.
///
/// Columns are 1-based (column i is field i - 1). Errors of the recordset (no current row, a column out
/// of range) propagate as `ado::OleError`; conversions of values of other kinds never throw.
class TAdoResultSet final : public dbc::TAbstractResultSet
{
public:
    /// Opens at once. Throws `dbc::EZSQLException` "Cannot retrieve Resultset data" when `recordset` is
    /// null or closed. `statement` may be null (catalogue listings): the settings then come from `settings`.
    TAdoResultSet(const std::shared_ptr<dbc::TAbstractStatement> &statement, const QString &sql,
                  std::shared_ptr<ado::Recordset> recordset, std::shared_ptr<dbc::TConSettings> settings = nullptr);
    ~TAdoResultSet() override;

    bool Next() override;
    bool MoveAbsolute(int row) override;
    /// The recordset's absolute position, -1 before the first or after the last row.
    int GetRow() const override;
    void ResetCursor() override {}
    /// Closes and releases the recordset, then the base close.
    void Close() override;

    bool IsNull(int column) override;
    bool GetBoolean(int column) override;
    quint64 GetULong(int column) override;
    qint64 GetLong(int column) override;
    double GetDouble(int column) override;
    double GetBigDecimal(int column) override;
    /// UTF-8 text (the controls code page).
    QByteArray GetString(int column) override;
    QByteArray GetAnsiString(int column) override;
    QByteArray GetUTF8String(int column) override;
    QByteArray GetRawByteString(int column) override;
    QString GetUnicodeString(int column) override;
    /// The text kept in the result set's UTF-16 buffer until the next call; null with length 0 for Null.
    const QChar *GetPWideChar(int column, qsizetype &length);
    QByteArray GetBytes(int column) override;
    double GetDate(int column) override;
    double GetTimestamp(int column) override;
    /// Null for Null and for kinds that have no large-object form.
    dbc::IBlobPtr GetBlob(int column) override;
    /// As the base, reading the cell once.
    dbc::Variant GetValue(int column) override;

    /// The recordset's rows, which it keeps until it closes.
    int GetStoredRowCount() const override;
    bool ReadMoreStoredRows(int count) override;
    /// Plain kinds for the column types of a Jet result (numbers, money, dates, Booleans, texts and
    /// memos), with the conversions of `GetValue`; `Other` for the rest and while closed. Texts the provider
    /// keeps as they are read are handed out as its bytes when asked for `Stored`.
    dbc::TStoredCell GetStoredCell(int row, int column, dbc::TTextForm form = dbc::TTextForm::Decoded) const override;

    /// The integers of `GetStoredCell`, every row at once.
    bool GetStoredIntegers(int column, std::vector<std::optional<qint64>> &out) const override;

    const std::shared_ptr<ado::Recordset> &GetRecordset() const { return m_recordset; }

private:
    void Open();

    std::shared_ptr<ado::Recordset> m_recordset;
    QString m_wideBuffer;
    bool m_firstFetch = false;
};

} // namespace db
