#include "ui/startup.h"

#include "core/appicon.h"
#include "core/dm.h"
#include "ui/frmsplh.h"
#include "core/frmwait.h"
#include "core/login.h"
#include "core/paths.h"
#include "core/pluginload.h"
#include "core/printhooks.h"
#include "core/runlock.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/updchk.h"
#include "printing/fiscalpart.h"
#include "printing/frmprn.h"
#include "printing/rdm.h"
#include "ui/frmauth.h"
#include "ui/frmcfg.h"
#include "ui/frmmain.h"
#include "ui/windowregistry.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QScopeGuard>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The objects the start-up creates, freed most recently created first.
class TOwned final
{
public:
    ~TOwned()
    {
        while (!m_objects.empty())
            m_objects.pop_back();
    }
    /// Creates the registered window of a step; an empty slot (a window not built yet) creates nothing.
    void create(const TWindowRegistry::Factory &factory)
    {
        if (factory)
            keep(factory());
    }
    void keep(std::unique_ptr<QObject> object) { m_objects.push_back(std::move(object)); }
    template<class T, class... Args> T *make(Args &&...args)
    {
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        T *raw = object.get();
        m_objects.push_back(std::move(object));
        return raw;
    }

private:
    std::vector<std::unique_ptr<QObject>> m_objects;
};

} // namespace

int RunGmr(const TStartupOptions &options)
{
    // Unit set-up: formats, folders (the configuration folder is made when missing), the per-user
    // settings, the current user; the database drivers.
    InitSharedHelpers(options.ProgramDir);
    InitDesktop();
    RegisterDrivers();
    InstallPrintHooks();
    TWindowRegistry &windows = Windows();
    windows = TWindowRegistry();
    RegisterWindows(windows);
    // The update check with its timer, stopped until the main window is up.
    TUpdChk updChk;
    // An accepted plugin stays loaded until the process ends.
    static TPluginLib pluginLib;

    // Several users and computers run gmr from one folder; the updater waits for none of them to hold
    // this. A folder where the lock file cannot be made still runs.
    TRunLock runLock;
    runLock.tryLock(AppPaths::programDir(), TRunLock::Mode::Shared);

    QApplication::setQuitOnLastWindowClosed(false);
    if (windows.LoadLRStrings)
        windows.LoadLRStrings();
    ShowSplh(QString::fromLatin1(kAppName), u" Выполняется запуск..."_s, AppIcon(), u"ПО для ювелирной мастерской"_s);
    // Every way out closes the splash (a failed opening included).
    const auto hideSplash = qScopeGuard([] { HideSplh(); });

    std::optional<int> exitCode;
    bool inEventLoop = false;
    TDM dm;
    TDM *const previousDM = installDM(&dm);
    const auto restoreDM = qScopeGuard([previousDM] { installDM(previousDM); });
    // Before the event loop the start-up returns on its own; asking a loop to quit that is not running
    // would end the next one (the login dialog's) at once.
    dm.Terminate = [&exitCode, &inEventLoop](int code) {
        if (!exitCode)
            exitCode = code;
        if (inEventLoop)
            QCoreApplication::exit(code);
    };

    // The report data module (made after the login) goes after the windows and before the data module.
    std::unique_ptr<TRDM> rdm;
    const auto dropRDM = qScopeGuard([] { SetRDM(nullptr); });
    TOwned owned;
    // The reference-book, tree and search windows are made when first used and kept with the others.
    windows.Keep = [&owned](std::unique_ptr<QObject> object) { owned.keep(std::move(object)); };
    const auto stopKeeping = qScopeGuard([&windows] { windows.Keep = nullptr; });
    // The tree window, made on first use, registers itself as the data module's picker; it goes first.
    dm.SetTreeHBLink(&TreeHBOnUse());
    const auto unlinkTree = qScopeGuard([&dm] { dm.SetTreeHBLink(nullptr); });
    // The fiscal part (its dialog, report 9, the register) goes before the report data module it hooks
    // into.
    std::unique_ptr<TFiscalPart> fiscal;
    TfrmMain *frmMain = owned.make<TfrmMain>();
    owned.make<TfrmWait>();
    owned.create(windows.LoadFromFile);
    TfrmAuth *frmAuth = owned.make<TfrmAuth>();

    if (!dm.OpenDB())
        return exitCode.value_or(1);

    // The settings window is made when first opened; until then its readers take the stores' values.
    LoadLiveCfg(frmMain);
    updChk.SetDataModule(&dm.DB, &dm.qrDBInfo);
    updChk.ReadUpdData(&dm.qrDBInfo);
    LoadPlugin({}, pluginLib);

    CurrentUser().Name = frmAuth->Login();
    frmMain->ApplyUsrPrm();
    frmMain->setWindowTitle(QString::fromLatin1(kAppName) + u" - ["_s + CurrentUser().Name + u"]"_s);
    rdm = std::make_unique<TRDM>(dm);
    SetRDM(rdm.get());
    HideSplh();
    if (CurrentUser().Name.isEmpty())
        return 0;

    const QPointer<TfrmMain> mainWindow(frmMain);
    updChk.ShowUpdAvl = [mainWindow](bool avl) {
        if (mainWindow)
            mainWindow->ShowUpdAvl(avl);
    };
    updChk.ShowUpdAvl(updChk.UpdAvl());
    updChk.Cfg = TUpdChkCfg::load();
    updChk.Timer().Enable(true);
    // Report 9 and the fiscal shift operations; the fiscal controls follow the settings and the register
    // is connected when it is switched on (a failure shows when fiscal printing is used). The print
    // dialog is made when first opened.
    if (windows.Prn)
        fiscal = std::make_unique<TFiscalPart>(*rdm);
    else
        RunUpdateFRControls();
    owned.create(windows.DMDK);
    owned.create(windows.WebCam);

    // The event loop runs until the main window closes; its close posts every pending edit.
    QApplication::setQuitOnLastWindowClosed(true);
    frmMain->show();
    if (options.MainShown)
        options.MainShown(*frmMain);
    if (exitCode)
        return *exitCode;
    inEventLoop = true;
    const int loopCode = QApplication::exec();
    inEventLoop = false;
    return exitCode.value_or(loopCode);
}
