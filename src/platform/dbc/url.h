#pragma once

#include <QString>
#include <QStringList>

namespace dbc {

/// What a connection is opened with. `Properties` are "name=value" entries (names without letter case).
struct TURL
{
    QString Protocol;
    QString HostName;
    int Port = 0;
    QString Database;
    QString UserName;
    QString Password;
    QStringList Properties;
};

} // namespace dbc
