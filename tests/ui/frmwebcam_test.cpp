/*
 * Tests the webcam window and its error text against a fake capture backend in place of a real
 * camera. Each test gets a fresh temporary directory for the application paths, GUI fakes for the
 * clock and message boxes, and a new window. `showWith` applies options and layout, then shows and
 * activates the window, whose activation connects to the camera; each test waits for that to
 * settle before it clicks any buttons. Photo and video files land in the temporary directory and
 * are checked on disk.
 */
#include "ui/frmwebcam.h"

#include "core/paths.h"
#include "platform/capture/fakecamera.h"
#include "support/guifakes.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

class FrmWebCam : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points the application paths into the temporary directory, so every file the window
        // writes, photos included, stays inside it and goes when the test ends.
        AppPaths::init(m_dir.path() + u'/', m_dir.path() + u"/config"_s);
        cam = std::make_unique<TfrmWebCam>();
    }

    /// Shows the window as `ShowModal` lays it out and waits until its activation has ended in `settled`
    /// (by default: connected to the camera, the window enabled again).
    void showWith(int options, const std::function<bool()> &settled = {})
    {
        cam->WebCamOptions = options;
        // The options must be set before the layout is applied, because the layout decides which
        // rows are visible.
        cam->ApplyLayout();
        cam->show();
        cam->activateWindow();
        const auto connected = [&] { return cam->Connected() && cam->isEnabled(); };
        // Polls for up to 5000 ms; a custom `settled` replaces the default wait when no connection
        // can ever come.
        ASSERT_TRUE(QTest::qWaitFor(settled ? settled : connected, 5000))
            << "the window's activation did not settle; caption: " << cam->PreviewCaption().toStdString();
    }

    QTemporaryDir m_dir;
    test::GuiFakes fakes;
    capture::FakeBackend camera;
    // Installs the fake as the capture backend while the fixture lives; members are destroyed in
    // reverse order, so `cam` goes before the backend is uninstalled and the fake outlives both.
    capture::ScopedBackend installed{camera};
    std::unique_ptr<TfrmWebCam> cam;
};

} // namespace

TEST(WebCamErrorText, CodeInEightUpperCaseHexDigits)
{
    // Form 1 puts a leading sentence before the code, form 2 puts a line break after it, and form
    // 3 gives no text.
    EXPECT_EQ(TfrmWebCam::MakeErrorText(capture::kEFail, u"нет"_s, 1),
              u"Не удалось подключится к камере. Ошибка 80004005h. нет"_s);
    EXPECT_EQ(TfrmWebCam::MakeErrorText(0xABC, u"нет"_s, 2), u"Ошибка 00000ABCh. \nнет"_s);
    EXPECT_EQ(TfrmWebCam::MakeErrorText(1, u"нет"_s, 3), QString());
}

TEST_F(FrmWebCam, AllOptionsWithoutHooksShowEveryRow)
{
    // The fixed clock makes the suggested photo name, built from the current moment, known in
    // advance.
    fakes.clock.setNow(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    showWith(TfrmWebCam::woAudio | TfrmWebCam::woRecord | TfrmWebCam::woSettings | TfrmWebCam::woAutoConnect);
    EXPECT_TRUE(cam->Connected());
    EXPECT_TRUE(cam->fneFoto->isVisible());
    EXPECT_TRUE(cam->fneVideo->isVisible());
    EXPECT_TRUE(cam->btRec->isVisible());
    EXPECT_TRUE(cam->btCfg->isVisible());
    EXPECT_EQ(cam->cbAudio->itemText(0), u"Нет"_s);
    EXPECT_EQ(cam->cbAudio->currentIndex(), 1); // the first device with option 1
    EXPECT_EQ(cam->fneFoto->text(), AppPaths::programDir() + u"2024-05-06-07-08-09.jpg"_s);

    // Without a photo-name hook the photo goes to the box's name, and the done hook hears it.
    QString done;
    cam->OnFotoDone = [&](const QString &name) { done = name; };
    QTest::mouseClick(cam->btFoto, Qt::LeftButton);
    // With no photo-name hook, the done hook receives the path from the box, and the file is
    // really written.
    EXPECT_EQ(done, cam->fneFoto->text());
    EXPECT_TRUE(QFileInfo::exists(done));

    // Recording starts and stops; the button blinks only while it runs.
    QTest::mouseClick(cam->btRec, Qt::LeftButton);
    EXPECT_TRUE(cam->btRec->isChecked());
    EXPECT_TRUE(cam->tmrRecBtn->isActive());
    // Settings are locked while recording runs.
    EXPECT_FALSE(cam->btCfg->isEnabled());
    QTest::mouseClick(cam->btRec, Qt::LeftButton);
    EXPECT_FALSE(cam->btRec->isChecked());
    // Stopping the recording leaves a non-empty video file.
    EXPECT_TRUE(QFileInfo(cam->fneVideo->text()).size() > 0);

    QTest::mouseClick(cam->btStop, Qt::LeftButton);
    EXPECT_FALSE(cam->Connected());
    EXPECT_FALSE(cam->btFoto->isEnabled());
}

TEST_F(FrmWebCam, NoCameraSaysSo)
{
    camera.setNoDevices(true);
    // Without a device the default "connected" wait can never succeed, so the test waits for the
    // caption to change from its initial text instead.
    showWith(TfrmWebCam::woAutoConnect, [&] { return cam->PreviewCaption() != u"Просмотр"_s && cam->isEnabled(); });
    EXPECT_EQ(cam->PreviewCaption(), u"Камера не найдена."_s);
    EXPECT_EQ(cam->cbVideo->count(), 0);
    EXPECT_FALSE(cam->btPlay->isEnabled());
    EXPECT_FALSE(cam->btFoto->isEnabled());
}

TEST_F(FrmWebCam, PhotoThatCannotBeWrittenIsReported)
{
    showWith(TfrmWebCam::woAutoConnect);
    cam->fneFoto->setText(m_dir.path() + u"/missing/folder/x.jpg"_s);
    bool called = false;
    cam->OnFotoDone = [&](const QString &) { called = true; };
    QTest::mouseClick(cam->btFoto, Qt::LeftButton);
    EXPECT_FALSE(called);
    ASSERT_FALSE(fakes.boxes.texts().isEmpty());
    // A write failure uses the second text form: code, then a line break.
    EXPECT_TRUE(fakes.boxes.texts().constLast().startsWith(u"Ошибка 80004005h. \n"_s));
}
