#pragma once

#include "monkey/steps.h"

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
    /// Same invariant, same words (numbers aside): the mark delta debugging keeps to.
    QString signature() const;
};

/// A demo program folder made once per process and copied for every run.
QString freshProgramFolder(const QString &parent, const QString &name);

/// Replays `steps` in a process of its own over a fresh demo program folder.
ChildResult replayInChild(const std::vector<Step> &steps, const QString &workDir, int timeoutSeconds);

/// Replays `all` and, when it fails, cuts it down to a minimal list of steps that fails the same way,
/// saved as OUT/NAME.steps (a list whose replay runs clean is saved whole as OUT/NAME.unreplayed.steps).
/// Prints the outcome; true when the replay failed.
bool cutDown(const QString &out, const QString &name, const std::vector<Step> &all, const QString &workDir,
             int timeoutSeconds);

/// A random run of `seconds` for each seed (MONKEY_JOBS side by side, default 1); a failing one is cut
/// down to a minimal list of steps and saved as OUT/seed-SEED.steps. Prints what each run did; returns
/// the exit code (0: every run clean).
int runSeeds(const QString &out, double seconds, const QList<quint64> &seeds);

} // namespace monkey
