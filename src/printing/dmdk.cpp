/*
 * Builds a cheque request for the DMDK service over plain HTTP and reads its answer. DMDKXml
 * writes the cheque as XML, DMDKBody wraps it as one multipart form part, DMDKUrl checks the host
 * and port, and DMDKRequest assembles the raw request text. TDMDKPost sends that text over a
 * QTcpSocket under a single-shot timer. On every read, error or disconnect it gives all bytes
 * received so far to DMDKParseReply, which decides whether the answer is complete. finish reports
 * once through the finished signal, guarded by m_running. DMDKAnswerError reads an error out of an
 * XML answer body.
 */
#include "printing/dmdk.h"

#include "platform/gui/clock.h"
#include "platform/gui/timer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray attr(const char *name, const QString &value)
{
    // toHtmlEscaped turns &, <, > and " into entities, so a value cannot end the attribute or the
    // tag early.
    return QByteArray(name) + "=\"" + value.toHtmlEscaped().toUtf8() + '"';
}

const QString kInvalidAnswer = u"Invalid HTTP answer."_s;
const QString kAnswerTooLarge = u"Answer too large."_s;

QByteArray headerValue(const QByteArray &headers, const QByteArray &name)
{
    // Lines are split on LF and trimmed, which also drops the CR. The name must be passed in lower
    // case, and the first matching header wins.
    for (const QByteArray &line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

/// A whole number of `base` digits and nothing else, at most `limit`; -1 for anything else (a sign, a
/// space, an empty text, too many digits).
qint64 strictNumber(QByteArrayView text, int base, qint64 limit)
{
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        // Any character that is not a digit maps to base itself, so it always fails. Hex letters
        // pass only when base is 16. Example: "1a" in base 10 gives 'a' as 10, which is not below
        // 10, so the result is -1.
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : base;
        if (digit >= base)
            return -1;
        value = value * base + digit;
        // The limit is checked after every digit, so a long run of digits is rejected before it
        // can overflow.
        if (value > limit)
            return -1;
    }
    return value;
}

enum class Chunks { Incomplete, Done, Bad };

/// A chunked body decoded. Every chunk moves forward by its size line and the CR LF after its data, so
/// the walk ends; a size that is not plain hex digits or runs past the answer's cap is Bad.
Chunks dechunk(const QByteArray &raw, QByteArray &body)
{
    body.clear();
    qsizetype pos = 0;
    for (;;) {
        // Example: "5\r\nhello\r\n0\r\n\r\n" reads size 5, checks the CR LF after "hello", appends
        // it, and then stops Done at size 0. Any trailer lines after the last chunk are not waited
        // for.
        const qsizetype eol = raw.indexOf("\r\n", pos);
        if (eol < 0)
            return Chunks::Incomplete;
        QByteArrayView line = QByteArrayView(raw).sliced(pos, eol - pos);
        // A chunk extension after ';' is ignored.
        if (const qsizetype ext = line.indexOf(';'); ext >= 0)
            line = line.first(ext);
        const qint64 size = strictNumber(line, 16, kDMDKMaxAnswer);
        if (size < 0)
            return Chunks::Bad;
        if (size == 0)
            return Chunks::Done;
        const qsizetype dataEnd = eol + 2 + size;
        // The size line alone is not enough: the whole data plus its closing CR LF must have
        // arrived.
        if (raw.size() < dataEnd + 2)
            return Chunks::Incomplete;
        if (raw.mid(dataEnd, 2) != "\r\n")
            return Chunks::Bad;
        body += raw.mid(eol + 2, size);
        pos = dataEnd + 2;
    }
}

// A reply that is complete, carries this failure text and has no body.
TDMDKReply failed(const QString &why)
{
    return {true, why, {}};
}

} // namespace

QString FmtChkAm(double amount)
{
    // Always two decimals with '.' as the decimal mark, since QString::number does not use the
    // locale.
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
    // kpp is always written, as an empty attribute.
    line(attr("kpp", {}));
    line(attr("datetime", c.datetime));
    // The inn attribute closes the Cheque start tag, so Bottle becomes its only child.
    line(attr("inn", c.inn) + '>');
    line("<Bottle " + attr("price", c.price) + ' ' + attr("barcode", c.barcode) + "/>");
    line("</Cheque>");
    return xml;
}

QByteArray DMDKBody(const QByteArray &xml)
{
    const QByteArray delimiter = QByteArray("--") + kDMDKBoundary;
    // The part is closed by the same boundary with "--" appended, which ends the multipart body.
    return delimiter + "\r\n" + "Content-Disposition: form-data; name=\"xml_file\"; filename=\"cheque.xml\"\r\n"
           + "Content-Type: application/xml\r\n" + "\r\n" + xml + "\r\n" + delimiter + "--\r\n";
}

QUrl DMDKUrl(const QString &host, int port, QString &error)
{
    // The address is a host and nothing more: it must not reach the path, the user or the query.
    QUrl url;
    url.setScheme(u"http"_s);
    // In StrictMode a host holding characters such as '/', '@' or '?' makes the URL invalid
    // instead of spilling into the path, the user or the query.
    url.setHost(host.trimmed(), QUrl::StrictMode);
    url.setPort(port);
    url.setPath(u"/xml"_s);
    // An empty host and a port outside 1 to 65535 are rejected here as well. error is cleared only
    // on success.
    if (host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() || port < 1 || port > 65535) {
        error = u"Неверный адрес ТМ ДМДК: "_s + host + u':' + QString::number(port);
        return {};
    }
    error.clear();
    return url;
}

QByteArray DMDKRequest(const QUrl &url, const QByteArray &body)
{
    // Content-Length gives the exact body size. Connection: close lets an answer without a length
    // run until the server disconnects, which DMDKParseReply accepts.
    return "POST " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\n"
           + "Host: " + url.host(QUrl::FullyEncoded).toLatin1() + ':' + QByteArray::number(url.port()) + "\r\n"
           + "User-Agent: curl/8.11.1\r\n" + "Content-Type: multipart/form-data; boundary=" + kDMDKBoundary + "\r\n"
           + "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + "Connection: close\r\n" + "\r\n" + body;
}

std::optional<QString> DMDKAnswerError(const QByteArray &answer)
{
    QXmlStreamReader xml(answer);
    QString error;
    QString code;
    bool hasError = false;
    bool hasCode = false;
    // depth counts open elements. readElementText consumes the end tag of the element it reads, so
    // depth is lowered right there instead of at an end element.
    int depth = 0;
    bool rootA = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 1) {
                // The root must be named A; error and code are taken only as its direct children.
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
    // A malformed answer gives the parser's own message.
    if (xml.hasError())
        return xml.errorString();
    if (!rootA)
        return u"Unknown XML answer."_s;
    // A root A without an error child is a success, shown by nullopt.
    if (!hasError)
        return std::nullopt;
    // With both present the text is "code: error".
    return hasCode ? code + u": "_s + error : error;
}

TDMDKReply DMDKParseReply(const QByteArray &answer, bool closed)
{
    if (answer.size() > kDMDKMaxAnswer)
        return failed(kAnswerTooLarge);
    const qsizetype end = answer.indexOf("\r\n\r\n");
    // Until the blank line after the headers has arrived, the answer is incomplete, unless the
    // connection is already closed.
    if (end < 0)
        return closed ? failed(u"Connection closed gracefully."_s) : TDMDKReply{};
    const QByteArray headers = answer.left(end);
    const qsizetype statusEnd = headers.indexOf("\r\n");
    // Example: "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200" and "OK". split always returns at
    // least one element, so status[0] exists. The code must be exactly three digits.
    const QList<QByteArray> status = (statusEnd < 0 ? headers : headers.first(statusEnd)).split(' ');
    const qint64 code = status.size() < 2 || status[1].size() != 3 ? -1 : strictNumber(status[1], 10, 999);
    if (!status[0].startsWith("HTTP/") || code < 100)
        return failed(kInvalidAnswer);

    const QByteArray raw = answer.mid(end + 4);
    QByteArray body;
    const QByteArray length = headerValue(headers, "content-length");
    // Chunked transfer takes precedence over Content-Length when both headers are present.
    if (headerValue(headers, "transfer-encoding").toLower() == "chunked") {
        switch (dechunk(raw, body)) {
        case Chunks::Bad: return failed(kInvalidAnswer);
        case Chunks::Incomplete: return closed ? failed(u"Connection closed gracefully."_s) : TDMDKReply{};
        case Chunks::Done: break;
        }
    } else if (!length.isEmpty()) {
        const qint64 size = strictNumber(length, 10, kDMDKMaxAnswer);
        if (size < 0) {
            // A length made only of digits that still failed must have been too big. Anything else
            // in it is not a valid answer.
            const bool digits = std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; });
            return failed(digits ? kAnswerTooLarge : kInvalidAnswer);
        }
        // The headers and the declared body together must fit under the answer cap.
        if (end + 4 + size > kDMDKMaxAnswer)
            return failed(kAnswerTooLarge);
        if (raw.size() < size)
            return closed ? failed(u"Connection closed gracefully."_s) : TDMDKReply{};
        body = raw.left(size);
    } else if (!closed) {
        return {}; // the body runs to the end of the connection
    } else {
        body = raw;
    }
    // A status outside 2xx fails only once the body is whole, with the code and reason phrase as
    // its text, for example "404 Not Found".
    if (code < 200 || code > 299)
        return failed(QString::fromLatin1(status[1]) + u' ' + QString::fromUtf8(status.mid(2).join(' ')));
    // An empty failure with complete set marks success. A default TDMDKReply above means "wait for
    // more bytes".
    return {true, {}, body};
}

int DMDKSocketErrorNumber(int socketError)
{
    // Maps socket errors to errno numbers, so every failure text of TDMDKPost starts with a
    // number.
    switch (QAbstractSocket::SocketError(socketError)) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError: return ECONNRESET;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError: return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::SocketResourceError: return ENOBUFS;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::NetworkError: return ENETUNREACH;
    case QAbstractSocket::AddressInUseError: return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::OperationError: return EOPNOTSUPP;
    default: return EIO;
    }
}

TDMDKPost::TDMDKPost(QObject *parent) : QObject(parent)
{
    // One single-shot timer covers the connection, the sending and the whole reading. When it
    // fires, finish reports the ETIMEDOUT number.
    m_timer = gui::clock().createTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &gui::Timer::timeout, this, [this] {
        finish(QString::number(DMDKSocketErrorNumber(QAbstractSocket::SocketTimeoutError)) + u" Read timed out."_s);
    });
}

TDMDKPost::~TDMDKPost() = default;

void TDMDKPost::start(const QUrl &url, const QByteArray &request, int timeoutMs)
{
    // The answer is reset and m_running set before any signal of the new socket can arrive.
    m_answer.clear();
    m_running = true;
    // The previous socket is removed with deleteLater, not deleted at once, so a signal of it
    // still on the stack is not cut off.
    if (m_socket)
        m_socket->deleteLater(); // the last request's, finished; it may still be inside its own signal
    m_socket = new QTcpSocket(this);
    // A read buffer one byte larger than the cap lets DMDKParseReply see that an answer is too
    // large.
    m_socket->setReadBufferSize(kDMDKMaxAnswer + 1); // one more byte than the parser takes tells it is too much
    connect(m_socket, &QTcpSocket::connected, this, [this, request] { m_socket->write(request); });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { onError(); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { tryComplete(true); });
    // The timer starts before connecting, so a host that never answers still ends in a timeout.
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
    // A remote close can be the normal end of an answer without a length. The answer is parsed as
    // closed first, and the socket error is reported only if it is still incomplete.
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError && tryComplete(true))
        return;
    finish(QString::number(DMDKSocketErrorNumber(m_socket->error())) + u' ' + m_socket->errorString());
}

bool TDMDKPost::tryComplete(bool closed)
{
    // Once finished, late signals count as complete, so onError reports nothing more.
    if (!m_running)
        return true;
    const TDMDKReply reply = DMDKParseReply(m_answer, closed);
    if (reply.complete)
        finish(reply.failure, reply.body);
    return reply.complete;
}

void TDMDKPost::abort()
{
    if (!m_running)
        return;
    // m_running is cleared first and this object's slots are disconnected before abort, so the
    // signals abort raises do not reach onError or tryComplete.
    m_running = false;
    m_timer->stop();
    m_socket->disconnect(this);
    m_socket->abort();
}

void TDMDKPost::finish(const QString &failure, const QByteArray &body)
{
    if (!m_running)
        return;
    // abort runs before the signal is emitted, so a slot of finished finds the post idle and may
    // call start again.
    abort();
    emit finished(failure, body);
}
