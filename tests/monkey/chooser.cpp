#include "monkey/chooser.h"

#include "monkey/paths.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>

#include <algorithm>
#include <map>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

// Buttons on the only way to a window, weighted up so that a run of minutes reaches it: the webcam window
// (one button on a page of the card the run seldom stays on) and the state-register dialog (the print
// dialog, its report "9. Чек ФР" and its preview button, then the receipt window's print button).
const std::map<QString, int> kWayButtons = {
    {u"btWebCam"_s, 16}, {u"rgRpt_8"_s, 6}, {u"btPreview"_s, 6}, {u"btPrn"_s, 6}};
// The print dialog's preview button once report 9 is chosen: the next step of that way, taken before another
// click or an arrow key moves the choice on.
constexpr int kReceiptChosenWeight = 40;

struct KeyChoice
{
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int weight;
};

const std::vector<KeyChoice> kKeys = {
    {Qt::Key_Tab, Qt::NoModifier, 8},      {Qt::Key_Backtab, Qt::ShiftModifier, 4},
    {Qt::Key_Return, Qt::NoModifier, 6},   {Qt::Key_Escape, Qt::NoModifier, 3},
    {Qt::Key_Up, Qt::NoModifier, 4},       {Qt::Key_Down, Qt::NoModifier, 6},
    {Qt::Key_Left, Qt::NoModifier, 2},     {Qt::Key_Right, Qt::NoModifier, 2},
    {Qt::Key_PageUp, Qt::NoModifier, 2},   {Qt::Key_PageDown, Qt::NoModifier, 2},
    {Qt::Key_Plus, Qt::KeypadModifier, 2}, {Qt::Key_Minus, Qt::KeypadModifier, 2},
    {Qt::Key_Delete, Qt::NoModifier, 3},   {Qt::Key_F2, Qt::NoModifier, 3},
    {Qt::Key_F3, Qt::NoModifier, 2},       {Qt::Key_Return, Qt::ControlModifier, 2},
    {Qt::Key_A, Qt::ControlModifier, 2},
};
// The weight of a typed character among the keys.
constexpr int kTypedWeight = 20;

const QString kDigits = u"0123456789"_s;
const QString kLatin = u"abcdefghijklmnopqrstuvwxyz"_s;
const QString kCyrillic = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"_s;
const QString kSigns = u"[% ,.-"_s;

QStringList hostileTexts()
{
    return {u"1e15"_s, u"-3"_s, u"−3"_s, u"31.02.2025"_s, QString(300, u'Ж'), u"'"_s, QString(), u"12,5"_s, u"100"_s,
            u"99999999999999999999"_s, u"Иванов"_s, u"0"_s, u"29.02.2023"_s, u"%"_s, u"1.5"_s,
            // A UIN: the state-register sender takes exactly 16 digits.
            u"6430000000012345"_s};
}

QWidget *keyTarget(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == window && focus->isVisible())
        return focus;
    if (QWidget *f = window->focusWidget(); f && f->isVisible())
        return f;
    return window;
}

Step clickStep(QWidget *w, QPoint at = {}, bool twice = false)
{
    if (at.isNull())
        at = w->rect().center();
    return Step{twice ? u"dclick"_s : u"click"_s, widgetPath(w), {QString::number(at.x()), QString::number(at.y())}};
}

Step keyStep(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods)
{
    return Step{u"key"_s, widgetPath(w), {QString::number(int(key)), QString::number(int(mods))}};
}

/// A button's or a box's weight among the click targets of `window`.
int buttonWeight(QWidget *window, QWidget *w)
{
    const QString name = w->objectName();
    const auto way = kWayButtons.find(name);
    if (way == kWayButtons.end())
        return 2;
    if (name == u"btPreview"_s && window->objectName() == u"frmPrn"_s) {
        const auto *receipt = window->findChild<QAbstractButton *>(u"rgRpt_8"_s);
        if (receipt && receipt->isChecked())
            return kReceiptChosenWeight;
    }
    return way->second;
}

} // namespace

Chooser::Chooser(std::uint64_t seed) : m_random(quint32(seed ^ (seed >> 32))) {}

int Chooser::below(int n)
{
    return n <= 1 ? 0 : int(m_random.bounded(quint64(n)));
}

bool Chooser::chance(int percent)
{
    return below(100) < percent;
}

Step Chooser::choose(QWidget *window, const QWidget *mainWindow, int session)
{
    ++m_steps;
    if (!m_plan.empty()) {
        Step s = m_plan.front();
        m_plan.erase(m_plan.begin());
        return s;
    }
    const QString cls = QString::fromLatin1(window->metaObject()->className());
    if (cls == u"TfrmAuth"_s)
        return login(window, session);
    if (auto *box = qobject_cast<QMessageBox *>(window)) {
        const auto buttons = box->buttons();
        if (!buttons.isEmpty() && !chance(10))
            return clickStep(buttons[below(int(buttons.size()))]);
        return keyStep(window, Qt::Key_Escape, Qt::NoModifier);
    }
    if (window == mainWindow && !QApplication::activeModalWidget() && m_steps - m_sessionStart > m_sessionLength)
        return Step{u"close"_s, widgetPath(window), {}};
    const int roll = below(100);
    if (roll < 45) {
        if (auto s = clickSomething(window))
            return *s;
    }
    QWidget *target = keyTarget(window);
    if (roll < 85) {
        int total = 0;
        for (const auto &k : kKeys)
            total += k.weight;
        int r = below(total + kTypedWeight);
        if (r >= total)
            return charStep(target);
        for (const auto &k : kKeys) {
            if (r < k.weight)
                return keyStep(target, k.key, k.mods);
            r -= k.weight;
        }
    }
    const QStringList texts = hostileTexts();
    return Step{u"text"_s, widgetPath(target), {texts[below(int(texts.size()))]}};
}

Step Chooser::login(QWidget *window, int session)
{
    m_sessionStart = m_steps;
    m_sessionLength = 150 + below(250);
    // Admin and the restricted user in turn; now and then the login is left.
    const bool admin = session % 2 == 1;
    auto *ok = window->findChild<QAbstractButton *>(u"btOk"_s);
    auto *cancel = window->findChild<QAbstractButton *>(u"btCancel"_s);
    auto *name = window->findChild<QWidget *>(u"lcbNm"_s);
    if (chance(3) && cancel)
        return clickStep(cancel);
    if (name && ok) {
        // The name typed, Enter to take it from the lookup's list, then OK (gone when Enter logged in).
        QWidget *edit = name->findChild<QLineEdit *>();
        if (!edit)
            edit = name;
        m_plan.push_back(keyStep(edit, Qt::Key_Return, Qt::NoModifier));
        m_plan.push_back(clickStep(ok));
        return Step{u"text"_s, widgetPath(edit), {admin ? u"Admin"_s : u"Мастер"_s}};
    }
    return keyStep(window, Qt::Key_Return, Qt::NoModifier);
}

Step Chooser::charStep(QWidget *w)
{
    const int roll = below(100);
    const QString &set = roll < 35 ? kDigits : roll < 60 ? kCyrillic : roll < 85 ? kLatin : kSigns;
    return Step{u"chr"_s, widgetPath(w), {set.mid(below(int(set.size())), 1)}};
}

/// A click on one of the visible items of a menu or a menu bar.
std::optional<Step> Chooser::clickAction(QWidget *menu, const std::function<QRect(QAction *)> &geometry)
{
    QList<QAction *> actions;
    for (QAction *a : menu->actions()) {
        if (a->isVisible() && !a->isSeparator())
            actions << a;
    }
    if (actions.isEmpty())
        return std::nullopt;
    return clickStep(menu, geometry(actions[below(int(actions.size()))]).center());
}

/// A tab of `tabs` to click. A page holding the webcam's button (the card's files page) weighs as much as
/// the other tabs together: the run seldom stays on it long enough to find the button otherwise.
int Chooser::chooseTab(QTabBar *tabs)
{
    const int n = tabs->count();
    const auto *pages = qobject_cast<gui::PageControl *>(tabs->parentWidget());
    std::vector<int> weights(size_t(n), 1);
    for (int i = 0; pages && i < n && i < pages->count(); ++i) {
        if (pages->page(i)->findChild<QWidget *>(u"btWebCam"_s))
            weights[size_t(i)] = std::max(1, n - 1);
    }
    int r = below(std::accumulate(weights.begin(), weights.end(), 0));
    for (int i = 0; i < n; ++i) {
        if (r < weights[size_t(i)])
            return i;
        r -= weights[size_t(i)];
    }
    return n - 1;
}

/// A click where a person could click in `window`: a button, a box, a tab, a menu item, a grid cell or
/// header, an edit.
std::optional<Step> Chooser::clickSomething(QWidget *window)
{
    if (auto *menu = qobject_cast<QMenu *>(window))
        return clickAction(menu, [menu](QAction *a) { return menu->actionGeometry(a); });
    struct Target
    {
        QWidget *widget;
        int weight;
    };
    std::vector<Target> targets;
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || w->visibleRegion().isEmpty())
            continue;
        if (qobject_cast<QAbstractItemView *>(w->parentWidget())
            && w == static_cast<QAbstractItemView *>(w->parentWidget())->viewport())
            targets.push_back({w, 6});
        else if (qobject_cast<QHeaderView *>(w) || qobject_cast<QTabBar *>(w) || qobject_cast<QMenuBar *>(w))
            targets.push_back({w, 2});
        else if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w))
            targets.push_back({w, buttonWeight(window, w)});
        else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            targets.push_back({w, 1});
    }
    if (targets.empty())
        return std::nullopt;
    int total = 0;
    for (const auto &t : targets)
        total += t.weight;
    int r = below(total);
    QWidget *w = targets.back().widget;
    for (const auto &t : targets) {
        if (r < t.weight) {
            w = t.widget;
            break;
        }
        r -= t.weight;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(w->parentWidget()); view && view->viewport() == w) {
        QAbstractItemModel *model = view->model();
        if (!model || model->rowCount(view->rootIndex()) == 0 || model->columnCount(view->rootIndex()) == 0)
            return clickStep(w);
        const QModelIndex top = view->indexAt(QPoint(1, 1));
        const int first = top.isValid() ? top.row() : 0;
        const int row = std::min(first + below(12), model->rowCount(view->rootIndex()) - 1);
        const int column = below(model->columnCount(view->rootIndex()));
        const QRect cell = view->visualRect(model->index(row, column, view->rootIndex())) & w->rect();
        if (cell.isEmpty())
            return clickStep(w);
        return clickStep(w, cell.center(), chance(20));
    }
    if (auto *header = qobject_cast<QHeaderView *>(w)) {
        const int n = header->count();
        if (n == 0)
            return clickStep(w);
        const int logical = header->logicalIndex(below(n));
        const int pos = header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2;
        const QPoint at = header->orientation() == Qt::Horizontal ? QPoint(pos, header->height() / 2)
                                                                  : QPoint(header->width() / 2, pos);
        if (!header->rect().contains(at))
            return clickStep(w);
        return clickStep(w, at);
    }
    if (auto *tabs = qobject_cast<QTabBar *>(w); tabs && tabs->count() > 0)
        return clickStep(w, tabs->tabRect(chooseTab(tabs)).center());
    if (auto *bar = qobject_cast<QMenuBar *>(w))
        return clickAction(bar, [bar](QAction *a) { return bar->actionGeometry(a); });
    return clickStep(w);
}

} // namespace monkey
