#pragma once

#include <QPixmap>
#include <QSize>

#include <vector>

class QIcon;
class QPainter;
class QPoint;

namespace gui {

/// Images of one size addressed by index (tool buttons, tabs, list entries, grid marks). An image
/// of another size is scaled to fit, keeping its proportions, centred on a transparent square.
class ImageList
{
public:
    explicit ImageList(QSize size = QSize(16, 16));

    QSize size() const { return m_size; }
    int count() const { return int(m_images.size()); }

    /// Appends an image; returns its index.
    int add(const QPixmap &image);
    int add(const QIcon &icon);
    /// Replaces image `index`; false (nothing changed) when there is no such image.
    bool replace(int index, const QPixmap &image);
    /// Removes image `index`; the images behind it move up by one.
    void remove(int index);
    /// Keeps the first `count` images.
    void truncate(int count);
    void clear() { m_images.clear(); }

    /// Image `index`; a null pixmap for an index out of range.
    QPixmap pixmap(int index) const;
    QIcon icon(int index) const;
    /// Draws image `index` with its top left corner at `at`; an index out of range draws nothing.
    void draw(QPainter &painter, const QPoint &at, int index) const;

private:
    QPixmap fitted(const QPixmap &image) const;

    QSize m_size;
    std::vector<QPixmap> m_images;
};

} // namespace gui
