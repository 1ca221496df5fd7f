#include "app/shots/shots.h"

#include "core/paths.h"
#include "platform/capture/fakecamera.h"
#include "ui/framdbflslst.h"
#include "ui/frmloadfromfile.h"
#include "ui/frmwebcam.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadialGradient>

using namespace Qt::Literals::StringLiterals;

namespace {

// A demo item key whose folder the shot fills; high enough not to meet a demo item's own files.
constexpr int kShotItem = 990001;

/// A photo-like picture: a gold ring of the given hue on a light background.
QImage ringPhoto(int hue, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient back(size.width() / 2.0, size.height() / 2.0, size.width() * 0.7);
    back.setColorAt(0, QColor(0xfb, 0xf8, 0xf2));
    back.setColorAt(1, QColor(0xc8, 0xc0, 0xb4));
    p.fillRect(img.rect(), back);
    const QRectF ring(size.width() * 0.25, size.height() * 0.2, size.width() * 0.5, size.height() * 0.6);
    p.setPen(QPen(QColor::fromHsv(hue, 170, 210), size.height() * 0.09));
    p.drawEllipse(ring);
    p.setPen(QPen(QColor::fromHsv(hue, 90, 250), size.height() * 0.02));
    p.drawEllipse(ring.adjusted(-4, -4, 4, 4));
    return img;
}

} // namespace

GMR_SHOT(load_from_file)
{
    TfrmLoadFromFile frm;
    frm.fneFileName->setText(QDir(ctx.programDir).filePath(u"Поставка 2024-05.xlsx"_s));
    frm.adjustSize();
    shots::save(frm, u"load_from_file"_s);
}

GMR_SHOT(files_frame)
{
    const QString folder = TframDBFlsLst::ItemFolder(kShotItem);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const std::pair<const char *, int> photos[] = {
        {"Кольцо - 2024-05-06 10-15-00 (0001).jpg", 40},
        {"Кольцо - 2024-05-06 10-15-00 (0002).jpg", 30},
        {"WebCam - 2024-05-07 12-01-44 (0512).jpg", 45},
        {"Эскиз серьги.jpg", 10},
    };
    for (const auto &[name, hue] : photos)
        ringPhoto(hue, QSize(2000, 1500)).save(folder + QString::fromUtf8(name), "JPG", 85);
    ringPhoto(50, QSize(300, 400)).save(folder + u"Сертификат.png"_s, "PNG");
    QFile note(folder + u"Описание камней.txt"_s);
    if (note.open(QIODevice::WriteOnly))
        note.write("Вставки: фианит 3 шт.\n");
    note.close();

    TframDBFlsLst frame;
    frame.resize(640, 380);
    frame.SetItem(kShotItem);
    for (int i = 0; i < 200 && frame.ImgOutRunning(); ++i)
        shots::settle(10);
    shots::settle(100);
    shots::save(frame, u"files_frame"_s);
    frame.HideItem();
    QDir(folder).removeRecursively();
}

/// Lays the window out for its options, shows it on the fake camera and saves it once connected.
static void saveWebCam(TfrmWebCam &frm, QSize size, const QString &name)
{
    frm.ApplyLayout();
    frm.resize(size);
    frm.show();
    frm.activateWindow();
    shots::settle(300);
    shots::save(frm, name);
}

GMR_SHOT(webcam)
{
    capture::FakeBackend camera;
    const capture::ScopedBackend installed(camera);
    TfrmWebCam frm;
    frm.WebCamOptions = TfrmWebCam::woAudio | TfrmWebCam::woRecord | TfrmWebCam::woSettings | TfrmWebCam::woAutoConnect;
    saveWebCam(frm, QSize(640, 560), u"webcam"_s);

    // As the files frame opens it: connect at once, the photo's name comes from the frame.
    TfrmWebCam forFiles;
    forFiles.WebCamOptions = TfrmWebCam::woAutoConnect;
    forFiles.OnGetFotoName = [](QString &) {};
    saveWebCam(forFiles, QSize(560, 484), u"webcam_files"_s);
}
