#include "printing/dmdk.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray attr(const char *name, const QString &value)
{
    return QByteArray(name) + "=\"" + value.toHtmlEscaped().toUtf8() + '"';
}

/// The headers' end, or -1.
qsizetype headerEnd(const QByteArray &answer)
{
    return answer.indexOf("\r\n\r\n");
}

QByteArray headerValue(const QByteArray &headers, const QByteArray &name)
{
    for (const QByteArray &line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

/// A chunked body decoded; false while it is incomplete.
bool dechunk(const QByteArray &raw, QByteArray &body)
{
    body.clear();
    qsizetype pos = 0;
    for (;;) {
        const qsizetype eol = raw.indexOf("\r\n", pos);
        if (eol < 0)
            return false;
        bool ok = false;
        const qsizetype size = raw.mid(pos, eol - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return false;
        if (size == 0)
            return true;
        if (raw.size() < eol + 2 + size + 2)
            return false;
        body += raw.mid(eol + 2, size);
        pos = eol + 2 + size + 2;
    }
}

} // namespace

QString FmtChkAm(double amount)
{
    return QString::number(amount, 'f', 2);
}

QString FmtChkDt(const QDateTime &dt)
{
    return dt.toString(u"ddMMyyHHmm"_s);
}

QByteArray DMDKXml(const TDMDKCheque &c)
{
    QByteArray xml;
    const auto line = [&](const QByteArray &text) { xml += text + "\r\n"; };
    line(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    line("<Cheque");
    line(attr("shift", c.shift));
    line(attr("number", c.number));
    line(attr("name", c.name));
    line(attr("address", c.address));
    line(attr("kassa", c.kassa));
    line(attr("kpp", {}));
    line(attr("datetime", c.datetime));
    line(attr("inn", c.inn) + '>');
    line("<Bottle " + attr("price", c.price) + ' ' + attr("barcode", c.barcode) + "/>");
    line("</Cheque>");
    return xml;
}

QByteArray DMDKBody(const QByteArray &xml)
{
    const QByteArray delimiter = QByteArray("--") + kDMDKBoundary;
    return delimiter + "\r\n" + "Content-Disposition: form-data; name=\"xml_file\"; filename=\"cheque.xml\"\r\n"
           + "Content-Type: application/xml\r\n" + "\r\n" + xml + "\r\n" + delimiter + "--\r\n";
}

QUrl DMDKUrl(const QString &host, int port, QString &error)
{
    // The address is a host and nothing more: it must not reach the path, the user or the query.
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(host.trimmed(), QUrl::StrictMode);
    url.setPort(port);
    url.setPath(u"/xml"_s);
    if (host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() || port < 1 || port > 65535) {
        error = u"Неверный адрес ТМ ДМДК: "_s + host + u':' + QString::number(port);
        return {};
    }
    error.clear();
    return url;
}

QByteArray DMDKRequest(const QUrl &url, const QByteArray &body)
{
    return "POST " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\n"
           + "Host: " + url.host(QUrl::FullyEncoded).toLatin1() + ':' + QByteArray::number(url.port()) + "\r\n"
           + "User-Agent: curl/8.11.1\r\n" + "Content-Type: multipart/form-data; boundary=" + kDMDKBoundary + "\r\n"
           + "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + "Connection: close\r\n" + "\r\n" + body;
}

QString DMDKAnswerError(const QByteArray &answer)
{
    QXmlStreamReader xml(answer);
    QString error;
    QString code;
    bool hasError = false;
    bool hasCode = false;
    int depth = 0;
    bool rootA = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 1) {
                rootA = xml.name() == u"A"_s;
            } else if (depth == 2 && rootA && xml.name() == u"error"_s) {
                hasError = true;
                error = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            } else if (depth == 2 && rootA && xml.name() == u"code"_s) {
                hasCode = true;
                code = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    if (xml.hasError())
        return xml.errorString();
    if (!rootA)
        return u"Unknown XML answer."_s;
    if (!hasError)
        return {};
    return hasCode ? code + u": "_s + error : error;
}

TDMDKPost::TDMDKPost(QObject *parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this,
            [this] { finish(QString::number(int(QAbstractSocket::SocketTimeoutError)) + u" Read timed out."_s); });
}

TDMDKPost::~TDMDKPost() = default;

void TDMDKPost::start(const QUrl &url, const QByteArray &request, int timeoutMs)
{
    m_answer.clear();
    m_running = true;
    if (m_socket)
        m_socket->deleteLater(); // the last request's, finished; it may still be inside its own signal
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this, request] { m_socket->write(request); });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { onError(); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_running && !tryComplete(true))
            finish(u"Connection closed gracefully."_s);
    });
    m_timer->start(timeoutMs);
    m_socket->connectToHost(url.host(), quint16(url.port()));
}

void TDMDKPost::onReadyRead()
{
    m_answer += m_socket->readAll();
    tryComplete(false);
}

void TDMDKPost::onError()
{
    if (!m_running)
        return;
    m_answer += m_socket->readAll();
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError && tryComplete(true))
        return;
    finish(QString::number(int(m_socket->error())) + u' ' + m_socket->errorString());
}

bool TDMDKPost::tryComplete(bool closed)
{
    if (!m_running)
        return true;
    const qsizetype end = headerEnd(m_answer);
    if (end < 0)
        return false;
    const QByteArray headers = m_answer.left(end);
    const QByteArray raw = m_answer.mid(end + 4);
    QByteArray body;
    const QByteArray length = headerValue(headers, "content-length");
    if (headerValue(headers, "transfer-encoding").toLower() == "chunked") {
        if (!dechunk(raw, body))
            return false;
    } else if (!length.isEmpty()) {
        if (raw.size() < length.toLongLong())
            return false;
        body = raw.left(length.toLongLong());
    } else if (!closed) {
        return false; // the body runs to the end of the connection
    } else {
        body = raw;
    }
    const QList<QByteArray> status = headers.left(headers.indexOf("\r\n")).split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/")) {
        finish(u"Invalid HTTP answer."_s);
        return true;
    }
    const int code = status[1].toInt();
    if (code < 200 || code > 299) {
        finish(QString::fromLatin1(status[1]) + u' ' + QString::fromUtf8(status.mid(2).join(' ')), body);
        return true;
    }
    finish({}, body);
    return true;
}

void TDMDKPost::finish(const QString &failure, const QByteArray &body)
{
    if (!m_running)
        return;
    m_running = false;
    m_timer->stop();
    m_socket->disconnect(this);
    m_socket->abort();
    emit finished(failure, body);
}
