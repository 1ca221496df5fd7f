/*
 * Parses sort-field text into keys and turns each sort value into a form that compares quickly.
 * Text becomes a run of 16-bit weights in a shared Weights buffer: each unit is case-folded, then
 * shifted so that ё sorts right after е, and the first eight weights are packed into Head and
 * Next. Integers and reals keep their bits in Head. compareOther settles a pair by kind: numbers
 * by value, texts through the folded text restored from the weights, and anything else through
 * compareValues on the original values.
 */
#include "platform/dataset/roworder.h"

#include "platform/base/utf8text.h"

#include <QStringList>

#include <bit>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

std::vector<TRowOrder::Key> TRowOrder::Parse(const QString &sortedFields)
{
    std::vector<Key> keys;
    QString text = sortedFields;
    // Commas and semicolons both separate fields, so "A, B DESC" and "A;B DESC" give the same two
    // keys.
    text.replace(u',', u';');
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        QStringList words = part.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool desc = false;
        // The last word counts as a direction only when a word precedes it, so a lone "Desc" is a
        // field name; any other last word goes back, and runs of spaces collapse to one.
        if (words.size() > 1) {
            const QString dir = words.takeLast();
            if (dir.compare(u"DESC"_s, Qt::CaseInsensitive) == 0)
                desc = true;
            else if (dir.compare(u"ASC"_s, Qt::CaseInsensitive) != 0)
                words.append(dir);
        }
        QString name = words.join(u' ');
        // Brackets around the whole name are stripped: "[Due date] DESC" gives "Due date",
        // descending.
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        keys.push_back({name, desc});
    }
    return keys;
}

namespace {

constexpr char16_t kYo = 0x0451;      // ё, sorted right after е
constexpr char16_t kAfterYe = 0x0436; // the unit after е, which ё takes; the units from it up move one up

/// A unit with its letter case folded as `compareText` folds it (each unit alone).
inline char16_t foldUnit(char16_t u)
{
    // ASCII and the basic Cyrillic capitals fold by adding 0x20 with no lookup: А at 0x0410
    // becomes а at 0x0430.
    if (u < 0x80)
        return u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u;
    if (u >= 0x0410 && u <= 0x042F) // А-Я
        return char16_t(u + 0x20);
    // Units outside 0x0430-0x045F, Ѐ-Џ included, go to Qt's toLower.
    if (u < 0x0430 || u > 0x045F) // а-я and the small letters after them are folded already
        return QChar(u).toLower().unicode();
    return u;
}

/// The weight of a folded unit other than U+FFFF.
inline char16_t weightOf(char16_t folded)
{
    // ё (0x0451) takes 0x0436, the weight of ж, and every folded unit from 0x0436 up moves one
    // higher, so е 0x0435 < ё 0x0436 < ж 0x0437 and the rest keep their order; 0xFFFF would wrap
    // to 0.
    return folded == kYo ? kAfterYe : (folded >= kAfterYe ? char16_t(folded + 1) : folded);
}

} // namespace

TRowOrder::SortValue::SortValue(const Input &input, Weights &weights)
{
    // Stored UTF-8 is folded straight from its bytes; only when prepareUtf8 rejects them is it
    // decoded by utf8Text first.
    if (input.IsStored) {
        const QByteArrayView bytes = input.Stored;
        if (input.Utf16)
            prepare(QStringView(reinterpret_cast<const char16_t *>(bytes.data()), bytes.size() / 2), weights);
        else if (!prepareUtf8(bytes, weights))
            prepare(utf8Text(bytes), weights);
    } else if (input.Value.typeId() == QMetaType::QString) {
        prepare(input.Value.toString(), weights);
    } else if (input.Value.typeId() == QMetaType::Int || input.Value.typeId() == QMetaType::LongLong) {
        // Integers keep their 64-bit bits in Head, read back as qint64; a double keeps its bit
        // pattern.
        Kind = KeyKind::Integer;
        Head = quint64(input.Value.toLongLong());
    } else if (input.Value.typeId() == QMetaType::Double) {
        Kind = KeyKind::Real;
        Head = std::bit_cast<quint64>(input.Value.toDouble());
    }
}

void TRowOrder::SortValue::prepare(QStringView text, Weights &weights)
{
    Size = text.size();
    char16_t *out = weights.room(size_t(Size));
    Start = weights.take(size_t(Size));
    const char16_t *in = text.utf16();
    for (qsizetype i = 0; i < Size; ++i) {
        const char16_t u = foldUnit(in[i]);
        // One unit folding to U+FFFF turns the whole value into Folded kind, holding plain
        // lowercased units, since weightOf cannot shift 0xFFFF.
        if (u == 0xFFFF) {
            Kind = KeyKind::Folded;
            for (qsizetype j = 0; j < Size; ++j)
                out[j] = QChar(in[j]).toLower().unicode(); // as `compareText` folds: each unit alone
            return;
        }
        out[i] = weightOf(u);
    }
    Kind = KeyKind::Weights;
    setHead(out);
}

bool TRowOrder::SortValue::prepareUtf8(QByteArrayView bytes, Weights &weights)
{
    // Valid UTF-8 decodes one way only, so these units are the ones `utf8Text` gives.
    char16_t *const first = weights.room(size_t(bytes.size())); // no more units than bytes
    char16_t *out = first;
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = p + bytes.size();
    // True when n bytes follow the lead byte and each has the form 10xxxxxx; end - p <= n means
    // fewer than n remain.
    const auto continuation = [&](qsizetype n) {
        if (end - p <= n)
            return false;
        for (qsizetype i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        return true;
    };
    while (p < end) {
        const uint c = *p;
        if (c < 0x80) {
            *out++ = weightOf(foldUnit(char16_t(c)));
            ++p;
            continue;
        }
        char32_t cp = 0;
        bool valid = true;
        // Leads 0xC0 and 0xC1 give only overlong forms, so two-byte forms start at 0xC2: D0 81
        // gives 0x10 << 6 | 0x01 = U+0401, Ё.
        if (c >= 0xC2 && c <= 0xDF && continuation(1)) {
            cp = (c & 0x1F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF && continuation(2)) {
            cp = (c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
            // A three-byte form must reach 0x800 and must not encode a surrogate.
            valid = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
        } else if (c >= 0xF0 && c <= 0xF4 && continuation(3)) {
            cp = (c & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            p += 4;
            valid = cp >= 0x10000 && cp <= 0x10FFFF;
        } else {
            valid = false;
        }
        // (cp & 0xFFFE) == 0xFFFE catches the last two code points of every plane, U+FFFF among
        // them, which weightOf cannot shift; a rejected text goes the utf8Text way.
        if (!valid || (cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF)) // noncharacters too
            return false;
        // Code points past U+FFFF become a surrogate pair, each unit weighted alone, as prepare
        // does with UTF-16 text.
        if (cp < 0x10000) {
            *out++ = weightOf(foldUnit(char16_t(cp)));
        } else {
            *out++ = weightOf(foldUnit(QChar::highSurrogate(cp)));
            *out++ = weightOf(foldUnit(QChar::lowSurrogate(cp)));
        }
    }
    Size = out - first;
    Start = weights.take(size_t(Size));
    Kind = KeyKind::Weights;
    setHead(first);
    return true;
}

void TRowOrder::SortValue::setHead(const char16_t *w)
{
    // Texts whose heads differ compare as their heads do; padding with 0, the lowest unit, keeps that true
    // for texts shorter than four units.
    if (Size >= 8) {
        // Eight or more units fill Head and Next directly, the first unit in the top 16 bits.
        Head = quint64(w[0]) << 48 | quint64(w[1]) << 32 | quint64(w[2]) << 16 | w[3];
        Next = quint64(w[4]) << 48 | quint64(w[5]) << 32 | quint64(w[6]) << 16 | w[7];
        return;
    }
    // Shorter texts shift zeros in after the last weight: "ab" gives Head 0x0061006200000000 and
    // Next 0.
    for (qsizetype i = 0; i < 4; ++i)
        Head = (Head << 16) | (i < Size ? quint64(w[i]) : 0);
    for (qsizetype i = 4; i < 8; ++i)
        Next = (Next << 16) | (i < Size ? quint64(w[i]) : 0);
}

QString TRowOrder::SortValue::folded(const char16_t *weights) const
{
    QString out(Size, Qt::Uninitialized);
    const char16_t *w = weights + Start;
    for (qsizetype i = 0; i < Size; ++i) {
        const char16_t u = w[i];
        // Undoes weightOf: 0x0436 turns back into ё and higher weights move down one; Folded units
        // are copied as they are.
        out[i] = QChar(Kind == KeyKind::Folded ? u : (u == kAfterYe ? kYo : (u > kAfterYe ? char16_t(u - 1) : u)));
    }
    return out;
}

QVariant TRowOrder::SortValue::value(const Input &input)
{
    if (!input.IsStored)
        return input.Value;
    const QByteArrayView bytes = input.Stored;
    if (input.Utf16)
        return QString(reinterpret_cast<const QChar *>(bytes.data()), bytes.size() / 2);
    return utf8Text(bytes);
}

int TRowOrder::Keys::compareOther(const Keys &a, size_t i, const Keys &b, size_t j)
{
    using Kind = SortValue::KeyKind;
    const SortValue &x = a.m_values[i];
    const SortValue &y = b.m_values[j];
    // Numbers order as `compareValues` orders them: whole numbers exactly, else as reals.
    const auto order = [](auto p, auto q) { return p < q ? -1 : (q < p ? 1 : 0); };
    const auto isNumber = [](const SortValue &v) { return v.Kind == Kind::Integer || v.Kind == Kind::Real; };
    const auto real = [](const SortValue &v) {
        return v.Kind == Kind::Integer ? double(qint64(v.Head)) : std::bit_cast<double>(v.Head);
    };
    if (x.Kind == Kind::Integer && y.Kind == Kind::Integer)
        return order(qint64(x.Head), qint64(y.Head));
    if (isNumber(x) && isNumber(y))
        return order(real(x), real(y));
    const auto isText = [](const SortValue &v) { return v.Kind == Kind::Weights || v.Kind == Kind::Folded; };
    if (isText(x) && isText(y))
        return compareText(x.folded(a.m_weights.data()), y.folded(b.m_weights.data()), false);
    const Input &u = a.m_inputs[i];
    const Input &v = b.m_inputs[j];
    if (SortValue::isNull(u) || SortValue::isNull(v)) // Null first, as `compareValues` has it
        return SortValue::isNull(u) == SortValue::isNull(v) ? 0 : (SortValue::isNull(u) ? -1 : 1);
    // Mixed kinds, such as a number against a text, go to compareValues on the decoded values.
    return compareValues(SortValue::value(u), SortValue::value(v), true);
}

} // namespace dataset
