/*
 * Runs the screenshot program. Each shot registers by name into a map during static
 * initialisation. main builds a demo database in a temporary folder, then starts the program
 * through RunGmr with a timer that answers its login. Once the main window shows, a queued call
 * runs each wanted shot in name order. save writes into the output folder taken from the first
 * argument, and settle pumps the event loop for at least the given time. A shot that throws is
 * reported on stderr and counted, and closing the main window after the last shot ends RunGmr.
 */
#include "app/shots/shots.h"

#include "core/demodata.h"
#include "core/schema.h"
#include "platform/base/dberror.h"
#include "ui/frmmain.h"
#include "ui/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <map>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

std::map<QString, shots::ShotFn> &registry()
{
    // A function-local static can be filled by Registrar objects in other files during static
    // initialisation, whatever their order. std::map keeps the shots sorted by name, which is the
    // order they run.
    static std::map<QString, shots::ShotFn> shots;
    return shots;
}

QString g_outDir;

} // namespace

namespace shots {

Registrar::Registrar(const char *name, ShotFn fn)
{
    // emplace leaves an existing entry untouched, so with a duplicate name the first registered
    // shot stays.
    registry().emplace(QString::fromLatin1(name), std::move(fn));
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The do-while pumps at least once, so settle(0) still processes pending events.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

void save(QWidget &w, const QString &name)
{
    // A hidden widget is shown and given time to settle, so the grab comes after its layout and
    // paint events.
    if (!w.isVisible())
        w.show();
    settle();
    const QString path = QDir(g_outDir).filePath(name + u".png"_s);
    if (!w.grab().toImage().save(path))
        throw std::runtime_error("cannot write " + path.toStdString());
    QTextStream(stdout) << path << '\n';
}

} // namespace shots

namespace {

/// Answers the start-up's login as Admin without a password once it shows.
void answerLogin(QTimer &timer)
{
    // Polls every 20 ms for an active modal window named frmAuth. It stops after the first match,
    // so later dialogs are left alone.
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&timer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != u"frmAuth"_s)
            return;
        timer.stop();
        // If no btOk is found, the timer is already stopped and the login stays open.
        if (auto *ok = modal->findChild<QPushButton *>(u"btOk"_s))
            ok->click();
    });
    timer.start();
}

} // namespace

// gmr-screenshots OUTDIR [NAME...]: renders the named shots (all when none are named) over a fresh demo
// database in a temporary program folder and home. The program starts as a user starts it (its locale,
// Qt's translation, the database opened in its order, the login as Admin); the shots run once its main
// window shows. Exit code 1 when any shot failed.
int main(int argc, char **argv)
{
    // With no platform set, the program runs offscreen; a QT_QPA_PLATFORM already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty()) {
        err << "usage: gmr-screenshots OUTDIR [NAME...]\n";
        // Exit code 2 marks bad usage, apart from 1 for failures.
        return 2;
    }
    g_outDir = args.first();
    QDir().mkpath(g_outDir);

    // QTemporaryDir removes the folder and everything in it when home goes out of scope at the end
    // of main.
    QTemporaryDir home;
    const QString programDir = home.filePath(u"program"_s);
    QDir().mkpath(programDir);
    // Configuration is pointed into the temporary home, so settings written during the run land
    // there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    try {
        const QString dbPath = QDir(programDir).filePath(u"gmr.mdb"_s);
        createDatabaseFile(dbPath, {});
        fillDemoData(*openDatabase(dbPath, {}));
    } catch (const dbc::DbError &e) {
        err << "demo database: " << e.message() << '\n';
        return 1;
    }

    const QStringList wanted = args.mid(1);
    int failed = 0;
    bool ran = false;
    QTimer login;
    answerLogin(login);
    const int code = RunGmr({.ProgramDir = programDir, .MainShown = [&](TfrmMain &shown) {
                                 TfrmMain *const frm = &shown;
                                 // The shots are queued rather than run inside MainShown, so they
                                 // start from the running event loop.
                                 QTimer::singleShot(0, frm, [&, frm] {
                                     ran = true;
                                     for (const auto &[name, fn] : registry()) {
                                         // A name not in the registry matches nothing and is
                                         // skipped silently.
                                         if (!wanted.isEmpty() && !wanted.contains(name))
                                             continue;
                                         try {
                                             fn(shots::Context{programDir, g_outDir, frm});
                                         } catch (const std::exception &e) {
                                             err << name << ": " << e.what() << '\n';
                                             ++failed;
                                         }
                                     }
                                     // Closing the main window ends RunGmr, whose result goes into
                                     // code.
                                     frm->close();
                                 });
                             }});
    // ran stays false when RunGmr returned before the queued call could run.
    if (!ran) {
        err << "gmr ended with " << code << " before its main window showed\n";
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
