#pragma once

#include "monkey/steps.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <optional>

namespace monkey {

/// How a child run ended: clean, or the failure's kind and text (a crash and a hang included), and what
/// it printed.
struct ChildResult
{
    bool failed = false;
    QString kind;
    QString text;
    QString output;
    /// Killed at the end of its time.
    bool timedOut = false;
    /// Same invariant, same words (numbers aside): the mark delta debugging keeps to.
    QString signature() const;
};

/// A demo program folder made once per process and copied for every run.
QString freshProgramFolder(const QString &parent, const QString &name);

/// Replays `steps` in a process of its own over a fresh demo program folder.
ChildResult replayInChild(const std::vector<Step> &steps, const QString &workDir, int timeoutSeconds);

/// Replays `all` and, when it fails, cuts it down to a minimal list of steps that fails the same way,
/// saved as OUT/NAME.steps (a list whose replay runs clean is saved whole as OUT/NAME.unreplayed.steps).
/// Each replay gets `timeoutSeconds`; once `budget` is spent, the smallest failing list found so far is
/// saved, marked not minimal (the whole list, when its own replay did not end in time). Prints the outcome.
void cutDown(const QString &out, const QString &name, const std::vector<Step> &all, const QString &workDir,
             int timeoutSeconds, QDeadlineTimer budget);

/// The cut-down's time: MONKEY_MIN_SECONDS when set (below 0: no limit), else `defaultSeconds`.
QDeadlineTimer cutDownBudget(int defaultSeconds);

/// A random run of `seconds` for each seed (MONKEY_JOBS side by side, default 1); a failing one is cut
/// down to a minimal list of steps and saved as OUT/seed-SEED.steps, all the cut-downs within
/// `cutDownBudget` (five minutes by default). Prints what each run did; returns
/// the exit code (0: every run clean).
int runSeeds(const QString &out, double seconds, const QList<quint64> &seeds);

} // namespace monkey
