/*
 * The vector of pages and m_active are the truth; syncBar only brings the bar in line with them. A
 * click reaches userPicked, then selectPage, which runs change at the event boundary, and
 * setActivePage runs change directly. change runs the hooks around makeActive and rolls back when
 * onShow throws.
 */
#include "platform/gui/pagecontrol.h"

#include "platform/gui/boundary.h"
#include "platform/gui/imagelist.h"
#include "platform/gui/tabpage.h"

#include <QIcon>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace gui {

PageControl::PageControl(QWidget *parent) : QWidget(parent), m_bar(new QTabBar(this)), m_stack(new QStackedWidget(this))
{
    m_bar->setObjectName(QStringLiteral("tabBar"));
    m_bar->setExpanding(false);
    m_bar->setDrawBase(false);
    m_stack->setFrameShape(QFrame::StyledPanel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_stack, 1);

    // The bar's own signals mean the user; every change made here blocks them.
    connect(m_bar, &QTabBar::currentChanged, this, &PageControl::userPicked);
    connect(m_bar, &QTabBar::tabBarClicked, this, [this](int index) {
        // The bar stays on another tab while the active page has none; a click on that tab
        // changes nothing in the bar, so it is taken here.
        if (index >= 0 && index == m_bar->currentIndex())
            userPicked(index);
    });
}

TabPage *PageControl::addPage(const QString &objectName, const QString &caption)
{
    auto *p = new TabPage(this, m_stack, caption);
    p->setObjectName(objectName);
    m_pages.push_back(p);
    m_stack->addWidget(p);
    {
        // Blocked so that adding a tab, which can make it the bar's current tab, is not taken for
        // a user pick.
        const QSignalBlocker block(m_bar);
        m_bar->addTab(caption);
    }
    updateTab(p);
    // Only the first page is made active here, and no hooks run; later pages stay behind it.
    if (!m_active)
        m_active = p;
    syncBar();
    return p;
}

TabPage *PageControl::page(int index) const
{
    return index >= 0 && index < count() ? m_pages[std::size_t(index)] : nullptr;
}

int PageControl::indexOf(const TabPage *page) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

void PageControl::setActivePage(TabPage *page)
{
    change(page, false);
}

bool PageControl::selectPage(TabPage *page)
{
    bool changed = false;
    atBoundary(this, [&] { changed = change(page, true); });
    // Run whether the change went through or not, so a refused click does not leave the clicked
    // tab selected.
    syncBar();
    return changed && m_active == page;
}

void PageControl::setTabsVisible(bool visible)
{
    m_bar->setVisible(visible);
}

bool PageControl::tabsVisible() const
{
    // isHidden rather than isVisible, so the answer holds while the control itself is not yet
    // shown.
    return !m_bar->isHidden();
}

void PageControl::setImages(const ImageList *images)
{
    m_images = images;
    for (const TabPage *p : m_pages)
        updateTab(p);
}

void PageControl::updateTab(const TabPage *page)
{
    const int i = indexOf(page);
    if (i < 0)
        return;
    {
        const QSignalBlocker block(m_bar);
        m_bar->setTabText(i, page->caption());
        // An image index out of range in the list gives a null icon, so the tab shows none.
        m_bar->setTabIcon(i, m_images ? m_images->icon(page->imageIndex()) : QIcon());
        m_bar->setTabVisible(i, page->tabVisible());
    }
    syncBar();
}

void PageControl::syncBar()
{
    const QSignalBlocker block(m_bar);
    const int i = indexOf(m_active);
    // A hidden tab of the active page is not made current; the bar stays on its previous tab,
    // which the click handler in the constructor relies on.
    if (i >= 0 && m_active->tabVisible())
        m_bar->setCurrentIndex(i);
}

void PageControl::userPicked(int index)
{
    TabPage *to = page(index);
    // A pick of the active page or of no page only re-syncs the bar, undoing whatever it chose
    // itself.
    if (to && to != m_active)
        selectPage(to);
    else
        syncBar();
}

bool PageControl::change(TabPage *to, bool byUser)
{
    // Null, the active page, or a page this control does not hold changes nothing and reports
    // false.
    if (!to || to == m_active || indexOf(to) < 0)
        return false;
    if (byUser && onChanging && !onChanging())
        return false;
    TabPage *const from = m_active;
    if (from && from->onHide)
        from->onHide();
    // exchange clears the hook before it runs, so it runs at most once.
    if (to->onFirstShow)
        std::exchange(to->onFirstShow, nullptr)();
    makeActive(to);
    if (to->onShow) {
        try {
            to->onShow();
        } catch (...) {
            // A page that did not open whole is not left showing half of it: it closes what it opened,
            // and the page it replaced comes back.
            if (to->onHide)
                to->onHide();
            makeActive(from);
            if (from && from->onShow)
                from->onShow();
            throw;
        }
    }
    if (byUser && onChange)
        onChange();
    return true;
}

void PageControl::makeActive(TabPage *page)
{
    m_active = page;
    if (page)
        m_stack->setCurrentWidget(page);
    syncBar();
}

} // namespace gui
