/*
 * Serves a fake transport module on a loopback port and keeps the program's connections on the
 * local machine. FakeTransportModule gathers each connection's bytes until complete() sees the
 * whole body, then answer() picks one of four outcomes from the digits in the request, so the same
 * request always gets the same outcome. ScopedLocalNetwork starts a server that aborts each
 * connection it accepts and installs a proxy factory routing non-loopback TCP connections to it.
 */
#include "monkey/transport.h"

#include <QNetworkProxyFactory>
#include <QRegularExpression>
#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

/// The request's whole body has arrived (its headers give its length).
bool complete(const QByteArray &request)
{
    // Content-Length is looked for only within the headers; with headers ending at offset 100 and
    // a length of 20, the request is complete once 124 bytes have arrived. A request without that
    // header is never complete.
    const qsizetype end = request.indexOf("\r\n\r\n");
    static const QRegularExpression length(u"\\r\\nContent-Length: *(\\d+)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = length.match(QString::fromLatin1(request.first(std::max<qsizetype>(end, 0))));
    return end >= 0 && m.hasMatch() && request.size() >= end + 4 + m.captured(1).toLongLong();
}

QByteArray httpAnswer(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

/// The loopback directly, any other host through the proxy at `refuser`.
class LocalOnlyProxies final : public QNetworkProxyFactory
{
public:
    explicit LocalOnlyProxies(quint16 refuser) : m_refuser(refuser) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        // The peer name is read as an address literal, not looked up, so only a numeric loopback
        // address goes direct.
        if (query.queryType() != QNetworkProxyQuery::TcpSocket || QHostAddress(query.peerHostName()).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, m_refuser)};
    }

private:
    quint16 m_refuser;
};

} // namespace

FakeTransportModule::FakeTransportModule()
{
    // Port 0 lets the system pick a free port, which port() and host() then report.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // One buffer per connection, shared by the copies of the lambda below, so pieces of a
            // request arriving in several reads add up.
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                if (complete(*request))
                    answer(socket, *request);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FakeTransportModule::host() const
{
    return m_server.serverAddress().toString();
}

void FakeTransportModule::answer(QTcpSocket *socket, QByteArray &request)
{
    // number="12" and barcode="7" give 1 + 2 + 7 = 10, and 10 % 4 = 2: the error without a code.
    int sum = 0;
    static const QRegularExpression digits(u"(?:number|barcode)=\"(\\d*)\""_s);
    for (const auto &m : digits.globalMatch(QString::fromUtf8(request))) {
        for (const QChar c : m.captured(1))
            sum += c.digitValue();
    }
    // Emptied so that any later bytes on this connection are read as a new request.
    request.clear();
    switch (sum % 4) {
    case 0: socket->write(httpAnswer("<?xml version=\"1.0\" encoding=\"UTF-8\"?><A></A>")); break;
    case 1: socket->write(httpAnswer("<A><code>3</code><error>УИН не найден</error></A>")); break;
    case 2: socket->write(httpAnswer("<A><error>Нет связи с ГИИС ДМДК</error></A>")); break;
    default: return; // silent: the connection stays open
    }
    socket->disconnectFromHost();
}

ScopedLocalNetwork::ScopedLocalNetwork()
{
    m_refuser.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_refuser, &QTcpServer::newConnection, &m_refuser, [this] {
        while (QTcpSocket *socket = m_refuser.nextPendingConnection()) {
            // Aborted with nothing written, so the connecting side sees its connection closed at
            // once.
            socket->abort();
            socket->deleteLater();
        }
    });
    // The application owns the factory installed, and deletes it when another takes its place.
    QNetworkProxyFactory::setApplicationProxyFactory(new LocalOnlyProxies(m_refuser.serverPort()));
}

ScopedLocalNetwork::~ScopedLocalNetwork()
{
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
}

} // namespace monkey
