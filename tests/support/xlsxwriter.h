/*
 * Builds a small .xlsx package in memory and zips it with QuaZip. Callers fill `Sheet` entries
 * through `sheet()` and `set()` or the maps directly, choose `activeTab` and `rawParts`, then call
 * `save()`. `save()` renders the workbook, its relationships and one worksheet per sheet,
 * collecting shared strings as each sheet is rendered, so the shared-strings part is built only
 * after every sheet. It then hands every part to `writeZip`, with raw parts inserted last so that
 * they replace any generated part of the same path.
 */
#pragma once

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QMap>
#include <QString>
#include <QVariant>

#include <utility>

// Header only: the test binaries that write workbooks link QuaZip themselves.
namespace test {

/// Writes small .xlsx workbooks for tests: one part per entry, cells typed by their QVariant
/// (a string becomes a shared string, a number a number, a bool a Boolean; `inline` texts an inline string).
class XlsxWriter final
{
public:
    struct Sheet
    {
        QString name;
        // The key orders by row, then column, so `sheetXml` emits rows in ascending order and each
        // row's cells from left to right.
        QMap<std::pair<int, int>, QVariant> cells;         ///< (row, column) from 1
        // At the same key, a number literal replaces the cell from `cells`, and an inline text
        // replaces both.
        QMap<std::pair<int, int>, QString> numberLiterals; ///< cells written as a number with this literal
        QMap<std::pair<int, int>, QString> inlineTexts;
        // Goes between the worksheet's opening tag and `<sheetData>`.
        QByteArray filler; ///< written before the sheet's data, as it is (a sheet slow to read)
    };

    QList<Sheet> sheets;
    // Written into the workbook view as it is, without being checked against the number of sheets.
    int activeTab = 0;
    /// Extra parts written as they are (a damaged sheet, a huge part).
    QMap<QString, QByteArray> rawParts;

    // Grows the list up to `index` with default names that number sheets from 1: `sheet(2)` on an
    // empty writer appends three sheets, ending at "Лист3".
    Sheet &sheet(int index = 0)
    {
        while (sheets.size() <= index)
            sheets.append({QStringLiteral("Лист%1").arg(sheets.size() + 1), {}, {}, {}, {}});
        return sheets[index];
    }

    void set(int row, int column, const QVariant &value, int sheetIndex = 0)
    {
        sheet(sheetIndex).cells.insert({row, column}, value);
    }

    // Works in bijective base 26. For 28: (27 % 26) = 1 gives 'B' and the column becomes 27 / 26 =
    // 1; then 0 % 26 gives 'A' and the column becomes 0, so the result is "AB". A column of 0 or
    // less gives an empty name.
    static QString columnName(int column)
    {
        QString name;
        for (; column > 0; column = (column - 1) / 26)
            name.prepend(QChar(u'A' + (column - 1) % 26));
        return name;
    }

    bool save(const QString &path) const
    {
        // Shared across every sheet; a string cell's index into this list is its `<v>` value.
        QStringList strings;
        QMap<QString, QByteArray> parts;
        parts.insert(QStringLiteral("[Content_Types].xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
        parts.insert(QStringLiteral("_rels/.rels"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                     "Target=\"xl/workbook.xml\"/></Relationships>");
        QString workbook = QStringLiteral(
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                               "<bookViews><workbookView activeTab=\"%1\"/></bookViews><sheets>")
                               .arg(activeTab);
        QString rels = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
        for (int i = 0; i < sheets.size(); ++i) {
            const Sheet &s = sheets.at(i);
            // Sheet i gets sheetId i+1 and relationship rId i+1, matching the relationship
            // appended on the next line.
            workbook += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(s.name).arg(i + 1);
            rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/"
                                   "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                        .arg(i + 1);
            parts.insert(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheetXml(s, strings));
        }
        workbook += QStringLiteral("</sheets></workbook>");
        // The fixed id "rIdS" cannot clash with the numeric ids given to the sheets.
        rels += QStringLiteral("<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                               "2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
        QString sst = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
        // The entries are written in the order `sheetXml` appended them, which keeps every cell's
        // index valid.
        for (const QString &s : strings)
            sst += QStringLiteral("<si><t>%1</t></si>").arg(s.toHtmlEscaped());
        sst += QStringLiteral("</sst>");
        parts.insert(QStringLiteral("xl/workbook.xml"), workbook.toUtf8());
        parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"), rels.toUtf8());
        parts.insert(QStringLiteral("xl/sharedStrings.xml"), sst.toUtf8());
        // Raw parts go in after the generated ones, so a raw part with the path of a generated
        // part replaces it.
        for (auto it = rawParts.begin(); it != rawParts.end(); ++it)
            parts.insert(it.key(), it.value());
        return writeZip(path, parts);
    }

    // Writes the entries in the QMap's path order. It returns false as soon as one entry cannot be
    // opened, and true only when the archive closes with no zip error.
    static bool writeZip(const QString &path, const QMap<QString, QByteArray> &parts)
    {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdCreate))
            return false;
        for (auto it = parts.begin(); it != parts.end(); ++it) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key())))
                return false;
            file.write(it.value());
            file.close();
        }
        zip.close();
        return zip.getZipError() == 0;
    }

private:
    static QByteArray sheetXml(const Sheet &s, QStringList &strings)
    {
        QMap<int, QString> rows;
        auto add = [&](std::pair<int, int> at, const QString &xml) { rows[at.first] += xml; };
        QMap<std::pair<int, int>, QString> cellXml;
        for (auto it = s.cells.begin(); it != s.cells.end(); ++it) {
            const QString ref = columnName(it.key().second) + QString::number(it.key().first);
            const QVariant &v = it.value();
            if (v.typeId() == QMetaType::Bool) {
                cellXml[it.key()] =
                    QStringLiteral("<c r=\"%1\" t=\"b\"><v>%2</v></c>").arg(ref, v.toBool() ? "1" : "0");
            } else if (v.typeId() == QMetaType::QString) {
                // Every string cell appends an entry, even a duplicate text, so two equal texts
                // get two indices.
                strings.append(v.toString());
                cellXml[it.key()] =
                    QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(strings.size() - 1);
            } else {
                cellXml[it.key()] =
                    QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, QString::number(v.toDouble(), 'g', 17));
            }
        }
        for (auto it = s.numberLiterals.begin(); it != s.numberLiterals.end(); ++it) {
            const QString ref = columnName(it.key().second) + QString::number(it.key().first);
            cellXml[it.key()] = QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, it.value());
        }
        for (auto it = s.inlineTexts.begin(); it != s.inlineTexts.end(); ++it) {
            const QString ref = columnName(it.key().second) + QString::number(it.key().first);
            cellXml[it.key()] = QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
                                    .arg(ref, it.value().toHtmlEscaped());
        }
        // Groups the cells' XML by row number; `rows` then yields the rows in ascending order.
        for (auto it = cellXml.begin(); it != cellXml.end(); ++it)
            add(it.key(), it.value());
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
        QString data = QStringLiteral("<sheetData>");
        for (auto it = rows.begin(); it != rows.end(); ++it)
            data += QStringLiteral("<row r=\"%1\">%2</row>").arg(it.key()).arg(it.value());
        data += QStringLiteral("</sheetData></worksheet>");
        // `filler` is inserted as raw bytes, outside any escaping, between the header and the
        // sheet data.
        return xml.toUtf8() + s.filler + data.toUtf8();
    }
};

} // namespace test
