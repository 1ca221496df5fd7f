#include "monkey/runner.h"

#include "monkey/driver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

// Start-up and close-down besides the run's own time; a sanitizer build is slow to start.
constexpr int kGraceSeconds = 90;
// Each delta-debugging try replays a run from its start.
constexpr int kMaxMinimiseTries = 250;
constexpr int kReplayTimeoutSeconds = 180;
// All the cut-downs of a run of seeds, unless MONKEY_MIN_SECONDS says otherwise: a failing CI run ends
// within minutes.
constexpr int kCutDownSeconds = 300;

ChildResult finish(QProcess &p, bool timedOut)
{
    ChildResult r;
    r.output = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    if (timedOut) {
        p.kill();
        p.waitForFinished(10000);
        r.failed = true;
        r.timedOut = true;
        r.kind = u"hang"_s;
        r.text = u"no end within its time"_s;
        return r;
    }
    static const QRegularExpression failLine(u"^FAIL ([a-z-]+): (.*)$"_s, QRegularExpression::MultilineOption);
    if (const auto m = failLine.match(r.output); m.hasMatch()) {
        r.failed = true;
        r.kind = m.captured(1);
        r.text = m.captured(2);
    } else if (p.exitStatus() == QProcess::CrashExit || p.exitCode() != 0) {
        r.failed = true;
        r.kind = u"crash"_s;
        r.text =
            u"exit %1 (%2)"_s.arg(p.exitCode()).arg(p.exitStatus() == QProcess::CrashExit ? u"signal"_s : u"code"_s);
    }
    return r;
}

/// A configuration of the offscreen platform with one 1366×768 screen, written once per process.
QString offscreenScreenFile()
{
    static const QString path = [] {
        const QString file = QDir::temp().filePath(
            u"gmr-monkey-screen-%1.json"_s.arg(QCoreApplication::applicationPid()));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(R"({"screens": [{"name": "monkey", "x": 0, "y": 0, "width": 1366, "height": 768,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        return file;
    }();
    return path;
}

/// A workshop's Russian desktop for every run: the program takes its number and date formats from the
/// locale, and a replay must meet the formats its run met.
QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"LC_ALL"_s, u"LC_NUMERIC"_s, u"LC_TIME"_s, u"LC_MONETARY"_s, u"LANGUAGE"_s})
        env.remove(name);
    env.insert(u"LANG"_s, u"ru_RU.UTF-8"_s);
    // The offscreen platform's own screen is 800×600; runs meet the smallest screen the program is made
    // for, so a window is fitted to the screen the size check holds it to.
    const QString platform = env.value(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    if (platform == u"offscreen"_s)
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + offscreenScreenFile());
    return env;
}

ChildResult runChild(const QStringList &args, int timeoutSeconds)
{
    QProcess p;
    p.setProcessEnvironment(childEnvironment());
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForStarted(60000))
        return ChildResult{true, u"crash"_s, u"did not start"_s, {}};
    const bool timedOut = !p.waitForFinished(timeoutSeconds * 1000);
    return finish(p, timedOut);
}

QString lastLines(const QString &text, int n)
{
    QStringList lines = text.split(u'\n');
    while (lines.size() > n)
        lines.removeFirst();
    return lines.join(u'\n');
}

} // namespace

QString ChildResult::signature() const
{
    if (!failed)
        return {};
    QString words = text;
    words.remove(QRegularExpression(u"[0-9]+"_s));
    return kind + u": "_s + words.left(80);
}

QString freshProgramFolder(const QString &parent, const QString &name)
{
    static std::unique_ptr<QTemporaryDir> demo;
    if (!demo) {
        demo = std::make_unique<QTemporaryDir>();
        makeProgramFolder(demo->path());
    }
    const QString dir = QDir(parent).filePath(name);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QDir from(demo->path());
    for (const QString &name : from.entryList(QDir::Files))
        QFile::copy(from.filePath(name), QDir(dir).filePath(name));
    return dir;
}

ChildResult replayInChild(const std::vector<Step> &steps, const QString &workDir, int timeoutSeconds)
{
    const QString dir = freshProgramFolder(workDir, u"replay"_s);
    const QString file = QDir(workDir).filePath(u"replay.steps"_s);
    writeSteps(file, steps);
    return runChild({u"--replay"_s, dir, file}, timeoutSeconds);
}

void cutDown(const QString &out, const QString &name, const std::vector<Step> &all, const QString &workDir,
             int timeoutSeconds, QDeadlineTimer budget)
{
    QDir().mkpath(workDir);
    QDir().mkpath(out);
    const QString file = QDir(out).filePath(name + u".steps"_s);
    // Each replay's time is cut to what is left of the budget; one the budget cut short tells nothing.
    const auto replay = [&](const std::vector<Step> &steps) -> std::optional<ChildResult> {
        const qint64 left = budget.remainingTime();
        const int limit = left < 0 ? timeoutSeconds : int(std::min<qint64>(timeoutSeconds, left / 1000));
        if (limit <= 0)
            return std::nullopt;
        ChildResult r = replayInChild(steps, workDir, limit);
        if (r.timedOut && limit < timeoutSeconds)
            return std::nullopt;
        return r;
    };
    // Delta debugging keeps to the failure the whole list shows when replayed; a list whose replay runs
    // clean is saved whole.
    const std::optional<ChildResult> whole = replay(all);
    if (!whole) {
        writeSteps(
            file, all,
            {u"%1, all %2 steps: the cut-down's time ran out before their replay ended"_s.arg(name).arg(all.size())});
        std::printf("%s: the cut-down's time ran out before the replay of all %zu steps ended; saved whole as %s\n",
                    qPrintable(name), all.size(), qPrintable(file));
        std::fflush(stdout);
        return;
    }
    if (!whole->failed) {
        const QString clean = QDir(out).filePath(name + u".unreplayed.steps"_s);
        writeSteps(clean, all, {name + u": its replay runs clean"_s});
        std::printf("%s: the replay of all %zu steps runs clean; saved as %s\n", qPrintable(name), all.size(),
                    qPrintable(clean));
        std::fflush(stdout);
        return;
    }
    const QString want = whole->signature();
    const auto subset = [&](const std::vector<int> &keep) {
        std::vector<Step> steps;
        for (const int i : keep)
            steps.push_back(all[size_t(i)]);
        return steps;
    };
    const int maxTries = qEnvironmentVariableIsSet("MONKEY_MIN_TRIES")
                             ? qEnvironmentVariableIntValue("MONKEY_MIN_TRIES")
                             : kMaxMinimiseTries;
    int tries = 0;
    bool outOfTime = false;
    const Minimised m = minimise(
        int(all.size()),
        [&](const std::vector<int> &keep) {
            const auto r = replay(subset(keep));
            outOfTime = !r;
            return r && r->signature() == want;
        },
        [&] { return !outOfTime && tries++ < maxTries; });
    const std::vector<Step> minimal = subset(m.kept);
    const QString extent = m.minimal
                               ? u"minimal"_s
                               : u"not minimal: the cut-down's %1 ran out"_s.arg(outOfTime ? u"time"_s : u"tries"_s);
    writeSteps(file, minimal,
               {u"%1, %2 of %3 steps, %4"_s.arg(name).arg(minimal.size()).arg(all.size()).arg(extent),
                u"%1: %2"_s.arg(whole->kind, whole->text)});
    std::printf("%s: %s: %s\n%zu of %zu steps, %s, saved as %s:\n", qPrintable(name), qPrintable(whole->kind),
                qPrintable(whole->text), minimal.size(), all.size(), qPrintable(extent), qPrintable(file));
    for (const Step &step : minimal)
        std::printf("  %s\n", qPrintable(formatStep(step)));
    std::fflush(stdout);
}

QDeadlineTimer cutDownBudget(int defaultSeconds)
{
    const int seconds = qEnvironmentVariableIsSet("MONKEY_MIN_SECONDS")
                            ? qEnvironmentVariableIntValue("MONKEY_MIN_SECONDS")
                            : defaultSeconds;
    return seconds < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(qint64(seconds) * 1000);
}

int runSeeds(const QString &out, double seconds, const QList<quint64> &seeds)
{
    QDir().mkpath(out);
    const QTemporaryDir work;
    const int jobs = std::max(1, qEnvironmentVariableIntValue("MONKEY_JOBS"));
    // X displays of their own for the runs side by side (MONKEY_DISPLAYS, one per job): runs sharing a
    // display take its text selection from each other, where QTest's events carry no server time to win
    // it back with, and Qt warns.
    const QStringList displays = qEnvironmentVariable("MONKEY_DISPLAYS").split(u' ', Qt::SkipEmptyParts);
    struct Running
    {
        quint64 seed;
        QElapsedTimer clock;
        qint64 limit;
        std::unique_ptr<QProcess> process;
        QString display;
    };
    std::vector<Running> running;
    std::vector<std::pair<quint64, ChildResult>> results;
    std::map<quint64, QString> logs;
    // A run that outlives its time plus the grace hangs: it is killed and counted so.
    const qint64 limit = qint64((seconds + kGraceSeconds) * 1000);
    // Asked to stop (the terminal's Ctrl-C reaches the runs too): no more runs start, the running ones
    // end as at their time, or are killed a minute on.
    constexpr qint64 kStopGraceMs = 60'000;
    bool stopping = false;
    qsizetype next = 0;
    while ((!stopping && next < seeds.size()) || !running.empty()) {
        if (stopAsked() && !stopping) {
            stopping = true;
            for (Running &r : running) {
                r.process->terminate();
                r.limit = std::min(r.limit, r.clock.elapsed() + kStopGraceMs);
            }
        }
        while (!stopping && next < seeds.size() && int(running.size()) < jobs) {
            const quint64 seed = seeds[next++];
            const QString name = u"seed-%1"_s.arg(seed);
            const QString dir = freshProgramFolder(work.path(), name);
            const QString log = QDir(work.path()).filePath(name + u".log"_s);
            logs[seed] = log;
            Running r{seed, {}, limit, std::make_unique<QProcess>(), {}};
            QProcessEnvironment env = childEnvironment();
            for (const QString &display : displays) {
                if (std::none_of(running.begin(), running.end(),
                                 [&](const Running &o) { return o.display == display; })) {
                    r.display = display;
                    env.insert(u"DISPLAY"_s, display);
                    break;
                }
            }
            r.process->setProcessEnvironment(env);
            r.process->setProcessChannelMode(QProcess::SeparateChannels);
            r.process->start(QCoreApplication::applicationFilePath(),
                             {u"--run"_s, dir, QString::number(seed), QString::number(seconds), log});
            r.clock.start();
            running.push_back(std::move(r));
        }
        for (auto it = running.begin(); it != running.end();) {
            const bool over = it->clock.elapsed() > it->limit;
            if (it->process->waitForFinished(over ? 0 : 200) || it->process->state() == QProcess::NotRunning) {
                results.emplace_back(it->seed, finish(*it->process, false));
                it = running.erase(it);
            } else if (over) {
                results.emplace_back(it->seed, finish(*it->process, true));
                it = running.erase(it);
            } else {
                ++it;
            }
        }
    }

    int failures = 0;
    for (const auto &[seed, result] : results) {
        // What the run did, the windows and the widgets that received its events, as its last lines say.
        const qsizetype widgets = result.output.indexOf(u"\nwidgets:"_s);
        const QString summary = widgets < 0 ? QString() : result.output.left(result.output.indexOf(u'\n', widgets + 1));
        std::printf("== seed %llu: %s\n%s\n", static_cast<unsigned long long>(seed),
                    result.failed ? qPrintable(u"FAILED (%1: %2)"_s.arg(result.kind, result.text)) : "clean",
                    qPrintable(lastLines(summary, 6)));
        if (result.failed) {
            ++failures;
            std::printf("%s\n", qPrintable(lastLines(result.output, 30)));
        }
    }
    std::fflush(stdout);
    if (stopping) {
        std::printf("stopped early: %lld of %lld seeds run, %d failed, none cut down\n",
                    static_cast<long long>(results.size()), static_cast<long long>(seeds.size()), failures);
        return failures ? 1 : 130;
    }
    // One budget for all the cut-downs, shared out among the failing runs still to cut.
    const QDeadlineTimer budget = cutDownBudget(kCutDownSeconds);
    int left = failures;
    for (const auto &[seed, result] : results) {
        if (!result.failed)
            continue;
        const QDeadlineTimer share = budget.isForever()
                                         ? budget
                                         : QDeadlineTimer(std::max<qint64>(budget.remainingTime(), 0) / left--);
        const QString minWork = QDir(work.path()).filePath(u"min-%1"_s.arg(seed));
        cutDown(out, u"seed-%1"_s.arg(seed), readSteps(logs[seed]), minWork, kReplayTimeoutSeconds + int(seconds),
                share);
    }
    std::printf("%d of %lld seeds failed\n", failures, static_cast<long long>(seeds.size()));
    return failures ? 1 : 0;
}

} // namespace monkey
