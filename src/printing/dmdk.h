#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QTcpSocket;
namespace gui {
class Timer;
}

/// The write-off document of one sold item, as the state register's transport module takes it.
struct TDMDKCheque
{
    QString shift;
    QString number;
    QString name;
    QString address;
    QString kassa;
    QString datetime;
    QString inn;
    QString price;
    QString barcode;
};

/// The fixed multipart boundary the transport module is sent.
inline constexpr const char *kDMDKBoundary = "------------------------9sXafF0Xp2DXlCddiReLAj";

/// "0.00" with a point, whatever the locale (1234.5 gives "1234.50").
QString FmtChkAm(double amount);
/// Day, month, two-digit year, hour, minute: 13 March 2026 15:07 gives "1303261507".
QString FmtChkDt(const QDateTime &dt);
/// The XML document: twelve CR LF lines, UTF-8 without a byte-order mark, values escaped.
QByteArray DMDKXml(const TDMDKCheque &cheque);
/// The multipart body carrying the document as "cheque.xml".
QByteArray DMDKBody(const QByteArray &xml);
/// The transport module's address: "http://host:port/xml". Empty, with `error` set, when the host is
/// not a plain host name or address.
QUrl DMDKUrl(const QString &host, int port, QString &error);
/// The whole HTTP request of a POST of `body` to `url` (no keep-alive).
QByteArray DMDKRequest(const QUrl &url, const QByteArray &body);
/// The failure text of the module's answer body; none for success. An "error" element is a failure
/// whatever its text, an empty one too.
std::optional<QString> DMDKAnswerError(const QByteArray &answer);

/// The most bytes of an HTTP answer taken from the module, headers included: its answers are a few
/// hundred bytes, and a peer that sends more must not fill the memory.
inline constexpr qsizetype kDMDKMaxAnswer = 256 * 1024;

/// What the bytes of an HTTP answer received so far amount to.
struct TDMDKReply
{
    bool complete = false; ///< false: more bytes are needed
    QString failure;       ///< complete: empty for a 2xx answer, else the status or why the answer is unusable
    QByteArray body;       ///< complete and no failure: the body, de-chunked
};

/// Reads the HTTP answer received so far; `closed` tells that the peer has closed the connection, so
/// nothing more will come. Every step is bounded by kDMDKMaxAnswer; a malformed answer is a failure.
TDMDKReply DMDKParseReply(const QByteArray &answer, bool closed);

/// The connection's error number for a socket error (the system's errno value), never 0.
int DMDKSocketErrorNumber(int socketError);

/// One POST to the transport module over its own socket, so the request goes out byte for byte as
/// built. `finished` tells the failure text (empty on an answer with status 2xx) and the answer's body.
class TDMDKPost final : public QObject
{
    Q_OBJECT

public:
    explicit TDMDKPost(QObject *parent = nullptr);
    ~TDMDKPost() override;

    void start(const QUrl &url, const QByteArray &request, int timeoutMs);
    /// Drops the request under way, if any, without `finished`.
    void abort();
    bool running() const { return m_running; }

signals:
    void finished(const QString &failure, const QByteArray &body);

private:
    void onReadyRead();
    void onError();
    /// Ends when the answer read so far is complete; true when it was.
    bool tryComplete(bool closed);
    void finish(const QString &failure, const QByteArray &body = {});

    QTcpSocket *m_socket = nullptr;
    gui::Timer *m_timer = nullptr;
    QByteArray m_answer;
    bool m_running = false;
};
