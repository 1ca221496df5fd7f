// The monkey: random real events over gmr's windows with the invariants checked after every step.
//
//   monkey_test                          the replay tests (GoogleTest): every saved failing run replays clean
//   monkey_test --monkey OUT SECONDS SEED...
//                                        a random run per seed in a process of its own; a failure is cut
//                                        down to a minimal list of steps, saved in OUT as a replay file
//   monkey_test --minimise OUT FILE...  each step file cut down as a failing run is (by hand)
//   monkey_test --run DIR SEED SECONDS LOG   one random run over the program folder DIR (a child)
//   monkey_test --replay DIR FILE            one replay (a child; by hand, DIR may be a new folder)
#include "monkey/driver.h"
#include "monkey/runner.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

int child(const QStringList &args)
{
    monkey::RunOptions options;
    options.programDir = args.value(2);
    // The per-user settings live beside the run's database, never in the user's own folder.
    qputenv("XDG_CONFIG_HOME", QDir(options.programDir).filePath(u"config"_s).toUtf8());
    if (args.value(1) == u"--run"_s) {
        monkey::stopOnSignals();
        options.seed = args.value(3).toULongLong();
        options.seconds = args.value(4).toDouble();
        options.logFile = args.value(5);
    } else {
        options.replay = monkey::readSteps(args.value(3));
        // By hand: a folder without a database gets the demo one.
        if (!QFileInfo::exists(QDir(options.programDir).filePath(u"gmr.mdb"_s)))
            monkey::makeProgramFolder(options.programDir);
    }
    const monkey::RunReport report = monkey::runMonkey(options);
    monkey::printReport(report);
    return report.failure ? 3 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    try {
        if ((mode == u"--run"_s && args.size() == 6) || (mode == u"--replay"_s && args.size() == 4))
            return child(args);
        if (mode == u"--monkey"_s && args.size() >= 5) {
            QList<quint64> seeds;
            for (qsizetype i = 4; i < args.size(); ++i)
                seeds << args[i].toULongLong();
            monkey::stopOnSignals();
            return monkey::runSeeds(args[2], args[3].toDouble(), seeds);
        }
        if (mode == u"--minimise"_s && args.size() >= 4) {
            const QTemporaryDir work;
            for (qsizetype i = 3; i < args.size(); ++i)
                monkey::cutDown(args[2], QFileInfo(args[i]).baseName(), monkey::readSteps(args[i]),
                                work.filePath(QString::number(i)), 600, monkey::cutDownBudget(-1));
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "monkey: %s\n", e.what());
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
