/*
 * Test helpers shared by the ADO tests. They provide provider names that select each provider
 * kind, a connection made through the driver manager over a scripted fake provider, and a recorder
 * of the driver manager's logging events. The fake is installed in the member initialiser before
 * the constructor connects. The recorder only sees events raised while it exists.
 */
#pragma once

#include "db/adodriver.h"
#include "platform/ado/fake/fakeprovider.h"
#include "platform/dbc/drivermanager.h"
#include "platform/dbc/loggingevent.h"
#include "platform/dbc/url.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

/// The provider names of the three provider kinds, as the fake provider calls itself.
inline const QString kJetName = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
// kOtherName matches neither of the detected provider kinds.
inline const QString kMsSqlName = QStringLiteral("SQLOLEDB.1");
inline const QString kOtherName = QStringLiteral("MSDASQL");

/// An "ado" connection of the driver manager over a scripted fake provider of the given name.
class FakeAdoConnection
{
public:
    // m_fake is declared before m_connection, so it is installed before Connect runs and is
    // destroyed after the connection.
    explicit FakeAdoConnection(const QString &providerName, QStringList properties = {}) : m_fake(providerName)
    {
        db::registerAdoDriver();
        dbc::TURL url;
        url.Protocol = QStringLiteral("ado");
        url.Database = QStringLiteral("Provider=") + providerName + QStringLiteral(";Data Source=test");
        // The given properties are passed into the URL unchanged.
        url.Properties = std::move(properties);
        // Connect opens the connection, so the script has already recorded the open when the
        // constructor returns.
        m_connection = std::dynamic_pointer_cast<db::TAdoConnection>(dbc::DriverManager().Connect(url));
    }

    db::TAdoConnection &conn() const { return *m_connection; }
    const std::shared_ptr<db::TAdoConnection> &shared() const { return m_connection; }
    ado::fake::Script &script() const { return m_fake.script(); }

private:
    ado::fake::ScopedFake m_fake;
    std::shared_ptr<db::TAdoConnection> m_connection;
};

/// Records the driver manager's log events while it lives.
class LogRecorder
{
public:
    LogRecorder()
    {
        // The lambda captures this, which is why the destructor disconnects it and copying is
        // deleted.
        m_link = QObject::connect(&dbc::DriverManager(), &dbc::TDriverManager::LoggingEvent, &dbc::DriverManager(),
                                  [this](const dbc::TLoggingEvent &e) { m_events.push_back(e); });
    }
    ~LogRecorder() { QObject::disconnect(m_link); }
    LogRecorder(const LogRecorder &) = delete;
    LogRecorder &operator=(const LogRecorder &) = delete;

    const std::vector<dbc::TLoggingEvent> &events() const { return m_events; }
    QStringList messages() const
    {
        QStringList out;
        for (const auto &e : m_events)
            out << e.Message;
        return out;
    }
    // Keeps only events whose IsError is true, copied in arrival order.
    std::vector<dbc::TLoggingEvent> errors() const
    {
        std::vector<dbc::TLoggingEvent> out;
        for (const auto &e : m_events) {
            if (e.IsError())
                out.push_back(e);
        }
        return out;
    }

private:
    QMetaObject::Connection m_link;
    std::vector<dbc::TLoggingEvent> m_events;
};
