#include "platform/dataset/roworder.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

std::vector<TRowOrder::Key> TRowOrder::Parse(const QString &sortedFields)
{
    std::vector<Key> keys;
    QString text = sortedFields;
    text.replace(u',', u';');
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        QStringList words = part.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool desc = false;
        if (words.size() > 1) {
            const QString dir = words.takeLast();
            if (dir.compare(u"DESC"_s, Qt::CaseInsensitive) == 0)
                desc = true;
            else if (dir.compare(u"ASC"_s, Qt::CaseInsensitive) != 0)
                words.append(dir);
        }
        QString name = words.join(u' ');
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        keys.push_back({name, desc});
    }
    return keys;
}

TRowOrder::SortValue::SortValue(QVariant value) : m_value(std::move(value))
{
    if (m_value.typeId() != QMetaType::QString)
        return;
    m_text = true;
    m_folded = m_value.toString();
    // Folds as `compareText` does, letter by letter; a text without capitals stays shared.
    const qsizetype n = m_folded.size();
    const QChar *in = m_folded.constData();
    qsizetype i = 0;
    while (i < n && in[i].toLower() == in[i])
        ++i;
    if (i == n)
        return;
    QChar *out = m_folded.data();
    for (; i < n; ++i)
        out[i] = out[i].toLower();
}

int TRowOrder::SortValue::compare(const SortValue &a, const SortValue &b)
{
    if (a.m_text && b.m_text)
        return compareText(a.m_folded, b.m_folded, false);
    return compareValues(a.m_value, b.m_value, true);
}

} // namespace dataset
