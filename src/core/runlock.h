#pragma once

#include <QString>

/// The lock file "gmr.lock" in the program folder. Every running gmr holds a shared lock on it (several
/// users and computers run gmr from one folder at once); the updater takes it exclusively, without
/// waiting, to know that no gmr runs. The lock ends with the object (or the process).
class TRunLock final
{
public:
    enum class Mode { Shared, Exclusive };

    TRunLock() = default;
    ~TRunLock();
    TRunLock(const TRunLock &) = delete;
    TRunLock &operator=(const TRunLock &) = delete;

    /// Takes the lock on `programDir` + "gmr.lock" (made when missing) without waiting; false when the
    /// file cannot be opened or the other kind of lock is held.
    bool tryLock(const QString &programDir, Mode mode);
    void unlock();
    bool locked() const { return m_fd >= 0; }

    static QString lockPath(const QString &programDir);

private:
    int m_fd = -1;
};
