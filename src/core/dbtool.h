#pragma once

#include "platform/base/olevariant.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QTextStream;

namespace ado {
class Connection;
class Recordset;
} // namespace ado

/// A value for a parameter marker of a Jet SQL text, bound by the marker's name.
struct NamedValue
{
    QString name; ///< with or without the leading ':'
    OleVariant value;
};

/// Runs one Jet SQL text on `conn`, binding `values` to the text's parameter markers by name (letter case
/// and a leading ':' ignored). Returns the first result's recordset, closed when it has no rows.
/// Throws `ado::OleError` with the provider's text; a value for no marker of the text is an error too.
std::shared_ptr<ado::Recordset> runJetSql(const std::shared_ptr<ado::Connection> &conn, const QString &text,
                                          const std::vector<NamedValue> &values, qint64 *rowsAffected = nullptr);

/// A command-line value typed by its prefix: "int:5", "num:0.585", "money:100.50", "date:2025-03-03",
/// "date:2025-03-03 10:30:00", "bool:true", "null", "text:..." ; anything else is text. Nothing for a
/// prefix whose value does not read.
std::optional<OleVariant> parseTypedValue(const QString &text);

/// A value as the tool prints it: texts as they are, numbers plainly, money with up to 4 decimals,
/// dates ISO, True/False, Null and Empty as nothing, binary as hex.
QString formatValue(const OleVariant &value);

/// The maintenance tool: `create PATH [--password TEXT]` and
/// `sql PATH TEXT [--param NAME=VALUE]... [--password TEXT]`. `args` leaves out the program name.
/// Returns the exit code: 0 done, 1 the database failed (its text on `err`), 2 bad arguments (usage on `err`).
int runDbTool(const QStringList &args, QTextStream &out, QTextStream &err);
