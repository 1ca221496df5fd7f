/*
 * Reads one worksheet out of an .xlsx workbook: the zip container is opened with size and count
 * caps, the root relationships lead to the workbook part, and the workbook's relationships lead to
 * the sheet parts and the shared-strings part. The workbook part picks the active tab, and that
 * sheet's XML is streamed through SheetParser into a Sheet, keeping only cells inside the window
 * `Limits` names. The sheet must be parsed before the shared strings, because the parser counts
 * how many strings its cells refer to and only that many are then streamed and resolved. Every
 * failure throws XlsxError with a user-facing message, and Container keeps one running total of
 * inflated bytes across all parts it reads.
 */
#include "platform/xlsx/xlsxreader.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <map>
#include <optional>

namespace xlsx {

namespace {

// plainDecimal keeps a literal unchanged when its exponent is beyond this in either direction,
// which bounds the zeros it pads with to about this many.
constexpr int kMaxExponent = 400; // a literal beyond it is kept as written
// How much `Container::read` asks the inflater for per call.
constexpr qint64 kChunk = 64 * 1024;

// Every error in this reader leaves through here, as an XlsxError whose message is the UTF-8 form
// of `text`.
[[noreturn]] void fail(const QString &text)
{
    throw XlsxError(text.toStdString());
}

/// A part path in the container: "xl/worksheets/sheet1.xml". A target is relative to its base folder
/// unless it starts with "/"; ".." cannot climb above the container's root.
QString resolvePart(const QString &baseFolder, const QString &target)
{
    // Backslashes become slashes first. Examples: base "xl" with "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml"; base "xl" with "../docProps/app.xml" gives "docProps/app.xml";
    // "/xl/styles.xml" gives "xl/styles.xml", its leading slash dropped by SkipEmptyParts.
    QStringList parts;
    QString path = target;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')))
        path = baseFolder + QLatin1Char('/') + path;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty())
                fail(QStringLiteral("Недопустимая ссылка на часть книги: %1").arg(target));
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// "xl/workbook.xml" gives "xl"; a part at the root gives an empty folder.
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// A truncated part gets its own message; any other parser error is reported with the reader's
// text.
void checkXml(const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        fail(QStringLiteral("Часть книги %1 повреждена: %2").arg(part, xml.errorString()));
    if (xml.hasError())
        fail(QStringLiteral("Часть книги %1 обрывается.").arg(part));
}

/// The zip container with its caps: parts are inflated in chunks and refused past the caps, whatever
/// sizes the directory claims.
class Container final
{
public:
    Container(QIODevice *device, const Limits &limits) : m_zip(device), m_limits(limits)
    {
        // The device must already be open for reading.
        if (!m_zip.open(QuaZip::mdUnzip))
            fail(QStringLiteral("Файл не является книгой Excel (.xlsx): не удалось открыть архив."));
        // A negative count is QuaZip's error value, so it is refused together with a count above
        // the cap.
        if (m_zip.getEntriesCount() < 0 || m_zip.getEntriesCount() > m_limits.maxEntries)
            fail(QStringLiteral("Файл книги содержит слишком много частей."));
    }

    ~Container() { m_zip.close(); }

    // Case-insensitive, and it also makes `name` the current file, as `read` and `stream` do again
    // themselves.
    bool has(const QString &name) { return m_zip.setCurrentFile(name, QuaZip::csInsensitive); }

    QByteArray read(const QString &name)
    {
        if (!m_zip.setCurrentFile(name, QuaZip::csInsensitive))
            fail(QStringLiteral("В книге нет части %1.").arg(name));
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Не удалось прочитать часть книги %1.").arg(name));
        // The cap is the per-part limit or whatever is left of the whole-book budget, whichever is
        // smaller.
        const qint64 cap = std::min(m_limits.maxPartBytes, m_limits.maxTotalBytes - m_total);
        QByteArray data;
        for (;;) {
            const qint64 room = cap - data.size();
            // It asks for one byte more than the room left, and for at least one, so a part that
            // ends exactly at the cap reads clean while any byte past it is seen. Example: cap 10
            // and nothing read yet asks for 11 bytes; if all 11 arrive, the size check fails the
            // part.
            const QByteArray chunk = file.read(std::max<qint64>(1, std::min(kChunk, room + 1)));
            if (chunk.isEmpty())
                break;
            data.append(chunk);
            if (data.size() > cap)
                fail(QStringLiteral("Часть книги %1 слишком велика.").arg(name));
        }
        // The zip error is sampled before close and checked again after it, so an error that
        // either the reads or the close reports fails the part.
        const bool failed = file.getZipError() != UNZ_OK;
        file.close();
        if (failed || file.getZipError() != UNZ_OK)
            fail(QStringLiteral("Часть книги %1 повреждена.").arg(name));
        // Only a part read in full counts towards the book's total.
        m_total += data.size();
        return data;
    }

    /// Parses a part as it inflates, so a reader that has what it needs stops without inflating the rest.
    /// `parse` returns false when it stopped early; a part read to its end is checked as `read` checks it.
    template<class Parse> void stream(const QString &name, Parse parse)
    {
        if (!m_zip.setCurrentFile(name, QuaZip::csInsensitive))
            fail(QStringLiteral("В книге нет части %1.").arg(name));
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Не удалось прочитать часть книги %1.").arg(name));
        // The same cap as `read`: the per-part limit or the rest of the book's budget.
        CappedPart part(file, std::min(m_limits.maxPartBytes, m_limits.maxTotalBytes - m_total));
        QXmlStreamReader xml(&part);
        const bool whole = parse(xml);
        // Bytes inflated before an early stop still count towards the total, and the overflow
        // check runs whether or not `parse` stopped early.
        m_total += part.bytesRead();
        if (part.overflowed())
            fail(QStringLiteral("Часть книги %1 слишком велика.").arg(name));
        // An early stop leaves the XML unfinished and the file not read to its end, so only a part
        // parsed to its end has its XML and zip status checked.
        if (whole) {
            checkXml(xml, name);
            const bool failed = file.getZipError() != UNZ_OK;
            file.close();
            if (failed || file.getZipError() != UNZ_OK)
                fail(QStringLiteral("Часть книги %1 повреждена.").arg(name));
        }
    }

private:
    /// A part's inflated bytes up to a cap: past it the part ends early and says it overflowed.
    class CappedPart final : public QIODevice
    {
    public:
        // Opened at once so the XML reader can read from it; it is sequential and cannot be
        // written.
        CappedPart(QuaZipFile &file, qint64 cap) : m_file(file), m_cap(cap) { open(QIODevice::ReadOnly); }
        bool isSequential() const override { return true; }
        bool overflowed() const { return m_read > m_cap; }
        qint64 bytesRead() const { return m_read; }

    protected:
        // Reads at most one byte past the cap in total. Example: with cap 100 the 101st byte makes
        // `overflowed` true, this call returns -1 and every later call returns -1 at once, so the
        // XML reader stops there.
        qint64 readData(char *data, qint64 maxSize) override
        {
            if (overflowed())
                return -1;
            const qint64 n = m_file.read(data, std::min(maxSize, m_cap + 1 - m_read));
            if (n > 0)
                m_read += n;
            return overflowed() ? -1 : n;
        }
        qint64 writeData(const char *, qint64) override { return -1; }

    private:
        QuaZipFile &m_file;
        qint64 m_cap;
        qint64 m_read = 0;
    };

    QuaZip m_zip;
    Limits m_limits;
    qint64 m_total = 0;
};

/// Id → target of a relationships part; `typeSuffix` also finds the first target of a type.
struct Relationships
{
    // Relationship Id to the part it targets, resolved against the base folder.
    QHash<QString, QString> byId;
    // Only the first target of each type is kept.
    QHash<QString, QString> byType; // the type's last path segment ("officeDocument", "sharedStrings")
};

// A missing relationships part gives empty maps, so callers fall back to their defaults. External
// targets are skipped, since they name nothing inside the container.
Relationships readRelationships(Container &zip, const QString &part, const QString &baseFolder)
{
    Relationships rels;
    if (!zip.has(part))
        return rels;
    const QByteArray data = zip.read(part);
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto attrs = xml.attributes();
            if (attrs.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            const QString target = resolvePart(baseFolder, attrs.value(QLatin1String("Target")).toString());
            rels.byId.insert(attrs.value(QLatin1String("Id")).toString(), target);
            const QString type = attrs.value(QLatin1String("Type")).toString();
            // The text after the type URI's last slash, e.g. ".../relationships/sharedStrings"
            // gives "sharedStrings".
            const QString kind = type.mid(type.lastIndexOf(QLatin1Char('/')) + 1);
            if (!rels.byType.contains(kind))
                rels.byType.insert(kind, target);
        }
    }
    checkXml(xml, part);
    return rels;
}

/// The text of an element holding `<t>` runs (a shared string, an inline string); phonetic runs skipped.
QString readRichText(QXmlStreamReader &xml)
{
    QString text;
    int phonetic = 0;
    const QString outer = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == outer)
                break;
        }
    }
    return text;
}

/// The first `needed` shared strings; the rest of the part is not read.
QStringList readSharedStrings(Container &zip, const QString &part, qint64 needed, const Limits &limits)
{
    QStringList strings;
    if (needed <= 0 || part.isEmpty() || !zip.has(part))
        return strings;
    zip.stream(part, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                // The number of strings is capped by the same limit as the number of cells.
                if (strings.size() >= limits.maxCells)
                    fail(QStringLiteral("Книга содержит слишком много строк."));
                strings.append(readRichText(xml));
                if (strings.size() >= needed)
                    return false;
            }
        }
        return true;
    });
    return strings;
}

/// "AB12" → column 28, row 12; nullopt for anything else.
std::optional<std::pair<int, int>> parseReference(QStringView ref, const Limits &limits)
{
    qsizetype i = 0;
    qint64 column = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (column > limits.maxColumns)
            return std::nullopt;
        ++i;
    }
    // Letters alone, digits alone, or an empty reference give nothing.
    if (column == 0 || i == ref.size())
        return std::nullopt;
    bool ok = false;
    const qint64 row = ref.mid(i).toLongLong(&ok);
    // The first character after the letters must be a digit, which shuts out a sign or space that
    // `toLongLong` would accept; row 0 and rows over the cap are refused.
    if (!ok || row < 1 || row > limits.maxRows || !ref[i].isDigit())
        return std::nullopt;
    return std::pair<int, int>(int(row), int(column));
}

} // namespace

class SheetParser final
{
public:
    SheetParser(Sheet &sheet, const Limits &limits, const QString &part)
        : m_sheet(sheet), m_limits(limits), m_part(part)
    {}

    /// Reads the cells of the window `Limits` names; a shared-string cell keeps its index until
    /// `resolveStrings`. False when it stopped at the first row past the window.
    bool parse(QXmlStreamReader &xml)
    {
        const int lastRow = m_limits.readRows > 0 ? m_limits.readRows : m_limits.maxRows;
        const int lastColumn = m_limits.readColumns > 0 ? m_limits.readColumns : m_limits.maxColumns;
        int row = 0;
        int column = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("row")) {
                const auto r = xml.attributes().value(QLatin1String("r"));
                bool ok = true;
                // A row with no `r` follows the previous row; "r" that is not a number, below 1 or
                // over the cap fails the whole sheet.
                const qint64 number = r.isEmpty() ? qint64(row) + 1 : r.toLongLong(&ok);
                if (!ok || number < 1 || number > m_limits.maxRows)
                    badCell(r.toString());
                if (number > lastRow)
                    return false;
                row = int(number);
                column = 0;
            } else if (xml.name() == QLatin1String("c")) {
                const auto r = xml.attributes().value(QLatin1String("r"));
                // A cell with no `r` takes the next column of the current row; one before any row
                // or past the column cap fails.
                if (r.isEmpty()) {
                    if (row == 0 || column >= m_limits.maxColumns)
                        badCell(QString());
                    ++column;
                } else {
                    const auto at = parseReference(r, m_limits);
                    if (!at)
                        badCell(r.toString());
                    // A cell's own reference overrides both the row and the column it would
                    // otherwise take.
                    row = at->first;
                    column = at->second;
                }
                // A cell outside the window is skipped whole, so its children do not disturb the
                // outer loop.
                if (row > lastRow || column > lastColumn)
                    xml.skipCurrentElement();
                else
                    readCell(xml, row, column);
            }
        }
        return true;
    }

    /// How many shared strings the cells read refer to.
    qint64 stringsNeeded() const { return m_stringsNeeded; }

    // An index past the strings read fails, which includes any shared-string cell when the book
    // has no shared-strings part.
    void resolveStrings(const QStringList &strings)
    {
        for (const auto &[key, index] : m_stringCells) {
            if (index >= strings.size())
                fail(QStringLiteral("Неверная ссылка на текст %1 из таблицы общих строк книги.").arg(index));
            m_sheet.m_cells[key].literal = strings.at(index);
        }
    }

private:
    [[noreturn]] void badCell(const QString &ref)
    {
        fail(QStringLiteral("Неверная ссылка на ячейку \"%1\" в листе книги.").arg(ref));
    }

    // Children other than `v` and `is` (a formula, for one) are skipped. An inline-string cell
    // without `is`, or any other cell without `v`, is dropped and never stored.
    void readCell(QXmlStreamReader &xml, int row, int column)
    {
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = readRichText(xml);
                    hasInline = true;
                } else {
                    xml.skipCurrentElement();
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                break;
            }
        }
        const quint64 key = Sheet::key(row, column);
        Cell cell;
        std::optional<qint64> stringIndex;
        if (type == QLatin1String("inlineStr")) {
            if (!hasInline)
                return;
            cell.type = CellType::Text;
            cell.literal = inlineText;
        } else if (!hasValue) {
            return;
        } else if (type == QLatin1String("s")) {
            bool ok = false;
            // The index is bounded by the cell cap, as the string list itself is.
            const qint64 index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= m_limits.maxCells)
                fail(QStringLiteral("Неверная ссылка на текст %1 из таблицы общих строк книги.").arg(value.left(32)));
            cell.type = CellType::Text;
            stringIndex = index;
        } else if (type == QLatin1String("b")) {
            cell.type = CellType::Boolean;
            // Only "1" is true; any other value reads as false.
            cell.number = value.trimmed() == QLatin1String("1") ? 1 : 0;
            cell.literal = cell.number != 0 ? QStringLiteral("1") : QStringLiteral("0");
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            bool ok = false;
            // The trimmed literal is kept for `Cell::text`, while the parsed double is what
            // `number` holds; text that does not parse fails the sheet.
            cell.literal = value.trimmed();
            cell.number = cell.literal.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("Неверное число \"%1\" в листе книги.").arg(value.left(32)));
            cell.type = CellType::Number;
        } else {
            // "str" (a formula's text), "e" (an error value), "d" (a date in ISO form): their text.
            cell.type = CellType::Text;
            cell.literal = value;
        }
        // The cap counts distinct cells; a second cell at the same reference replaces the first
        // without counting again.
        if (!m_sheet.m_cells.contains(key) && m_sheet.m_cells.size() >= m_limits.maxCells)
            fail(QStringLiteral("Лист книги содержит слишком много ячеек."));
        m_sheet.m_cells.insert(key, cell);
        // A cell overwritten by a non-string value drops its pending index, so `resolveStrings`
        // cannot later replace its value. Cells referring to indexes 0 and 7 make `stringsNeeded`
        // 8.
        if (stringIndex) {
            m_stringCells.insert_or_assign(key, *stringIndex);
            m_stringsNeeded = std::max(m_stringsNeeded, *stringIndex + 1);
        } else {
            m_stringCells.erase(key);
        }
        // The sheet's extent is the highest row and column of the cells kept, not of the window.
        m_sheet.m_rows = std::max(m_sheet.m_rows, row);
        m_sheet.m_columns = std::max(m_sheet.m_columns, column);
    }

    Sheet &m_sheet;
    const Limits &m_limits;
    QString m_part;
    std::map<quint64, qint64> m_stringCells; ///< cell → shared string index, until resolved
    qint64 m_stringsNeeded = 0;
};

QString Cell::text() const
{
    // A number is shown as plain decimal, e.g. "1.5E-3" as "0.0015"; other types show their
    // literal.
    return type == CellType::Number ? plainDecimal(literal) : literal;
}

Sheet Sheet::read(const QString &path, const Limits &limits)
{
    // The empty name and the missing file are checked before opening so each gets its own message.
    if (path.isEmpty())
        fail(QStringLiteral("Не указано имя файла."));
    if (!QFileInfo::exists(path))
        fail(QStringLiteral("Файл %1 не найден.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
    return read(&file, limits);
}

Sheet Sheet::read(QIODevice *device, const Limits &limits)
{
    Container zip(device, limits);

    const Relationships root = readRelationships(zip, QStringLiteral("_rels/.rels"), QString());
    // Without a root relationships part, or without an officeDocument entry in it, the workbook is
    // looked for at "xl/workbook.xml".
    const QString workbookPart = root.byType.value(QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml"));
    const QString workbookFolder = folderOf(workbookPart);
    // The workbook's relationships part sits beside it under "_rels": "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels".
    const QString relsPart = (workbookFolder.isEmpty() ? QString() : workbookFolder + QLatin1Char('/'))
                             + QStringLiteral("_rels/")
                             + workbookPart.mid(workbookPart.lastIndexOf(QLatin1Char('/')) + 1)
                             + QStringLiteral(".rels");
    const Relationships rels = readRelationships(zip, relsPart, workbookFolder);

    // The sheets in workbook order and the tab the workbook opens on.
    struct SheetRef
    {
        QString name;
        QString relId;
    };
    QList<SheetRef> sheets;
    qint64 activeTab = 0;
    bool viewSeen = false;
    {
        const QByteArray data = zip.read(workbookPart);
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto attrs = xml.attributes();
            // Only the first `workbookView` is used; an `activeTab` that is missing or not a
            // number means the first sheet.
            if (xml.name() == QLatin1String("workbookView") && !viewSeen) {
                viewSeen = true;
                bool ok = false;
                const qint64 tab = attrs.value(QLatin1String("activeTab")).toLongLong(&ok);
                activeTab = ok ? tab : 0;
            } else if (xml.name() == QLatin1String("sheet")) {
                if (sheets.size() >= limits.maxEntries)
                    fail(QStringLiteral("Книга содержит слишком много листов."));
                QString relId;
                // The relationship id is matched by its local name, whatever prefix the namespace
                // is bound to.
                for (const QXmlStreamAttribute &a : attrs) {
                    if (a.name() == QLatin1String("id"))
                        relId = a.value().toString();
                }
                sheets.append({attrs.value(QLatin1String("name")).toString(), relId});
            }
        }
        checkXml(xml, workbookPart);
    }
    if (sheets.isEmpty())
        fail(QStringLiteral("В книге нет листов."));
    // An out-of-range tab falls back to the first sheet.
    if (activeTab < 0 || activeTab >= sheets.size())
        activeTab = 0;
    const SheetRef &active = sheets.at(activeTab);
    // An id that no relationship knows gives an empty part, which fails here with the sheet's
    // name.
    const QString sheetPart = rels.byId.value(active.relId);
    if (sheetPart.isEmpty())
        fail(QStringLiteral("В книге нет листа \"%1\".").arg(active.name));

    Sheet sheet;
    sheet.m_name = active.name;
    SheetParser parser(sheet, limits, sheetPart);
    // The sheet is read first so the parser knows how many shared strings to read next.
    zip.stream(sheetPart, [&](QXmlStreamReader &xml) { return parser.parse(xml); });
    const QString stringsPart = rels.byType.value(QStringLiteral("sharedStrings"));
    parser.resolveStrings(readSharedStrings(zip, stringsPart, parser.stringsNeeded(), limits));
    return sheet;
}

QString plainDecimal(const QString &literal)
{
    // An optional sign, digits, an optional fraction and an exponent of at most four digits, so
    // `toInt` below cannot overflow; anything else, such as "1,5" or "NaN", is returned as
    // written.
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,4}))?$"));
    const QRegularExpressionMatch m = number.match(literal);
    if (!m.hasMatch())
        return literal;
    const QString sign = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    const int exponent = m.captured(4).toInt();
    if (whole.isEmpty() && fraction.isEmpty())
        return literal;
    if (exponent > kMaxExponent || exponent < -kMaxExponent)
        return literal;
    QString digits = whole + fraction;
    // Example "1.25E3": digits "125", point 1 + 3 = 4, padded to "1250", giving "1250". Example
    // "-5E-3": digits "5", point -2, so "00" is prepended and the point moves to 0, giving
    // "-0.005".
    qsizetype point = whole.size() + exponent; // position of the decimal point within `digits`
    if (point > digits.size())
        digits += QString(point - digits.size(), QLatin1Char('0'));
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    QString intPart = digits.left(point);
    QString fracPart = digits.mid(point);
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    while (fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // A zero value such as "-0" or "0.000" comes out as "0", without a sign.
    if (intPart == QLatin1String("0") && fracPart.isEmpty())
        return QStringLiteral("0"); // no "-0"
    return sign + intPart + (fracPart.isEmpty() ? QString() : QLatin1Char('.') + fracPart);
}

} // namespace xlsx
