#include "core/pluginload.h"

#include "core/paths.h"
#include "core/pluginsig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <dlfcn.h>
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

/// Whether the plugin can be trusted: the entry itself (a symbolic link is not followed to decide) is owned
/// by this user or root, and what it leads to is a regular file of this user or root that neither its
/// group nor others may write.
bool trustworthy(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat entry
    {
    };
    struct stat target
    {
    };
    if (::lstat(name.constData(), &entry) != 0 || !ownedByUsOrRoot(entry) || ::stat(name.constData(), &target) != 0)
        return false;
    return S_ISREG(target.st_mode) && !(target.st_mode & (S_IWGRP | S_IWOTH)) && ownedByUsOrRoot(target);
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
    if (progress)
        progress(u"Loading plugin "_s + u" "_s + name);
    QThread::msleep(kPauseMs);
    const QString path = dir.filePath(name);
    if (!trustworthy(path))
        return;
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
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
