#pragma once

#include "platform/dbc/columninfo.h"
#include "platform/dbc/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A stand-in for the SQL service: listens on 127.0.0.1 at a free port, takes one connection per scripted
// answer, records each request payload and answers as scripted. Every wait is bounded, so a client that
// never comes only delays the peer's end by a few seconds.
namespace sockettest {

struct PeerAnswer
{
    enum class Kind { Framed, Raw, Silent };
    Kind What = Kind::Framed;
    QByteArray Bytes;

    /// The payload in a frame.
    static PeerAnswer Reply(QByteArray payload) { return {Kind::Framed, std::move(payload)}; }
    /// These bytes as they are, then the connection closes.
    static PeerAnswer Raw(QByteArray bytes) { return {Kind::Raw, std::move(bytes)}; }
    /// No answer; waits until the client hangs up.
    static PeerAnswer Silent() { return {Kind::Silent, {}}; }
};

class ScriptedPeer
{
public:
    explicit ScriptedPeer(std::vector<PeerAnswer> script);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    quint16 Port() const { return m_port; }
    /// "SocketPort=<port>" and a short time-out, for a connection URL.
    QStringList Properties(int timeoutMs = 5000) const;
    /// Waits for the script to end and returns the request payloads received.
    std::vector<QByteArray> Requests();

private:
    void Run(std::vector<PeerAnswer> script);

    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<QByteArray> m_requests;
    quint16 m_port = 0;
};

/// Reply payloads as a service writes them.
QByteArray ResultSetReply(const dbc::TColumnsInfo &columns, const std::vector<std::vector<dbc::Variant>> &rows);
QByteArray UpdateCountReply(qint32 count, std::optional<qint64> generated = std::nullopt);
QByteArray ErrorReply(const QString &text);
QByteArray PacketOnly(qint32 type);

/// A described column as the service would send it.
dbc::TColumnInfo WireColumn(const QString &name, dbc::TSQLType type, bool autoInc = false, const QString &def = {},
                            const QString &table = QStringLiteral("Dvc"));

/// Hex text without blanks, for hand-written byte strings ("01000000 0a00" style, blanks allowed).
QByteArray Hex(const char *text);

} // namespace sockettest
