#include "app/shots/shots.h"

#include "core/demodata.h"
#include "core/dm.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/settings.h"
#include "platform/base/dberror.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <map>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

std::map<QString, shots::ShotFn> &registry()
{
    static std::map<QString, shots::ShotFn> shots;
    return shots;
}

QString g_outDir;

} // namespace

namespace shots {

Registrar::Registrar(const char *name, ShotFn fn)
{
    registry().emplace(QString::fromLatin1(name), std::move(fn));
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

void save(QWidget &w, const QString &name)
{
    if (!w.isVisible())
        w.show();
    settle();
    const QString path = QDir(g_outDir).filePath(name + u".png"_s);
    if (!w.grab().toImage().save(path))
        throw std::runtime_error("cannot write " + path.toStdString());
    QTextStream(stdout) << path << '\n';
}

} // namespace shots

// gmr-screenshots OUTDIR [NAME...]: renders the named shots (all when none are named) over a fresh demo
// database in a temporary program folder. Exit code 1 when any shot failed.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty()) {
        err << "usage: gmr-screenshots OUTDIR [NAME...]\n";
        return 2;
    }
    g_outDir = args.first();
    QDir().mkpath(g_outDir);

    QTemporaryDir home;
    const QString programDir = home.filePath(u"program"_s);
    QDir().mkpath(programDir);
    AppPaths::init(programDir, home.filePath(u"config"_s));
    OpenLocalIni();
    TDM dm;
    installDM(&dm);
    dm.PasswordSetting = [] { return QString(); };
    dm.Terminate = [&err](int code) { err << "the data module ended the program with " << code << '\n'; };
    try {
        createDatabaseFile(AppPaths::dbPath(), {});
        fillDemoData(*openDatabase(AppPaths::dbPath(), {}));
    } catch (const dbc::DbError &e) {
        err << "demo database: " << e.message() << '\n';
        return 1;
    }
    if (!dm.OpenDB())
        return 1;

    const QStringList wanted = args.mid(1);
    int failed = 0;
    for (const auto &[name, fn] : registry()) {
        if (!wanted.isEmpty() && !wanted.contains(name))
            continue;
        try {
            fn(shots::Context{programDir, g_outDir});
        } catch (const std::exception &e) {
            err << name << ": " << e.what() << '\n';
            ++failed;
        }
    }
    dm.CloseDB();
    installDM(nullptr);
    return failed == 0 ? 0 : 1;
}
