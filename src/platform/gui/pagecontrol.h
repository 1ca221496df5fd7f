#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace gui {

class ImageList;
class TabPage;

/// Pages with tabs, one of them active. Changing the active page runs the old page's `onHide`, then
/// the new page's `onFirstShow` (once) and `onShow`, synchronously, whether code or the user changes it. A change by
/// the user (or by `selectPage`) also asks `onChanging` first, which may refuse it, and runs `onChange` last; its hooks
/// run at the event boundary (an exception shows its error box and ends the change).
class PageControl final : public QWidget
{
    Q_OBJECT

public:
    explicit PageControl(QWidget *parent = nullptr);

    /// Appends a page; the first page added becomes the active page (no hooks run).
    TabPage *addPage(const QString &objectName, const QString &caption);
    int count() const { return int(m_pages.size()); }
    TabPage *page(int index) const;
    int indexOf(const TabPage *page) const;

    TabPage *activePage() const { return m_active; }
    int activePageIndex() const { return indexOf(m_active); }
    /// Makes `page` active by code: `onHide`/`onShow` run; `onChanging`/`onChange` do not. Exceptions
    /// of the hooks reach the caller; one from `onHide` leaves the old page active, and one from `onShow`
    /// makes it active again (the new page's `onHide`, then the old page's `onShow` run first).
    void setActivePage(TabPage *page);
    /// Makes `page` active as a click on its tab does; false when `onChanging` refused or a hook failed.
    bool selectPage(TabPage *page);

    /// Shows or hides the whole tab row (a control "without tabs" switches pages by code only).
    void setTabsVisible(bool visible);
    bool tabsVisible() const;
    /// Images of the tabs (not owned; must outlive the control); null for none.
    void setImages(const ImageList *images);
    QTabBar *tabBar() const { return m_bar; }

    /// Asked before a change by the user; false keeps the current page.
    std::function<bool()> onChanging;
    /// Run after a change by the user.
    std::function<void()> onChange;

private:
    friend class TabPage;

    void updateTab(const TabPage *page);
    void syncBar();
    void userPicked(int index);
    bool change(TabPage *to, bool byUser);
    /// Makes `page` the shown, active page; no hooks run.
    void makeActive(TabPage *page);

    QTabBar *m_bar;
    QStackedWidget *m_stack;
    std::vector<TabPage *> m_pages;
    TabPage *m_active = nullptr;
    const ImageList *m_images = nullptr;
};

} // namespace gui
