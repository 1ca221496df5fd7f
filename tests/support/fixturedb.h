#pragma once

#include "core/rectypes.h"
#include "platform/base/money.h"
#include "platform/base/olevariant.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace ado {
class Connection;
class Recordset;
} // namespace ado

/// A value for a fixture row or parameter: converts from the plain C++ and Qt types a test writes.
/// A null QDate / QDateTime and `nullptr` give Null.
struct SqlArg
{
    OleVariant v;
    SqlArg(std::nullptr_t) : v(OleVariant::null()) {}
    SqlArg(int i) : v(OleVariant::fromI4(i)) {}
    SqlArg(qint64 i) : v(OleVariant::fromI8(i)) {}
    SqlArg(double d) : v(OleVariant::fromR8(d)) {}
    SqlArg(bool b) : v(OleVariant::fromBool(b)) {}
    SqlArg(Money m) : v(OleVariant::fromCurrency(m)) {}
    SqlArg(const char *s) : v(OleVariant::fromString(QString::fromUtf8(s))) {}
    SqlArg(const QString &s) : v(OleVariant::fromString(s)) {}
    SqlArg(QDate d);
    SqlArg(const QDateTime &dt);
    SqlArg(OleVariant value) : v(std::move(value)) {}
};

using SqlArgs = std::initializer_list<std::pair<QString, SqlArg>>;

/// Fields of a `Dvc` row; 0 keys and counts, empty texts and null dates are stored as Null.
struct ItemRow
{
    int id = 0; ///< 0: the next auto-number
    int recTp = rtRcpt;
    int lSts = 1;
    QDate dt = QDate(2025, 3, 3);
    QString n;
    QString clntNm;
    QString clntTel;
    QString dvcNm;
    QString uin;
    int dvcTp = 0;
    int servTp = 0;
    QDate oDt;
    int prtQnt = 0;
    int prtIn = 0;
};

/// A temporary database made by the schema code (or of a test's own tables), open through the Jet
/// provider, with builders for the rows a test names. Everything is removed when it goes.
class FixtureDb final
{
public:
    explicit FixtureDb(const QString &password = {});
    /// A database holding only the tables `jetDdl` creates, for tests below the application; the row
    /// builders that name the application's tables do not apply to it.
    explicit FixtureDb(const QStringList &jetDdl);
    FixtureDb(const FixtureDb &) = delete;
    FixtureDb &operator=(const FixtureDb &) = delete;
    ~FixtureDb();

    ado::Connection &conn() const { return *m_conn; }
    const std::shared_ptr<ado::Connection> &connection() const { return m_conn; }
    const QString &path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

    /// Runs a Jet SQL text with values bound by marker name (":pN" or "pN"); the recordset is closed
    /// for a statement without rows. Throws `ado::OleError`.
    std::shared_ptr<ado::Recordset> exec(const QString &jetSql, SqlArgs params = {}, qint64 *rowsAffected = nullptr);
    /// The first column of the first row (Empty when there is none).
    OleVariant scalar(const QString &jetSql, SqlArgs params = {});

    /// Inserts a row of (column, value) pairs and returns its key (the given key column's value, or the
    /// new auto-number).
    int insert(const QString &table, const std::vector<std::pair<QString, SqlArg>> &values);

    int item(const ItemRow &row);
    int item(int id, int recTp) { return item(ItemRow{.id = id, .recTp = recTp}); }
    /// A client (slf = 0) added on `addDate`.
    int client(const QString &nm, QDate addDate = QDate(2025, 1, 15));
    /// A material leaf under `upId` (the class folders are 1 "ДМ", 2 "ДК", 3 "Изделия").
    int material(const QString &nm, int upId, double ratio = 1.0, Money prcIn = {}, Money prcOut = {});
    /// A work leaf at the root of the works tree.
    int work(const QString &nm, const QString &art, double prc = 0.0);

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::shared_ptr<ado::Connection> m_conn;
};
