#include "core/paths.h"
#include "core/schema.h"
#include "core/startup.h"
#include "platform/ado/ado.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

// Until the main window exists: set up the shared objects and drivers, make or open the program
// folder's database and tell its schema version.
int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    InitSharedHelpers();
    RegisterDrivers();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString path = AppPaths::dbPath();
    try {
        if (!QFileInfo::exists(path))
            createDatabaseFile(path, {});
        const auto conn = openDatabase(path, {});
        out << "gmr.mdb: schema version " << readDbVersion(*conn) << '\n';
        return 0;
    } catch (const dbc::DbError &e) {
        err << e.message() << '\n';
        return 1;
    }
}
