#pragma once

#include "platform/dataset/dsdefs.h"
#include "platform/dataset/event.h"

#include <vector>

namespace dataset {

class TDataLink;
class TDataSet;
class TField;

/// Connects a dataset to its data links (controls, details). Neither owns the other: a dataset that
/// dies detaches its sources, a source that dies detaches its links.
class TDataSource final
{
public:
    explicit TDataSource(TDataSet *dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    /// A disabled source looks inactive to its links.
    void SetEnabled(bool value);
    /// Controls may put the dataset into edit state on typing.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool value) { m_autoEdit = value; }
    /// The dataset's state; inactive without a dataset or while disabled.
    TDataSetState State() const;
    /// Edit() of the dataset when AutoEdit allows it and it is browsing.
    void Edit();

    /// (source, changed field or null for the whole record)
    Event<TDataSource &, TField *> OnDataChange;
    Event<TDataSource &> OnStateChange;
    Event<TDataSource &> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void dataEvent(TDataEvent event, TField *field, int info);
    void addLink(TDataLink *link);
    void removeLink(TDataLink *link);
    void notifyState();

    TDataSet *m_dataSet = nullptr;
    std::vector<TDataLink *> m_links;
    TDataSetState m_lastState = TDataSetState::dsInactive;
    bool m_enabled = true;
    bool m_autoEdit = true;
};

} // namespace dataset
