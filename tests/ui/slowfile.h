#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMetaObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

/// A file that takes as long to read as the test wants: a named pipe whose reader waits for its bytes.
/// Once a reader has opened it, `whenOpened` runs on the GUI thread (as soon as that thread takes events)
/// and the bytes are held back until `ready` holds, so the test sees what the program shows while its
/// read is under way. `ready` is asked on another thread and is given at most `capMs`, so a program that
/// shows nothing fails the test instead of hanging it.
class SlowFile final
{
public:
    SlowFile(const QString &path, QByteArray bytes, std::function<void()> whenOpened, std::function<bool()> ready,
             int capMs = 20'000)
        : m_path(QFile::encodeName(path)), m_bytes(std::move(bytes)), m_whenOpened(std::move(whenOpened)),
          m_ready(std::move(ready)), m_capMs(capMs)
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_writer = std::thread([this] { feed(); });
    }

    ~SlowFile()
    {
        if (m_writer.joinable())
            m_writer.join();
        ::unlink(m_path.constData());
    }

    SlowFile(const SlowFile &) = delete;
    SlowFile &operator=(const SlowFile &) = delete;

    bool made() const { return m_made; }
    /// Whether a reader opened the pipe within the cap.
    bool opened() const { return m_opened; }
    /// Whether `ready` held before the bytes were given.
    bool readyInTime() const { return m_readyInTime; }

private:
    void feed()
    {
        // A reader that gave up leaves a broken pipe: the write fails rather than ending the test program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        // Without a reader a non-blocking open fails with ENXIO: it is retried until the program opens the file.
        const QDeadlineTimer cap(m_capMs);
        int fd = -1;
        while (fd < 0 && !cap.hasExpired()) {
            fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENXIO)
                QThread::msleep(2);
            else if (fd < 0)
                return;
        }
        if (fd < 0)
            return;
        m_opened = true;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        QMetaObject::invokeMethod(QCoreApplication::instance(), m_whenOpened, Qt::QueuedConnection);
        const QDeadlineTimer readyCap(m_capMs);
        while (!m_ready() && !readyCap.hasExpired())
            QThread::msleep(2);
        m_readyInTime = m_ready();
        for (qsizetype done = 0; done < m_bytes.size();) {
            const ssize_t n = ::write(fd, m_bytes.constData() + done, size_t(m_bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
    }

    QByteArray m_path;
    QByteArray m_bytes;
    std::function<void()> m_whenOpened;
    std::function<bool()> m_ready;
    int m_capMs;
    bool m_made = false;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_readyInTime{false};
    std::thread m_writer;
};

} // namespace test
