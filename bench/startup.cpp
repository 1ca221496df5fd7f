// The program's start-up as a process of its own, from exec to its main window painted, against the plain
// widgets program of the list (`BareList`, also a process of its own) from exec to its first page painted:
// over the demo database, and over the demo database with 100,000 items added (GMR_BENCH_ROWS). And the
// start-up with as many clients added as well, against the start-up without them.
//
// The bench starts itself again for each run: "--gmr <program folder>" runs the program (logging in as Admin
// as soon as the login window is up), "--bare <database> <rows>" the minimal program; each prints "shown"
// once its window is painted.
#include "benchdb.h"
#include "benchview.h"
#include "core/demodata.h"
#include "core/schema.h"
#include "platform/ado/ado.h"
#include "ui/frmmain.h"
#include "ui/startup.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

const int kRows = bench::itemCount();
constexpr int kRuns = 3;

void shown()
{
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
}

int runBare(int argc, char **argv)
{
    const QApplication app(argc, argv);
    BareList list(QString::fromLocal8Bit(argv[2]));
    list.show(u"1"_s);
    if (list.model().rowCount() < std::min(1, QByteArray(argv[3]).toInt()))
        return 2;
    shown();
    return 0;
}

int runGmr(int argc, char **argv)
{
    const QApplication app(argc, argv);
    QTimer login;
    login.setInterval(1);
    QObject::connect(&login, &QTimer::timeout, &login, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            if (auto *ok = modal->findChild<QPushButton *>(u"btOk"_s))
                ok->click();
    });
    login.start();
    bool reached = false;
    const int code = RunGmr({.ProgramDir = QString::fromLocal8Bit(argv[2]), .MainShown = [&](TfrmMain &frm) {
                                 QApplication::processEvents();
                                 frm.repaint();
                                 shown();
                                 reached = true;
                                 QTimer::singleShot(0, &frm, [&frm] { frm.close(); });
                             }});
    return code == 0 && reached ? 0 : 2;
}

/// Wall times in ms of `kRuns` runs of this program with `arguments`, from its start to its "shown".
std::vector<double> runs(const QStringList &arguments, const QString &configHome)
{
    std::vector<double> out;
    for (int run = 0; run < kRuns; ++run) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, configHome);
        env.insert(u"QT_QPA_PLATFORM"_s, env.value(u"QT_QPA_PLATFORM"_s, u"offscreen"_s));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        p.start(QCoreApplication::applicationFilePath(), arguments);
        QByteArray said;
        while (!said.contains("shown") && p.waitForReadyRead(300000))
            said += p.readAllStandardOutput();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        p.waitForFinished(300000);
        if (!said.contains("shown") || p.exitCode() != 0)
            throw std::runtime_error(("no window painted: " + arguments.join(u' ')).toStdString());
        out.push_back(ms);
    }
    std::sort(out.begin(), out.end());
    return out;
}

/// One program folder with its database, made by `fill` on top of the demo data.
QString programFolder(const QTemporaryDir &home, const QString &name, const std::function<void(const QString &)> &fill)
{
    const QString dir = home.filePath(name);
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(u"gmr.mdb"_s);
    makeDatabase(path, u"startup-%1-%2"_s.arg(name).arg(kRows), [&](const QString &file) {
        createDatabaseFile(file, {});
        fillDemoData(*openDatabase(file, {}));
        fill(file);
    });
    return dir;
}

/// Clients in no order, named as people are, with the letter case of a typed list.
void fillClientRows(const QString &path, int count)
{
    const RawDb db(path);
    db.exec("DROP INDEX IF EXISTS ClntNm");
    db.exec("BEGIN");
    const Statement insert(db.handle(), "INSERT INTO Clnt (Nm, Tel, slf) VALUES (?1, ?2, 0)");
    const QByteArray surnames[] = {"Иванов", "петрова", "Сидоров", "КУЗНЕЦОВА", "Ёлкин", "Егорова", "Smith", "Šimek"};
    sqlite3_stmt *s = insert.get();
    for (int i = 0; i < count; ++i) {
        sqlite3_reset(s);
        const qint64 n = (qint64(i) * 7919) % count;
        bindText(s, 1, surnames[n % 8] + ' ' + QByteArray::number(n));
        bindText(s, 2, "+7 900 " + QByteArray::number(2000000 + i));
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
    }
    db.exec("COMMIT");
}

/// The clients and their name index, made again through the provider: SQLite's own NOCASE orders otherwise.
void fillClients(const QString &path, int count)
{
    fillClientRows(path, count);
    createMissingIndexes(*openDatabase(path, {}));
}

struct Figures
{
    std::vector<double> ms; // sorted
    double min() const { return ms.front(); }
    double median() const { return ms[ms.size() / 2]; }
};

void print(const char *name, const Figures &ours, const Figures &base, const char *what)
{
    std::printf("BENCH %s: ratio %.2f (%.0f ms vs %.0f ms), %s; medians %.0f ms vs %.0f ms, best of %d\n", name,
                ours.min() / base.min(), ours.min(), base.min(), what, ours.median(), base.median(), kRuns);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--bare") == 0)
        return runBare(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--gmr") == 0)
        return runGmr(argc, argv);
    const QCoreApplication app(argc, argv);
    try {
        const QTemporaryDir home;
        const QString config = home.filePath(u"config"_s);
        const QString demo = programFolder(home, u"demo"_s, [](const QString &) {});
        const QString items = programFolder(home, u"items"_s,
                                            [](const QString &file) { fillItems(RawDb(file), kRows); });
        const QString clients = programFolder(home, u"clients"_s, [](const QString &file) {
            fillItems(RawDb(file), kRows);
            fillClients(file, kRows);
        });
        const auto db = [](const QString &dir) { return QDir(dir).filePath(u"gmr.mdb"_s); };

        const Figures demoOurs{runs({u"--gmr"_s, demo}, config)};
        const Figures demoBare{runs({u"--bare"_s, db(demo), u"0"_s}, config)};
        const Figures itemsOurs{runs({u"--gmr"_s, items}, config)};
        const Figures itemsBare{runs({u"--bare"_s, db(items), QString::number(kRows)}, config)};
        const Figures clientsOurs{runs({u"--gmr"_s, clients}, config)};
        print("startup_demo", demoOurs, demoBare,
              "exec to the painted main window vs to the plain list program's first page, over the demo database");
        const QByteArray what = "the same over the demo database and " + QByteArray::number(kRows) + " items";
        print("startup", itemsOurs, itemsBare, what.constData());
        print(sizedName("startup_vs_demo", kRows).constData(), itemsOurs, demoOurs,
              "the program's start-up over the demo database and the items vs over the demo database alone");
        const QByteArray clientsWhat = "the program's start-up with " + QByteArray::number(kRows)
                                       + " clients added vs without them";
        print(sizedName("startup", kRows).append("_clients").constData(), clientsOurs, itemsOurs,
              clientsWhat.constData());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "startup: %s\n", e.what());
        return 1;
    }
    return 0;
}
