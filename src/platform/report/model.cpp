/*
 * Reads and writes report templates as XML and gives the template tree its copy and lookup
 * operations. Reader walks report, page, band and object elements with one QXmlStreamReader and
 * builds TfrTemplate's pages, bands and views. It checks every number against a range and throws
 * dbc::DbError that names the file, the line and the object being read. ToXml and writeObject emit
 * the same element and attribute names, and leave out many optional attributes when they hold a
 * fixed value. The copy constructors deep-copy the tree, and lookups by name ignore case.
 */
#include "platform/report/model.h"

#include "platform/base/dberror.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

// Used in both directions: band() maps an XML name to a type, and bandTypeName maps a type back. A
// new band type needs an entry here and a larger array size.
constexpr std::array<std::pair<TfrBandType, const char *>, 7> kBandTypes = {{
    {TfrBandType::ReportTitle, "reportTitle"},
    {TfrBandType::PageHeader, "pageHeader"},
    {TfrBandType::Header, "header"},
    {TfrBandType::MasterData, "masterData"},
    {TfrBandType::Footer, "footer"},
    {TfrBandType::PageFooter, "pageFooter"},
    {TfrBandType::Summary, "summary"},
}};

// Each border bit has one letter, so left plus bottom is written as the frame text "lb".
constexpr std::array<std::pair<int, char>, 4> kBorders = {
    {{frbLeft, 'l'}, {frbTop, 't'}, {frbRight, 'r'}, {frbBottom, 'b'}}};

// When reading, the matching entry's bit is ORed into Align. When writing, the masked horizontal
// or vertical bits must equal one entry exactly.
constexpr std::array<std::pair<int, const char *>, 4> kHAlign = {
    {{Qt::AlignLeft, "left"}, {Qt::AlignRight, "right"}, {Qt::AlignHCenter, "center"}, {Qt::AlignJustify, "justify"}}};
constexpr std::array<std::pair<int, const char *>, 3> kVAlign = {
    {{Qt::AlignTop, "top"}, {Qt::AlignBottom, "bottom"}, {Qt::AlignVCenter, "center"}}};

// The letters follow kBorders order, so the result is always some subsequence of "ltrb", whatever
// order the bits were set in.
QString frameText(int frame)
{
    QString s;
    for (const auto &[bit, c] : kBorders)
        if (frame & bit)
            s += QLatin1Char(c);
    return s;
}

// The letters may come in any order and may repeat, and unknown letters are ignored: "bl", "lb"
// and "lbx" give the same bits.
int frameBits(QStringView s)
{
    int bits = 0;
    for (const auto &[bit, c] : kBorders)
        if (s.contains(QLatin1Char(c)))
            bits |= bit;
    return bits;
}

// Uses 'g' format with 10 significant digits, so 210 becomes "210" and 0.1 becomes "0.1". Values
// with more digits are rounded when saved.
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

/// Qt's reader explains a malformed text in English; the user reads the kind of fault in Russian.
QString xmlErrorText(QXmlStreamReader::Error error)
{
    switch (error) {
    case QXmlStreamReader::PrematureEndOfDocumentError: return u"файл обрывается до конца документа"_s;
    case QXmlStreamReader::UnexpectedElementError: return u"элемент там, где он не ожидается"_s;
    case QXmlStreamReader::NotWellFormedError: return u"нарушена разметка XML"_s;
    default: return u"ошибка разметки XML"_s;
    }
}

// Meant for one read() call. Any fault throws out of the parse, so a partly built template never
// reaches the caller.
class Reader
{
public:
    Reader(const QString &xml, const QString &fileName) : m_xml(xml), m_file(fileName) {}

    TfrTemplate read()
    {
        TfrTemplate t;
        // If the reader already failed, failXml reports that XML fault before the missing-report
        // message.
        if (!m_xml.readNextStartElement() || m_xml.name() != u"report"_s)
            failXml(u"ожидается элемент report"_s);
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != u"page"_s)
                fail(u"неизвестный элемент %1"_s.arg(m_xml.name()));
            t.Pages.push_back(page());
        }
        // readNextStartElement also returns false on a reader error, so this call tells a
        // malformed document apart from a normal end.
        failXml({});
        return t;
    }

private:
    /// A fault of the XML itself, when the reader found one; `what` otherwise (empty: none).
    void failXml(const QString &what)
    {
        // Only the column is quoted here, because fail itself adds the line number.
        if (m_xml.hasError())
            fail(u"%1 (позиция %2)"_s.arg(xmlErrorText(m_xml.error())).arg(m_xml.columnNumber()));
        if (!what.isEmpty())
            fail(what);
    }

    // Builds, for example, "Ошибка в шаблоне отчета «a.xml», строка 12, объект «Memo1»: …". Only
    // the file name is quoted, not its full path.
    [[noreturn]] void fail(const QString &what)
    {
        QString where = u"Ошибка в шаблоне отчета"_s;
        if (!m_file.isEmpty())
            where += u" «%1»"_s.arg(QFileInfo(m_file).fileName());
        where += u", строка %1"_s.arg(m_xml.lineNumber());
        if (!m_object.isEmpty())
            where += u", объект «%1»"_s.arg(m_object);
        throw dbc::DbError(where + u": "_s + what);
    }

    // An absent attribute gives `def`, but an attribute that is present and empty gives an empty
    // string.
    QString str(const char *name, const QString &def = {}) const
    {
        const auto a = m_xml.attributes();
        return a.hasAttribute(QLatin1String(name)) ? a.value(QLatin1String(name)).toString() : def;
    }
    /// A finite number within [lo, hi]; `def` when the attribute is missing or empty.
    double dbl(const char *name, double def, double lo, double hi)
    {
        const QString s = str(name);
        if (s.isEmpty())
            return def;
        bool ok = false;
        const double v = s.toDouble(&ok);
        // Rejects text that does not parse, and also infinite or NaN results, before the range
        // check.
        if (!ok || !std::isfinite(v))
            fail(u"неверное число в атрибуте %1: «%2»"_s.arg(QLatin1String(name), s.left(20)));
        if (v < lo || v > hi)
            fail(u"атрибут %1 = %2 вне допустимых пределов (от %3 до %4)"_s.arg(QLatin1String(name), s.left(20))
                     .arg(lo)
                     .arg(hi));
        return v;
    }
    bool flag(const char *name, bool def = false)
    {
        const QString s = str(name);
        // Only "1" and "true" count as true. "TRUE" or "yes" read as false, and an empty value
        // gives `def`.
        return s.isEmpty() ? def : (s == u"1"_s || s == u"true"_s);
    }
    /// Lines may run in any direction; memos and pictures have a size of zero or more.
    QRectF rect(bool anyDirection)
    {
        // A line may have a negative width or height, so it can run up or left from (x, y).
        const double minSize = anyDirection ? -kMaxMm : 0;
        return QRectF(dbl("x", 0, -kMaxMm, kMaxMm), dbl("y", 0, -kMaxMm, kMaxMm), dbl("w", 0, minSize, kMaxMm),
                      dbl("h", 0, minSize, kMaxMm));
    }

    std::unique_ptr<TfrPage> page()
    {
        auto p = std::make_unique<TfrPage>();
        p->Name = str("name");
        // Falls back to 210 by 297 when width or height is absent.
        p->Width = dbl("width", 210, kMinPageMm, kMaxMm);
        p->Height = dbl("height", 297, kMinPageMm, kMaxMm);
        // Any orientation value other than "landscape", including none, means portrait.
        p->Landscape = str("orientation") == u"landscape"_s;
        p->MarginLeft = dbl("left", 10, 0, kMaxMm);
        p->MarginTop = dbl("top", 10, 0, kMaxMm);
        p->MarginRight = dbl("right", 10, 0, kMaxMm);
        p->MarginBottom = dbl("bottom", 10, 0, kMaxMm);
        // For example, width 210 with left 100 and right 110 leaves no printable width and is
        // rejected.
        if (p->MarginLeft + p->MarginRight >= p->Width || p->MarginTop + p->MarginBottom >= p->Height)
            fail(u"поля страницы не оставляют места для печати"_s);
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != u"band"_s)
                fail(u"неизвестный элемент %1"_s.arg(m_xml.name()));
            p->Bands.push_back(band());
        }
        return p;
    }

    std::unique_ptr<TfrBand> band()
    {
        auto b = std::make_unique<TfrBand>();
        b->Name = str("name");
        // A band without a type becomes master data. An unrecognised type fails, and a recognised
        // one sets `known`.
        const QString type = str("type", u"masterData"_s);
        bool known = false;
        for (const auto &[t, n] : kBandTypes)
            if (type == QLatin1String(n)) {
                b->Type = t;
                known = true;
            }
        if (!known)
            fail(u"неизвестный тип полосы %1"_s.arg(type));
        b->Height = dbl("height", 10, 0, kMaxMm);
        b->DataSet = str("dataset");
        b->ForceNewPage = flag("forceNewPage");
        b->ReprintOnNewPage = flag("reprint");
        // Every child of a band goes to object(), which fails on anything other than memo, picture
        // or line.
        while (m_xml.readNextStartElement())
            b->Objects.push_back(object());
        return b;
    }

    std::unique_ptr<TfrView> object()
    {
        // This view into the reader's buffer is valid only until the reader advances. Every use of
        // it therefore comes before readElementText or skipCurrentElement.
        const auto name = m_xml.name();
        // Set before the attributes are parsed, so range errors name this object. It is cleared
        // only after a successful read.
        m_object = str("name");
        // Taken at the start tag, because reading the element's text moves the reader's line.
        const int line = int(m_xml.lineNumber());
        std::unique_ptr<TfrView> obj;
        if (name == u"memo"_s) {
            auto m = std::make_unique<TfrMemoView>();
            m->Rect = rect(false);
            m->FontName = str("font", m->FontName);
            m->FontSize = dbl("size", m->FontSize, kMinFontPt, kMaxFontPt);
            // The upper bound is the font size read just before it, so size has to be parsed
            // first.
            m->MinFontSize = dbl("minSize", 0, 0, m->FontSize);
            m->Bold = flag("bold");
            m->Italic = flag("italic");
            m->Frame = frameBits(str("frame"));
            m->FrameWidth = dbl("frameWidth", m->FrameWidth, 0, kMaxLineWidthMm);
            int align = 0;
            // An unrecognised align or valign value adds no bit, which leaves that part of Align
            // as 0.
            const QString h = str("align", u"left"_s), v = str("valign", u"top"_s);
            for (const auto &[bit, n] : kHAlign)
                if (h == QLatin1String(n))
                    align |= bit;
            for (const auto &[bit, n] : kVAlign)
                if (v == QLatin1String(n))
                    align |= bit;
            m->Align = align;
            m->WordWrap = flag("wrap", true);
            m->Stretch = flag("stretch");
            m->Format = str("format");
            m->Tag = str("tag");
            // A nested element inside a memo makes the reader fail, and the next line turns that
            // failure into a message.
            m->Text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            failXml({});
            obj = std::move(m);
        } else if (name == u"picture"_s) {
            auto p = std::make_unique<TfrPictureView>();
            p->Rect = rect(false);
            p->KeepAspect = flag("keepAspect", true);
            p->Frame = frameBits(str("frame"));
            // An empty picture element leaves the picture as constructed. loadFromData's result is
            // ignored, so undecodable data does the same.
            const QByteArray data = QByteArray::fromBase64(m_xml.readElementText().trimmed().toLatin1());
            failXml({});
            if (!data.isEmpty())
                p->Picture.loadFromData(data);
            obj = std::move(p);
        } else if (name == u"line"_s) {
            auto l = std::make_unique<TfrLineView>();
            l->Rect = rect(true);
            l->Width = dbl("width", l->Width, 0, kMaxLineWidthMm);
            // Any content inside a line element is skipped unread.
            m_xml.skipCurrentElement();
            obj = std::move(l);
        } else {
            fail(u"неизвестный объект %1"_s.arg(name));
        }
        // obj is set here, because every other branch has thrown through fail.
        obj->Name = m_object;
        obj->Line = line;
        m_object.clear();
        return obj;
    }

    QXmlStreamReader m_xml;
    QString m_file;
    QString m_object; ///< the object being read, for the messages
};

// Writes the same four attributes that rect() reads back.
void writeRect(QXmlStreamWriter &w, const QRectF &r)
{
    w.writeAttribute(u"x"_s, num(r.x()));
    w.writeAttribute(u"y"_s, num(r.y()));
    w.writeAttribute(u"w"_s, num(r.width()));
    w.writeAttribute(u"h"_s, num(r.height()));
}

void writeObject(QXmlStreamWriter &w, const TfrView &o)
{
    // Kind selects the static_cast, so a view's Kind must match its real class.
    switch (o.Kind) {
    case TfrObjectKind::Memo: {
        const auto &m = static_cast<const TfrMemoView &>(o);
        w.writeStartElement(u"memo"_s);
        w.writeAttribute(u"name"_s, m.Name);
        writeRect(w, m.Rect);
        w.writeAttribute(u"font"_s, m.FontName);
        w.writeAttribute(u"size"_s, num(m.FontSize));
        // minSize is written only when positive. Reading falls back to 0 when it is absent.
        if (m.MinFontSize > 0)
            w.writeAttribute(u"minSize"_s, num(m.MinFontSize));
        if (m.Bold)
            w.writeAttribute(u"bold"_s, u"1"_s);
        if (m.Italic)
            w.writeAttribute(u"italic"_s, u"1"_s);
        if (m.Frame)
            w.writeAttribute(u"frame"_s, frameText(m.Frame));
        // frameWidth is written only when it is not exactly 0.2. Otherwise reading falls back to
        // the memo's own initial value.
        if (m.FrameWidth != 0.2)
            w.writeAttribute(u"frameWidth"_s, num(m.FrameWidth));
        // Left is never written because reading defaults to it. A horizontal combination that
        // matches no single entry writes nothing and reads back as left.
        for (const auto &[bit, n] : kHAlign)
            if ((m.Align & Qt::AlignHorizontal_Mask) == bit && bit != Qt::AlignLeft)
                w.writeAttribute(u"align"_s, QLatin1String(n));
        for (const auto &[bit, n] : kVAlign)
            if ((m.Align & Qt::AlignVertical_Mask) == bit && bit != Qt::AlignTop)
                w.writeAttribute(u"valign"_s, QLatin1String(n));
        // Wrapping reads as on when absent, so only "0" is written.
        if (!m.WordWrap)
            w.writeAttribute(u"wrap"_s, u"0"_s);
        if (m.Stretch)
            w.writeAttribute(u"stretch"_s, u"1"_s);
        if (!m.Format.isEmpty())
            w.writeAttribute(u"format"_s, m.Format);
        if (!m.Tag.isEmpty())
            w.writeAttribute(u"tag"_s, m.Tag);
        w.writeCharacters(m.Text);
        w.writeEndElement();
        break;
    }
    case TfrObjectKind::Picture: {
        const auto &p = static_cast<const TfrPictureView &>(o);
        w.writeStartElement(u"picture"_s);
        w.writeAttribute(u"name"_s, p.Name);
        writeRect(w, p.Rect);
        if (!p.KeepAspect)
            w.writeAttribute(u"keepAspect"_s, u"0"_s);
        if (p.Frame)
            w.writeAttribute(u"frame"_s, frameText(p.Frame));
        // The image is re-encoded as base64 PNG whatever format it was loaded from. A null picture
        // gives an empty element, which reads back as null.
        if (!p.Picture.isNull()) {
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            p.Picture.save(&buf, "PNG");
            w.writeCharacters(QString::fromLatin1(png.toBase64()));
        }
        w.writeEndElement();
        break;
    }
    case TfrObjectKind::Line: {
        const auto &l = static_cast<const TfrLineView &>(o);
        w.writeStartElement(u"line"_s);
        w.writeAttribute(u"name"_s, l.Name);
        writeRect(w, l.Rect);
        if (l.Width != 0.2)
            w.writeAttribute(u"width"_s, num(l.Width));
        w.writeEndElement();
        break;
    }
    }
}

} // namespace

// A failed load resets the picture to a null image rather than keeping the previous one.
void TfrPictureView::LoadFromFile(const QString &path)
{
    if (!Picture.load(path))
        Picture = QImage();
}

// Each object is cloned, so the copy and the original share no views.
TfrBand::TfrBand(const TfrBand &other)
    : Name(other.Name), Type(other.Type), Height(other.Height), DataSet(other.DataSet),
      ForceNewPage(other.ForceNewPage), ReprintOnNewPage(other.ReprintOnNewPage)
{
    for (const auto &o : other.Objects)
        Objects.push_back(o->Clone());
}

// Bands are deep-copied through TfrBand's copy constructor.
TfrPage::TfrPage(const TfrPage &other)
    : Name(other.Name), Width(other.Width), Height(other.Height), Landscape(other.Landscape),
      MarginLeft(other.MarginLeft), MarginTop(other.MarginTop), MarginRight(other.MarginRight),
      MarginBottom(other.MarginBottom)
{
    for (const auto &b : other.Bands)
        Bands.push_back(std::make_unique<TfrBand>(*b));
}

TfrTemplate::TfrTemplate(const TfrTemplate &other)
{
    for (const auto &p : other.Pages)
        Pages.push_back(std::make_unique<TfrPage>(*p));
}

// The full copy is built before Pages is replaced, so if copying throws, this template stays
// unchanged.
TfrTemplate &TfrTemplate::operator=(const TfrTemplate &other)
{
    if (this != &other) {
        TfrTemplate copy(other);
        Pages = std::move(copy.Pages);
    }
    return *this;
}

TfrTemplate TfrTemplate::FromXml(const QString &xml, const QString &fileName)
{
    return Reader(xml, fileName).read();
}

QString TfrTemplate::ToXml() const
{
    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(u"report"_s);
    // Reader does not read this attribute.
    w.writeAttribute(u"version"_s, u"1"_s);
    for (const auto &p : Pages) {
        w.writeStartElement(u"page"_s);
        w.writeAttribute(u"name"_s, p->Name);
        w.writeAttribute(u"width"_s, num(p->Width));
        w.writeAttribute(u"height"_s, num(p->Height));
        if (p->Landscape)
            w.writeAttribute(u"orientation"_s, u"landscape"_s);
        w.writeAttribute(u"left"_s, num(p->MarginLeft));
        w.writeAttribute(u"top"_s, num(p->MarginTop));
        w.writeAttribute(u"right"_s, num(p->MarginRight));
        w.writeAttribute(u"bottom"_s, num(p->MarginBottom));
        for (const auto &b : p->Bands) {
            w.writeStartElement(u"band"_s);
            w.writeAttribute(u"name"_s, b->Name);
            w.writeAttribute(u"type"_s, bandTypeName(b->Type));
            w.writeAttribute(u"height"_s, num(b->Height));
            if (!b->DataSet.isEmpty())
                w.writeAttribute(u"dataset"_s, b->DataSet);
            if (b->ForceNewPage)
                w.writeAttribute(u"forceNewPage"_s, u"1"_s);
            if (b->ReprintOnNewPage)
                w.writeAttribute(u"reprint"_s, u"1"_s);
            for (const auto &o : b->Objects)
                writeObject(w, *o);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

TfrTemplate TfrTemplate::LoadFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw dbc::DbError(u"Не удается открыть файл шаблона %1"_s.arg(path));
    // The file's bytes are decoded as UTF-8. The path is passed on so that parse messages name the
    // file.
    return FromXml(QString::fromUtf8(f.readAll()), path);
}

void TfrTemplate::SaveToFile(const QString &path) const
{
    QSaveFile f(path);
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves an existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(ToXml().toUtf8()) < 0 || !f.commit())
        throw dbc::DbError(u"Не удается записать файл %1"_s.arg(path));
}

// Searches page, band and object order and returns the first case-insensitive match, so a later
// object with the same name is never found.
TfrView *TfrTemplate::FindObject(const QString &name) const
{
    for (const auto &p : Pages)
        for (const auto &b : p->Bands)
            for (const auto &o : b->Objects)
                if (o->Name.compare(name, Qt::CaseInsensitive) == 0)
                    return o.get();
    return nullptr;
}

// Returns the first band across all pages whose name matches without regard to case, or null.
TfrBand *TfrTemplate::FindBand(const QString &name) const
{
    for (const auto &p : Pages)
        for (const auto &b : p->Bands)
            if (b->Name.compare(name, Qt::CaseInsensitive) == 0)
                return b.get();
    return nullptr;
}

// Returns an empty string for a type that has no entry in kBandTypes.
QString bandTypeName(TfrBandType type)
{
    for (const auto &[t, n] : kBandTypes)
        if (t == type)
            return QLatin1String(n);
    return {};
}

} // namespace report
