#pragma once

#include "platform/dataset/readonlyquery.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TRDM;
struct TRptCnd;

namespace dataset {
class TField;
}

/// A field as the CSV exports write it: Null → ""; a memo with every line feed, then every carriage
/// return, turned into a space; numbers in general form (15 significant digits) with the locale's
/// decimal separator and no grouping; dates in the short date format, with the time unless midnight.
QString FldToCsv(const dataset::TField &field);

/// One CSV value: written as it stands, unless it holds ";", a double quote, CR or LF; then it is quoted
/// with its inner quotes doubled (else it would shift every later column of the row). A text that a
/// spreadsheet would run as a formula (starting with "=", "+", "-", "@", tab or CR, and not a plain number)
/// gets a leading apostrophe first; quoting alone does not stop a spreadsheet.
QString CsvValue(const QString &value);

/// The file: a UTF-8 byte-order mark, then every line ended by CR LF, the last one too.
QByteArray CsvBytes(const QStringList &lines);

/// The exports of reports 6 (receipts of the period) and 7 (money lines on works and materials) into
/// program folder + "Out/gm_rpt{6|7}_yyyy-MM-dd-HH-mm-ss.csv".
class TCsvExport final
{
public:
    explicit TCsvExport(TRDM &rdm);
    TCsvExport(const TCsvExport &) = delete;
    TCsvExport &operator=(const TCsvExport &) = delete;

    void ShowRpt6(const TRptCnd &cnd);
    void ShowRpt7(const TRptCnd &cnd);

    /// The lines of `q` (opened and closed here for the period of `cnd`): the header, then the fields
    /// `columns` of every row.
    static QStringList Lines(dataset::TQuery &q, const TRptCnd &cnd, const QString &header, const QStringList &columns);

    dataset::TReadOnlyQuery qrRpt6{QStringLiteral("qrRpt6")};
    dataset::TReadOnlyQuery qrRpt7{QStringLiteral("qrRpt7")};

private:
    void run(dataset::TQuery &q, const TRptCnd &cnd, int report, const QString &header, const QStringList &columns);

    TRDM &m_rdm;
};

/// Registers the builders of reports 6 and 7 with `rdm`.
void InstallCsvExports(TRDM &rdm);
