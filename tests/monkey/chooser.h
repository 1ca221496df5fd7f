#pragma once

#include "monkey/steps.h"

#include <QRandomGenerator64>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QTabBar;
class QWidget;

namespace monkey {

/// A name the chooser weights among the click targets of a window of class `window` (a widget, a menu item,
/// a page of a page control); one made when the page `page` first shows is looked for once it shows.
struct Weighted
{
    const char *window;
    const char *name;
    int weight;
    const char *page = "";
};

/// The first name the weight table gives a window of `window`'s class that the window does not have; the
/// names found are added to `found` and not looked for again.
std::optional<QString> missingWeighted(QWidget *window, std::set<const Weighted *> &found);

/// What a random run does next: a person's click, key, typed character or text in the window that takes
/// input now, logging in at the login window, and closing the main window at the end of a session.
class Chooser final
{
public:
    explicit Chooser(std::uint64_t seed);

    int below(int n);
    bool chance(int percent);

    /// The next step in `window`; `session` counts the sessions from 1 (odd ones log in as Admin).
    Step choose(QWidget *window, const QWidget *mainWindow, int session);
    /// A session ended: the steps planned for it are dropped.
    void endSession() { m_plan.clear(); }

private:
    Step login(QWidget *window, int session);
    Step charStep(QWidget *w);
    std::optional<Step> clickAction(QWidget *menu, const std::function<QRect(QAction *)> &geometry);
    int chooseTab(QTabBar *tabs);
    /// An index into `weights` drawn by weight.
    int pick(const std::vector<int> &weights);
    std::optional<Step> clickSomething(QWidget *window);

    QRandomGenerator64 m_random;
    std::vector<Step> m_plan;
    int m_steps = 0;
    int m_sessionStart = 0;
    int m_sessionLength = 0;
};

} // namespace monkey
