/*
 * Opening lays out storage for the data fields only and starts with no rows, so EmptyTable empties
 * an open table by closing and reopening it.
 */
#include "platform/dataset/memtable.h"

namespace dataset {

TMemTable::TMemTable(QString name) : TDataSet(std::move(name)) {}

TMemTable::~TMemTable() = default;

void TMemTable::InternalOpen()
{
    std::vector<TFieldDef> defs;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField &f = Fields(i);
        if (f.FieldKind() == TFieldKind::fkData)
            defs.push_back({f.FieldName(), f.DataType(), f.Size(), f.IsAutoIncrement()});
    }
    DefineDataFields(defs);
    ClearRows();
}

void TMemTable::AppendRecord(const QVariantList &values)
{
    Append();
    const auto fields = DataFields();
    // Values pair with data fields by index up to the shorter list; extra values are ignored.
    for (size_t i = 0; i < fields.size() && qsizetype(i) < values.size(); ++i) {
        if (fields[i])
            fields[i]->SetValue(values.at(qsizetype(i)));
    }
    Post();
}

void TMemTable::EmptyTable()
{
    if (!Active())
        return;
    Close();
    Open();
}

} // namespace dataset
