/*
 * Registers this source in its dataset's list of sources, keeps its own list of data links, and
 * relays the dataset's notifications to them. A state notification raises OnStateChange only when
 * the effective state differs from the last one seen. Every event then goes to the links, and
 * data-change and update-record events also raise this source's own handlers while it is enabled.
 * On destruction the source leaves its dataset first and then detaches each link.
 */
#include "platform/dataset/datasource.h"

#include "platform/dataset/datalink.h"
#include "platform/dataset/dataset.h"

#include <algorithm>

namespace dataset {

TDataSource::TDataSource(TDataSet *dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    // Walks a copy, since m_links may shrink while links detach from this source.
    const auto links = m_links;
    for (TDataLink *l : links)
        l->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // Removes every occurrence of this source from the old dataset's list, not just the first.
    if (m_dataSet) {
        auto &list = m_dataSet->m_dataSources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_dataSources.push_back(this);
    // Raises OnStateChange only if the effective state changed, for example from dsInactive to
    // dsBrowse when a browsing dataset is attached.
    notifyState();
}

void TDataSource::SetEnabled(bool value)
{
    if (m_enabled == value)
        return;
    m_enabled = value;
    notifyState();
}

TDataSetState TDataSource::State() const
{
    return m_dataSet && m_enabled ? m_dataSet->State() : TDataSetState::dsInactive;
}

void TDataSource::Edit()
{
    // Edit is asked of the dataset only from dsBrowse, so a source whose dataset is already
    // editing or inserting does nothing here.
    if (m_autoEdit && m_dataSet && m_dataSet->State() == TDataSetState::dsBrowse)
        m_dataSet->Edit();
}

void TDataSource::notifyState()
{
    dataEvent(TDataEvent::deUpdateState, nullptr, 0);
}

void TDataSource::addLink(TDataLink *link)
{
    m_links.push_back(link);
}

void TDataSource::removeLink(TDataLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void TDataSource::dataEvent(TDataEvent event, TField *field, int info)
{
    if (event == TDataEvent::deUpdateState) {
        const TDataSetState state = State();
        if (state != m_lastState) {
            m_lastState = state;
            OnStateChange(*this);
        }
    }
    // A copy is walked and each link is checked again before the call: a link removed by an
    // earlier link's handler gets no event, and a link added during the loop waits for the next
    // event.
    const auto links = m_links;
    // Links get every event even while the source is disabled; only the handlers below are gated
    // by m_enabled.
    for (TDataLink *l : links) {
        if (std::find(m_links.begin(), m_links.end(), l) != m_links.end())
            l->dataEvent(event, field, info);
    }
    switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
        if (m_enabled)
            OnDataChange(*this, field);
        break;
    case TDataEvent::deUpdateRecord:
        if (m_enabled)
            OnUpdateData(*this);
        break;
    // deUpdateState, deCheckBrowseMode, deFocusControl and deRowsAppended reach only the links.
    default: break;
    }
}

} // namespace dataset
