#include "core/startup.h"
#include "updater/frmmain.h"
#include "updater/payload.h"
#include "updater/release.h"

#include <QApplication>
#include <QDir>

using namespace Qt::Literals::StringLiterals;

// The update program: one wizard; the exit code is 0 after a completed update (or none started).
int main(int argc, char **argv)
{
    PreferRussianLocale();
    QApplication app(argc, argv);
    // As in gmr: the folders, and the per-user settings that hold the database password setting.
    InitSharedHelpers();
    InitDesktop();
    QApplication::setApplicationName(u"Gildmore update"_s);
    updater::TfrmMain frmMain(CurrentRelease(), EmbeddedPayload(),
                              updater::DefaultProgramDir(QCoreApplication::applicationDirPath(), QDir::homePath()));
    frmMain.show();
    QApplication::exec();
    return frmMain.ExitCode();
}
