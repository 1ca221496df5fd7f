#include "monkey/peer.h"

#include "controls/dbgrid.h"
#include "core/usrprm.h"
#include "monkey/chooser.h"
#include "monkey/grids.h"
#include "monkey/paths.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QFile>
#include <QListWidget>

#include <sqlite3.h>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

const QString kPeerOp = u"peer"_s;
const QString kPeerPath = u"db"_s;
// Steps (out of 100) on which the other workstation acts while a grid it may change is in view.
constexpr int kWritePercent = 3;
// Steps into the users window's rights list (out of 100) before which the user shown is deleted.
constexpr int kBeforeTickPercent = 20;
// Openings of the item card (out of 100) during which the other workstation holds the file locked.
constexpr int kLockPercent = 30;
// The users the run logs in as are left alone: without them no session starts.
const QStringList kLoginUsers = {u"Admin"_s, u"Мастер"_s};
// The same in the statements: the name shown may be one typed and not yet stored.
const QString kNotLogin = u"UsrNm NOT IN ('Admin', 'Мастер')"_s;
// Rights a user is given by the other workstation.
const QStringList kRights = {u"00"_s, u"03"_s, u"1E"_s, u"1F"_s};

Step sqlStep(const QString &sql)
{
    return Step{kPeerOp, kPeerPath, {u"sql"_s, sql}};
}

Step deleteUser(qint64 key)
{
    return sqlStep(u"DELETE FROM UsrSthPrm WHERE Usr IN (SELECT UsrID FROM Usr WHERE UsrID = %1 AND %2); "
                   "DELETE FROM Usr WHERE UsrID = %1 AND %2"_s.arg(key)
                       .arg(kNotLogin));
}

/// The row the grid has current, as its table and key, when the grid is one of those the peer changes.
struct Shown
{
    QString table;
    qint64 key = 0;
    QString userName;
};

std::vector<Shown> shownRows()
{
    std::vector<Shown> out;
    for (QWidget *window : visibleTopLevels()) {
        const auto grids = window->findChildren<controls::DBGrid *>();
        for (controls::DBGrid *g : grids) {
            dataset::TDataSet *ds = g->DataSet();
            if (!g->isVisible() || !ds || !ds->Active() || ds->IsEmpty())
                continue;
            const auto stored = storedIn(*ds);
            if (!stored || (stored->table != u"Usr"_s && stored->table != u"Csh"_s))
                continue;
            const dataset::TField *key = ds->FindField(stored->key);
            if (!key || !key->Value().isValid())
                continue;
            const dataset::TField *name = ds->FindField(u"UsrNm"_s);
            out.push_back({stored->table, key->Value().toLongLong(), name ? name->AsString() : QString()});
        }
    }
    return out;
}

bool opensCard(const Step &step)
{
    if (step.op == u"click"_s && step.path.endsWith(u"/QToolButton:tbLstEdt:0"_s))
        return true;
    if (!step.path.contains(u"/controls::RxDBGrid:dbgLst:0"_s))
        return false;
    return step.op == u"dclick"_s
           || (step.op == u"key"_s
               && (step.args.value(0).toInt() == Qt::Key_Return || step.args.value(0).toInt() == Qt::Key_Enter));
}

} // namespace

Peer::~Peer()
{
    release();
    sqlite3_close(m_db);
}

std::optional<Step> Peer::choose(Chooser &chooser, const Step &next) const
{
    if (opensCard(next) && chooser.chance(kLockPercent))
        return Step{kPeerOp, kPeerPath, {u"lock"_s}};
    const std::vector<Shown> rows = shownRows();
    // Before a step into the users window's rights list, the user it shows is now and then deleted: the tick
    // then goes to a row that is gone.
    if (next.path.contains(u"/QListWidget:cgPrm:0"_s) && chooser.chance(kBeforeTickPercent)) {
        for (const Shown &row : rows) {
            if (row.table == u"Usr"_s && !kLoginUsers.contains(row.userName))
                return deleteUser(row.key);
        }
    }
    if (rows.empty() || !chooser.chance(kWritePercent))
        return std::nullopt;
    const Shown &row = rows[size_t(chooser.below(int(rows.size())))];
    if (row.table == u"Csh"_s)
        return sqlStep(u"DELETE FROM Csh WHERE CshID = %1"_s.arg(row.key));
    // The user shown: deleted or given other rights; beside a user the run logs in as, another user is added
    // for a later step to find.
    const QString rights = kRights[size_t(chooser.below(int(kRights.size())))];
    if (kLoginUsers.contains(row.userName))
        return sqlStep(
            u"INSERT INTO Usr (UsrNm, UsrPrm, Enabled) VALUES ('Другой %1', '%2', -1)"_s.arg(chooser.below(1000))
                .arg(rights));
    if (chooser.chance(50))
        return sqlStep(
            u"UPDATE Usr SET UsrPrm = '%1' WHERE UsrID = %2 AND %3"_s.arg(rights).arg(row.key).arg(kNotLogin));
    return deleteUser(row.key);
}

sqlite3 *Peer::connection()
{
    if (!m_db && QFile::exists(m_path)
        && sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    return m_db;
}

bool Peer::write(const Step &step)
{
    sqlite3 *db = connection();
    return db && sqlite3_exec(db, step.args.value(1).toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

Peer::Lock::Lock(Peer &peer) : m_peer(peer)
{
    sqlite3 *db = peer.connection();
    // No waiting: a lock the program holds itself would never end while this thread waits.
    peer.m_locked = db && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void Peer::release()
{
    if (std::exchange(m_locked, false))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Peer::isPeer(const Step &step)
{
    return step.op == kPeerOp;
}

bool Peer::isLock(const Step &step)
{
    return isPeer(step) && step.args.value(0) == u"lock"_s;
}

std::optional<Failure> rightsOfAnotherUser()
{
    for (QWidget *window : visibleTopLevels()) {
        if (!window->inherits("TfrmUsrs"))
            continue;
        auto *list = window->findChild<QListWidget *>(u"cgPrm"_s);
        dataset::TDataSet *ds = nullptr;
        const auto grids = window->findChildren<controls::DBGrid *>();
        for (controls::DBGrid *g : grids) {
            if (g->DataSet() && g->DataSet()->FindField(u"UsrPrm"_s))
                ds = g->DataSet();
        }
        if (!list || !ds || !ds->Active() || ds->IsEmpty() || ds->ControlsDisabled()
            || ds->State() != dataset::TDataSetState::dsBrowse)
            continue;
        const dataset::TField *rights = ds->FindField(u"UsrPrm"_s);
        const dataset::TField *name = ds->FindField(u"UsrNm"_s);
        if (!rights || !name)
            continue;
        TUsrPrm prm;
        try {
            if (name->AsString() == u"Admin"_s)
                prm.SetAdm();
            else
                prm.FromHex(rights->AsString());
        } catch (const std::invalid_argument &) {
            continue;
        }
        QString shown, stored;
        for (int i = 0; i < list->count(); ++i) {
            shown += list->item(i)->checkState() == Qt::Checked ? u'1' : u'0';
            stored += prm.GetBitN(i) ? u'1' : u'0';
        }
        if (shown != stored)
            return Failure{u"rights-list"_s, u"the rights list shows %1 while user %2's rights are %3"_s.arg(
                                                 shown, name->AsString(), stored)};
    }
    return std::nullopt;
}

} // namespace monkey
