/*
 * Keeps images of one size in a vector, and every image goes through fitted on add and replace, so
 * each stored pixmap has m_size. Reads by index return a null pixmap, a null icon or draw nothing
 * when the index is out of range.
 */
#include "platform/gui/imagelist.h"

#include <QIcon>
#include <QPainter>
#include <QPoint>

namespace gui {

ImageList::ImageList(QSize size) : m_size(size) {}

int ImageList::add(const QPixmap &image)
{
    m_images.push_back(fitted(image));
    // The new image is last, so the first add returns 0.
    return count() - 1;
}

int ImageList::add(const QIcon &icon)
{
    return add(icon.pixmap(m_size));
}

bool ImageList::replace(int index, const QPixmap &image)
{
    if (index < 0 || index >= count())
        return false;
    m_images[std::size_t(index)] = fitted(image);
    return true;
}

void ImageList::remove(int index)
{
    if (index >= 0 && index < count())
        m_images.erase(m_images.begin() + index);
}

void ImageList::truncate(int count)
{
    // A count at or above the current count, or a negative one, changes nothing.
    if (count >= 0 && count < this->count())
        m_images.resize(std::size_t(count));
}

QPixmap ImageList::pixmap(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_images[std::size_t(index)];
}

QIcon ImageList::icon(int index) const
{
    const QPixmap p = pixmap(index);
    return p.isNull() ? QIcon() : QIcon(p);
}

void ImageList::draw(QPainter &painter, const QPoint &at, int index) const
{
    if (index >= 0 && index < count())
        painter.drawPixmap(at, m_images[std::size_t(index)]);
}

QPixmap ImageList::fitted(const QPixmap &image) const
{
    if (image.size() == m_size)
        return image;
    QPixmap out(m_size);
    out.fill(Qt::transparent);
    if (image.isNull())
        return out;
    const QPixmap scaled = image.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&out);
    // Centred: a 32x16 image in a 16x16 list scales to 16x8 and is drawn at (0, 4).
    p.drawPixmap((m_size.width() - scaled.width()) / 2, (m_size.height() - scaled.height()) / 2, scaled);
    return out;
}

} // namespace gui
