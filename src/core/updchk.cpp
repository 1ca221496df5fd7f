/*
 * A timer picks a random period; on each tick it re-reads the cached reply from DBInfo and, when
 * the last check is missing or 720 minutes old, starts a TThrLoadUpdDataFromSite. That worker
 * digests the executable on a helper thread and sends the request through TUpdChk's shared network
 * manager. It then caps and inflates the reply, stores it with StoreReply and re-reads it through
 * ReadUpdData, which updates the flag and calls ShowUpdAvl. A chain of pointers makes UpdChk()
 * return the newest living TUpdChk.
 */
#include "core/updchk.h"

#include "core/exever.h"
#include "core/settings.h"
#include "platform/base/dberror.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/memtable.h"
#include "platform/dataset/query.h"
#include "platform/gui/clock.h"
#include "platform/gui/timer.h"
#include "platform/ini/inistore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QThread>
#include <QTimeZone>
#include <QUrl>

#include <zlib.h>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMinuteMs = 60 * 1000;
constexpr int kPeriodSteps = 9; // 10, 15, ... 50 minutes
constexpr int kPeriodStepMin = 5;
constexpr int kPeriodFirstStep = 2;
constexpr qint64 kMinAgeMin = 720; // the site is asked at most twice a day
constexpr int kTransferTimeoutMs = 30 * 1000;
constexpr qsizetype kDigestChunk = 1 << 16;

// Top of the chain of live TUpdChk objects; each constructor pushes itself and keeps the one
// before in m_previous.
TUpdChk *g_updChk = nullptr;

/// Inflates a complete zlib stream, at most `kUpdReplyCap` bytes of output.
std::optional<QByteArray> inflateCapped(const QByteArray &in)
{
    // An empty or oversized compressed reply is refused before inflating; the same cap bounds the
    // inflated output.
    if (in.isEmpty() || in.size() > kUpdReplyCap)
        return std::nullopt;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    QByteArray out;
    char buffer[16384];
    int rc = Z_OK;
    // Inflates 16 KiB at a time; the loop ends on Z_STREAM_END, on a zlib error, or when a check
    // below sets an error code.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        if (out.size() > kUpdReplyCap)
            rc = Z_DATA_ERROR;
        else if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
            rc = Z_BUF_ERROR; // the input ended before the stream did
    }
    inflateEnd(&zs);
    // Only a complete stream whose trailing checksum zlib accepted reaches Z_STREAM_END.
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

/// MD5 of a file as lower-case hex; empty when it cannot be read or the thread was asked to stop.
QByteArray fileMd5Hex(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    while (!file.atEnd()) {
        // Checked between 64 KiB chunks, so Cancel's requestInterruption stops a large file within
        // one chunk.
        if (QThread::currentThread()->isInterruptionRequested())
            return {};
        const QByteArray chunk = file.read(kDigestChunk);
        // A read error gives an empty result rather than a digest of part of the file.
        if (chunk.isEmpty())
            return {};
        hash.addData(chunk);
    }
    return hash.result().toHex();
}

/// A stored check time, read back as UTC; invalid for Null (never checked).
QDateTime storedUtc(const QVariant &value)
{
    if (!value.isValid())
        return {};
    const QDateTime dt = value.toDateTime();
    // A date before 1900 is treated like Null: never checked.
    if (!dt.isValid() || dt.date().year() < 1900)
        return {};
    // Takes the stored wall-clock fields as UTC without converting them, matching StoreReply,
    // which stores the UTC fields as a plain date-time.
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

} // namespace

TUpdChkCfg TUpdChkCfg::load()
{
    const ini::IniFile &local = LocalIni();
    const QString section = u"UpdChk"_s;
    TUpdChkCfg cfg;
    cfg.URL = local.readString(section, u"URL"_s, {});
    // A missing identification key is sent as "-", the same value the request always sends for p3
    // and p8.
    cfg.P1 = local.readString(section, u"P1"_s, u"-"_s);
    cfg.P2 = local.readString(section, u"P2"_s, u"-"_s);
    cfg.P4 = local.readString(section, u"P4"_s, u"-"_s);
    cfg.P7 = local.readString(section, u"P7"_s, u"-"_s);
    return cfg;
}

std::optional<TUpdReply> ParseUpdData(const QByteArray &reply)
{
    const auto text = inflateCapped(reply);
    if (!text)
        return std::nullopt;
    ini::MemIniFile ini;
    // CRLF is folded to LF before splitting, so no value keeps a trailing carriage return.
    ini.setLines(QString::fromUtf8(*text).replace(u"\r\n"_s, u"\n"_s).split(u'\n'));
    const QString data = u"Data"_s;
    TUpdReply out;
    out.FileVer = ini.readString(data, u"FileVer"_s, out.FileVer);
    out.ProgActVer = ini.readString(data, u"ProgActVer"_s, out.ProgActVer);
    out.UpdPageURL = ini.readString(data, u"UpdPageURL"_s, out.UpdPageURL);
    bool ok = false;
    // A missing or non-numeric FileID gives 0; " 42 " is trimmed and reads as 42.
    const qint64 id = ini.readString(data, u"FileID"_s, u"0"_s).trimmed().toLongLong(&ok);
    out.FileID = ok ? id : 0;
    return out;
}

QByteArray UpdRequestUrl(const TUpdChkCfg &cfg, const QString &programDir, const QByteArray &exeMd5Hex)
{
    // Anything other than an http/https address with a host gives an empty result, which Start
    // reads as no request to make.
    const QUrl site(cfg.URL.trimmed(), QUrl::StrictMode);
    if (!site.isValid() || (site.scheme() != u"http"_s && site.scheme() != u"https"_s) || site.host().isEmpty())
        return {};
    const auto enc = [](const QString &value) { return QUrl::toPercentEncoding(value); };
    QByteArray url = site.toEncoded(QUrl::RemoveFragment);
    // A query the configured address already has is kept, and the parameters are appended after it
    // with "&".
    url += site.hasQuery() ? "&" : "?";
    url += "p1=" + enc(cfg.P1) + "&p2=" + enc(cfg.P2) + "&p3=-&p4=" + enc(cfg.P4);
    url += "&p5=" + enc(QString(programDir).replace(u' ', u'_')) + "&p6=" + exeMd5Hex;
    url += "&p7=" + enc(cfg.P7) + "&p8=-&p9=0";
    return url;
}

// ---- TUpdChk ----

TUpdChk::TUpdChk(QObject *parent)
    : QObject(parent), m_timer(std::make_unique<TObjUpdChkTimer>(*this)), m_previous(std::exchange(g_updChk, this))
{}

TUpdChk::~TUpdChk()
{
    // Checks still running are cancelled before the state they report into goes.
    const auto running = findChildren<TThrLoadUpdDataFromSite *>(Qt::FindDirectChildrenOnly);
    // Each check parented directly to this object is cancelled, so none reports into it after it
    // is gone.
    for (TThrLoadUpdDataFromSite *w : running)
        w->Cancel();
    if (g_updChk == this)
        g_updChk = m_previous;
}

void TUpdChk::SetDataModule(dataset::TConnection *DB, dataset::TDataSet *qrDBInfo)
{
    m_dbConn = DB;
    m_qrDBInfo = qrDBInfo;
}

bool TUpdChk::Connected() const
{
    return m_dbConn && m_dbConn->Connected();
}

bool TUpdChk::ReadUpdData(dataset::TDataSet *ds)
{
    if (!Connected())
        return false;
    std::unique_ptr<dataset::TQuery> own;
    if (!ds) {
        own = std::make_unique<dataset::TQuery>(u"qrDBInfoTmp"_s);
        own->SetConnection(m_dbConn);
        own->SQL = {u"select * from DBInfo"_s};
        ds = own.get();
    }
    // A database error leaves the cache as it was and shows nothing: the check runs unattended.
    try {
        // A memory table is read as it stands; any other dataset is reopened so it sees what
        // StoreReply wrote.
        if (!dynamic_cast<dataset::TMemTable *>(ds)) {
            ds->Close();
            ds->Open();
        }
        if (ds->IsEmpty())
            return false;
        const QByteArray reply = ds->FieldByName(u"UChk"_s).AsBytes();
        const QDateTime last = storedUtc(ds->FieldByName(u"UChkDt"_s).Value());
        if (reply.isEmpty())
            return false;
        const auto parsed = ParseUpdData(reply);
        if (!parsed)
            return false;
        // Replaces only the reply part of m_info; LastChk is taken from the same row.
        static_cast<TUpdReply &>(m_info) = *parsed;
        m_info.LastChk = last;
    } catch (const dbc::DbError &) {
        return false;
    }
    ChkUpdAvl();
    return true;
}

bool TUpdChk::NewerReleased() const
{
    return VerToInt64(GetExeVerStr()) < VerToInt64(m_info.ProgActVer);
}

void TUpdChk::ChkUpdAvl()
{
    const bool available = NewerReleased();
    // The callback fires only when the flag changes, so repeated reads with the same answer stay
    // silent.
    if (available == m_updAvl)
        return;
    m_updAvl = available;
    if (ShowUpdAvl)
        ShowUpdAvl(available);
}

bool TUpdChk::StoreReply(const QByteArray &reply, bool notNewer)
{
    if (!Connected())
        return false;
    const QDateTime utc = gui::clock().now().toUTC();
    // Dropping the time zone stores the UTC wall time, which storedUtc reads back as UTC.
    const QDateTime stamp(utc.date(), utc.time()); // stored as a plain date-time, read back as UTC
    // A direct statement, not the data module's dataset: no message box may come up on this path.
    try {
        dataset::TQuery q(u"qrUChkStore"_s);
        q.SetConnection(m_dbConn);
        // With notNewer only the check time moves, and the stored reply stays.
        q.SQL = {notNewer ? u"UPDATE DBInfo SET UChkDt = :pDt"_s : u"UPDATE DBInfo SET UChk = :pChk, UChkDt = :pDt"_s};
        q.ParamByName(u"pDt"_s).Value = stamp;
        if (!notNewer)
            q.ParamByName(u"pChk"_s).Value = reply;
        // No row updated means DBInfo has no row, so one is inserted.
        if (q.ExecSQL() == 0) {
            dataset::TQuery add(u"qrUChkAdd"_s);
            add.SetConnection(m_dbConn);
            add.SQL = {notNewer ? u"INSERT INTO DBInfo (UChkDt) VALUES (:pDt)"_s
                                : u"INSERT INTO DBInfo (UChk, UChkDt) VALUES (:pChk, :pDt)"_s};
            add.ParamByName(u"pDt"_s).Value = stamp;
            if (!notNewer)
                add.ParamByName(u"pChk"_s).Value = reply;
            add.ExecSQL();
        }
    } catch (const dbc::DbError &) {
        return false;
    }
    return true;
}

TThrLoadUpdDataFromSite *TUpdChk::StartChk(bool doRequest, QObject *owner)
{
    auto *worker = new TThrLoadUpdDataFromSite(*this, doRequest, owner ? owner : this);
    // ChkStarted goes out before Start emits PanelState(0).
    emit ChkStarted(doRequest);
    worker->Start();
    return worker;
}

QNetworkAccessManager &TUpdChk::network()
{
    // Made on first use and parented to this object, so every check shares one manager.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return *m_network;
}

TUpdChk *UpdChk()
{
    return g_updChk;
}

// ---- TThrLoadUpdDataFromSite ----

TThrLoadUpdDataFromSite::TThrLoadUpdDataFromSite(TUpdChk &chk, bool doRequest, QObject *owner)
    : QObject(owner), m_chk(chk), m_doRequest(doRequest)
{}

TThrLoadUpdDataFromSite::~TThrLoadUpdDataFromSite()
{
    Cancel();
}

void TThrLoadUpdDataFromSite::Cancel()
{
    // Set first, so digestDone and finish calls already queued return without effect.
    m_cancelled = true;
    if (m_reply) {
        // Disconnected before abort, so the finished signal that abort raises never reaches
        // replyDone.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    if (m_digest) {
        m_digest->requestInterruption();
        m_digest->wait();
    }
}

void TThrLoadUpdDataFromSite::Start()
{
    setState(0);
    m_fileName = ExeFileName();
    // The address is built without folder or digest only to learn whether the configured one is
    // usable; without a request, only the cache is re-read.
    const bool ask = m_doRequest && !UpdRequestUrl(m_chk.Cfg, {}, {}).isEmpty();
    if (!ask) {
        // Queued, so Finished comes after the caller holds the pointer and can connect to it.
        QMetaObject::invokeMethod(
            this, [this] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    const QString fileName = m_fileName;
    // The lambda runs on the digest thread and posts the digest back to the worker's thread; it
    // captures a copy of the file name, not the member.
    m_digest = QThread::create([this, fileName] {
        const QByteArray md5 = fileMd5Hex(fileName);
        QMetaObject::invokeMethod(
            this, [this, md5] { digestDone(md5); }, Qt::QueuedConnection);
    });
    // Parented to the worker, so the thread object is deleted with it.
    m_digest->setParent(this);
    m_digest->start();
}

void TThrLoadUpdDataFromSite::digestDone(const QByteArray &md5Hex)
{
    if (m_cancelled)
        return;
    m_digest->wait();
    QString programDir = QFileInfo(m_fileName).absolutePath();
    // The folder always ends in a slash: "/opt/app" becomes "/opt/app/".
    if (!programDir.endsWith(u'/'))
        programDir += u'/';
    QNetworkRequest request(QUrl::fromEncoded(UpdRequestUrl(m_chk.Cfg, programDir, md5Hex), QUrl::StrictMode));
    request.setTransferTimeout(kTransferTimeoutMs);
    m_reply = m_chk.network().get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        // Reads at most one byte past the cap, which is enough to tell that a reply is too big
        // without buffering more of it.
        m_data += m_reply->read(kUpdReplyCap + 1 - m_data.size());
        if (m_data.size() > kUpdReplyCap) {
            m_tooBig = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] { replyDone(); });
}

void TThrLoadUpdDataFromSite::replyDone()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // deleteLater rather than delete, because this runs from the reply's own finished signal.
    reply->deleteLater();
    if (!m_tooBig)
        m_data += reply->read(kUpdReplyCap + 1 - m_data.size());
    const QNetworkReply::NetworkError error = reply->error();
    // Failures of the connection itself; an HTTP error status still brings a body, which is parsed.
    const bool requestFailed = !m_tooBig && error != QNetworkReply::NoError
                               && error < QNetworkReply::ProxyConnectionRefusedError;
    // A transfer timeout ends with OperationCanceledError, which is below the bound, so it reports
    // state 1 and stores nothing.
    if (requestFailed) {
        finish(true);
        return;
    }
    // A reply that is too big or does not parse stores nothing.
    const auto parsed = m_tooBig || m_data.size() > kUpdReplyCap ? std::nullopt : ParseUpdData(m_data);
    if (!parsed)
        m_failed = true;
    else if (!m_chk.StoreReply(m_data, parsed->FileID <= m_chk.Info().FileID))
        m_failed = true;
    finish(false);
}

void TThrLoadUpdDataFromSite::finish(bool requestFailed)
{
    if (m_cancelled)
        return;
    // m_failed is replaced by the result of re-reading the cache, so state 2 comes only from that
    // read; a request that never reached the site reports 1 without it.
    if (!requestFailed)
        m_failed = !m_chk.ReadUpdData(m_chk.qrDBInfo());
    setState(requestFailed || !m_failed ? 1 : 2);
    emit Finished(m_state);
    deleteLater();
}

void TThrLoadUpdDataFromSite::setState(int state)
{
    m_state = state;
    // PanelState goes out through TUpdChk, so listeners connect once there instead of to each
    // worker.
    emit m_chk.PanelState(state);
}

// ---- TObjUpdChkTimer ----

TObjUpdChkTimer::TObjUpdChkTimer(TUpdChk &chk) : m_chk(chk), m_timer(gui::clock().createTimer(this))
{
    m_timer->setObjectName(u"tmrUpdChk"_s);
    drawPeriod();
    connect(m_timer, &gui::Timer::timeout, this, [this] { Tick(); });
}

TObjUpdChkTimer::~TObjUpdChkTimer() = default;

void TObjUpdChkTimer::Enable(bool on)
{
    if (on)
        m_timer->start();
    else
        m_timer->stop();
}

bool TObjUpdChkTimer::Enabled() const
{
    return m_timer->isActive();
}

int TObjUpdChkTimer::PeriodMs() const
{
    return m_timer->interval();
}

void TObjUpdChkTimer::Tick()
{
    // Stopped during the tick and restarted with the newly drawn period, so a timeout cannot
    // arrive while the tick runs.
    m_timer->stop();
    drawPeriod();
    dataset::TDataSet *q = m_chk.qrDBInfo();
    if (m_chk.Connected() && q && q->Active()) {
        // Re-reads the cache first, so LastChk reflects what DBInfo holds and not only this
        // object's last check.
        m_chk.ReadUpdData(q);
        const QDateTime last = m_chk.Info().LastChk;
        const QDateTime now = gui::clock().now().toUTC();
        // 720 minutes is 43 200 seconds: a check stored 11 hours ago is skipped, and one stored 12
        // hours ago starts a request.
        if (!last.isValid() || last.secsTo(now) >= kMinAgeMin * 60)
            m_chk.StartChk(true);
    }
    m_timer->start();
}

void TObjUpdChkTimer::drawPeriod()
{
    // bounded(9) gives 0..8; adding 2 makes 2..10 steps of 5 minutes, so a draw of 2 gives 4
    // steps, 20 minutes, 1 200 000 ms.
    const int steps = int(QRandomGenerator::global()->bounded(kPeriodSteps)) + kPeriodFirstStep;
    m_timer->setInterval(steps * kPeriodStepMin * kMinuteMs);
}
