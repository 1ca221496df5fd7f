#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace monkey {

// Widget paths: "Class:name:index" from the top-level window down, the index counting the earlier siblings
// of the same class and name, top-levels (visible ones only) ordered by position.

/// The visible top-level windows in the order the paths count them.
QList<QWidget *> visibleTopLevels();
QString widgetPath(QWidget *w);
/// The visible widget at `path`, or nothing.
QWidget *findWidget(const QString &path);

/// The window a widget belongs to for the write rules: the first window up the parent chain that is not
/// a message box, a menu or another of Qt's own dialogs.
QString ownerClass(QWidget *w);

} // namespace monkey
