/*
 * Holds a page's caption, image index and tab visibility. Each setter stores the value and then
 * asks the owning PageControl to update that page's tab, so m_control must be valid whenever a
 * setter runs.
 */
#include "platform/gui/tabpage.h"

#include "platform/gui/pagecontrol.h"

#include <utility>

namespace gui {

TabPage::TabPage(PageControl *control, QWidget *parent, QString caption)
    : QWidget(parent), m_control(control), m_caption(std::move(caption))
{}

int TabPage::pageIndex() const
{
    return m_control->indexOf(this);
}

void TabPage::setCaption(const QString &caption)
{
    m_caption = caption;
    m_control->updateTab(this);
}

void TabPage::setImageIndex(int index)
{
    m_imageIndex = index;
    m_control->updateTab(this);
}

void TabPage::setTabVisible(bool visible)
{
    m_tabVisible = visible;
    m_control->updateTab(this);
}

} // namespace gui
