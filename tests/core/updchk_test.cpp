/*
 * Tests the update check in three parts: VerToInt64 packing a four-part version into a number,
 * ParseUpdData reading the [Data] section of a zlib reply, and TUpdChk itself. TUpdChk sends a
 * request to a loopback HTTP site, stores the reply in DBInfo and reports whether an update is
 * available. LoopbackSite answers every request with a fixed body and records each request line.
 * UpdChkTest writes a fake program file into a folder whose name needs escaping and points the exe
 * name at it. check() starts one worker and pumps events until its Finished signal gives a state.
 * The timer test drives a fake clock across the 720-minute age threshold.
 */
#include "core/exever.h"
#include "core/updchk.h"
#include "dmfixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/// A zlib stream (RFC 1950) of `text`: qCompress without its 4-byte length prefix.
QByteArray zlibOf(const QByteArray &text)
{
    return qCompress(text).mid(4);
}

QByteArray reply(qint64 fileId, const QString &progActVer)
{
    // FileID and the number in FileVer both come from fileId. Lines are CRLF-separated here; the
    // sparse case below shows that LF alone is read as well.
    return zlibOf(
        u"[Data]\r\nFileVer=Файл %1\r\nProgActVer=%2\r\nUpdPageURL=https://upd.example/page\r\nFileID=%1\r\n"_s
            .arg(fileId)
            .arg(progActVer)
            .toUtf8());
}

// Pumps events in slices of at most 20 ms so that signals queued by the worker and the sockets get
// delivered. Returns false if `done` is still false when the deadline passes (10 s by default).
bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// The update site on 127.0.0.1: records each request line and answers every request with `body`.
class LoopbackSite final : public QTcpServer
{
public:
    LoopbackSite()
    {
        // Port 0 lets the system choose a free port; url() reads it back through serverPort().
        EXPECT_TRUE(listen(QHostAddress::LocalHost, 0));
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                // Parenting each socket to the server deletes the sockets with the site.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [this, s] { readFrom(s); });
            }
        });
    }

    QString url() const { return u"http://127.0.0.1:%1/site/upd_chk2.php"_s.arg(serverPort()); }

    QByteArray body;
    QList<QByteArray> requestLines;

private:
    void readFrom(QTcpSocket *s)
    {
        // Data may arrive in pieces, so each socket accumulates into its own buffer until the
        // blank line that ends the headers. Only the first line (method, target, version) is
        // recorded, and any request body is ignored.
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        requestLines.append(buffer.left(buffer.indexOf("\r\n")));
        // Content-Length together with Connection: close marks where the reply ends; an empty body
        // goes out with length 0.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QHash<QTcpSocket *, QByteArray> m_buffers;
};

class UpdChkTest : public DmFixture
{
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        ASSERT_TRUE(dm.OpenDB());
        // The program file sits in a folder whose name needs encoding in the request.
        ASSERT_TRUE(QDir(exeDir.path()).mkpath(u"my prog & Ёж#1"_s));
        exeFile = exeDir.filePath(u"my prog & Ёж#1/gmr"_s);
        QFile f(exeFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not really a program");
        f.close();
        // TearDown sets the exe name back to empty so that later tests do not see this temporary
        // file.
        SetExeFileName(exeFile);
        chk.SetDataModule(&dm.DB, &dm.qrDBInfo);
        // Every ShowUpdAvl call appends the reported availability, so a test can count the
        // notifications as well as read them.
        chk.ShowUpdAvl = [this](bool available) { callbacks.append(available); };
    }
    void TearDown() override
    {
        SetExeFileName({});
        DmFixture::TearDown();
    }

    /// Runs one check to its end; the state it ended in.
    int check(bool doRequest = true)
    {
        // -1 means Finished has not arrived yet. The worker is the connection's context, so the
        // lambda goes away with the worker.
        int state = -1;
        TThrLoadUpdDataFromSite *w = chk.StartChk(doRequest);
        QObject::connect(w, &TThrLoadUpdDataFromSite::Finished, w, [&state](int s) { state = s; });
        EXPECT_TRUE(waitFor([&] { return state >= 0; }));
        return state;
    }

    OleVariant storedReply() { return db.scalar(u"SELECT UChk FROM DBInfo"_s); }
    OleVariant storedTime() { return db.scalar(u"SELECT UChkDt FROM DBInfo"_s); }

    QTemporaryDir exeDir;
    QString exeFile;
    TUpdChk chk;
    QList<bool> callbacks;
};

} // namespace

// The cases show the packing: the year, then the next two parts as two digits each, then the build
// as four digits. For example, 2025.5.16.956 becomes 2025·05·16·0956 = 202505160956. A missing
// part, a part too wide, a non-digit, any trailing character or a result past the qint64 maximum
// gives 0. So 92233720368.54.77.5807 gives exactly 9223372036854775807, and one more gives 0.
TEST(VerToInt64, ReadsOnlyTheFourPartForm)
{
    struct Case
    {
        const char *name;
        const char *text;
        qint64 want;
    };
    const Case cases[] = {
        {"plain", "2025.5.22.1315", 202505221315},
        {"padded parts", "2025.05.22.1315", 202505221315},
        {"short build", "2025.5.16.956", 202505160956},
        {"three parts", "2025.5.22", 0},
        {"build of five digits", "2025.5.22.13150", 0},
        {"minor of three digits", "2025.123.1.1", 0},
        {"a letter", "2025.5.2a.1315", 0},
        {"empty", "", 0},
        {"no value", "----", 0},
        {"trailing newline", "2025.5.22.1315\n", 0},
        {"one past 64 bits", "92233720368.54.77.5808", 0},
        {"largest that fits", "92233720368.54.77.5807", 9223372036854775807},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VerToInt64(QString::fromUtf8(c.text)), c.want);
    }
}

TEST(ParseUpdData, ReadsTheDataSectionOfAZlibStream)
{
    const auto full = ParseUpdData(reply(42, u"2025.5.22.1315"_s));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->FileID, 42);
    EXPECT_EQ(full->FileVer, u"Файл 42"_s);
    EXPECT_EQ(full->ProgActVer, u"2025.5.22.1315"_s);
    EXPECT_EQ(full->UpdPageURL, u"https://upd.example/page"_s);

    // Keys missing from the section default to "----", and a FileID that is not a number reads as
    // 0.
    const auto sparse = ParseUpdData(zlibOf("[Data]\nFileID=not a number\n"));
    ASSERT_TRUE(sparse.has_value());
    EXPECT_EQ(sparse->FileID, 0);
    EXPECT_EQ(sparse->ProgActVer, u"----"_s);
    EXPECT_EQ(sparse->FileVer, u"----"_s);
    EXPECT_EQ(sparse->UpdPageURL, u"----"_s);

    QByteArray corrupt = reply(42, u"2025.5.22.1315"_s);
    // Flipping bits in the middle of the compressed stream damages it; ParseUpdData must return
    // nothing rather than partial data.
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x55);
    const QByteArray good = reply(42, u"2025.5.22.1315"_s);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Each case must give no value: input that is not zlib, a damaged or truncated stream, or a
    // stream that inflates to more than kUpdReplyCap bytes.
    const Case bad[] = {
        {"empty", {}},
        {"plain text", "[Data]\nFileID=9\nProgActVer=2099.1.1.1\n"},
        {"corrupt", corrupt},
        {"cut short", good.left(good.size() - 6)},
        {"inflates past the cap", zlibOf(QByteArray(kUpdReplyCap + 1, 'x'))},
    };
    for (const Case &c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseUpdData(c.bytes).has_value());
    }
}

TEST_F(UpdChkTest, RequestCarriesEveryParameterEncoded)
{
    LoopbackSite site;
    site.body = reply(5, u"2099.1.1.1"_s);
    // The Cfg fields fill the URL and p1, p2, p4 and p7. The test expects p3 and p8 as "-" and p9
    // as 0. p5 is the program folder and p6 the hex MD5 of the program file.
    chk.Cfg = {site.url(), u"inst 1"_s, u"u&v"_s, u"Ёж"_s, u"x#y"_s};

    EXPECT_EQ(check(), 1);

    QFile f(exeFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray md5 = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
    // Rebuilt the way the request must carry it: the absolute path, spaces replaced by '_', '/'
    // appended, then percent-encoded. '/', '&', '#', spaces and non-ASCII letters all come out
    // escaped.
    const QByteArray folder = QUrl::toPercentEncoding(QFileInfo(exeFile).absolutePath().replace(u' ', u'_') + u"/"_s);
    ASSERT_EQ(site.requestLines.size(), 1);
    EXPECT_EQ(site.requestLines.first(), "GET /site/upd_chk2.php?p1=inst%201&p2=u%26v&p3=-&p4=%D0%81%D0%B6&p5=" + folder
                                             + "&p6=" + md5 + "&p7=x%23y&p8=-&p9=0 HTTP/1.1");
    EXPECT_TRUE(folder.contains("my_prog_%26_%D0%81%D0%B6%231"));
    EXPECT_EQ(md5.size(), 32);
}

TEST_F(UpdChkTest, ReplyIsStoredAndTheCallbackFollowsAvailability)
{
    LoopbackSite site;
    chk.Cfg.URL = site.url();

    site.body = reply(5, u"2099.1.1.1"_s);
    EXPECT_EQ(check(), 1);
    EXPECT_EQ(storedReply().bytesValue(), site.body);
    // UChkDt records when the check ran; it must be set once a reply is stored.
    const OleVariant firstTime = storedTime();
    EXPECT_FALSE(firstTime.isEmptyOrNull());
    EXPECT_EQ(chk.Info().ProgActVer, u"2099.1.1.1"_s);
    EXPECT_TRUE(chk.UpdAvl());
    EXPECT_EQ(callbacks, QList<bool>{true});

    // The same file again: only the time of the check moves; the cache and the flag stay.
    const QByteArray first = site.body;
    site.body = reply(5, u"2100.1.1.1"_s);
    // Advancing the fake clock by an hour makes the second stored check time strictly later than
    // the first.
    gui.clock.setNow(gui.clock.now().addSecs(3600));
    EXPECT_EQ(check(), 1);
    EXPECT_EQ(storedReply().bytesValue(), first);
    EXPECT_GT(storedTime().toDouble(), firstTime.toDouble());
    EXPECT_EQ(chk.Info().ProgActVer, u"2099.1.1.1"_s);
    EXPECT_EQ(callbacks, QList<bool>{true});

    // A newer file that releases nothing newer than the program: the flag drops, the callback hears it once.
    site.body = reply(6, u"----"_s);
    EXPECT_EQ(check(), 1);
    EXPECT_FALSE(chk.UpdAvl());
    EXPECT_EQ(callbacks, (QList<bool>{true, false}));
    // With doRequest off the check still ends with 1. Availability has not changed, so no callback
    // is added: callbacks fire only on a change here.
    EXPECT_EQ(check(false), 1);
    EXPECT_EQ(callbacks, (QList<bool>{true, false}));
}

TEST_F(UpdChkTest, BadRepliesLeaveTheCacheAlone)
{
    LoopbackSite site;
    chk.Cfg.URL = site.url();
    struct Case
    {
        const char *name;
        QByteArray body;
    };
    // The corrupt case keeps a valid zlib start followed by garbage. The cap case is larger than
    // kUpdReplyCap before any inflating.
    const Case cases[] = {
        {"plain text", "[Data]\nFileID=9\nProgActVer=2099.1.1.1\n"},
        {"corrupt", reply(9, u"2099.1.1.1"_s).left(20) + QByteArray(20, 'z')},
        {"over the size cap", QByteArray(kUpdReplyCap + 100, 'z')},
        {"empty", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        site.body = c.body;
        EXPECT_EQ(check(), 2); // nothing cached yet, so nothing reads back
        EXPECT_TRUE(storedReply().isEmptyOrNull());
        EXPECT_TRUE(storedTime().isEmptyOrNull());
        EXPECT_FALSE(chk.UpdAvl());
    }
    EXPECT_TRUE(callbacks.isEmpty());
}

TEST_F(UpdChkTest, UnreachableSiteOrNoAddressSendsNothingAndStoresNothing)
{
    // The probe's port is closed again when the probe goes out of scope, so a connection to it is
    // expected to be refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    chk.Cfg.URL = u"http://127.0.0.1:%1/upd_chk2.php"_s.arg(closedPort);
    EXPECT_EQ(check(), 1); // a request that failed ends as "done"
    EXPECT_TRUE(storedTime().isEmptyOrNull());

    LoopbackSite site;
    site.body = reply(5, u"2099.1.1.1"_s);
    // Neither address may reach the site or store a check time; the state returned for them is not
    // checked.
    for (const QString &url : {QString(), u"ftp://127.0.0.1/upd_chk2.php"_s}) {
        chk.Cfg.URL = url;
        check();
        EXPECT_TRUE(site.requestLines.isEmpty());
        EXPECT_TRUE(storedTime().isEmptyOrNull());
    }
}

TEST_F(UpdChkTest, CheckingCancelledWithItsOwnerSendsNothingMore)
{
    LoopbackSite site;
    site.body = reply(5, u"2099.1.1.1"_s);
    chk.Cfg.URL = site.url();
    {
        QObject owner;
        // owner is destroyed at the closing brace right after StartChk. The test expects the check
        // to store nothing after that, even once events run.
        chk.StartChk(true, &owner);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_TRUE(storedTime().isEmptyOrNull());
}

// Each case resets DBInfo, fixes the clock and enables a new TUpdChk's timer, whose period must be
// a multiple of 5 minutes between 10 and 50. A reply is stored so that it is ageMin minutes old at
// the first tick. For example, with 719 the reply is stored at start + period − 719 min, so it is
// one minute short at the tick and nothing starts.
TEST_F(UpdChkTest, TimerAsksOnlyWhenTheLastCheckIsOldEnough)
{
    const QDateTime start = gui.clock.now();
    struct Case
    {
        const char *name;
        int ageMin;
        bool open;
        bool wantRequest;
    };
    const Case cases[] = {
        {"never checked", -1, true, true},
        {"checked 719 minutes ago", 719, true, false},
        {"checked 720 minutes ago", 720, true, true},
        {"checked two days ago", 2880, true, true},
        {"database closed", -1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The closed-database case leaves the database closed, so the next case reopens it.
        if (!dm.DB.Connected()) {
            ASSERT_TRUE(dm.OpenDB());
        }
        db.exec(u"UPDATE DBInfo SET UChk = Null, UChkDt = Null"_s);
        gui.clock.setNow(start);
        TUpdChk timed;
        timed.SetDataModule(&dm.DB, &dm.qrDBInfo);
        QSignalSpy started(&timed, &TUpdChk::ChkStarted);
        timed.Timer().Enable(true);
        const int period = timed.Timer().PeriodMs();
        EXPECT_EQ(period % (5 * 60 * 1000), 0);
        EXPECT_GE(period, 10 * 60 * 1000);
        EXPECT_LE(period, 50 * 60 * 1000);
        if (c.ageMin >= 0) {
            // Stored so that at the tick the check is exactly `ageMin` minutes old.
            gui.clock.setNow(start.addMSecs(period).addSecs(-60 * c.ageMin));
            ASSERT_TRUE(timed.StoreReply(reply(1, u"1.0.0.0"_s), false));
            gui.clock.setNow(start);
        }
        if (!c.open)
            dm.CloseDB();
        // One millisecond before the period nothing may start; the tick exactly at the period
        // decides.
        gui.clock.advance(period - 1);
        EXPECT_EQ(started.size(), 0);
        gui.clock.advance(1);
        ASSERT_EQ(started.size(), c.wantRequest ? 1 : 0);
        if (c.wantRequest) {
            EXPECT_TRUE(started.first().first().toBool());
        }
        // After every tick, even one that sent nothing, the timer stays enabled with a new period
        // in the same range.
        EXPECT_TRUE(timed.Timer().Enabled());
        const int next = timed.Timer().PeriodMs();
        EXPECT_TRUE(next >= 10 * 60 * 1000 && next <= 50 * 60 * 1000 && next % (5 * 60 * 1000) == 0) << next;
    }
}
