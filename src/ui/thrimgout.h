#pragma once

#include <QImage>
#include <QSize>
#include <QStringList>
#include <QThread>

/// The thumbnail worker of the attached-files frame. For each file, in list order: a ".jpg" file (any
/// letter case) is decoded scaled straight to the thumbnail's size and drawn centred on white; for any
/// other file, and for a picture that cannot be decoded, the frame is asked for the file's icon (icons
/// are made on the main thread). Results arrive through queued signals carrying the run's number, so the
/// frame drops those of a run it has stopped.
class TThrImgOut final : public QThread
{
    Q_OBJECT

public:
    TThrImgOut(int run, QStringList files, QSize size, QObject *parent = nullptr);
    ~TThrImgOut() override;

    /// A picture scaled to fit `size` (k = width ratio for a landscape picture, else height ratio), centred
    /// on a white square; a null image when the file cannot be decoded.
    static QImage Thumbnail(const QString &path, QSize size);
    /// `image` of any size drawn the same way.
    static QImage Fit(const QImage &image, QSize size);
    /// True for the files shown with their picture: extension ".jpg" in any letter case.
    static bool IsPicture(const QString &path);

signals:
    void thumbnailReady(int run, int index, const QImage &image);
    void iconWanted(int run, int index);

protected:
    void run() override;

private:
    const int m_run;
    const QStringList m_files;
    const QSize m_size;
};
