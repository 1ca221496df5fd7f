#include "platform/base/fileversioninfo.h"
#include "updater/release.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

// updater-checkpayload PROGRAM: the build step that refuses to embed a program whose version block is
// not the release's new version (exit code 1).
int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err << "usage: updater-checkpayload PROGRAM\n";
        return 2;
    }
    ver::TFileVersionInfo info;
    info.setFileName(args.at(1));
    const QString version = info.lastValue(u"FileVersion"_s);
    if (version != CurrentRelease().NewProgVersion) {
        err << args.at(1) << " carries version \"" << version << "\", the release installs \""
            << CurrentRelease().NewProgVersion << "\" (src/updater/release.cpp)\n";
        return 1;
    }
    return 0;
}
