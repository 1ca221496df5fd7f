/*
 * Saves and restores a widget's geometry as integers in an ini store, under keys built from a
 * name. For grids that also implement TFrmStateColumns it also keeps column order and widths,
 * keyed by field name. For top-level windows it also keeps the screen size and a window-state
 * code. Loading moves columns first and scales their widths by the current grid width over the
 * stored one. It then applies the window state, and only for the normal state scales position and
 * size by the current screen size over the stored one.
 */
#include "core/frmstate.h"

#include "platform/ini/inistore.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QString key(const QString &name, const QString &suffix)
{
    return name + u'-' + suffix;
}

QString columnKey(const QString &name, const QString &field, const char *what)
{
    // For example, name "grid" and field "Qnt" give "grid-dbgcol-Qnt-idx" and
    // "grid-dbgcol-Qnt-wdth".
    return name + u"-dbgcol-"_s + field + u'-' + QLatin1String(what);
}

QSize screenSize(const QWidget *w)
{
    const QScreen *s = w->screen();
    // A widget with no screen is treated as being on a 1024×768 screen.
    return s ? s->geometry().size() : QSize(1024, 768);
}

// The codes 0 to 3 are the ones LoadFrmState's switch reads back. Full screen is tested first, so
// it wins over any other state reported with it.
int windowStateCode(const QWidget *w)
{
    if (w->isFullScreen())
        return 3;
    if (w->isMaximized())
        return 2;
    if (w->isMinimized())
        return 1;
    return 0;
}

// Stored sizes below 1 mean "not stored": scale by 1 instead of collapsing everything to 0.
double factor(int current, int stored)
{
    // For example, a current width of 1920 with a stored 1280 gives 1.5, so a stored 100 becomes
    // 150.
    return stored < 1 ? 1.0 : double(current) / double(stored);
}

} // namespace

void SaveFrmState(QWidget *control, ini::IniStore *ini, const QString &section, const QString &name)
{
    if (!control || !ini || section.isEmpty() || name.isEmpty())
        return;
    ini->writeInteger(section, key(name, u"PsX"_s), control->x());
    ini->writeInteger(section, key(name, u"PsY"_s), control->y());
    ini->writeInteger(section, key(name, u"SzX"_s), control->width());
    ini->writeInteger(section, key(name, u"SzY"_s), control->height());
    // Only widgets that also derive from TFrmStateColumns save column data; the cast is null for
    // the others.
    if (auto *grid = dynamic_cast<TFrmStateColumns *>(control)) {
        for (int i = 0; i < grid->frmStateColumnCount(); ++i) {
            const QString field = grid->frmStateFieldName(i);
            ini->writeInteger(section, columnKey(name, field, "idx"), i);
            ini->writeInteger(section, columnKey(name, field, "wdth"), grid->frmStateColumnWidth(i));
        }
    }
    if (control->isWindow()) {
        const QSize screen = screenSize(control);
        ini->writeInteger(section, key(name, u"ScrX"_s), screen.width());
        ini->writeInteger(section, key(name, u"ScrY"_s), screen.height());
        ini->writeInteger(section, key(name, u"WndState"_s), windowStateCode(control));
    }
}

void LoadFrmState(QWidget *control, ini::IniStore *ini, const QString &section, const QString &name)
{
    if (!control || !ini || section.isEmpty() || name.isEmpty())
        return;
    if (auto *grid = dynamic_cast<TFrmStateColumns *>(control)) {
        // For grid columns the scale is the grid's current width over its stored SzX: saved at 800
        // wide and now 1200 gives 1.5.
        const double fx = factor(control->width(), ini->readInteger(section, key(name, u"SzX"_s), 0));
        // Names are collected before any move, since each move changes which field sits at each
        // index; looping by index while moving could skip or repeat a column.
        QStringList fields;
        for (int i = 0; i < grid->frmStateColumnCount(); ++i)
            fields.append(grid->frmStateFieldName(i));
        for (const QString &field : std::as_const(fields)) {
            const int idx = ini->readInteger(section, columnKey(name, field, "idx"), -1);
            if (idx >= 0)
                grid->moveFrmStateColumn(field, idx);
        }
        // Widths are applied after all moves, and each index's field name is read again because
        // the positions have changed.
        for (int i = 0; i < grid->frmStateColumnCount(); ++i) {
            const int width = ini->readInteger(section, columnKey(name, grid->frmStateFieldName(i), "wdth"), 0);
            // A width stored as 0, or not stored, leaves the column's current width as it is.
            if (width >= 1)
                grid->setFrmStateColumnWidth(i, int(width * fx));
        }
    }
    if (!control->isWindow())
        return;
    int state = ini->readInteger(section, key(name, u"WndState"_s), 0);
    // An unknown code is treated as the normal state.
    if (state < 0 || state > 3)
        state = 0;
    // Minimized, maximized and full screen return at once, so the stored position and size are
    // applied only to a normal window.
    switch (state) {
    case 1: control->setWindowState(Qt::WindowMinimized); return;
    case 2: control->setWindowState(Qt::WindowMaximized); return;
    case 3: control->setWindowState(Qt::WindowFullScreen); return;
    default: control->setWindowState(Qt::WindowNoState); break;
    }
    const QSize screen = screenSize(control);
    const double fx = factor(screen.width(), ini->readInteger(section, key(name, u"ScrX"_s), 0));
    const double fy = factor(screen.height(), ini->readInteger(section, key(name, u"ScrY"_s), 0));
    QRect g = control->geometry();
    // Each value is applied only when its key exists, so a missing key keeps the widget's current
    // geometry.
    if (ini->valueExists(section, key(name, u"PsX"_s)))
        g.moveLeft(std::max(0, int(ini->readInteger(section, key(name, u"PsX"_s), 0) * fx)));
    if (ini->valueExists(section, key(name, u"PsY"_s)))
        g.moveTop(std::max(0, int(ini->readInteger(section, key(name, u"PsY"_s), 0) * fy)));
    if (ini->valueExists(section, key(name, u"SzX"_s)))
        g.setWidth(std::clamp(int(ini->readInteger(section, key(name, u"SzX"_s), 0) * fx), 0, screen.width()));
    if (ini->valueExists(section, key(name, u"SzY"_s)))
        g.setHeight(std::clamp(int(ini->readInteger(section, key(name, u"SzY"_s), 0) * fy), 0, screen.height()));
    control->setGeometry(g);
}
