/*
 * Checks that capture::backend() returns what ScopedBackend installs, then drives a FakeBackend
 * session through it. The session covers the preview, grabbing in two formats, recording to a
 * file, and a connect that fails once the fake reports no devices. The second test deletes the
 * panel that parents the preview before the session, which must still grab and then be destroyed.
 */
#include "platform/capture/fakecamera.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(FakeCamera, YieldsFramesAndRecordsThroughTheInstalledBackend)
{
    capture::FakeBackend fake;
    const capture::ScopedBackend installed(fake);
    capture::Backend &backend = capture::backend();
    ASSERT_EQ(&backend, &fake);
    ASSERT_EQ(backend.videoInputs().size(), 1);

    QWidget panel;
    QString error;
    auto session = backend.connect(backend.videoInputs().first(), std::nullopt, &panel, &error);
    ASSERT_NE(session, nullptr) << error.toStdString();
    EXPECT_EQ(session->preview()->parent(), &panel);
    EXPECT_EQ(session->grab().size(), QSize(640, 480));
    // Format 1 is 1280×720, so the next grab follows the format change.
    session->setFormat(session->formats().at(1));
    EXPECT_EQ(session->grab().size(), QSize(1280, 720));
    EXPECT_EQ(session->format().caption(), u"1280 × 720, 15 кадр/с, RGB24"_s);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"v.avi"_s);
    EXPECT_EQ(session->startRecording(path), QString());
    EXPECT_TRUE(session->recording());
    EXPECT_EQ(session->stopRecording(), QString());
    EXPECT_FALSE(session->recording());
    EXPECT_GT(QFile(path).size(), 0);
    // A folder that does not exist makes startRecording return an error text, not an empty one.
    EXPECT_NE(session->startRecording(dir.filePath(u"no/such/folder/v.avi"_s)), QString());

    fake.setNoDevices(true);
    EXPECT_TRUE(backend.videoInputs().isEmpty());
    // With no devices, connecting by a device id returns null and fills error.
    EXPECT_EQ(backend.connect({"fake-video", {}}, std::nullopt, &panel, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST(FakeCamera, PanelGoingFirstLeavesTheSessionSafe)
{
    capture::FakeBackend fake;
    auto panel = std::make_unique<QWidget>();
    QString error;
    auto session = fake.connect(fake.videoInputs().first(), std::nullopt, panel.get(), &error);
    panel.reset();
    EXPECT_FALSE(session->grab().isNull());
    session.reset();
}
