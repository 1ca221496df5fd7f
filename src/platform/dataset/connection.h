#pragma once

#include "platform/dbc/dbctypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace dbc {
class TAbstractConnection;
}

namespace dataset {

class TSqlDataSet;

/// The connection component: protocol, database (the connection string), property lines, and the
/// transaction settings handed to the driver connection. Datasets on it open it when needed and are closed
/// when it disconnects.
class TConnection final
{
public:
    TConnection();
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    QString Protocol;
    QString HostName;
    int Port = 0;
    QString Database;
    QString User;
    QString Password;
    /// "name=value" lines passed with the connection request.
    QStringList Properties;
    /// Shows an hourglass through `WaitCursor` while statements run.
    bool SQLHourGlass = false;
    /// Called with true when a statement starts and false when it ends (nested runs count once); the GUI
    /// installs the cursor change, tests a recorder.
    std::function<void(bool busy)> WaitCursor;
    /// Runs a read of every row a dataset read in parts still has to read (the GUI shows its busy window
    /// over it); unset: runs it.
    std::function<void(const std::function<void()> &read)> LongRead;
    /// Called inside `LongRead` between its parts: the GUI processes its messages there, so the busy window
    /// appears when due and the windows repaint (input stays dropped while busy); unset: nothing.
    std::function<void()> LongReadPause;

    /// Throws what the driver throws (its text unchanged), EZSQLException when no driver takes the protocol.
    void Connect();
    /// Closes every dataset on the connection first.
    void Disconnect();
    bool Connected() const { return m_connection != nullptr; }
    void SetConnected(bool value) { value ? Connect() : Disconnect(); }

    bool AutoCommit() const { return m_autoCommit; }
    void SetAutoCommit(bool value);
    dbc::TTransactionIsolation TransactIsolationLevel() const { return m_isolation; }
    void SetTransactIsolationLevel(dbc::TTransactionIsolation level);

    /// The driver connection; null while disconnected.
    const std::shared_ptr<dbc::TAbstractConnection> &DbcConnection() const { return m_connection; }

    /// Marks a statement run for the wait cursor.
    class TBusy
    {
    public:
        explicit TBusy(TConnection &connection);
        ~TBusy();
        TBusy(const TBusy &) = delete;
        TBusy &operator=(const TBusy &) = delete;

    private:
        TConnection &m_connection;
    };

private:
    friend class TSqlDataSet;
    void attach(TSqlDataSet *dataSet);
    void detach(TSqlDataSet *dataSet);

    std::shared_ptr<dbc::TAbstractConnection> m_connection;
    std::vector<TSqlDataSet *> m_dataSets;
    bool m_autoCommit = true;
    dbc::TTransactionIsolation m_isolation = dbc::TTransactionIsolation::tiNone;
    int m_busyDepth = 0;
};

} // namespace dataset
