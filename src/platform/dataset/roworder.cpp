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

} // namespace dataset
