#pragma once

#include <QObject>
#include <QTcpServer>

namespace monkey {

/// The state-register sender's transport module as the run provides it on 127.0.0.1. The answer to a
/// write-off follows from its receipt number and UIN, so a replay gets the same answers: success, an
/// error with a code, an error without one, or no answer at all (the sender's time-out, or the person
/// closes the dialog).
class FakeTransportModule final : public QObject
{
public:
    FakeTransportModule();
    QString host() const;
    quint16 port() const { return m_server.serverPort(); }

private:
    void answer(QTcpSocket *socket, QByteArray &request);

    QTcpServer m_server;
};

/// While it lives, every connection the program makes stays on the run's machine: one to the loopback
/// reaches the port asked for (the fake module, or none, which refuses at once); any other host goes
/// through a proxy that closes the connection at once (no name is looked up, nothing leaves).
class ScopedLocalNetwork final
{
public:
    ScopedLocalNetwork();
    ~ScopedLocalNetwork();
    ScopedLocalNetwork(const ScopedLocalNetwork &) = delete;
    ScopedLocalNetwork &operator=(const ScopedLocalNetwork &) = delete;

private:
    QTcpServer m_refuser;
};

} // namespace monkey
