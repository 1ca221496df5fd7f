#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

class QFont;

namespace controls {

/// The marker a sorted title shows.
enum class SortMarker { smNone, smDown, smUp };

/// The marker images by resource name ("vemra_rx_mkup", "vemra_rx_mkdown", "vemra_rx_mkup_gray",
/// "vemra_rx_mkdown_gray"): 10 x 12 arrows on a transparent ground. A null image for another name.
QImage sortMarkerImage(const QString &resource);
/// The resource of a marker kind: the blue pair for a grid with the pushed-header look, else the grey one.
QString sortMarkerResource(SortMarker kind, bool pushedLook);

/// Where a marker goes in a title cell. `position` > 0 numbers the column in a sort over several
/// columns: the number is written in parentheses, in the title font made 2 points smaller, right of
/// the arrow.
struct SortMarkerPlace
{
    QPoint image;
    QString text;  ///< empty: no number
    QPoint textAt; ///< top left of the number
    int fontPointSize = 0;
};

/// `cell` is the title cell; `font` the grid's title font; `imageSize` the marker image's size.
SortMarkerPlace placeSortMarker(const QRect &cell, SortMarker kind, int position, const QFont &font,
                                const QSize &imageSize);

} // namespace controls
