// The state-register sender: the document and request bytes, the answers, and the dialog against a loopback peer.
#include "printing/dmdk.h"

#include "core/mainlink.h"
#include "printing/frmdmdk.h"

#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Check data shared by the document test and the dialog fixture; the organisation name holds a
// quote, an ampersand and angle brackets, each of which the XML must escape.
TFRLasDocInfo sampleInfo()
{
    TFRLasDocInfo info;
    info.OrgName = u"ООО \"Мастер & Ко\" <ювелир>"_s;
    info.INN = u"7701234567"_s;
    info.Adr = u"г. Москва"_s;
    info.FN = u"9999078900001234"_s;
    info.Shift = u"3"_s;
    info.ChkN = u"41"_s;
    info.ChkDt = QDateTime(QDate(2026, 3, 13), QTime(15, 7));
    // ChkAm is a plain number; FmtChkAm writes it with two decimals and a point.
    info.ChkAm = 1000;
    return info;
}

// The document expected from sampleInfo with the UIN passed to Fill: CR LF endings, one attribute
// per line, the escaped name, an empty kpp, and the amount and UIN in Bottle.
const QByteArray kSampleXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<Cheque\r\n"
                              "shift=\"3\"\r\n"
                              "number=\"41\"\r\n"
                              "name=\"ООО &quot;Мастер &amp; Ко&quot; &lt;ювелир&gt;\"\r\n"
                              "address=\"г. Москва\"\r\n"
                              "kassa=\"9999078900001234\"\r\n"
                              "kpp=\"\"\r\n"
                              "datetime=\"1303261507\"\r\n"
                              "inn=\"7701234567\">\r\n"
                              "<Bottle price=\"1000.00\" barcode=\"1234567890123456\"/>\r\n"
                              "</Cheque>\r\n";

TEST(DMDKDocument, FormatsAndEscapes)
{
    // Copies the current default so it can be restored; the comma locale shows that the amount's
    // format ignores it.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); // a comma as decimal separator
    EXPECT_EQ(FmtChkAm(1000), u"1000.00"_s);
    EXPECT_EQ(FmtChkAm(1234.5), u"1234.50"_s);
    QLocale::setDefault(old);
    // Day, month, two-digit year, hour and minute, each as two digits with no separators.
    EXPECT_EQ(FmtChkDt(QDateTime(QDate(2026, 3, 13), QTime(15, 7))), u"1303261507"_s);

    const TFRLasDocInfo i = sampleInfo();
    // The fields follow the struct's order; FN becomes the kassa attribute, and the amount and UIN
    // go to Bottle.
    const QByteArray xml = DMDKXml(
        {i.Shift, i.ChkN, i.OrgName, i.Adr, i.FN, FmtChkDt(i.ChkDt), i.INN, FmtChkAm(i.ChkAm), u"1234567890123456"_s});
    EXPECT_EQ(xml, kSampleXml);
    // An A root with no error child is the success answer, so getting nullopt back means the
    // parser read through the whole escaped document.
    EXPECT_EQ(DMDKAnswerError(QByteArray(xml).replace("Cheque", "A")), std::nullopt) << "well-formed after escaping";
}

TEST(DMDKDocument, AddressIsAHostOnly)
{
    QString error;
    // A valid host gets the given port and the fixed /xml path.
    EXPECT_EQ(DMDKUrl(u"localhost"_s, 15243, error).toString(), u"http://localhost:15243/xml"_s);
    // Anything beyond a host name is refused: a path or query, user info, a port, a space or
    // nothing at all; each sets error with the prefix the dialog also shows.
    for (const QString &bad : {u""_s, u"host/evil?x="_s, u"user@host"_s, u"host:80"_s, u"a b"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(DMDKUrl(bad, 15243, error).isValid());
        EXPECT_TRUE(error.startsWith(u"Неверный адрес ТМ ДМДК: "_s));
    }
}

TEST(DMDKAnswer, Classes)
{
    struct Case
    {
        const char *name;
        QByteArray answer;
        std::optional<QString> want;
    };
    // Only an A root counts. Without an error child it is a success, whatever else it holds; an
    // error child, even empty or self-closed, is a failure, and a code child puts the code and a
    // colon before the text.
    const Case cases[] = {
        {"success", "<A/>", std::nullopt},
        {"success with other children", "<?xml version=\"1.0\"?><A><ok>1</ok></A>", std::nullopt},
        {"error without code", "<A><error>Неверный УИН</error></A>", u"Неверный УИН"_s},
        {"error with code", "<A><code>12</code><error>Неверный УИН</error></A>", u"12: Неверный УИН"_s},
        {"empty error is still a failure", "<A><error></error></A>", u""_s},
        {"self-closed error", "<A><error/></A>", u""_s},
        {"empty error with code", "<A><code>7</code><error/></A>", u"7: "_s},
        {"another root", "<B><error>x</error></B>", u"Unknown XML answer."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DMDKAnswerError(c.answer), c.want);
    }
    // Text that is not XML fails with a non-empty message whose wording is not pinned.
    EXPECT_NE(DMDKAnswerError("not xml at all").value_or(QString()), QString());
}

QByteArray head(const QByteArray &headers)
{
    // The status line of a successful answer, then the given headers and the blank line that ends
    // them.
    return "HTTP/1.1 200 OK\r\n" + headers + "\r\n";
}

TEST(DMDKReply, ParsesStrictlyWithinTheCap)
{
    // Chunked bodies are size lines in hex, each followed by that much data and a CR LF. An
    // extension after a semicolon and upper-case hex are accepted; a sign, an empty size, more
    // than 16 hex digits or a size past the cap are refused, as is data that does not end at its
    // size.
    const QByteArray chunked = head("Transfer-Encoding: chunked\r\n");
    // Exactly kDMDKMaxAnswer bytes, used as a body or a header value that reaches the cap before
    // any end.
    const QByteArray big(kDMDKMaxAnswer, 'x');
    struct Case
    {
        const char *name;
        QByteArray answer;
        bool closed;
        bool complete;
        QString failure;
        QByteArray body;
    };
    // Here closed tells the parser that the peer has hung up. Content-Length cuts the body and
    // ignores what follows it; a short body waits while the connection is open and fails once it
    // is closed. With neither a length nor chunking, the body runs until the close. A length of
    // kDMDKMaxAnswer or more is too large and a negative one is invalid. The status code must be
    // three digits, and a 503 comes back as its code and reason.
    const Case cases[] = {
        {"content length", head("Content-Length: 4\r\n") + "<A/>tail", false, true, {}, "<A/>"},
        {"content length still short", head("Content-Length: 9\r\n") + "<A/>", false, false, {}, {}},
        {"short body and closed",
         head("Content-Length: 9\r\n") + "<A/>",
         true,
         true,
         u"Connection closed gracefully."_s,
         {}},
        {"body to the close", head({}) + "<A/>", true, true, {}, "<A/>"},
        {"headers not ended yet", "HTTP/1.1 200 OK\r\nContent-", false, false, {}, {}},
        {"chunks with an extension", chunked + "2;x=1\r\n<A\r\n2\r\n/>\r\n0\r\n\r\n", false, true, {}, "<A/>"},
        {"upper-case hex size", chunked + "A\r\n0123456789\r\n0\r\n\r\n", false, true, {}, "0123456789"},
        {"chunk still coming", chunked + "4\r\n<A", false, false, {}, {}},
        {"last chunk missing at close", chunked + "4\r\n<A/>\r\n", true, true, u"Connection closed gracefully."_s, {}},
        {"negative chunk size", chunked + "4\r\n<A/>\r\n-6\r\n", false, true, u"Invalid HTTP answer."_s, {}},
        {"signed chunk size", chunked + "+4\r\n<A/>\r\n0\r\n\r\n", false, true, u"Invalid HTTP answer."_s, {}},
        {"empty chunk size", chunked + "\r\n<A/>\r\n0\r\n\r\n", false, true, u"Invalid HTTP answer."_s, {}},
        {"chunk size past 64 bits",
         chunked + "10000000000000004\r\n<A/>\r\n",
         false,
         true,
         u"Invalid HTTP answer."_s,
         {}},
        {"chunk size past the cap",
         chunked + "7fffffffffffffff\r\n<A/>\r\n",
         false,
         true,
         u"Invalid HTTP answer."_s,
         {}},
        {"chunk data longer than its size",
         chunked + "2\r\n<A/>\r\n0\r\n\r\n",
         false,
         true,
         u"Invalid HTTP answer."_s,
         {}},
        {"negative content length", head("Content-Length: -5\r\n") + "<A/>", true, true, u"Invalid HTTP answer."_s, {}},
        {"huge content length",
         head("Content-Length: 99999999999999999999\r\n") + "<A/>",
         false,
         true,
         u"Answer too large."_s,
         {}},
        {"content length past the cap",
         head("Content-Length: " + QByteArray::number(kDMDKMaxAnswer) + "\r\n"),
         false,
         true,
         u"Answer too large."_s,
         {}},
        {"endless body", head({}) + big, false, true, u"Answer too large."_s, {}},
        {"endless headers", "HTTP/1.1 200 OK\r\nX: " + big, false, true, u"Answer too large."_s, {}},
        {"status with four digits",
         "HTTP/1.1 2000 OK\r\nContent-Length: 0\r\n\r\n",
         false,
         true,
         u"Invalid HTTP answer."_s,
         {}},
        {"not HTTP", "SSH-2.0-x\r\n\r\n", false, true, u"Invalid HTTP answer."_s, {}},
        {"error status", "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n", false, true, u"503 Busy"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // complete false means more bytes are needed; in those cases both failure and body stay
        // empty.
        const TDMDKReply reply = DMDKParseReply(c.answer, c.closed);
        EXPECT_EQ(reply.complete, c.complete);
        EXPECT_EQ(reply.failure, c.failure);
        EXPECT_EQ(reply.body, c.body);
    }
}

/// A transport module on 127.0.0.1: keeps the request it got and answers with `reply` (or never).
class LoopbackPeer
{
public:
    LoopbackPeer()
    {
        // Port 0 lets the system pick a free port, which port() reads back.
        EXPECT_TRUE(server.listen(QHostAddress(u"127.0.0.1"_s), 0));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            QTcpSocket *s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // Request bytes pile up across reads; nothing is sent until the whole request is
                // in and a reply has been set.
                request += s->readAll();
                if (!requestComplete() || reply.isEmpty())
                    return;
                s->write(reply);
                // Without endless the peer hangs up after its reply, so a body with no length ends
                // there.
                if (!endless) {
                    s->disconnectFromHost();
                    return;
                }
                // Keeps the line full until the client gives up.
                QObject::connect(s, &QTcpSocket::bytesWritten, s, [s] {
                    // Tops the send buffer up by 64 KiB whenever it drains below that, so data
                    // keeps coming for as long as the client reads.
                    if (s->bytesToWrite() < 65536)
                        s->write(QByteArray(65536, 'x'));
                });
            });
            // Each accepted socket deletes itself once the client disconnects.
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        });
    }
    int port() const { return server.serverPort(); }
    /// Whether the request's headers and its whole body have arrived.
    bool requestComplete() const
    {
        const qsizetype end = request.indexOf("\r\n\r\n");
        const qsizetype lenAt = request.indexOf("Content-Length: ");
        // Both the end of the headers and a Content-Length header are needed, so a request without
        // that header never counts as complete.
        if (end < 0 || lenAt < 0)
            return false;
        // 16 is the length of "Content-Length: ", and the digits up to the next CR LF give the
        // body size: a blank line at 120 plus 4 plus a body of 300 needs 424 bytes.
        const qsizetype len = request.mid(lenAt + 16, request.indexOf("\r\n", lenAt) - lenAt - 16).toLongLong();
        return request.size() >= end + 4 + len;
    }

    QTcpServer server;
    // Everything the client sent on any connection; tests clear it before each new send.
    QByteArray request;
    QByteArray reply;     ///< empty: never answers
    bool endless = false; ///< after `reply`, sends filler until the client closes
};

QByteArray httpReply(const QByteArray &status, const QByteArray &body)
{
    // Content-Length is the body's byte count, so the parser knows the answer is whole without
    // waiting for the close.
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class DMDKDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialog reads the address and port from LiveCfg when it sends, which is why tests may
        // change them after SetUp; TearDown restores the defaults.
        LiveCfg().TMDMDK_Adr = u"127.0.0.1"_s;
        LiveCfg().TMDMDK_Port = peer.port();
        // Fills the dialog's fields from the check data and the UIN before it is shown.
        dlg.Fill(sampleInfo(), u"1234567890123456"_s);
        dlg.show();
    }

    /// Presses "Отправить данные" and waits for the answer's colour.
    void send()
    {
        QTest::mouseClick(dlg.btSendData, Qt::LeftButton);
        // Yellow marks a send in progress; any other colour means a result, waited for up to a
        // minute of real time.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.lbResult->styleSheet().contains(u"yellow"_s); }, 60'000));
    }
    QString result() const { return dlg.lbResult->text(); }
    void TearDown() override { LiveCfg() = TLiveCfg(); }

    // Declared first, so the fakes are constructed before, and destroyed after, the peer and the
    // dialog.
    test::GuiFakes gui;
    LoopbackPeer peer;
    TfrmDMDK dlg;
};

TEST_F(DMDKDialog, SendsTheRequestByteForByteAndClosesOnSuccess)
{
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); // the amount keeps its point
    // Refilled under the comma locale, so both the amount field and the document are produced with
    // it in force.
    dlg.Fill(sampleInfo(), u"1234567890123456"_s);
    peer.reply = httpReply("200 OK", "<?xml version=\"1.0\"?><A></A>");
    send();
    QLocale::setDefault(old);
    // The multipart body: one part named xml_file holding the document, between boundary lines,
    // the last of which ends with two dashes.
    const QByteArray body = "--------------------------9sXafF0Xp2DXlCddiReLAj\r\n"
                            "Content-Disposition: form-data; name=\"xml_file\"; filename=\"cheque.xml\"\r\n"
                            "Content-Type: application/xml\r\n"
                            "\r\n"
                            + kSampleXml + "\r\n--------------------------9sXafF0Xp2DXlCddiReLAj--\r\n";
    // Host carries the peer's port, and Content-Length the body's byte count.
    EXPECT_EQ(peer.request,
              "POST /xml HTTP/1.1\r\n"
              "Host: 127.0.0.1:"
                  + QByteArray::number(peer.port())
                  + "\r\n"
                    "User-Agent: curl/8.11.1\r\n"
                    "Content-Type: multipart/form-data; boundary=------------------------9sXafF0Xp2DXlCddiReLAj\r\n"
                    "Content-Length: "
                  + QByteArray::number(body.size())
                  + "\r\n"
                    "Connection: close\r\n"
                    "\r\n"
                  + body);
    EXPECT_EQ(result(), u"Ошибок нет."_s);
    EXPECT_TRUE(dlg.lbResult->styleSheet().contains(u"green"_s));
    EXPECT_FALSE(dlg.btSendData->isEnabled());
    EXPECT_FALSE(dlg.btClose->isEnabled());
    // On the fake clock the dialog is still visible 499 ms after success and closes itself,
    // accepted, at 500 ms.
    gui.clock.advance(499);
    EXPECT_TRUE(dlg.isVisible());
    gui.clock.advance(1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(DMDKDialog, FailuresStayOpenForAnotherTry)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        QString want;
    };
    // Each failure shows Ошибка: and the message, turns the label red and enables both buttons
    // again, so another send can follow on the same dialog. The chunked case gives its second
    // chunk's size in hex as a count of UTF-8 bytes, since the Cyrillic text takes more bytes than
    // letters.
    const Case cases[] = {
        {"error with code", httpReply("200 OK", "<A><code>12</code><error>УИН не найден</error></A>"),
         u"Ошибка: 12: УИН не найден"_s},
        {"error without code", httpReply("200 OK", "<A><error>УИН не найден</error></A>"), u"Ошибка: УИН не найден"_s},
        {"empty error", httpReply("200 OK", "<A><error></error></A>"), u"Ошибка: "_s},
        {"another root", httpReply("200 OK", "<Answer/>"), u"Ошибка: Unknown XML answer."_s},
        {"http status", httpReply("500 Internal Server Error", "oops"), u"Ошибка: 500 Internal Server Error"_s},
        {"chunked body",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\n<A><err\r\n"
             + QByteArray::number(QByteArray("or>Нет связи</error></A>").size(), 16)
             + "\r\nor>Нет связи</error></A>\r\n0\r\n\r\n",
         u"Ошибка: Нет связи"_s},
        {"negative chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n<A/>\r\n-6\r\n",
         u"Ошибка: Invalid HTTP answer."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same peer serves every case, and its request is cleared so that completion is judged
        // on the new request only.
        peer.request.clear();
        peer.reply = c.reply;
        send();
        EXPECT_EQ(result(), c.want);
        EXPECT_TRUE(dlg.lbResult->styleSheet().contains(u"red"_s));
        EXPECT_TRUE(dlg.btSendData->isEnabled());
        EXPECT_TRUE(dlg.btClose->isEnabled());
        EXPECT_TRUE(dlg.isVisible());
    }
    // A body that is not XML fails with a parser message that is not empty but whose wording is
    // not pinned.
    peer.reply = httpReply("200 OK", "no xml here");
    send();
    EXPECT_TRUE(result().startsWith(u"Ошибка: "_s));
    EXPECT_NE(result(), u"Ошибка: "_s);
    // After a failure the close button works and hides the dialog.
    QTest::mouseClick(dlg.btClose, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(DMDKDialog, NothingListening)
{
    const int port = peer.port();
    // Closing the server leaves nothing on the port, so the connection is refused.
    peer.server.close();
    LiveCfg().TMDMDK_Port = port;
    send();
    EXPECT_EQ(result(), u"Ошибка: 111 Connection refused"_s) << "the system's number, not Qt's 0";
}

TEST_F(DMDKDialog, AnEndlessAnswerIsCutAtTheCap)
{
    // Long enough that the answer cap, not the time-out, ends both sends.
    dlg.TimeoutMs = 20000;
    peer.endless = true;
    // Once with no length and once with a declared length far past the cap; both end in the same
    // cap message.
    for (const QByteArray &headers : {QByteArray(), QByteArray("Content-Length: 99999999999\r\n")}) {
        SCOPED_TRACE(headers.toStdString());
        peer.request.clear();
        peer.reply = "HTTP/1.1 200 OK\r\n" + headers + "\r\n";
        send();
        EXPECT_EQ(result(), u"Ошибка: Answer too large."_s);
        EXPECT_TRUE(dlg.btClose->isEnabled());
    }
}

TEST_F(DMDKDialog, APeerThatNeverAnswersTimesOut)
{
    // A 300 ms time-out: 299 ms on the fake clock leave the send running, and one more ends it.
    dlg.TimeoutMs = 300;
    QTest::mouseClick(dlg.btSendData, Qt::LeftButton);
    // Right after the click the dialog shows the sending text and disables both buttons.
    EXPECT_EQ(result(), u"Выполняется отправка данных через ТМ ДМДК..."_s);
    EXPECT_FALSE(dlg.btSendData->isEnabled());
    EXPECT_FALSE(dlg.btClose->isEnabled());
    // The whole request reaches the peer, which keeps silent; the timeout runs on the test's clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.requestComplete(); }, 60'000));
    gui.clock.advance(299);
    EXPECT_TRUE(dlg.Sending());
    EXPECT_FALSE(dlg.btClose->isEnabled());
    gui.clock.advance(1);
    EXPECT_FALSE(dlg.Sending());
    EXPECT_EQ(result(), u"Ошибка: 110 Read timed out."_s);
    // Escape closes the dialog once the send has ended.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(DMDKDialog, ClosingWhileItSendsAbandonsTheSend)
{
    struct Case
    {
        const char *name;
        std::function<void(TfrmDMDK &)> close;
    };
    const Case cases[] = {
        {"Escape", [](TfrmDMDK &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"the window's close button", [](TfrmDMDK &d) { d.close(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // peer.reply stays empty in this fixture, so the peer never answers and the send is still
        // running when the dialog is closed.
        peer.request.clear();
        dlg.show();
        dlg.ShowResult(0, {});
        QTest::mouseClick(dlg.btSendData, Qt::LeftButton);
        ASSERT_TRUE(dlg.Sending());
        c.close(dlg);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        // Closing ends the send as well as rejecting the dialog.
        EXPECT_FALSE(dlg.Sending());
        // Nothing comes back later: the time-out is gone with the request.
        gui.clock.advance(dlg.TimeoutMs);
        EXPECT_EQ(result(), u"Выполняется отправка данных через ТМ ДМДК..."_s);
    }
}

TEST_F(DMDKDialog, InvalidAddressIsNotSent)
{
    // A path and query after the host make DMDKUrl refuse the address before any connection is
    // made.
    LiveCfg().TMDMDK_Adr = u"127.0.0.1/admin?"_s;
    send();
    EXPECT_TRUE(result().startsWith(u"Ошибка: Неверный адрес ТМ ДМДК: "_s));
    // Nothing reached the peer.
    EXPECT_TRUE(peer.request.isEmpty());
}

TEST_F(DMDKDialog, ALongResultWrapsWithinTheScreen)
{
    // An address typed as one word of 300 letters comes back in the result line.
    LiveCfg().TMDMDK_Adr = QString(300, u'Ж');
    send();
    ASSERT_TRUE(result().startsWith(u"Ошибка: Неверный адрес ТМ ДМДК: "_s));
    // Lets the queued layout events run before the sizes are read.
    QCoreApplication::processEvents();
    // The window and its minimum width stay within 1366 pixels, however long the unbroken word.
    EXPECT_LE(dlg.frameGeometry().width(), 1366);
    EXPECT_LE(dlg.minimumSizeHint().width(), 1366);
}

TEST_F(DMDKDialog, ALongResultOfManyWordsIsShownWhole)
{
    // An address of 40 words comes back in the result line over several lines: the dialog grows to hold
    // them, the fields above keeping their height (they were squeezed instead).
    QStringList words;
    // Forty short words joined by spaces, so the text can wrap at any space.
    for (int i = 0; i < 40; ++i)
        words << u"слово%1"_s.arg(i);
    LiveCfg().TMDMDK_Adr = words.join(u' ');
    const int before = dlg.height();
    send();
    ASSERT_TRUE(result().startsWith(u"Ошибка: Неверный адрес ТМ ДМДК: "_s));
    QCoreApplication::processEvents();
    EXPECT_GT(dlg.height(), before);
    // The label must be at least as tall as its text needs at its current width, with no more than
    // 8 pixels to spare.
    const int needed = dlg.lbResult->heightForWidth(dlg.lbResult->width());
    EXPECT_GE(dlg.lbResult->height(), needed);
    EXPECT_LE(dlg.lbResult->height(), needed + 8) << "the dialog grew more than the text needs";
    // Each edit keeps at least its preferred height.
    for (const QLineEdit *field : {dlg.edOrgName, dlg.edChkAm, dlg.edUIN})
        EXPECT_GE(field->height(), field->sizeHint().height()) << "the fields above were squeezed";
    // The grown dialog still fits within the screen's available height.
    EXPECT_LE(dlg.height(), dlg.screen()->availableGeometry().height());
}

} // namespace
