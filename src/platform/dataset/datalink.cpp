/*
 * Binds a link to one data source, which forwards dataset events to dataEvent; the link turns them
 * into its virtual notifications. It tracks two flags: active (source enabled and dataset open)
 * and editing (active, not read-only, and the dataset in edit or insert). ActiveChanged and
 * EditingChanged fire only when their flag flips.
 */
#include "platform/dataset/datalink.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"

namespace dataset {

TDataLink::~TDataLink()
{
    if (m_source)
        m_source->removeLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    // Setting the same source again neither re-registers the link nor recomputes its state.
    if (m_source == source)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
    updateState();
}

TDataSet *TDataLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool value)
{
    m_readOnly = value;
    updateState();
}

bool TDataLink::Edit()
{
    if (m_source && !m_readOnly)
        m_source->Edit();
    // Returns m_editing as it stands after the request, which is true only once state events have
    // moved the link into editing.
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    // The guard resets m_updating even if UpdateData throws. While it is set, field and record
    // change events skip RecordChanged, so a control writing its value is not refreshed from the
    // field mid-write.
    struct Updating
    {
        bool &flag;
        explicit Updating(bool &f) : flag(f) { flag = true; }
        ~Updating() { flag = false; }
    } const guard(m_updating);
    UpdateData();
}

void TDataLink::updateState()
{
    const TDataSet *ds = DataSet();
    const bool active = m_source && m_source->Enabled() && ds && ds->Active();
    if (active != m_active) {
        m_active = active;
        ActiveChanged();
    }
    const TDataSetState state = active ? m_source->State() : TDataSetState::dsInactive;
    const bool editing = active && !m_readOnly && (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert);
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

void TDataLink::dataEvent(TDataEvent event, TField *field, int info)
{
    // State events pass even while the link is inactive, because they are what can make it active.
    if (event == TDataEvent::deUpdateState) {
        updateState();
        return;
    }
    if (!m_active)
        return;
    switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
        if (!m_updating)
            RecordChanged(field);
        break;
    case TDataEvent::deDataSetChange: DataSetChanged(); break;
    case TDataEvent::deDataSetScroll: DataSetScrolled(info); break;
    case TDataEvent::deLayoutChange: LayoutChanged(); break;
    case TDataEvent::deUpdateRecord: UpdateRecord(); break;
    case TDataEvent::deCheckBrowseMode: CheckBrowseMode(); break;
    case TDataEvent::deFocusControl: FocusControl(field); break;
    case TDataEvent::deRowsAppended: RowsAppended(info); break;
    case TDataEvent::deUpdateState: break;
    }
}

} // namespace dataset
