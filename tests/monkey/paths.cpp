/*
 * Builds and resolves text paths for widgets, one "Class:name:index" segment per level from a
 * visible top-level window down. widgetPath climbs from a widget to its window, and findWidget
 * walks a path back down. Both get each level's sibling list the same way, so the indexes they
 * compute agree. ownerClass climbs windows separately to find the owning form class.
 */
#include "monkey/paths.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

// Counts only the siblings before w in list order that share its class and object name. For
// example, the second of two unnamed QPushButtons becomes "QPushButton::1".
QString segment(const QWidget *w, const QList<QWidget *> &siblings)
{
    int index = 0;
    const QByteArray cls = w->metaObject()->className();
    for (const QWidget *s : siblings) {
        if (s == w)
            break;
        if (s->metaObject()->className() == cls && s->objectName() == w->objectName())
            ++index;
    }
    return u"%1:%2:%3"_s.arg(QString::fromLatin1(cls), w->objectName()).arg(index);
}

// Windows among the children are left out, because their paths start from the top-level list
// instead.
QList<QWidget *> childWidgets(const QWidget *parent)
{
    QList<QWidget *> out;
    for (QObject *o : parent->children()) {
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
            out << w;
    }
    return out;
}

} // namespace

QList<QWidget *> visibleTopLevels()
{
    QList<QWidget *> out;
    const auto all = QApplication::topLevelWidgets();
    for (QWidget *w : all) {
        if (w->isVisible())
            out << w;
    }
    // Windows are ordered by top edge, then left edge, then width, then class name, so indexes
    // stay stable while windows keep their places.
    std::sort(out.begin(), out.end(), [](const QWidget *a, const QWidget *b) {
        const QRect ga = a->geometry(), gb = b->geometry();
        if (ga.y() != gb.y())
            return ga.y() < gb.y();
        if (ga.x() != gb.x())
            return ga.x() < gb.x();
        if (ga.width() != gb.width())
            return ga.width() < gb.width();
        return qstrcmp(a->metaObject()->className(), b->metaObject()->className()) < 0;
    });
    return out;
}

QString widgetPath(QWidget *w)
{
    QStringList parts;
    // Prepending each segment while climbing makes the path read from the window down.
    while (!w->isWindow()) {
        parts.prepend(segment(w, childWidgets(w->parentWidget())));
        w = w->parentWidget();
    }
    parts.prepend(segment(w, visibleTopLevels()));
    return parts.join(u'/');
}

QWidget *findWidget(const QString &path)
{
    const QStringList parts = path.split(u'/');
    QList<QWidget *> candidates = visibleTopLevels();
    QWidget *found = nullptr;
    for (const QString &part : parts) {
        found = nullptr;
        for (QWidget *c : std::as_const(candidates)) {
            if (segment(c, candidates) == part) {
                found = c;
                break;
            }
        }
        if (!found)
            return nullptr;
        // The next part is matched only among the found widget's non-window children. An empty
        // path splits into one empty part that matches no segment, so nothing is found.
        candidates = childWidgets(found);
    }
    return found;
}

QString ownerClass(QWidget *w)
{
    while (w) {
        QWidget *win = w->window();
        const QString cls = QString::fromLatin1(win->metaObject()->className());
        // If this window's class does not start with "Tfrm", the search moves on to the window's
        // parent; an empty string comes back when no window matches.
        if (cls.startsWith(u"Tfrm"_s))
            return cls;
        w = win->parentWidget();
    }
    return {};
}

} // namespace monkey
