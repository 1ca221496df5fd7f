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

namespace {

constexpr char16_t kYo = 0x0451;      // ё, sorted right after е
constexpr char16_t kAfterYe = 0x0436; // the unit after е, which ё takes; the units from it up move one up

} // namespace

TRowOrder::SortValue::SortValue(QVariant value) : m_value(std::move(value))
{
    if (m_value.typeId() != QMetaType::QString)
        return;
    m_text = m_value.toString();
    m_kind = Kind::Weights;
    char16_t *out = reinterpret_cast<char16_t *>(m_text.data());
    const qsizetype n = m_text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t u = out[i];
        if (u < 0x80)
            u = u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u;
        else if (u >= 0x0410 && u <= 0x042F) // А-Я
            u = char16_t(u + 0x20);
        else if (u < 0x0430 || u > 0x045F) // а-я and the small letters after them are folded already
            u = QChar(u).toLower().unicode();
        if (u == 0xFFFF) {
            m_kind = Kind::Folded;
            m_text = m_value.toString();
            for (QChar &c : m_text)
                c = c.toLower(); // as `compareText` folds: each unit alone
            return;
        }
        out[i] = u == kYo ? kAfterYe : (u >= kAfterYe ? char16_t(u + 1) : u);
    }
    // Texts whose heads differ compare as their heads do; padding with 0, the lowest unit, keeps that true
    // for texts shorter than four units.
    for (qsizetype i = 0; i < 4; ++i)
        m_head = (m_head << 16) | (i < n ? quint64(out[i]) : 0);
}

QString TRowOrder::SortValue::folded() const
{
    if (m_kind != Kind::Weights)
        return m_text;
    QString out = m_text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        c = QChar(u == kAfterYe ? kYo : (u > kAfterYe ? char16_t(u - 1) : u));
    }
    return out;
}

int TRowOrder::SortValue::compareOther(const SortValue &a, const SortValue &b)
{
    if (a.m_kind != Kind::Other && b.m_kind != Kind::Other)
        return compareText(a.folded(), b.folded(), false);
    return compareValues(a.m_value, b.m_value, true);
}

} // namespace dataset
