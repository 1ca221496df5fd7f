/*
 * Runs a scripted TCP server on its own thread for the socket driver tests and builds the reply
 * payloads it sends. The constructor starts the thread and blocks until the chosen port is known.
 * The thread then accepts one connection per scripted answer, reads a 4-byte little-endian length
 * and that many payload bytes, records the payload under the mutex, sends the answer and closes.
 * Requests joins the thread before copying the records, so it returns only after the script ends
 * or a wait gives up.
 */
#include "socketpeer.h"

#include "db/socketwire.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <future>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace sockettest {

namespace {
constexpr int kPeerWaitMs = 5000; // longer than any client time-out the tests set

// Appends until out holds count bytes, reading no more than is still missing. Returns false when
// nothing arrives within kPeerWaitMs or the socket closes, leaving whatever was read in out.
bool readExactly(QTcpSocket &socket, qint64 count, QByteArray &out)
{
    while (out.size() < count) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kPeerWaitMs))
            return false;
        out.append(socket.read(count - out.size()));
    }
    return true;
}

// Writes the fields in the fixed wire order of a column description; moving one shifts every later
// field for the reader.
void writeColumn(db::WireWriter &w, const dbc::TColumnInfo &c)
{
    w.WriteBool(c.AutoIncrement);
    w.WriteBool(c.CaseSensitive);
    w.WriteBool(c.Searchable);
    w.WriteBool(c.Currency);
    w.WriteInt32(qint32(c.Nullable));
    w.WriteBool(c.Signed);
    w.WriteInt32(c.ColumnDisplaySize);
    w.WriteInt32(c.CharOctedLength);
    w.WriteText(c.ColumnLabel);
    w.WriteText(c.ColumnName);
    w.WriteText(c.SchemaName);
    w.WriteText(c.TableName);
    w.WriteText(c.CatalogName);
    w.WriteText(c.DefaultValue);
    w.WriteText(c.DefaultExpression);
    w.WriteInt32(c.Precision);
    w.WriteInt32(c.Scale);
    w.WriteInt32(qint32(c.ColumnType));
    w.WriteBool(c.ReadOnly);
    w.WriteBool(c.Writable);
    w.WriteBool(c.DefinitelyWritable);
    w.WriteUInt16(c.ColumnCodePage);
}
} // namespace

ScriptedPeer::ScriptedPeer(std::vector<PeerAnswer> script)
{
    std::promise<quint16> port;
    auto ready = port.get_future();
    // The thread owns the script and the promise; it captures this to reach the mutex and the
    // request list, which is why the destructor joins it.
    m_thread = std::thread([this, script = std::move(script), port = std::move(port)]() mutable {
        QTcpServer server;
        // Port 0 is handed back when listen fails; the loop then ends at the first accept
        // time-out.
        port.set_value(server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : quint16(0));
        for (const PeerAnswer &answer : script) {
            if (!server.waitForNewConnection(kPeerWaitMs))
                return;
            // Freed per exchange: the server would keep every accepted socket until the script ends.
            const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray header;
            QByteArray payload;
            // The payload is read only when the full header arrived, yet the request is recorded
            // either way, so a short or empty read still leaves an entry.
            if (readExactly(*socket, 4, header))
                readExactly(*socket, qFromLittleEndian<qint32>(header.constData()), payload);
            {
                const std::lock_guard lock(m_mutex);
                m_requests.push_back(payload);
            }
            switch (answer.What) {
            // Framed wraps the payload in the length frame; Raw sends bytes as they are, for
            // broken-frame cases; Silent sends nothing and waits for the client to hang up.
            case PeerAnswer::Kind::Framed: socket->write(db::EncodeFrame(answer.Bytes)); break;
            case PeerAnswer::Kind::Raw: socket->write(answer.Bytes); break;
            case PeerAnswer::Kind::Silent: socket->waitForDisconnected(kPeerWaitMs); break;
            }
            // Flushes before closing, so the client receives the whole answer before it sees the
            // disconnect.
            while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(kPeerWaitMs)) {}
            socket->disconnectFromHost();
            // Waits for the close to finish before the next connection is accepted.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(kPeerWaitMs);
        }
    });
    // Blocks until the thread has listened, so Port and Properties are valid once the constructor
    // returns.
    m_port = ready.get();
}

ScriptedPeer::~ScriptedPeer()
{
    // Joining here keeps the thread from outliving m_mutex and m_requests, which it still uses.
    if (m_thread.joinable())
        m_thread.join();
}

QStringList ScriptedPeer::Properties(int timeoutMs) const
{
    return {u"SocketPort="_s + QString::number(m_port), u"SocketTimeout="_s + QString::number(timeoutMs)};
}

std::vector<QByteArray> ScriptedPeer::Requests()
{
    // Joining first means no writer remains, so the copy holds every exchange of the script.
    if (m_thread.joinable())
        m_thread.join();
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

QByteArray ResultSetReply(const dbc::TColumnsInfo &columns, const std::vector<std::vector<dbc::Variant>> &rows)
{
    db::WireWriter w;
    w.WriteInt32(qint32(db::TSocketSQLPacket::ResultSet));
    w.WriteInt32(qint32(columns.size()));
    for (const auto &c : columns)
        writeColumn(w, c);
    // The row count goes as 64 bits, then the values row after row in column order, with nothing
    // between rows.
    w.WriteInt64(qint64(rows.size()));
    for (const auto &row : rows) {
        for (const auto &v : row)
            db::WriteTypedValue(w, v);
    }
    return w.Take();
}

QByteArray UpdateCountReply(qint32 count, std::optional<qint64> generated)
{
    db::WireWriter w;
    w.WriteInt32(qint32(db::TSocketSQLPacket::UpdateCount));
    w.WriteInt32(count);
    // The generated value is appended only when given; the insert tests read it back from the
    // auto-increment column.
    if (generated)
        w.WriteInt64(*generated);
    return w.Take();
}

QByteArray ErrorReply(const QString &text)
{
    db::WireWriter w;
    w.WriteInt32(qint32(db::TSocketSQLPacket::Error));
    w.WriteText(text);
    return w.Take();
}

// Only a packet type, used for types the driver must refuse in that context or does not know.
QByteArray PacketOnly(qint32 type)
{
    db::WireWriter w;
    w.WriteInt32(type);
    return w.Take();
}

dbc::TColumnInfo WireColumn(const QString &name, dbc::TSQLType type, bool autoInc, const QString &def,
                            const QString &table)
{
    dbc::TColumnInfo c;
    c.ColumnLabel = name;
    c.ColumnName = name;
    c.TableName = table;
    c.ColumnType = type;
    c.AutoIncrement = autoInc;
    c.DefaultValue = def;
    c.Searchable = true;
    // An auto-increment column is sent as not null, read-only and not writable; other columns are
    // nullable and writable; every column is searchable.
    c.Nullable = autoInc ? dbc::TColumnNullableType::ntNoNulls : dbc::TColumnNullableType::ntNullable;
    c.ReadOnly = autoInc;
    c.Writable = !autoInc;
    return c;
}

QByteArray Hex(const char *text)
{
    QByteArray compact(text);
    compact.replace(' ', QByteArray());
    return QByteArray::fromHex(compact);
}

} // namespace sockettest
