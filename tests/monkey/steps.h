#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace monkey {

/// One thing a person does to a widget: `op` ("click", "dclick", "key", "chr", "text", "close") on the
/// widget at `path` (see `widgetPath`), with the op's arguments; or "preset" with the path "session":
/// what the session starts with ("fiscal": the fiscal register and the state-register sender switched on
/// in the settings; "nocamera": no camera on the computer).
struct Step
{
    QString op;
    QString path;
    QStringList args;
    bool operator==(const Step &) const = default;
};

/// One line: the fields separated by tabs; a tab, a line break or a backslash in a field is escaped.
QString formatStep(const Step &step);
/// Nothing for an empty line, a "#" comment or a line without an op and a path.
std::optional<Step> parseStep(const QString &line);
/// Throws std::runtime_error when the file cannot be read.
std::vector<Step> readSteps(const QString &file);
/// The comment lines first, each after "# ".
void writeSteps(const QString &file, const std::vector<Step> &steps, const QStringList &comments = {});

/// What delta debugging kept: positions in order, and whether the search ran to its end.
struct Minimised
{
    std::vector<int> kept;
    bool minimal = false;
};

/// Delta debugging: a subset of the positions 0..count-1 (in order) for which `fails` holds and from
/// which no single position can be dropped with `fails` still holding. `mayTry` is asked before each
/// call of `fails`; once it says no, the search ends with the smallest failing subset found so far, not
/// minimal. `fails` is never asked about the whole set, which is taken to fail.
Minimised minimise(int count, const std::function<bool(const std::vector<int> &)> &fails,
                   const std::function<bool()> &mayTry);

} // namespace monkey
