#include "core/treelookup.h"

#include "platform/dataset/dataset.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Deep enough for any real folder tree, small enough that a cycle in the parent chain ends quickly.
constexpr int kMaxLevels = 100;

int toKey(const QVariant &value)
{
    return value.isValid() ? value.toInt() : 0;
}

/// The walk's frame: controls quiet, filter off, and on every exit the filter flag and the record back.
class WalkScope final
{
public:
    WalkScope(dataset::TDataSet &dataSet, const QString &keyField)
        : m_dataSet(dataSet), m_keyField(keyField)
    {
        m_dataSet.DisableControls();
        m_key = toKey(m_dataSet.FieldByName(keyField).Value());
        m_filtered = m_dataSet.Filtered();
        if (m_filtered)
            m_dataSet.SetFiltered(false);
    }
    ~WalkScope()
    {
        if (m_filtered)
            m_dataSet.SetFiltered(true);
        m_dataSet.Locate(m_keyField, m_key);
        m_dataSet.EnableControls();
    }
    WalkScope(const WalkScope &) = delete;
    WalkScope &operator=(const WalkScope &) = delete;

private:
    dataset::TDataSet &m_dataSet;
    const QString &m_keyField;
    int m_key = 0;
    bool m_filtered = false;
};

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
    const WalkScope scope(DataSet, KeyField);
    QString result = u"?"_s;
    if (!DataSet.Locate(KeyField, ID))
        return result;
    const QVariant name = DataSet.FieldByName(NameField).Value();
    if (name.isValid())
        result = name.toString();
    int next = toKey(DataSet.FieldByName(UpField).Value());
    for (int level = 1; next != 0 && level <= kMaxLevels && DataSet.Locate(KeyField, next); ++level) {
        const QVariant upName = DataSet.FieldByName(NameField).Value();
        result = (upName.isValid() ? upName.toString() : u"?"_s) + u"->"_s + result;
        next = toKey(DataSet.FieldByName(UpField).Value());
    }
    return result;
}

QVariant GetInheritedVal(int ID, dataset::TDataSet &DataSet, const QString &FieldName, const QString &KeyField,
                         const QString &UpField)
{
    const WalkScope scope(DataSet, KeyField);
    if (!DataSet.Locate(KeyField, ID))
        return {};
    int next = toKey(DataSet.FieldByName(UpField).Value());
    for (int count = 0; next != 0 && count <= kMaxLevels && DataSet.Locate(KeyField, next); ++count) {
        const QVariant value = DataSet.FieldByName(FieldName).Value();
        if (!isEmptyValue(value))
            return value;
        next = toKey(DataSet.FieldByName(UpField).Value());
    }
    return {};
}
