#include "core/jetconnection.h"

#include "core/schema.h"
#include "db/adodriver.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/dataset/connection.h"

using namespace Qt::Literals::StringLiterals;

void setupJetConnection(dataset::TConnection &connection)
{
    ado::jet::registerJetProvider();
    db::registerAdoDriver();
    connection.Protocol = u"ado"_s;
    connection.SetAutoCommit(false);
    connection.SetTransactIsolationLevel(dbc::TTransactionIsolation::tiNone);
}

void setupJetConnection(dataset::TConnection &connection, const QString &path, const QString &password)
{
    setupJetConnection(connection);
    connection.Database = connectionString(path, password);
}
