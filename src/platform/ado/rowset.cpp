#include "platform/ado/provider.h"

#include "platform/base/utf8text.h"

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
    : columns(std::move(other.columns)), m_cellBlocks(std::move(other.m_cellBlocks)),
      m_cellEnd(std::exchange(other.m_cellEnd, nullptr)), m_cellLimit(std::exchange(other.m_cellLimit, nullptr)),
      m_cellCount(std::exchange(other.m_cellCount, 0)), m_arenaBlocks(std::move(other.m_arenaBlocks)),
      m_bigValues(std::move(other.m_bigValues)), m_arenaEnd(std::exchange(other.m_arenaEnd, nullptr)),
      m_arenaLimit(std::exchange(other.m_arenaLimit, nullptr)), m_others(std::move(other.m_others))
{
    other.columns.clear();
    other.m_cellBlocks.clear();
    other.m_arenaBlocks.clear();
    other.m_bigValues.clear();
    other.m_others.clear();
}

Rowset &Rowset::operator=(Rowset &&other) noexcept
{
    if (this != &other) {
        release();
        columns = std::move(other.columns);
        m_cellBlocks = std::move(other.m_cellBlocks);
        m_cellEnd = std::exchange(other.m_cellEnd, nullptr);
        m_cellLimit = std::exchange(other.m_cellLimit, nullptr);
        m_cellCount = std::exchange(other.m_cellCount, 0);
        m_arenaBlocks = std::move(other.m_arenaBlocks);
        m_bigValues = std::move(other.m_bigValues);
        m_arenaEnd = std::exchange(other.m_arenaEnd, nullptr);
        m_arenaLimit = std::exchange(other.m_arenaLimit, nullptr);
        m_others = std::move(other.m_others);
        other.columns.clear();
        other.m_cellBlocks.clear();
        other.m_arenaBlocks.clear();
        other.m_bigValues.clear();
        other.m_others.clear();
    }
    return *this;
}

Rowset::~Rowset()
{
    release();
}

void Rowset::release()
{
    poolOf<Cell>().giveBack(m_cellBlocks);
    poolOf<char>().giveBack(m_arenaBlocks);
    m_cellBlocks.clear();
    m_arenaBlocks.clear();
    m_bigValues.clear();
    m_others.clear();
    m_cellEnd = m_cellLimit = nullptr;
    m_arenaEnd = m_arenaLimit = nullptr;
    m_cellCount = 0;
}

void Rowset::appendRow(const Rowset &other, qsizetype row)
{
    Q_ASSERT(other.columnCount() == columnCount());
    for (qsizetype c = 0; c < other.columnCount(); ++c)
        appendVariant(other.cell(row, c));
}

void Rowset::addCellBlock()
{
    m_cellBlocks.push_back(poolOf<Cell>().take(size_t(kCellsPerBlock)));
    m_cellEnd = m_cellBlocks.back().get();
    m_cellLimit = m_cellEnd + kCellsPerBlock;
}

const char *Rowset::storeOutOfBlock(const char *data, qsizetype size)
{
    char *at = nullptr;
    if (size > kArenaBlockBytes / 4) {
        // A big value gets a block of its own, so the current block stays in use for small ones.
        m_bigValues.push_back(std::make_unique_for_overwrite<char[]>(size_t(size)));
        at = m_bigValues.back().get();
    } else {
        m_arenaBlocks.push_back(poolOf<char>().take(size_t(kArenaBlockBytes)));
        at = m_arenaBlocks.back().get();
        m_arenaLimit = at + kArenaBlockBytes;
        m_arenaEnd = at + size;
    }
    std::memcpy(at, data, size_t(size));
    return at;
}

Rowset::Cell Rowset::storeText(QStringView text)
{
    // Kept as UTF-16, so any text (a lone surrogate included) reads back unchanged.
    const qsizetype bytes = text.size() * qsizetype(sizeof(char16_t));
    return {
        vtBstr, Tag::Utf16, quint32(bytes), {.p = store(reinterpret_cast<const char *>(text.utf16()), bytes, true)}};
}

Rowset::Cell Rowset::storeBytes(QByteArrayView bytes)
{
    return {VarType(vtArray | vtUI1), Tag::Bytes, quint32(bytes.size()), {.p = store(bytes.data(), bytes.size())}};
}

Rowset::Cell Rowset::encode(const OleVariant &v)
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
        return storeText(v.stringValue());
    if (v.isBytes())
        return storeBytes(v.bytesValue());
    m_others.push_back(v);
    return {type, Tag::Other, 0, {.i = qint64(m_others.size() - 1)}};
}

OleVariant Rowset::decode(const Cell &c) const
{
    switch (c.tag) {
    case Tag::Empty: return {};
    case Tag::Null: return OleVariant::null();
    case Tag::Int: {
        const qint64 v = c.payload.i;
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
        const double d = c.payload.d;
        switch (c.type) {
        case vtR4: return OleVariant::fromR4(float(d));
        case vtDecimal: return OleVariant::fromDecimal(d);
        case vtDate: return OleVariant::fromDate(d);
        default: return OleVariant::fromR8(d);
        }
    }
    case Tag::Utf8: return OleVariant::fromString(utf8Text(QByteArrayView(c.payload.p, qsizetype(c.size))));
    case Tag::Utf16:
        return OleVariant::fromString(
            QString(reinterpret_cast<const QChar *>(c.payload.p), qsizetype(c.size / sizeof(char16_t))));
    case Tag::Bytes: return OleVariant::fromBytes(QByteArray(c.payload.p, qsizetype(c.size)));
    case Tag::Other: return m_others[size_t(c.payload.i)];
    }
    return {};
}

} // namespace ado
