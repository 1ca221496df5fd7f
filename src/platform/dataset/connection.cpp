/*
 * Holds the connection settings and, while connected, the driver connection. Datasets register
 * through attach and detach so that Disconnect can close them first. Transaction settings are
 * stored and also pushed to a live connection. TBusy nests, so only the outermost statement run
 * toggles the wait cursor.
 */
#include "platform/dataset/connection.h"

#include "platform/dataset/sqldataset.h"
#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/drivermanager.h"
#include "platform/dbc/url.h"

#include <algorithm>

namespace dataset {

TConnection::TConnection() = default;

TConnection::~TConnection()
{
    Disconnect();
    const auto sets = m_dataSets;
    for (TSqlDataSet *ds : sets)
        ds->SetConnection(nullptr);
}

void TConnection::Connect()
{
    // When already connected nothing happens, so settings changed since then are not re-read.
    if (m_connection)
        return;
    dbc::TURL url;
    url.Protocol = Protocol;
    url.HostName = HostName;
    url.Port = Port;
    url.Database = Database;
    url.UserName = User;
    url.Password = Password;
    url.Properties = Properties;
    const TBusy busy(*this);
    auto conn = dbc::DriverManager().Connect(url);
    conn->SetAutoCommit(m_autoCommit);
    conn->SetTransactionIsolation(m_isolation);
    // The connection is stored only after the driver accepted the settings, so a throw on the way
    // leaves the component disconnected.
    m_connection = std::move(conn);
}

void TConnection::Disconnect()
{
    if (!m_connection)
        return;
    // Iterates a copy, as closing a dataset may change the registered list.
    const auto sets = m_dataSets;
    for (TSqlDataSet *ds : sets)
        ds->Close();
    // The member is emptied before the driver closes, so Connected() is already false while the
    // close runs.
    const auto conn = std::move(m_connection);
    m_connection.reset();
    conn->Close();
}

void TConnection::SetAutoCommit(bool value)
{
    m_autoCommit = value;
    if (m_connection)
        m_connection->SetAutoCommit(value);
}

void TConnection::SetTransactIsolationLevel(dbc::TTransactionIsolation level)
{
    m_isolation = level;
    if (m_connection)
        m_connection->SetTransactionIsolation(level);
}

void TConnection::attach(TSqlDataSet *dataSet)
{
    m_dataSets.push_back(dataSet);
}

void TConnection::detach(TSqlDataSet *dataSet)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
}

TConnection::TBusy::TBusy(TConnection &connection) : m_connection(connection)
{
    // Only the step from depth 0 to 1 and the step from 1 back to 0 call WaitCursor.
    if (m_connection.m_busyDepth++ == 0 && m_connection.SQLHourGlass && m_connection.WaitCursor)
        m_connection.WaitCursor(true);
}

TConnection::TBusy::~TBusy()
{
    if (--m_connection.m_busyDepth == 0 && m_connection.SQLHourGlass && m_connection.WaitCursor)
        m_connection.WaitCursor(false);
}

} // namespace dataset
