/*
 * Tests for LoadPlugin, which picks the first plugin file by name in the program folder and
 * refuses it when the file or its folder can be written by group or others. Otherwise it loads the
 * library, checks its signature and LibInfo, and calls InitializeLib. On success it keeps the
 * handle and the Run and ShowFrame entry points in a TPluginLib. On rejection it unloads the
 * library and clears all three fields. The test libraries report load, init and unload through
 * gmrTestPluginEvent into g_events, which shows how far a rejected library got. The fixture points
 * AppPaths at a fresh temporary program folder, and several tests re-point it for each case.
 */
#include "core/frmwait.h"
#include "core/paths.h"
#include "core/pluginload.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the tests and the loaded test libraries. It is cleared in SetUp, in TearDown and at
// the top of each case, so no events leak between them.
QStringList g_events;

} // namespace

// Called by the test plugin libraries; exported by this program like the busy window's functions.
extern "C" __attribute__((visibility("default"))) void gmrTestPluginEvent(const char *event)
{
    // Events are appended in call order, so tests compare g_events with an exact sequence such as
    // good:load followed by good:init.
    g_events.append(QString::fromUtf8(event));
}

namespace {

class PluginLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppPaths::init(programDir.path(), configDir.path());
        g_events.clear();
    }
    void TearDown() override { g_events.clear(); }

    /// Copies the test library `variant` into the program folder as `name`.
    QString put(const QString &variant, const QString &name,
                QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)
    {
        // The default permissions give write access to the owner only, which the loader accepts.
        // GMR_TEST_PLUGIN_DIR is where the build places the test library variants.
        const QString to = programDir.filePath(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(GMR_TEST_PLUGIN_DIR "/libgmrtestplugin_") + variant + u".so"_s, to));
        EXPECT_TRUE(QFile::setPermissions(to, perms));
        return to;
    }

    /// Whether the library at `path` is still mapped into the process.
    static bool mapped(const QString &path)
    {
        // RTLD_NOLOAD returns a handle only if the library is already mapped and never loads it.
        // The extra reference is closed at once, so the check itself keeps nothing mapped.
        void *h = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            ::dlclose(h);
        return h != nullptr;
    }

    /// Runs the loader; the milliseconds it took.
    qint64 load(TPluginLib &lib)
    {
        QElapsedTimer t;
        t.start();
        // The progress callback records each text the loader reports.
        LoadPlugin([this](const QString &text) { progress.append(text); }, lib);
        return t.elapsed();
    }

    QTemporaryDir programDir;
    QTemporaryDir configDir;
    QStringList progress;
};

} // namespace

TEST_F(PluginLoad, AcceptedLibraryKeepsItsEntryPointsAndReachesTheBusyWindow)
{
    TfrmWait frmWait;
    const QString path = put(u"good"_s, u"extra.gmp"_s);
    TPluginLib lib;
    // An accepted plugin takes at least 300 ms, while a folder with no plugin finishes in less
    // (see NoPluginCostsNoWait).
    EXPECT_GE(load(lib), 300);
    ASSERT_NE(lib.handle, nullptr);
    // Both entry points must be the ones dlsym finds in the same handle, not just non-null values.
    EXPECT_EQ(lib.Run, ::dlsym(lib.handle, "Run"));
    EXPECT_EQ(lib.ShowFrame, ::dlsym(lib.handle, "ShowFrame"));
    EXPECT_NE(lib.Run, nullptr);
    EXPECT_NE(lib.ShowFrame, nullptr);
    EXPECT_TRUE(mapped(path));
    EXPECT_EQ(g_events, (QStringList{u"good:load"_s, u"good:init"_s}));
    EXPECT_EQ(progress, QStringList{u"Loading plugin  extra.gmp"_s});
    // The library called WaitShow and SetProgress by name during its initialisation.
    EXPECT_EQ(frmWait.busyLevel(), 1);
    // The library's own WaitShow and SetProgress calls reached this TfrmWait, leaving one busy
    // level and a progress of 40.
    EXPECT_EQ(frmWait.GetProgress(), 40);
    // Undoes the busy level the plugin raised, so the window is left idle.
    frmWait.DoHide(false);
}

TEST_F(PluginLoad, RejectedLibrariesAreUnloadedSilently)
{
    const QByteArray junk(4096, 'j');
    struct Case
    {
        const char *name;
        QString variant;
        QFile::Permissions writableBy; ///< added to the copy's permissions
        QStringList events;
    };
    const Case cases[] = {
        {"wrong signature: unloaded before InitializeLib", u"badsig"_s, {}, {u"badsig:load"_s, u"badsig:unload"_s}},
        {"no LibInfo", u"noinfo"_s, {}, {u"noinfo:load"_s, u"noinfo:unload"_s}},
        {"wrong answer of InitializeLib: unloaded after it",
         u"badinit"_s,
         {},
         {u"badinit:load"_s, u"badinit:init"_s, u"badinit:unload"_s}},
        {"InitializeLib throws", u"throwinit"_s, {}, {u"throwinit:load"_s, u"throwinit:init"_s, u"throwinit:unload"_s}},
        {"writable by others: never loaded", u"good"_s, QFile::WriteOther, {}},
        {"writable by its group: never loaded", u"good"_s, QFile::WriteGroup, {}},
        {"not a library", QString(), {}, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        QTemporaryDir dir;
        // Each case gets its own program folder, holding only that case's file.
        AppPaths::init(dir.path(), configDir.path());
        const QString path = dir.filePath(u"p%1.gmp"_s.arg(++n));
        if (c.variant.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(junk);
        } else {
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(GMR_TEST_PLUGIN_DIR "/libgmrtestplugin_") + c.variant + u".so"_s, path));
            ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | c.writableBy));
        }
        // Every field starts non-null, to prove that a rejection clears all three.
        TPluginLib lib{reinterpret_cast<void *>(1), reinterpret_cast<void *>(2), reinterpret_cast<void *>(3)};
        LoadPlugin({}, lib);
        EXPECT_EQ(lib.handle, nullptr);
        EXPECT_EQ(lib.Run, nullptr);
        EXPECT_EQ(lib.ShowFrame, nullptr);
        // A rejected library must not stay mapped: only badsig, noinfo, badinit and throwinit were
        // ever loaded, and each reports an unload.
        EXPECT_FALSE(mapped(path));
        EXPECT_EQ(g_events, c.events);
    }
}

TEST_F(PluginLoad, ASymbolicLinkIsTrustedOnlyWhenTheLinkAndItsTargetAre)
{
    constexpr uid_t kNobody = 65534;
    struct Case
    {
        const char *name;
        QFile::Permissions targetPerms;
        bool linkOfAnotherUser;
        bool loaded;
    };
    const QFile::Permissions trusted = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const Case cases[] = {
        {"own link to a trusted file", trusted, false, true},
        {"own link to a group-writable file", trusted | QFile::WriteGroup, false, false},
        {"another user's link to a trusted file", trusted, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        QTemporaryDir elsewhere;
        QTemporaryDir dir;
        AppPaths::init(dir.path(), configDir.path());
        const QString target = elsewhere.filePath(u"lib.so"_s);
        ASSERT_TRUE(QFile::copy(QStringLiteral(GMR_TEST_PLUGIN_DIR "/libgmrtestplugin_good.so"), target));
        ASSERT_TRUE(QFile::setPermissions(target, c.targetPerms));
        const QString link = dir.filePath(u"plugin.gmp"_s);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        // lchown changes the owner of the link itself, not its target. That needs root, so without
        // it the case is skipped.
        if (c.linkOfAnotherUser && ::lchown(QFile::encodeName(link).constData(), kNobody, kNobody) != 0)
            GTEST_SKIP() << "giving the link to another user needs root";
        TPluginLib lib;
        LoadPlugin({}, lib);
        // A link is loaded only when both the link and its target pass the ownership and
        // permission checks.
        EXPECT_EQ(lib.handle != nullptr, c.loaded);
        EXPECT_EQ(g_events.contains(u"good:init"_s), c.loaded);
    }
}

TEST_F(PluginLoad, AFolderOthersMayWriteIsRefusedWhereverTheFileLies)
{
    struct Case
    {
        const char *name;
        QFile::Permissions programDirExtra;
        QFile::Permissions targetDirExtra; ///< the folder a link's target lies in; none: no link
        bool loaded;
    };
    // ReadOwner is never an extra permission here, so a non-zero targetDirExtra marks a case where
    // the plugin is a link.
    const QFile::Permissions link = QFile::ReadOwner; // a marker: the plugin is a link into another folder
    const Case cases[] = {
        {"program folder its group may write", QFile::WriteGroup | QFile::ExeGroup, {}, false},
        {"program folder others may write", QFile::WriteOther | QFile::ExeOther, {}, false},
        {"link into a folder others may write", {}, link | QFile::WriteOther | QFile::ExeOther, false},
        {"link into a folder its group may write", {}, link | QFile::WriteGroup | QFile::ExeGroup, false},
        {"link into a folder only its owner writes", {}, link, true},
    };
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        AppPaths::init(dir.path(), configDir.path());
        const QString plugin = dir.filePath(u"plugin.gmp"_s);
        const bool linked = c.targetDirExtra.toInt() != 0;
        const QString file = linked ? elsewhere.filePath(u"lib.so"_s) : plugin;
        ASSERT_TRUE(QFile::copy(QStringLiteral(GMR_TEST_PLUGIN_DIR "/libgmrtestplugin_good.so"), file));
        // The file itself stays unwritable by group and others, so only the folder permissions
        // decide each case.
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        if (linked) {
            ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(plugin).constData()), 0);
        }
        // The folder permissions are set after copying, and ExeOwner keeps both folders enterable.
        // A writable program folder is refused, and so is a writable folder that holds a link's
        // target.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), ownerOnly | c.programDirExtra));
        ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), ownerOnly | c.targetDirExtra));
        TPluginLib lib;
        LoadPlugin({}, lib);
        EXPECT_EQ(lib.handle != nullptr, c.loaded);
        EXPECT_EQ(g_events.contains(u"good:init"_s), c.loaded);
    }
}

TEST_F(PluginLoad, TheFileCheckedIsTheFileLoaded)
{
    // While the splash shows the plugin's name, the file under that name is swapped: for one that fails
    // the check, and for one that passes it but would be rejected. Either way the checked file is loaded.
    struct Case
    {
        const char *name;
        QString swappedIn;
        QFile::Permissions perms;
    };
    const QFile::Permissions trusted = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const Case cases[] = {
        {"a group-writable library", u"badinit"_s, trusted | QFile::WriteGroup},
        {"a library with the wrong signature", u"badsig"_s, trusted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        QTemporaryDir dir;
        AppPaths::init(dir.path(), configDir.path());
        const QString path = dir.filePath(u"plugin.gmp"_s);
        ASSERT_TRUE(QFile::copy(QStringLiteral(GMR_TEST_PLUGIN_DIR "/libgmrtestplugin_good.so"), path));
        ASSERT_TRUE(QFile::setPermissions(path, trusted));
        // The callback runs while the splash shows the plugin's name, after the file was checked.
        // It replaces that name with another library through an atomic rename.
        const auto swap = [&](const QString &) {
            const QString other = dir.filePath(u"other"_s);
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(GMR_TEST_PLUGIN_DIR "/libgmrtestplugin_") + c.swappedIn + u".so"_s, other));
            ASSERT_TRUE(QFile::setPermissions(other, c.perms));
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        };
        TPluginLib lib;
        LoadPlugin(swap, lib);
        // The original good library is still the one loaded and initialised, so the loader uses
        // the file it checked and not what the name points to later.
        EXPECT_NE(lib.handle, nullptr);
        EXPECT_EQ(g_events, (QStringList{u"good:load"_s, u"good:init"_s}));
    }
}

TEST_F(PluginLoad, OnlyTheFirstFileByNameIsTried)
{
    // b.gmp would load, but a.gmp sorts first. Only a.gmp is tried, and its rejection leaves
    // nothing loaded.
    put(u"good"_s, u"b.gmp"_s);
    put(u"badsig"_s, u"a.gmp"_s);
    TPluginLib lib;
    load(lib);
    EXPECT_EQ(lib.handle, nullptr);
    EXPECT_EQ(g_events, (QStringList{u"badsig:load"_s, u"badsig:unload"_s}));
}

TEST_F(PluginLoad, NoPluginCostsNoWait)
{
    // A name ending in .gmp.bak is not taken as a plugin.
    put(u"good"_s, u"plugin.gmp.bak"_s);
    // The stale handle must be cleared even when no plugin is found.
    TPluginLib lib{reinterpret_cast<void *>(1), nullptr, nullptr};
    EXPECT_LT(load(lib), 300);
    EXPECT_EQ(lib.handle, nullptr);
    // With no plugin, there is no progress text, no library events and no 300 ms wait.
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(g_events.isEmpty());
}
