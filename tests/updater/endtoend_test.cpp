#include "core/exever.h"
#include "platform/base/fileversioninfo.h"
#include "support/guifakes.h"
#include "support/widgettest.h"
#include "updater/frmmain.h"
#include "updater/installation.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace test;

// The real release and the real payload (the gmr built with the project, embedded as the updater embeds
// it) over an installation made by the maintenance tool, with a gmr of an accepted older version.
TEST(UpdaterEndToEnd, InstallsTheBuiltGmrOverAnOlderInstallation)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    QProcess dbtool;
    dbtool.start(QStringLiteral(GMR_DBTOOL_FILE), {u"create"_s, dir + u"gmr.mdb"_s});
    ASSERT_TRUE(dbtool.waitForFinished(60000));
    ASSERT_EQ(dbtool.exitCode(), 0) << dbtool.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::copy(QStringLiteral(GMR_OLD_EXE_FILE), dir + u"gmr"_s));

    ver::TFileVersionInfo info;
    info.setFileName(dir + u"gmr"_s);
    ASSERT_TRUE(CurrentRelease().ProgVersions.contains(info.lastValue(u"FileVersion"_s)));

    const std::optional<QByteArray> program = EmbeddedPayload().resource(u"gmr"_s);
    ASSERT_TRUE(program && !program->isEmpty());
    {
        GuiFakes fakes;
        updater::TfrmMain frm(CurrentRelease(), EmbeddedPayload(), tmp.path());
        frm.PasswordSetting = [] { return QString(); };
        int finished = -1;
        frm.Finish = [&](int code) { finished = code; };
        frm.show();
        QTest::mouseClick(findByName<QPushButton>(&frm, u"btNext"_s), Qt::LeftButton);
        QTest::mouseClick(findByName<QPushButton>(&frm, u"btNext"_s), Qt::LeftButton);
        EXPECT_EQ(fakes.boxes.texts(), QStringList{u"Обновление прошло успешно!"_s});
        EXPECT_EQ(finished, 0);
    }

    // The installed program reports the new version as gmr itself reads it.
    SetExeFileName(dir + u"gmr"_s);
    EXPECT_EQ(GetExeVerStr(), CurrentRelease().NewProgVersion);
    SetExeFileName({});
    EXPECT_EQ(readAll(dir + u"gmr"_s), *program);
    EXPECT_TRUE(QFileInfo(dir + u"gmr"_s).isExecutable());

    // The updater program carries the same payload as the one installed here.
    const QByteArray updater = readAll(QStringLiteral(GMR_UPDATER_FILE));
    const qsizetype at = updater.indexOf(program->left(4096));
    ASSERT_GE(at, 0);
    EXPECT_EQ(QCryptographicHash::hash(updater.mid(at, program->size()), QCryptographicHash::Md5),
              QCryptographicHash::hash(*program, QCryptographicHash::Md5));
}
