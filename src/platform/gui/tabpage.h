#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace gui {

class PageControl;

/// One page of a `PageControl`; made by `PageControl::addPage`, owned by the control.
class TabPage final : public QWidget
{
    Q_OBJECT

public:
    int pageIndex() const;

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    /// Index into the control's image list; -1 for none.
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);
    /// Whether the page has a tab. A page without one can still be the active page (set by code).
    bool tabVisible() const { return m_tabVisible; }
    void setTabVisible(bool visible);

    /// Run when the page stops / starts being the active page, synchronously, the old page's
    /// `onHide` before the new page's `onShow`.
    std::function<void()> onShow;
    std::function<void()> onHide;
    /// Run once, before the page first becomes the active page and before its `onShow`: a page whose
    /// contents are made when first shown makes them here, while the page is still hidden.
    std::function<void()> onFirstShow;

private:
    friend class PageControl;
    TabPage(PageControl *control, QWidget *parent, QString caption);

    PageControl *m_control;
    QString m_caption;
    int m_imageIndex = -1;
    bool m_tabVisible = true;
};

} // namespace gui
