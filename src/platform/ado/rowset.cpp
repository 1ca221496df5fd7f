#include "platform/ado/provider.h"

#include "platform/base/utf8text.h"

#include <algorithm>
#include <mutex>

namespace ado {

namespace {

// Blocks of closed rowsets are kept for the next ones: a list that re-reads a big table then writes
// into memory already mapped instead of faulting in tens of megabytes afresh (page faults, not
// copying, dominated such a read). At most this many blocks of each kind (1 MiB each) stay idle.
constexpr size_t kMaxIdleBlocks = 64;

template<typename T> class BlockPool final
{
public:
    BlockPool() = default;
    BlockPool(const BlockPool &) = delete;
    BlockPool &operator=(const BlockPool &) = delete;
    // A rowset that outlives the pool (a static destroyed later) frees its blocks itself.
    ~BlockPool() { s_closed = true; }

    std::unique_ptr<T[]> take(size_t count)
    {
        if (!s_closed) {
            const std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                std::unique_ptr<T[]> block = std::move(m_idle.back());
                m_idle.pop_back();
                return block;
            }
        }
        return std::make_unique_for_overwrite<T[]>(count);
    }

    /// Keeps what fits under the cap; the rest is freed when `blocks` goes.
    void giveBack(std::vector<std::unique_ptr<T[]>> &blocks)
    {
        if (s_closed)
            return;
        const std::lock_guard lock(m_mutex);
        while (!blocks.empty() && m_idle.size() < kMaxIdleBlocks) {
            m_idle.push_back(std::move(blocks.back()));
            blocks.pop_back();
        }
    }

private:
    static inline constinit bool s_closed = false;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<T[]>> m_idle;
};

template<typename T> BlockPool<T> &poolOf()
{
    static BlockPool<T> pool;
    return pool;
}

} // namespace

Rowset::Rowset(const Rowset &other) : columns(other.columns)
{
    for (qsizetype r = 0; r < other.rowCount(); ++r)
        appendRow(other, r);
}

Rowset &Rowset::operator=(const Rowset &other)
{
    if (this != &other)
        *this = Rowset(other);
    return *this;
}

Rowset::Rowset(Rowset &&other) noexcept
{
    *this = std::move(other);
}

Rowset &Rowset::operator=(Rowset &&other) noexcept
{
    if (this != &other) {
        release();
        columns = std::exchange(other.columns, {});
        m_rowBlocks = std::exchange(other.m_rowBlocks, {});
        m_rowCount = std::exchange(other.m_rowCount, 0);
        m_arenaBlocks = std::exchange(other.m_arenaBlocks, {});
        m_bigRecords = std::exchange(other.m_bigRecords, {});
        m_arenaEnd = std::exchange(other.m_arenaEnd, nullptr);
        m_arenaLimit = std::exchange(other.m_arenaLimit, nullptr);
        m_stride = std::exchange(other.m_stride, 0);
        m_slots = std::exchange(other.m_slots, {});
        m_varStart = std::exchange(other.m_varStart, {});
        m_keys = std::exchange(other.m_keys, {});
        m_key = std::exchange(other.m_key, {});
        m_recentLayouts = std::exchange(other.m_recentLayouts, {});
        m_layoutByKey = std::exchange(other.m_layoutByKey, {});
        m_pending = std::exchange(other.m_pending, {});
        m_pendingBytes = std::exchange(other.m_pendingBytes, {});
        m_others = std::exchange(other.m_others, {});
    }
    return *this;
}

Rowset::~Rowset()
{
    release();
}

void Rowset::release()
{
    poolOf<char *>().giveBack(m_rowBlocks);
    poolOf<char>().giveBack(m_arenaBlocks);
    m_rowBlocks.clear();
    m_rowCount = 0;
    m_arenaBlocks.clear();
    m_bigRecords.clear();
    m_arenaEnd = m_arenaLimit = nullptr;
    m_stride = 0;
    m_slots.clear();
    m_varStart.clear();
    m_keys.clear();
    m_key.clear();
    m_recentLayouts.clear();
    m_layoutByKey.clear();
    m_pending.clear();
    m_pendingBytes.clear();
    m_others.clear();
}

OleVariant Rowset::cell(qsizetype row, qsizetype column) const
{
    return decode(read(record(row), column));
}

void Rowset::appendRow(const Rowset &other, qsizetype row)
{
    Q_ASSERT(other.columnCount() == columnCount());
    const char *rec = other.record(row);
    for (qsizetype c = 0; c < other.columnCount(); ++c) {
        if (other.slot(rec, c).tag == Tag::Other)
            appendVariant(other.decode(other.read(rec, c)));
        else
            append(other.stageCell(rec, c, m_pendingBytes));
    }
}

void Rowset::setCell(qsizetype row, qsizetype column, const OleVariant &v)
{
    Q_ASSERT(row >= 0 && row < m_rowCount && column >= 0 && column < m_stride);
    std::vector<char> bytes;
    Pending cell = pending(bytes, v);
    char *&rec = recordRef(row);
    const Slot &old = slot(rec, column);
    if (!isVariable(old.tag) && !isVariable(cell.tag) && fixedWidth(cell) == old.width) {
        // Same slot width: the value goes in place and the row takes the layout with the new type.
        writeFixed(rec + old.offset, cell, old.width);
        const size_t keyWords = size_t(m_stride) + 1;
        const quint32 *key = &m_keys[size_t(layoutIdOf(rec)) * keyWords];
        m_key.assign(key, key + keyWords);
        m_key[size_t(column)] = keyWord(cell.type, cell.tag, old.width);
        const quint32 id = layoutOf(m_key.data());
        std::memcpy(rec, &id, sizeof id);
        return;
    }
    std::vector<Pending> cells;
    std::vector<char> rowBytes;
    for (qsizetype c = 0; c < m_stride; ++c)
        cells.push_back(stageCell(rec, c, rowBytes));
    if (isVariable(cell.tag)) {
        cell.payload.at += qsizetype(rowBytes.size());
        rowBytes.insert(rowBytes.end(), bytes.begin(), bytes.end());
    }
    cells[size_t(column)] = cell;
    rec = encode(cells.data(), rowBytes.data());
}

void Rowset::commitRow()
{
    if (m_slots.empty())
        m_stride = columnCount();
    Q_ASSERT(m_stride == columnCount());
    char *rec = encode(m_pending.data(), m_pendingBytes.data());
    if (size_t(m_rowCount >> kRowBlockShift) == m_rowBlocks.size())
        m_rowBlocks.push_back(poolOf<char *>().take(size_t(kRowsPerBlock)));
    recordRef(m_rowCount++) = rec;
    m_pending.clear();
    m_pendingBytes.clear();
}

void Rowset::writeFixed(char *at, const Pending &cell, int width)
{
    if (cell.tag == Tag::Real) {
        std::memcpy(at, &cell.payload.d, sizeof cell.payload.d);
    } else if (width == 4) {
        const qint32 i = qint32(cell.payload.i);
        std::memcpy(at, &i, sizeof i);
    } else if (width == 8) {
        std::memcpy(at, &cell.payload.i, sizeof cell.payload.i);
    }
}

char *Rowset::encode(const Pending *cells, const char *bytes)
{
    const qsizetype n = m_stride;
    qsizetype fixedBytes = kHeaderBytes;
    quint64 variableBytes = 0; // from an even start, so UTF-16 padding is known before the layout is
    qsizetype variables = 0;
    for (qsizetype c = 0; c < n; ++c) {
        const Pending &cell = cells[c];
        if (isVariable(cell.tag)) {
            ++variables;
            if (cell.tag == Tag::Utf16)
                variableBytes += variableBytes & 1;
            variableBytes += cell.size;
        } else {
            fixedBytes += fixedWidth(cell);
        }
    }
    // The narrowest end offsets that reach the record's end.
    int endWidth = 2;
    quint64 total = 0;
    for (;; endWidth *= 2) {
        const quint64 start = quint64(fixedBytes + variables * endWidth + 1) & ~quint64(1);
        total = start + variableBytes;
        if (endWidth == 8 || total < (quint64(1) << (8 * endWidth)))
            break;
    }
    m_key.resize(size_t(n) + 1);
    for (qsizetype c = 0; c < n; ++c) {
        const Pending &cell = cells[c];
        m_key[size_t(c)] = keyWord(cell.type, cell.tag, isVariable(cell.tag) ? endWidth : fixedWidth(cell));
    }
    m_key[size_t(n)] = quint32(endWidth);
    const quint32 id = layoutOf(m_key.data());
    char *rec = allocate(qsizetype(total));
    std::memcpy(rec, &id, sizeof id);
    const Slot *layout = &m_slots[size_t(id) * size_t(n)];
    quint64 end = m_varStart[id];
    for (qsizetype c = 0; c < n; ++c) {
        const Pending &cell = cells[c];
        const Slot &s = layout[c];
        if (!isVariable(cell.tag)) {
            writeFixed(rec + s.offset, cell, s.width);
            continue;
        }
        if (cell.tag == Tag::Utf16)
            end += end & 1;
        if (cell.size)
            std::memcpy(rec + end, bytes + cell.payload.at, size_t(cell.size));
        end += cell.size;
        switch (endWidth) {
        case 2: {
            const quint16 e = quint16(end);
            std::memcpy(rec + s.offset, &e, sizeof e);
            break;
        }
        case 4: {
            const quint32 e = quint32(end);
            std::memcpy(rec + s.offset, &e, sizeof e);
            break;
        }
        default: std::memcpy(rec + s.offset, &end, sizeof end); break;
        }
    }
    Q_ASSERT(end == total || (variables == 0 && end <= total));
    return rec;
}

quint32 Rowset::layoutOf(const quint32 *key)
{
    const size_t keyWords = size_t(m_stride) + 1;
    const size_t keyBytes = keyWords * sizeof(quint32);
    auto touch = [this](size_t at, quint32 id) {
        // Rows mostly repeat one of a few shapes (Nulls here and there): those are found without hashing.
        constexpr size_t kRecent = 8;
        if (at == m_recentLayouts.size() && at < kRecent)
            m_recentLayouts.push_back(id);
        at = std::min(at, m_recentLayouts.size() - 1);
        std::copy_backward(m_recentLayouts.begin(), m_recentLayouts.begin() + qsizetype(at),
                           m_recentLayouts.begin() + qsizetype(at) + 1);
        m_recentLayouts.front() = id;
        return id;
    };
    for (size_t i = 0; i < m_recentLayouts.size(); ++i) {
        const quint32 id = m_recentLayouts[i];
        if (std::memcmp(&m_keys[size_t(id) * keyWords], key, keyBytes) == 0)
            return i == 0 ? id : touch(i, id);
    }
    const auto raw = QByteArray::fromRawData(reinterpret_cast<const char *>(key), qsizetype(keyBytes));
    if (const auto found = m_layoutByKey.constFind(raw); found != m_layoutByKey.cend())
        return touch(m_recentLayouts.size(), *found);

    const auto id = quint32(m_varStart.size());
    m_keys.insert(m_keys.end(), key, key + keyWords);
    const int endWidth = int(key[keyWords - 1]);
    quint32 offset = kHeaderBytes;
    quint32 previous = 0;
    for (size_t c = 0; c + 1 < keyWords; ++c) {
        Slot s;
        s.type = VarType(key[c] & 0xFFFF);
        s.tag = Tag((key[c] >> 16) & 0xFF);
        s.width = quint8(key[c] >> 24);
        s.offset = offset;
        s.previous = 0;
        if (isVariable(s.tag)) {
            Q_ASSERT(s.width == endWidth);
            s.previous = previous;
            previous = offset;
        }
        offset += s.width;
        m_slots.push_back(s);
    }
    m_varStart.push_back((offset + 1) & ~quint32(1));
    m_layoutByKey.insert(QByteArray(raw.constData(), raw.size()), id);
    return touch(m_recentLayouts.size(), id);
}

char *Rowset::allocate(qsizetype size)
{
    m_arenaEnd += reinterpret_cast<quintptr>(m_arenaEnd) & 1; // records start on an even byte
    if (m_arenaLimit - m_arenaEnd >= size) {
        char *at = m_arenaEnd;
        m_arenaEnd += size;
        return at;
    }
    if (size > kArenaBlockBytes / 4) {
        // A big record gets a block of its own, so the current block stays in use for small ones.
        m_bigRecords.push_back(std::make_unique_for_overwrite<char[]>(size_t(size)));
        return m_bigRecords.back().get();
    }
    m_arenaBlocks.push_back(poolOf<char>().take(size_t(kArenaBlockBytes)));
    char *at = m_arenaBlocks.back().get();
    m_arenaLimit = at + kArenaBlockBytes;
    m_arenaEnd = at + size;
    return at;
}

Rowset::Pending Rowset::stageCell(const char *rec, qsizetype column, std::vector<char> &bytes) const
{
    const CellView v = read(rec, column);
    switch (v.form) {
    case Tag::Int:
    case Tag::Other: return {v.type, v.form, 0, {.i = v.i}};
    case Tag::Real: return {v.type, v.form, 0, {.d = v.d}};
    case Tag::Utf8:
    case Tag::Utf16:
    case Tag::Bytes: return pendingBytes(bytes, v.type, v.form, v.data, v.size);
    default: return {v.type, v.form, 0, {}};
    }
}

Rowset::Pending Rowset::pendingText(std::vector<char> &buffer, QStringView text)
{
    // Kept as UTF-16, so any text (a lone surrogate included) reads back unchanged.
    return pendingBytes(buffer, vtBstr, Tag::Utf16, reinterpret_cast<const char *>(text.utf16()),
                        text.size() * qsizetype(sizeof(char16_t)));
}

Rowset::Pending Rowset::pending(std::vector<char> &buffer, const OleVariant &v)
{
    const VarType type = v.type();
    switch (type) {
    case vtEmpty: return {type, Tag::Empty, 0, {}};
    case vtNull: return {type, Tag::Null, 0, {}};
    case vtI1:
    case vtUI1:
    case vtI2:
    case vtUI2:
    case vtI4:
    case vtUI4:
    case vtI8:
    case vtUI8:
    case vtBool:
    case vtCy:
    case vtError: return {type, Tag::Int, 0, {.i = v.intValue()}};
    case vtR4:
    case vtR8:
    case vtDecimal:
    case vtDate: return {type, Tag::Real, 0, {.d = v.realValue()}};
    default: break;
    }
    if (v.isText())
        return pendingText(buffer, v.stringValue());
    if (v.isBytes()) {
        const QByteArray &b = v.bytesValue();
        return pendingBytes(buffer, VarType(vtArray | vtUI1), Tag::Bytes, b.constData(), b.size());
    }
    m_others.push_back(v);
    return {type, Tag::Other, 0, {.i = qint64(m_others.size() - 1)}};
}

OleVariant Rowset::decode(const CellView &c) const
{
    switch (c.form) {
    case Tag::Empty: return {};
    case Tag::Null: return OleVariant::null();
    case Tag::Int: {
        const qint64 v = c.i;
        switch (c.type) {
        case vtI1: return OleVariant::fromI1(qint8(v));
        case vtUI1: return OleVariant::fromUI1(quint8(v));
        case vtI2: return OleVariant::fromI2(qint16(v));
        case vtUI2: return OleVariant::fromUI2(quint16(v));
        case vtI4: return OleVariant::fromI4(qint32(v));
        case vtUI4: return OleVariant::fromUI4(quint32(v));
        case vtUI8: return OleVariant::fromUI8(quint64(v));
        case vtBool: return OleVariant::fromBool(v != 0);
        case vtCy: return OleVariant::fromCurrency(Money::fromRaw(v));
        case vtError: return OleVariant::fromError(qint32(v));
        default: return OleVariant::fromI8(v);
        }
    }
    case Tag::Real: {
        const double d = c.d;
        switch (c.type) {
        case vtR4: return OleVariant::fromR4(float(d));
        case vtDecimal: return OleVariant::fromDecimal(d);
        case vtDate: return OleVariant::fromDate(d);
        default: return OleVariant::fromR8(d);
        }
    }
    case Tag::Utf8: return OleVariant::fromString(utf8Text(QByteArrayView(c.data, c.size)));
    case Tag::Utf16:
        return OleVariant::fromString(
            QString(reinterpret_cast<const QChar *>(c.data), c.size / qsizetype(sizeof(char16_t))));
    case Tag::Bytes: return OleVariant::fromBytes(QByteArray(c.data, c.size));
    case Tag::Other: return m_others[size_t(c.i)];
    }
    return {};
}

} // namespace ado
