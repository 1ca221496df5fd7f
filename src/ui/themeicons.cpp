#include "ui/themeicons.h"

#include <QApplication>

QIcon themeIcon(const TThemeIcon &icon)
{
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(icon.name));
    return themed.isNull() ? QApplication::style()->standardIcon(icon.fallback) : themed;
}
