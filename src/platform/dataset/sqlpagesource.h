#pragma once

#include "platform/dataset/keysetpages.h"
#include "platform/dataset/readonlyquery.h"

#include <QString>
#include <QStringList>

#include <array>

namespace dataset {

class TConnection;
class TParams;

/// The pages of a list query over one table (see `TKeysetPages`): the query's text without its ORDER BY
/// line, as a derived table, ordered by `orderColumn` then `idColumn`, both descending, Null last. Every
/// statement is Jet SQL through the connection, so the list's own conditions and parameters read as they
/// do in the list. Throws DbError.
class TSqlPageSource final : public TPageSource
{
public:
    TSqlPageSource(TConnection &connection, QString orderColumn, QString idColumn);

    /// The list's text (its lines; a last line that orders is left out) and its parameters' values.
    void SetText(const QStringList &lines, const TParams &params);
    /// The column names of the rows read, in the order of `TPagedRow::Values`.
    const QStringList &Columns() const { return m_columns; }

    std::vector<TPagedRow> ReadAfter(const std::optional<TPageKey> &from, int count) override;
    std::vector<TPagedRow> ReadBefore(const std::optional<TPageKey> &before, int count) override;
    std::pair<std::optional<TPageKey>, qint64> Skip(const std::optional<TPageKey> &from, qint64 steps) override;
    qint64 CountBetween(const std::optional<TPageKey> &from, const TPageKey &key) override;
    bool RowBefore(const TPageKey &row, const TPageKey &key) override;
    std::optional<TPageKey> KeyOf(qint64 id) override;
    void Forget() override;

private:
    enum class Order { Listed, Reversed };
    /// A stretch of the list after a key, as a condition: the rows with a number, or those without.
    struct Part
    {
        QString Where;
        bool Numbers = true;
    };
    /// The list after `from` (":kOrder", ":kId") in its parts, in order.
    std::vector<Part> partsAfter(const std::optional<TPageKey> &from) const;
    /// The condition of the rows before the key ":bOrder", ":bId" within `part`; empty when all are, nullopt
    /// when none is.
    std::optional<QString> beforeIn(const Part &part, const TPageKey &key) const;
    /// The key columns of the first row `text` gives, as "kO" and "kI".
    std::optional<TPageKey> readKey(const QString &text, const std::optional<TPageKey> &from);
    /// The first column of the first row of `text`, a count.
    qint64 readCount(const QString &text, const std::optional<TPageKey> &from, const std::optional<TPageKey> &before,
                     std::optional<qint64> rowId = std::nullopt);
    /// Up to `count` rows passing `where` (empty: all), in the list's order or turned round, appended to
    /// `out`.
    void readRows(int count, const QString &where, Order order, const std::optional<TPageKey> &key,
                  std::vector<TPagedRow> &out);
    /// `select` over the list as the derived table "P", then `tail`.
    QString statement(const QString &select, const QString &tail) const;
    /// Opens `m_query` on `text` with the list's parameters and the keys': `from` as ":kOrder", ":kId",
    /// `before` as ":bOrder", ":bId", `rowId` as ":rId".
    void open(const QString &text, const std::optional<TPageKey> &from,
              const std::optional<TPageKey> &before = std::nullopt, std::optional<qint64> rowId = std::nullopt);
    TPageKey keyOfRow() const;
    /// The last key of the rows with a number (`numbers`) or of those without, kept until `Forget`.
    std::optional<TPageKey> partEnd(bool numbers);
    QString orderBy(Order order) const;

    TReadOnlyQuery m_query;
    QString m_order;
    QString m_id;
    QString m_base;
    std::vector<std::pair<QString, QVariant>> m_params;
    QStringList m_columns;
    std::array<std::optional<std::optional<TPageKey>>, 2> m_ends; // of the two parts, once read
};

} // namespace dataset
