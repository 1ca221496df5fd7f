#include "printing/dmdk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kTimeoutMs = 5000;

QTcpServer *g_server = nullptr;
QByteArray g_reply;

} // namespace

// A loopback server that reads the request whole, answers with the fuzzer's bytes and closes, so each
// reply reaches the sender as the transport module's would.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_dmdkreply";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    g_server = new QTcpServer(&app);
    if (!g_server->listen(QHostAddress::LocalHost))
        std::abort();
    QObject::connect(g_server, &QTcpServer::newConnection, [] {
        while (QTcpSocket *peer = g_server->nextPendingConnection()) {
            const auto request = std::make_shared<QByteArray>();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, request] {
                *request += peer->readAll();
                if (!request->endsWith("--\r\n"))
                    return;
                peer->write(g_reply);
                peer->disconnectFromHost();
            });
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return 0;
}

// Whatever the reply, the post ends once the connection closes, well before its timer, with a failure
// text or a body; the body and the raw bytes read as an answer without fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    g_reply = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)DMDKAnswerError(g_reply);

    QString error;
    const QUrl url = DMDKUrl(QStringLiteral("127.0.0.1"), g_server->serverPort(), error);
    TDMDKPost post;
    QEventLoop loop;
    int answers = 0;
    QObject::connect(&post, &TDMDKPost::finished, &loop, [&](const QString &, const QByteArray &body) {
        ++answers;
        (void)DMDKAnswerError(body);
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    post.start(url, DMDKRequest(url, DMDKBody(DMDKXml(TDMDKCheque{}))), kTimeoutMs);
    loop.exec();
    if (answers != 1 || clock.elapsed() >= kTimeoutMs)
        std::abort();
    return 0;
}
