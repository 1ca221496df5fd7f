#pragma once

#include "monkey/failure.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <set>

struct sqlite3;

namespace monkey {

/// What a step happened in, for the rules that depend on it.
struct StepContext
{
    /// The run clock's date as the step began and as it ended (a step may cross midnight).
    QDate dayBefore, dayAfter;
    /// The restricted user is logged in: the rights the run gave it are in force.
    bool restricted = false;
    /// When the step answered a question before a delete: the rows highlighted in the visible grids, by
    /// table, when the person last acted outside a question box. The delete may remove only one of them.
    std::map<QString, std::set<qint64>> highlighted;
};

/// The rules of the stored data that a step must keep, read beside the program's own connection: every
/// link names a row that exists, the domain's balances and dates hold, a delete removes the highlighted
/// row, and what the restricted user's rights forbid does not change.
class DbRules final
{
public:
    /// The first broken rule since the last call, or nothing. The first call only takes the state.
    std::optional<Failure> check(sqlite3 *db, const StepContext &step);
    /// The state taken as it is now (between sessions, when the run itself changed the database).
    void reset() { m_rows.clear(); }

private:
    /// `check`; throws std::runtime_error when a statement cannot be prepared.
    std::optional<Failure> checkRows(sqlite3 *db, const StepContext &step);

    /// Each watched table's rows, by key: the values the rules compare from step to step.
    std::map<QString, std::map<qint64, QString>> m_rows;
    /// The keys of the rows deleted in the run, by table.
    std::map<QString, std::set<qint64>> m_gone;
};

} // namespace monkey
