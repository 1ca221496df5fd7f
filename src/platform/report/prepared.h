#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace report {

enum class TfrItemKind { Text, Picture, Line };

/// One positioned primitive of a prepared page; millimetres from the page's top left corner.
struct TfrPreparedItem
{
    TfrItemKind Kind = TfrItemKind::Text;
    QString Name; ///< the template object it came from
    QRectF Rect;
    QString Text;
    QString FontName;
    double FontSize = 10;
    bool Bold = false;
    bool Italic = false;
    int Align = 0;
    bool WordWrap = true;
    int Frame = 0;
    double FrameWidth = 0.2;
    QImage Picture;
    bool KeepAspect = true;
};

struct TfrPreparedPage
{
    QSizeF Size{210, 297}; ///< mm
    std::vector<TfrPreparedItem> Items;
};

} // namespace report
