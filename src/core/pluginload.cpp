#include "core/pluginload.h"

#include "core/paths.h"
#include "core/pluginsig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPauseMs = 300; // the plugin's name stays readable on the splash

using TextFn = const char *(*)();
using InitFn = const char *(*)(void *application);

bool ownedByUsOrRoot(const struct stat &st)
{
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

bool writableByOthers(const struct stat &st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

/// Whether the folder holding `path` keeps others from swapping the file: neither its group nor others may
/// write it.
bool folderIsSafe(const QString &path)
{
    struct stat folder
    {
    };
    return ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0
           && S_ISDIR(folder.st_mode) && !writableByOthers(folder);
}

/// A file descriptor closed with the object.
class Fd final
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    /// The open file's own name, for loading exactly it.
    QByteArray procPath() const { return "/proc/self/fd/" + QByteArray::number(m_fd); }

private:
    int m_fd;
};

/// Opens the plugin at `path` when it can be trusted; -1 otherwise. The entry itself (a symbolic link is not
/// followed to decide) is owned by this user or root, and the file opened is a regular file of this user or
/// root that neither its group nor others may write, in folders they may not write either. Everything is
/// checked on the open file, so the file checked is the one loaded.
int openTrusted(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat entry
    {
    };
    if (::lstat(name.constData(), &entry) != 0 || !ownedByUsOrRoot(entry) || !folderIsSafe(path))
        return -1;
    // Non-blocking, so a FIFO planted under the name cannot stall the start; it is refused below.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    Fd file(fd);
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || writableByOthers(opened) || !ownedByUsOrRoot(opened))
        return -1;
    // The folder the file really lies in, when the entry is a link.
    const QString real = QFileInfo(QString::fromLatin1(file.procPath())).symLinkTarget();
    if (real.isEmpty() || !folderIsSafe(real))
        return -1;
    // The loader knows a loaded library by the name it was loaded under: every load gets a descriptor number
    // that no earlier load used, so its "/proc/self/fd/N" never names a library already loaded.
    static int nextFd = 256;
    const int unique = ::fcntl(fd, F_DUPFD_CLOEXEC, nextFd);
    if (unique < 0)
        return -1;
    nextFd = unique + 1;
    return unique;
}

/// Calls a text export; false when the library raised instead of answering.
template<class Call> bool answer(Call call, QByteArray &out)
{
    // A plugin is foreign code: whatever it throws means "rejected", silently, as every plugin failure.
    try {
        const char *text = call();
        out = text ? QByteArray(text) : QByteArray();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

const QString &PluginSig()
{
    static const QString sig = QString::fromStdString(gmrplugin::signature());
    return sig;
}

void LoadPlugin(const std::function<void(const QString &)> &progress, TPluginLib &lib)
{
    lib = TPluginLib();
    const QDir dir(AppPaths::programDir());
    const QStringList found = dir.entryList({u"*.gmp"_s}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (found.isEmpty())
        return;
    const QString name = found.first();
    // Opened and checked first: whatever lies under the name afterwards, the checked file is loaded.
    const Fd file(openTrusted(dir.filePath(name)));
    if (progress)
        progress(u"Loading plugin "_s + u" "_s + name);
    QThread::msleep(kPauseMs);
    if (file.get() < 0)
        return;
    void *handle = ::dlopen(file.procPath().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return;
    const auto reject = [&] { ::dlclose(handle); };

    QByteArray info;
    auto *libInfo = reinterpret_cast<TextFn>(::dlsym(handle, "LibInfo"));
    if (libInfo && !answer([&] { return libInfo(); }, info))
        return reject();
    if (QString::fromUtf8(info) != PluginSig())
        return reject();

    QByteArray init;
    auto *initialize = reinterpret_cast<InitFn>(::dlsym(handle, "InitializeLib"));
    if (initialize && !answer([&] { return initialize(QCoreApplication::instance()); }, init))
        return reject();
    if (init != gmrplugin::kInitAnswer)
        return reject();

    lib.handle = handle;
    lib.ShowFrame = ::dlsym(handle, "ShowFrame");
    lib.Run = ::dlsym(handle, "Run");
}
