#pragma once

#include "platform/dataset/dataset.h"

#include <initializer_list>
#include <utility>
#include <vector>

/// Opens the item's detail datasets and puts each back as it was, last to first, on every exit.
class DetailsOpen final
{
public:
    explicit DetailsOpen(std::initializer_list<dataset::TDataSet *> dataSets)
    {
        for (dataset::TDataSet *ds : dataSets)
            m_saved.push_back({ds, ds->Active()});
        for (dataset::TDataSet *ds : dataSets)
            ds->Open();
    }
    ~DetailsOpen()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->first->SetActive(it->second);
    }
    DetailsOpen(const DetailsOpen &) = delete;
    DetailsOpen &operator=(const DetailsOpen &) = delete;

private:
    std::vector<std::pair<dataset::TDataSet *, bool>> m_saved;
};
