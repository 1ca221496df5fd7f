/*
 * Walks up a self-referencing tree by opening a TRecordScope on each key in turn. The fields taken
 * once from FieldByName read whichever record the current scope found, so every step reads the
 * ancestor just reached.
 */
#include "core/treelookup.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

using namespace Qt::Literals::StringLiterals;
using dataset::TField;

namespace {

// Deep enough for any real folder tree, small enough that a cycle in the parent chain ends quickly.
constexpr int kMaxLevels = 100;

// An invalid (Null) parent value counts as 0, the top level, which ends the walk.
int toKey(const QVariant &value)
{
    return value.isValid() ? value.toInt() : 0;
}

// Null, and any value that reads as the number 0, is empty; a non-numeric text such as "abc"
// counts as set.
bool isEmptyValue(const QVariant &value)
{
    if (!value.isValid())
        return true;
    bool numeric = false;
    const double d = value.toDouble(&numeric);
    return numeric && d == 0.0;
}

} // namespace

QString GetFullNm(int ID, dataset::TDataSet &DataSet, const QString &NameField, const QString &KeyField,
                  const QString &UpField)
{
    const dataset::TDataSet::TRecordScope record(DataSet, KeyField, ID);
    if (!record.Found())
        return u"?"_s;
    const TField &name = DataSet.FieldByName(NameField);
    const TField &up = DataSet.FieldByName(UpField);
    QString result = name.IsNull() ? u"?"_s : name.AsString();
    int next = toKey(up.Value());
    // level counts the ancestors prepended, at most 100, so a cycle such as 5->8->5 stops after
    // 100 steps.
    for (int level = 1; next != 0 && level <= kMaxLevels; ++level) {
        const dataset::TDataSet::TRecordScope parent(DataSet, KeyField, next);
        if (!parent.Found())
            break;
        // The parent scope has moved `name` onto the ancestor, so this reads the ancestor's name.
        result = (name.IsNull() ? u"?"_s : name.AsString()) + u"->"_s + result;
        next = toKey(up.Value());
    }
    return result;
}

QVariant GetInheritedVal(int ID, dataset::TDataSet &DataSet, const QString &FieldName, const QString &KeyField,
                         const QString &UpField)
{
    const TField &field = DataSet.FieldByName(FieldName);
    const TField &up = DataSet.FieldByName(UpField);
    int next = 0;
    {
        const dataset::TDataSet::TRecordScope record(DataSet, KeyField, ID);
        if (!record.Found())
            return {};
        next = toKey(up.Value());
    }
    for (int count = 0; next != 0 && count <= kMaxLevels; ++count) {
        const dataset::TDataSet::TRecordScope parent(DataSet, KeyField, next);
        if (!parent.Found())
            break;
        const QVariant value = field.Value();
        if (!isEmptyValue(value))
            return value;
        next = toKey(up.Value());
    }
    return {};
}
