#pragma once

#include "monkey/failure.h"
#include "monkey/steps.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace monkey {

/// What a run is told.
struct RunOptions
{
    /// The program folder with its database (the run changes it).
    QString programDir;
    /// Random run: the generator's seed, and how long it goes on (both limits apply).
    std::uint64_t seed = 1;
    double seconds = 60;
    int maxSteps = 1'000'000;
    /// Replay run: these steps in order, nothing random.
    std::optional<std::vector<Step>> replay;
    /// Each step is appended to this file before it is done (empty: none).
    QString logFile;
};

/// What a finished run did: steps done, steps of a replay whose widget was not there, and what it
/// reached (top-level window classes; the classes of widgets that received events).
struct RunReport
{
    int steps = 0;
    int skipped = 0;
    int sessions = 0;
    /// How long the run took, to its failure when it failed.
    double seconds = 0;
    QStringList windows;
    QStringList widgets;
    /// Steps by the class of the window they went to, and by the page (of a page control) they went to.
    std::map<QString, int> windowSteps, pageSteps;
    /// Open lists (combo boxes', drop-downs) shown, and the steps taken in them.
    int listsOpened = 0;
    int listSteps = 0;
    std::optional<Failure> failure;
};

/// Runs gmr through its start-up (`RunGmr`) session after session, logging in as Admin and as a
/// restricted user in turn, sends real key and mouse events, and checks the invariants after every step.
/// Needs the QApplication; installs its own clock, file dialogs and shell for the run.
RunReport runMonkey(const RunOptions &options);

/// From now on SIGINT and SIGTERM only ask the process to stop: a random run ends as when its time is up,
/// a run of seeds stops starting runs. Reported by `stopAsked`.
void stopOnSignals();
bool stopAsked();

/// Prints what a run did, and its failure as "FAIL kind: text", the line the parent reads.
void printReport(const RunReport &report);

/// Makes `dir` a program folder over a fresh demo database.
void makeProgramFolder(const QString &dir);

} // namespace monkey
