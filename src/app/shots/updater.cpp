#include "app/shots/shots.h"

#include "platform/gui/messageboxes.h"
#include "updater/frmmain.h"
#include "updater/payload.h"
#include "updater/release.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Answers every box with OK unseen, so the run's final message does not stop the tool.
class QuietBoxes final : public gui::MessageBoxes
{
public:
    gui::Button exec(QWidget *, const gui::Box &) override { return gui::Button::Ok; }
};

void clickNext(updater::TfrmMain &frm)
{
    frm.findChild<QPushButton *>(u"btNext"_s)->click();
}

} // namespace

GMR_SHOT(updater_pages)
{
    const TMemPayload none;
    {
        updater::TfrmMain frm(CurrentRelease(), none, u"/home/master/Gildmore"_s);
        shots::save(frm, u"updater_1_release"_s);
        clickNext(frm);
        shots::save(frm, u"updater_2_folder"_s);
    }

    // The log page after a run over a copy of the demo folder, with a program file the release accepts.
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    if (!QFile::copy(QDir(ctx.programDir).filePath(u"gmr.mdb"_s), dir + u"gmr.mdb"_s))
        throw std::runtime_error("cannot copy the demo database");
    QFile program(dir + QLatin1StringView(kProgramResource));
    if (!program.open(QIODevice::WriteOnly) || program.write("old program") < 0)
        throw std::runtime_error("cannot write a program file");
    program.close();
    TRelease release = CurrentRelease();
    release.ProgVersions = {QString()}; // the stand-in program carries no version block
    TMemPayload payload;
    payload.add(QLatin1StringView(kProgramResource), "new program");
    QuietBoxes boxes;
    const gui::ScopedBoxes quiet(boxes);
    updater::TfrmMain frm(release, payload, tmp.path());
    frm.PasswordSetting = [] { return QString(); };
    frm.Finish = [](int) {};
    clickNext(frm);
    clickNext(frm);
    shots::save(frm, u"updater_3_log"_s);
}
