#pragma once

#include "monkey/failure.h"
#include "monkey/steps.h"

#include <QString>

#include <optional>

struct sqlite3;

namespace monkey {

class Chooser;

/// Another workstation on the same database file: between the person's steps it deletes or changes a row a
/// window shows (the step "peer", "db", "sql" and the statement), or holds the file locked while the person's
/// next step runs ("peer", "db", "lock"). Its steps are recorded with the person's, so a replay does the same.
class Peer final
{
public:
    explicit Peer(QString path) : m_path(std::move(path)) {}
    ~Peer();
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    /// What the other workstation does before `next`, the person's step about to be taken, if anything.
    std::optional<Step> choose(Chooser &chooser, const Step &next) const;

    /// A "sql" step's statement run; false when the database refused it.
    bool write(const Step &step);

    /// The file locked against reading and writing, as long as the guard lives or until `release` (a window
    /// that waits for the person's answer: the other workstation does not wait for it). Nothing happens when
    /// the lock cannot be had at once.
    class Lock final
    {
    public:
        explicit Lock(Peer &peer);
        ~Lock() { m_peer.release(); }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        Peer &m_peer;
    };
    void release();

    /// Whether `step` is one of the peer's.
    static bool isPeer(const Step &step);
    static bool isLock(const Step &step);

private:
    sqlite3 *connection();

    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_locked = false;
};

/// The users window's rights list shows the rights of the user its grid has current (the users window
/// reloads it whenever the row moves, the refresh after a failed save included).
std::optional<Failure> rightsOfAnotherUser();

} // namespace monkey
