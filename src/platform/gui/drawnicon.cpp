/*
 * Implements drawnIcon with a QIconEngine that draws each listed square size on first request and
 * caches it. Normal-mode requests for a listed size are answered from that cache. Every other
 * size, mode or state goes to a full QIcon built lazily from all the drawn images, so Qt scales or
 * greys them as it would for an ordinary icon. Once a pixmap or file is added, the size list is
 * emptied and only that full icon answers.
 */
#include "platform/gui/drawnicon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <map>
#include <memory>

namespace gui {

namespace {

class DrawnIconEngine final : public QIconEngine
{
public:
    DrawnIconEngine(std::vector<int> sizes, std::function<QPixmap(int)> draw)
        : m_sizes(std::move(sizes)), m_draw(std::move(draw))
    {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Its own image, for either state: with images of one state only, the icon shows them for both.
        if (mode == QIcon::Normal && size.width() == size.height() && drawsOwn(size.width()))
            return image(size.width());
        // Other sizes and modes are what the icon holding every image makes of them: scaled, greyed.
        return whole().pixmap(size, mode, state);
    }

    // The rect is in device-independent pixels, so scaling by the device pixel ratio asks for the
    // physical size: a 16×16 rect at ratio 2 requests the 32×32 image.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * dpr, mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (mode == QIcon::Normal && size.width() == size.height() && drawsOwn(size.width()))
            return size;
        return whole().actualSize(size, mode, state);
    }

    // Before the full icon exists, only the drawn sizes are reported, and only for Normal/Off.
    // That is what an icon whose pixmaps were added with the default mode and state would list.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        if (m_whole)
            return m_whole->availableSizes(mode, state);
        QList<QSize> out;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const int s : m_sizes)
                out << QSize(s, s);
        return out;
    }

    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        whole().addPixmap(pixmap, mode, state);
        m_sizes.clear(); // the icon is no longer only the drawn images
    }

    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        whole().addFile(fileName, size, mode, state);
        m_sizes.clear();
    }

    QString key() const override { return QStringLiteral("gmr.drawn"); }
    QIconEngine *clone() const override { return new DrawnIconEngine(*this); }
    bool isNull() override { return false; }

private:
    // Copies the full icon into a new QIcon so each clone owns its own; the cached images and the
    // drawing function are copied as they are.
    DrawnIconEngine(const DrawnIconEngine &other)
        : QIconEngine(other), m_sizes(other.m_sizes), m_draw(other.m_draw), m_images(other.m_images),
          m_whole(other.m_whole ? std::make_unique<QIcon>(*other.m_whole) : nullptr)
    {}

    bool drawsOwn(int size) const { return std::find(m_sizes.begin(), m_sizes.end(), size) != m_sizes.end(); }

    const QPixmap &image(int size)
    {
        auto it = m_images.find(size);
        if (it == m_images.end())
            it = m_images.emplace(size, m_draw(size)).first;
        return it->second;
    }

    // Built once, on first need, from every drawn size, drawing any that is not cached yet; later
    // additions go into this same icon.
    QIcon &whole()
    {
        if (!m_whole) {
            m_whole = std::make_unique<QIcon>();
            for (const int s : m_sizes)
                m_whole->addPixmap(image(s));
        }
        return *m_whole;
    }

    std::vector<int> m_sizes;
    std::function<QPixmap(int)> m_draw;
    std::map<int, QPixmap> m_images;
    std::unique_ptr<QIcon> m_whole;
};

} // namespace

QIcon drawnIcon(std::vector<int> sizes, std::function<QPixmap(int size)> draw)
{
    return QIcon(new DrawnIconEngine(std::move(sizes), std::move(draw)));
}

} // namespace gui
