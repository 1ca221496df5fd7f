#pragma once

#include "platform/report/prepared.h"

#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace report {

struct TfrView;

/// The primitive an object prints as, its text as it stands (unexpanded), at its own rectangle.
TfrPreparedItem preparedItem(const TfrView &obj);

/// Inner margin of a memo's text, mm.
constexpr double kMemoPadding = 1.0;

/// The font of a text item: point sizes are device-independent, so one font serves every device.
QFont itemFont(const QString &family, double pointSize, bool bold, bool italic);
/// Size in mm the text takes in a memo `widthMm` wide (the memo's padding included). With Qt::TextWordWrap
/// in `flags` lines break between words, and inside a word only when it is longer than a line, so the
/// width never exceeds the memo's; without it the width is that of the longest line.
QSizeF textSizeMm(const QFont &font, const QString &text, double widthMm, int flags);
inline double textHeightMm(const QFont &font, const QString &text, double widthMm, int flags)
{
    return textSizeMm(font, text, widthMm, flags).height();
}

/// Paints one page onto a painter whose device has `dotsPerMm` dots per millimetre: the one path for
/// screen, printer and PDF.
void paintPage(QPainter &painter, const TfrPreparedPage &page, double dotsPerMm);
/// The error shown when a device refuses to start printing.
inline const QString kCannotPrint = QStringLiteral("Не удается начать печать");
/// Paints the pages onto a paged device (printer, PDF writer), one device page each.
void paintPages(QPagedPaintDevice &device, const std::vector<TfrPreparedPage> &pages);
/// Writes the pages as a PDF file; throws dbc::DbError when the file cannot be written.
void writePdf(const QString &path, const std::vector<TfrPreparedPage> &pages, const QString &title = {});

} // namespace report
