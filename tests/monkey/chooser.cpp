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

// Named widgets, menu items and pages weighted among the click targets of their window (by class). A
// name its window does not have fails the run (`missingWeighted`): a renamed button must not silently stop
// being reached.
const Weighted kWeighted[] = {
    // The only way to the webcam window: one button on a page of the card (made when the page first shows).
    {"TfrmMain", "btWebCam", 16, "tsFls"},
    // The way to the state-register dialog: the print dialog, its report "9. Чек ФР" and its preview
    // button, then the receipt window's print button.
    {"TfrmMain", "btPrn", 3},
    // The settings window: seldom, a person sets the program up once.
    {"TfrmMain", "btCfg", 1},
    {"TfrmPrn", "rgRpt_8", 6},
    {"TfrmPrn", "btPreview", 6},
    {"TfrmFPrn", "btPrn", 6},
    // Where data is entered: the card and its pages, the cash desk, the documents (weights among the tabs).
    // The card is made when its page first shows. Its tab bar weighs as much as a grid.
    {"TfrmMain", "pcDtls", 6, "tsDtls"},
    {"TfrmMain", "tsDtls", 4},
    {"TfrmMain", "tsCsh", 3},
    {"TfrmMain", "tsDocs", 3},
    {"TfrmMain", "tsDtlsTMC", 3, "tsDtls"},
    {"TfrmMain", "tsWrkTMC", 4, "tsDtls"},
    {"TfrmMain", "tsDtlsADt", 4, "tsDtls"},
    {"TfrmMain", "tsDtlsMny", 4, "tsDtls"},
    {"TfrmMain", "tsFls", 3, "tsDtls"},
    // The lines' add buttons of the card's pages.
    {"TfrmMain", "btAddTMC", 4, "tsDtls"},
    {"TfrmMain", "btAddTMCWrk", 4, "tsDtls"},
    {"TfrmMain", "btAddADt", 4, "tsDtls"},
    {"TfrmMain", "btAddDtlsMny", 4, "tsDtls"},
    // The users window and the reference books, from the reference-book menu (weights among its items).
    {"TfrmMain", "tbHB", 2},
    {"TfrmMain", "miUsers", 6},
    {"TfrmMain", "miClnt", 3},
    {"TfrmMain", "miDvcTp", 2},
    {"TfrmMain", "miMat", 3},
    {"TfrmMain", "miWrk", 3},
    {"TfrmMain", "miPrc", 2},
    // The users window's own buttons.
    {"TfrmUsrs", "btAddUsr", 4},
    {"TfrmUsrs", "cgPrm", 4},
};
// The controls on the visible page of one of these weigh this many times as much as elsewhere in the window:
// a person entering data stays on the page.
const char *const kDataPages[] = {"tsDtlsTMC", "tsWrkTMC", "tsDtlsADt", "tsDtlsMny", "tsFls", "tsCsh", "tsDocs"};
constexpr int kDataPageFactor = 3;
// The print dialog's preview button once report 9 is chosen: the next step of that way, taken before another
// click or an arrow key moves the choice on.
constexpr int kReceiptChosenWeight = 40;
// An open list (a combo box's, a lookup's drop-down) is left at once this often: by Escape, or by a click
// outside it.
constexpr int kLeaveListPercent = 60;
// Windows where no data is entered, left (closed as with the window manager's button) at each step with
// this chance: a person opens them, does one thing, and goes back to the data.
const std::map<QString, int> kLeftSoon = {
    {u"TfrmPrn"_s, 10},
    {u"TfrmFPrn"_s, 10},
    {u"TfrmCfg"_s, 15},
    {u"TfrmAbout"_s, 30},
    {u"TfrmLoadFromFile"_s, 15},
    {u"report::TfrDesigner"_s, 15},
    {u"QPrintDialog"_s, 25},
    {u"QPrintPropertiesDialog"_s, 25},
    {u"report::TfrmPreview"_s, 15},
    {u"QDialog"_s, 20},
    // The reference books are where data is entered too, but a visit of some 25 steps is enough.
    {u"TfrmHdBk"_s, 4},
    {u"TfrmTreeHB"_s, 4},
};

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

/// The weight the table gives `name` in a window of class `owner`, else `otherwise`.
int weightOf(const QString &owner, const QString &name, int otherwise)
{
    for (const Weighted &w : kWeighted) {
        if (owner == QLatin1StringView(w.window) && name == QLatin1StringView(w.name))
            return w.weight;
    }
    return otherwise;
}

/// A button's or a box's weight among the click targets of `window`.
int buttonWeight(QWidget *window, QWidget *w)
{
    if (w->objectName() == u"btPreview"_s && window->objectName() == u"frmPrn"_s) {
        const auto *receipt = window->findChild<QAbstractButton *>(u"rgRpt_8"_s);
        if (receipt && receipt->isChecked())
            return kReceiptChosenWeight;
    }
    return weightOf(ownerClass(window), w->objectName(), 2);
}

/// A control on the visible page of a data page weighs more.
int pageFactor(const QWidget *w)
{
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const gui::TabPage *>(p)) {
            const QString name = p->objectName();
            for (const char *page : kDataPages) {
                if (name == QLatin1StringView(page))
                    return kDataPageFactor;
            }
        }
    }
    return 1;
}

/// An open list: a popup other than a menu.
bool isList(const QWidget *window)
{
    return window->windowType() == Qt::Popup && !qobject_cast<const QMenu *>(window);
}

} // namespace

std::optional<QString> missingWeighted(QWidget *window, std::set<const Weighted *> &found)
{
    const QString cls = QString::fromLatin1(window->metaObject()->className());
    for (const Weighted &w : kWeighted) {
        if (found.contains(&w) || cls != QLatin1StringView(w.window))
            continue;
        if (*w.page) {
            const auto *page = window->findChild<QWidget *>(QLatin1StringView(w.page));
            // The page is looked for as a name of its own, once its own page shows.
            if (!page || !page->isVisible())
                continue;
        }
        if (!window->findChild<QObject *>(QLatin1StringView(w.name)))
            return QString::fromLatin1(w.name);
        found.insert(&w);
    }
    return std::nullopt;
}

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
    if (isList(window) && chance(kLeaveListPercent)) {
        if (chance(50))
            return keyStep(window, Qt::Key_Escape, Qt::NoModifier);
        // A point outside the list, as a click elsewhere in the window below.
        return clickStep(window, QPoint(window->width() + 1 + below(40), window->height() / 2));
    }
    if (const auto soon = kLeftSoon.find(cls); soon != kLeftSoon.end() && chance(soon->second))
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

/// A click on one of the visible items of a menu or a menu bar, weighted by the table.
std::optional<Step> Chooser::clickAction(QWidget *menu, const std::function<QRect(QAction *)> &geometry)
{
    const QString owner = ownerClass(menu);
    QList<QAction *> actions;
    std::vector<int> weights;
    for (QAction *a : menu->actions()) {
        if (a->isVisible() && !a->isSeparator()) {
            actions << a;
            const QString name = a->menu() ? a->menu()->objectName() : a->objectName();
            weights.push_back(weightOf(owner, name, 1));
        }
    }
    if (actions.isEmpty())
        return std::nullopt;
    return clickStep(menu, geometry(actions[pick(weights)]).center());
}

/// A tab of `tabs` to click, weighted by its page's name.
int Chooser::chooseTab(QTabBar *tabs)
{
    const int n = tabs->count();
    const auto *pages = qobject_cast<gui::PageControl *>(tabs->parentWidget());
    const QString owner = ownerClass(tabs);
    std::vector<int> weights(size_t(n), 1);
    for (int i = 0; pages && i < n && i < pages->count(); ++i)
        weights[size_t(i)] = weightOf(owner, pages->page(i)->objectName(), 1);
    return pick(weights);
}

int Chooser::pick(const std::vector<int> &weights)
{
    int r = below(std::accumulate(weights.begin(), weights.end(), 0));
    for (size_t i = 0; i < weights.size(); ++i) {
        if (r < weights[i])
            return int(i);
        r -= weights[i];
    }
    return int(weights.size()) - 1;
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
            targets.push_back({w, 6 * pageFactor(w)});
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            targets.push_back({w, weightOf(ownerClass(window), tabs->parentWidget()->objectName(), 2)});
        else if (qobject_cast<QHeaderView *>(w) || qobject_cast<QMenuBar *>(w))
            targets.push_back({w, 2});
        else if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w))
            targets.push_back({w, buttonWeight(window, w) * pageFactor(w)});
        else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            targets.push_back({w, pageFactor(w)});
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
