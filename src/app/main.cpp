#include "core/schema.h"
#include "platform/ado/ado.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

// Until the main window exists: make or open the program folder's database and tell its schema version.
int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(u"gmr.mdb"_s);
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
