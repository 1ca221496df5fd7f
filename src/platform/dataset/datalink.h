#pragma once

#include "platform/dataset/dsdefs.h"

namespace dataset {

class TDataSet;
class TDataSource;
class TField;

/// A listener bound to a data source: a control, a grid, a detail dataset. Subclasses override the
/// notifications they need; the defaults pass scrolls and layout changes on as DataSetChanged and that as
/// RecordChanged(nullptr), as controls usually redraw the same way. Notifications arrive only while the
/// link is active (its source is enabled and its dataset open), except ActiveChanged itself.
class TDataLink
{
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_source; }
    /// Not owning; the source detaches its links when it dies.
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    bool Active() const { return m_active; }
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);

    /// Puts the dataset into edit state when the source allows it (AutoEdit); true when editing.
    bool Edit();
    /// Calls this link's UpdateData, with its own RecordChanged held back meanwhile.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    /// The dataset is about to leave edit state (a post, cancel or scroll).
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance)
    {
        (void)distance;
        DataSetChanged();
    }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField *field) { (void)field; }
    /// `count` rows read on were added at the end of the dataset's view; nothing else changed.
    virtual void RowsAppended(int count) { (void)count; }
    virtual void LayoutChanged() { DataSetChanged(); }
    /// A field of the current record changed (`field`), or the whole record (null).
    virtual void RecordChanged(TField *field) { (void)field; }
    /// Write the control's pending value into the field (before a post or scroll).
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void dataEvent(TDataEvent event, TField *field, int info);
    void updateState();

    TDataSource *m_source = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
};

} // namespace dataset
