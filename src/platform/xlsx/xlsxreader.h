#pragma once

#include <QHash>
#include <QString>

#include <stdexcept>

class QIODevice;

/// A reader of the active sheet of an Office Open XML workbook (.xlsx): the zip container, the workbook,
/// its relationships, the shared strings and one worksheet. Every size is capped before it is read.
namespace xlsx {

/// A file that cannot be read as a workbook (not a zip, a missing part, bad XML, a size over a cap).
class XlsxError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

enum class CellType { Empty, Number, Text, Boolean };

/// A cell as the sheet stores it. A number keeps the literal it was stored with; `text()` gives it in plain
/// decimal digits, never in exponent form, so a 16-digit code reads back whole.
struct Cell
{
    CellType type = CellType::Empty;
    QString literal;   ///< text of a text cell, the stored literal of a number, "1"/"0" of a Boolean
    double number = 0; ///< a number or Boolean (1/0)

    bool isEmpty() const { return type == CellType::Empty; }
    /// A number or a Boolean: what the automation interface delivered as a numeric variant.
    bool isNumeric() const { return type == CellType::Number || type == CellType::Boolean; }
    QString text() const;
};

/// The caps the reader holds to; the defaults are far above any supplier's workbook.
struct Limits
{
    int maxEntries = 10000;                     ///< entries of the zip directory
    qint64 maxPartBytes = 64LL * 1024 * 1024;   ///< inflated size of one part read
    qint64 maxTotalBytes = 256LL * 1024 * 1024; ///< inflated size of every part read together
    int maxRows = 1048576;                      ///< the sheet's row numbers
    int maxColumns = 16384;                     ///< the sheet's column numbers
    qint64 maxCells = 4000000;                  ///< non-empty cells kept
    /// Only rows 1..readRows are read (0: every row). Rows are stored in ascending order, so the sheet is
    /// read no further than the first row past them.
    int readRows = 0;
    int readColumns = 0; ///< only columns 1..readColumns are kept (0: every column)
};

/// The active sheet of a workbook (the one it opens on), cells addressed from 1.
class Sheet final
{
public:
    /// Reads the workbook's active sheet. Throws `XlsxError`.
    static Sheet read(const QString &path, const Limits &limits = {});
    /// The same from an open device (a file or a buffer). Throws `XlsxError`.
    static Sheet read(QIODevice *device, const Limits &limits = {});

    QString name() const { return m_name; }
    Cell cell(int row, int column) const { return m_cells.value(key(row, column)); }
    int rowCount() const { return m_rows; }       ///< highest row number holding a cell read
    int columnCount() const { return m_columns; } ///< highest column number holding a cell read

private:
    friend class SheetParser;
    static quint64 key(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }

    QString m_name;
    QHash<quint64, Cell> m_cells;
    int m_rows = 0;
    int m_columns = 0;
};

/// "6.43E+15" → "6430000000000000", "17.50" → "17.5", "6431234567890123.0" → "6431234567890123": a number
/// literal in plain decimal digits, worked on the digits (never through a double); other texts unchanged.
QString plainDecimal(const QString &literal);

} // namespace xlsx
