// Built into the program, not a plugin library of its own: the metadata goes with the class.
#define QT_STATICPLUGIN

#include "platform/gui/pngreader.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QPluginLoader>
#include <QStringList>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

/// A PNG file: what this reader takes. Anything else (a buffer, a file holding another format) goes the
/// usual way.
bool pngFile(QIODevice *device)
{
    return qobject_cast<QFile *>(device) && device->isReadable() && device->peek(kSignature.size()) == kSignature;
}

/// The file's bytes from where the reading starts, as a stream that is no file, so that the decoder's
/// reader, asked for "png" by name, takes Qt's own decoder and not this reader again. Unbuffered: the
/// file is read no further than the decoder reads.
class Relay final : public QIODevice
{
public:
    explicit Relay(QIODevice &source) : m_source(source), m_start(source.pos()) { open(ReadOnly | Unbuffered); }

    bool isSequential() const override { return m_source.isSequential(); }
    qint64 size() const override { return m_source.size() - m_start; }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_source.seek(m_start + pos); }

protected:
    qint64 readData(char *data, qint64 maxSize) override { return m_source.read(data, maxSize); }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_source;
    const qint64 m_start;
};

/// Reads a PNG file through Qt's own PNG decoder, named, so that no other reader is asked.
class PngFile final : public QImageIOHandler
{
public:
    bool canRead() const override
    {
        if (!pngFile(device()))
            return false;
        setFormat("png");
        return true;
    }

    bool read(QImage *image) override { return decoder().read(image); }

    bool supportsOption(ImageOption option) const override
    {
        return option == Size || option == ImageFormat || option == Description || option == ScaledSize;
    }

    QVariant option(ImageOption option) const override
    {
        QImageReader &d = decoder();
        switch (option) {
        case Size: return d.size();
        case ImageFormat: return d.imageFormat();
        case ScaledSize: return d.scaledSize();
        case Description: {
            // The decoder's own form: "key: value" pairs, a blank line between them.
            QStringList pairs;
            for (const QString &key : d.textKeys())
                pairs << key + u": "_s + d.text(key);
            return pairs.join(u"\n\n"_s);
        }
        default: return {};
        }
    }

    void setOption(ImageOption option, const QVariant &value) override
    {
        // The decoder scales while it reads, as it does when asked directly.
        if (option == ScaledSize)
            decoder().setScaledSize(value.toSize());
    }

private:
    QImageReader &decoder() const
    {
        if (!m_decoder) {
            m_relay = std::make_unique<Relay>(*device());
            m_decoder = std::make_unique<QImageReader>(m_relay.get(), QByteArrayLiteral("png"));
            m_decoder->setAutoDetectImageFormat(false);
        }
        return *m_decoder;
    }

    mutable std::unique_ptr<Relay> m_relay;
    mutable std::unique_ptr<QImageReader> m_decoder;
};

class PngFilePlugin final : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "pngreader.json")
public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override
    {
        if (!format.isEmpty() && format != "png")
            return {};
        if (!device || !device->isOpen())
            return format.isEmpty() ? Capabilities() : CanRead;
        return pngFile(device) ? CanRead : Capabilities();
    }

    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override
    {
        auto *handler = new PngFile;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArrayLiteral("png") : format);
        return handler;
    }
};

} // namespace

// Made by moc from the metadata above.
extern const QStaticPlugin qt_static_plugin_PngFilePlugin();

namespace gui {

void readPngByName()
{
    static const bool registered = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_PngFilePlugin());
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace gui

#include "pngreader.moc"
