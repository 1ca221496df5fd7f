#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QThread;

namespace dataset {
class TConnection;
class TDataSet;
} // namespace dataset
namespace gui {
class Timer;
}

/// What the update site answered: the [Data] keys of the reply, "----" (FileID 0) for a missing one.
struct TUpdReply
{
    QString FileVer = QStringLiteral("----");
    QString ProgActVer = QStringLiteral("----");
    QString UpdPageURL = QStringLiteral("----");
    qint64 FileID = 0;
};

/// The cached answer and the time of the last check (UTC; invalid: never checked).
struct TUpdInfo : TUpdReply
{
    QDateTime LastChk;
};

/// The installation's update-site settings: [UpdChk] of the per-user settings file.
struct TUpdChkCfg
{
    QString URL;            ///< full address ending in "upd_chk2.php"; empty: no check, no update panel
    QString P1, P2, P4, P7; ///< the installation's identification values sent with a check

    static TUpdChkCfg load();
};

/// The most a reply may hold, compressed and inflated; a bigger one counts as malformed.
inline constexpr qsizetype kUpdReplyCap = 1 << 20;

/// Inflates a zlib stream (RFC 1950) and reads it as INI text; nullopt for anything that does not
/// inflate, is cut short, fails its checksum or inflates past `kUpdReplyCap`.
std::optional<TUpdReply> ParseUpdData(const QByteArray &reply);

/// The request address of a check: the site address with p1 to p9; p5 (the program folder) has its
/// spaces made "_", and every value is percent-encoded.
QByteArray UpdRequestUrl(const TUpdChkCfg &cfg, const QString &programDir, const QByteArray &exeMd5Hex);

class TThrLoadUpdDataFromSite;
class TObjUpdChkTimer;

/// The update check: the cache of the last reply (kept in `DBInfo`), the update-available flag and its
/// callback, the checks running and the timer that starts them. One per program, made after the
/// application object (reached through `UpdChk()`); its destruction cancels every running check.
/// Main thread only: the check's own thread only digests the program file.
class TUpdChk final : public QObject
{
    Q_OBJECT
public:
    explicit TUpdChk(QObject *parent = nullptr);
    ~TUpdChk() override;

    TUpdChkCfg Cfg;
    /// Called with the new flag whenever update availability changes (the main window's `ShowUpdAvl`).
    std::function<void(bool available)> ShowUpdAvl;

    /// The data module's connection and its query over `DBInfo` (not owned; null: none).
    void SetDataModule(dataset::TConnection *DB, dataset::TDataSet *qrDBInfo);
    dataset::TDataSet *qrDBInfo() const { return m_qrDBInfo; }
    /// The data module's connection is there and connected.
    bool Connected() const;

    const TUpdInfo &Info() const { return m_info; }
    bool UpdAvl() const { return m_updAvl; }

    /// Loads the cached reply from `ds` (re-read first), or from a query of its own when null; true when
    /// a stored reply parsed (then `ChkUpdAvl` runs); otherwise the cache stays as it was.
    bool ReadUpdData(dataset::TDataSet *ds);
    /// Recomputes the flag from the program's version and the cached one; the callback on a change.
    void ChkUpdAvl();
    /// The program's version is lower than the released one.
    bool NewerReleased() const;
    /// Stores a reply in `DBInfo` without any message: the reply itself unless `notNewer`, and the time of
    /// the check. False when the database refused (or is not there).
    bool StoreReply(const QByteArray &reply, bool notNewer);

    /// Starts a check owned by `owner` (null: this object), which cancels it when it goes. With
    /// `doRequest` the site is asked; without, the panel is refreshed from the cache.
    TThrLoadUpdDataFromSite *StartChk(bool doRequest, QObject *owner = nullptr);

    TObjUpdChkTimer &Timer() { return *m_timer; }

signals:
    /// A check's progress for the about box's panel: 0 checking, 1 done, 2 failed.
    void PanelState(int state);
    /// A check was started (for tests and the about box).
    void ChkStarted(bool doRequest);

private:
    friend class TThrLoadUpdDataFromSite;
    QNetworkAccessManager &network();

    TUpdInfo m_info;
    bool m_updAvl = false;
    dataset::TConnection *m_dbConn = nullptr;
    dataset::TDataSet *m_qrDBInfo = nullptr;
    std::unique_ptr<TObjUpdChkTimer> m_timer;
    QNetworkAccessManager *m_network = nullptr;
    TUpdChk *m_previous; // answered by UpdChk() again once this one goes
};

/// The update check made last and still alive; null before the program made one.
TUpdChk *UpdChk();

/// One check: digests the program file in a thread of its own, asks the site (asynchronously), stores and
/// re-reads the reply, and reports its state. It deletes itself when done; deleting it earlier cancels it
/// (the request is aborted, the digest thread stopped and joined).
class TThrLoadUpdDataFromSite final : public QObject
{
    Q_OBJECT
public:
    TThrLoadUpdDataFromSite(TUpdChk &chk, bool doRequest, QObject *owner);
    ~TThrLoadUpdDataFromSite() override;

    void Start();
    /// Stops quietly: the request is aborted, the digest thread joined, nothing more is reported.
    void Cancel();
    int State() const { return m_state; }

signals:
    void Finished(int state);

private:
    void digestDone(const QByteArray &md5Hex);
    void replyDone();
    void finish(bool requestFailed);
    void setState(int state);

    TUpdChk &m_chk;
    bool m_doRequest;
    int m_state = 0;
    bool m_failed = false;
    QString m_fileName;
    QThread *m_digest = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_data;
    bool m_tooBig = false;
    bool m_cancelled = false;
};

/// Starts a check every 10 to 50 minutes (a new random period in 5-minute steps at every tick) when the
/// last one is at least 720 minutes old; stopped at first.
class TObjUpdChkTimer final : public QObject
{
    Q_OBJECT
public:
    explicit TObjUpdChkTimer(TUpdChk &chk);
    ~TObjUpdChkTimer() override;

    void Enable(bool on);
    bool Enabled() const;
    int PeriodMs() const;
    void Tick();

private:
    void drawPeriod();

    TUpdChk &m_chk;
    gui::Timer *m_timer;
};
