// Thumbnails of the attached-files frame: 200 JPEG photos of 2000 × 1500 listed and drawn until every entry
// shows its picture, against a plain loop that decodes and scales the same files with
// QImageReader::setScaledSize on one thread.
#include "benchdb.h"
#include "core/paths.h"
#include "ui/framdbflslst.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The floor of one keeps at least one photo to write and wait for when the item count is below
// 500.
const int kPhotos = std::max(1, bench::itemCount() / 500); // 200 photos for 100,000 items
constexpr int kRuns = 3;
constexpr QSize kPhotoSize(2000, 1500);
// The box each thumbnail fits into; with KeepAspectRatio a 2000 × 1500 photo scales to 64 × 48.
constexpr QSize kThumb(64, 64);
// The same item number picks the folder the photos are written to and the item the frame is shown
// for, so both must stay in step.
constexpr int kItem = 1;

void writePhotos(const QString &folder)
{
    QDir().mkpath(folder);
    // One image is reused for every photo; each pass fills the whole rectangle, so nothing carries
    // over from the previous photo.
    QImage img(kPhotoSize, QImage::Format_RGB32);
    for (int i = 0; i < kPhotos; ++i) {
        QPainter p(&img);
        QLinearGradient ramp(0, 0, kPhotoSize.width(), kPhotoSize.height());
        ramp.setColorAt(0, QColor::fromHsv((i * 7) % 360, 120, 230));
        ramp.setColorAt(1, QColor::fromHsv((i * 13) % 360, 200, 90));
        p.fillRect(img.rect(), ramp);
        p.setPen(QPen(Qt::white, 40));
        p.drawEllipse(QRect(500, 300, 1000, 900));
        p.end();
        // The index is zero-padded to three digits, as in "photo 007.jpg", so the name-sorted
        // listing in main keeps the order of creation.
        img.save(folder + u"photo %1.jpg"_s.arg(i, 3, 10, QChar(u'0')), "JPG", 90);
    }
}

bool allShown(const TframDBFlsLst &frame)
{
    // An entry count short of kPhotos means the frame has not listed every file yet.
    if (frame.lv->count() != kPhotos)
        return false;
    for (int i = 0; i < frame.lv->count(); ++i) {
        // Any entry whose kind is not Picture still lacks its drawn thumbnail.
        if (frame.lv->item(i)->data(TframDBFlsLst::ThumbKindRole).toInt() != int(TframDBFlsLst::ThumbKind::Picture))
            return false;
    }
    return true;
}

double frameRun()
{
    TframDBFlsLst frame;
    frame.resize(800, 600);
    frame.show();
    QElapsedTimer t;
    // The clock starts after show, so creating and showing the window are not timed.
    t.start();
    frame.SetItem(kItem);
    // The wait has no time limit; each pass blocks at most 5 ms for events so thumbnails produced
    // in the background get delivered.
    while (!allShown(frame))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(t.nsecsElapsed()) / 1e6;
}

double plainRun(const QStringList &files)
{
    QElapsedTimer t;
    t.start();
    qint64 pixels = 0;
    for (const QString &path : files) {
        QImageReader reader(path);
        const QSize full = reader.size();
        reader.setScaledSize(full.scaled(kThumb, Qt::KeepAspectRatio));
        // A read that fails gives a null image of width 0, so the sum stays 0 only if nothing
        // decoded.
        pixels += reader.read().width();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (pixels == 0)
        std::printf("no picture decoded\n");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // AppPaths must be set before ItemFolder so the photos land inside the temporary folder.
    AppPaths::init(dir.path() + u"/program"_s, dir.path() + u"/config"_s);
    const QString folder = TframDBFlsLst::ItemFolder(kItem);
    writePhotos(folder);
    QStringList files;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        files.append(folder + name);

    double ours = std::numeric_limits<double>::max();
    double base = std::numeric_limits<double>::max();
    // Each side keeps its best of three runs; 300 ms against 100 ms prints a ratio of 3.00.
    for (int run = 0; run < kRuns; ++run) {
        base = std::min(base, plainRun(files));
        ours = std::min(ours, frameRun());
    }
    std::printf("BENCH thumbnails_200_jpeg: ratio %.2f (%.1f ms vs %.1f ms)\n", ours / base, ours, base);
    return 0;
}
