/*
 * Keeps a table of OLE variant cells as packed records. Each row is encoded through a RowBuilder
 * into a header, one fixed slot per column and a variable area of text and bytes. The row is then
 * copied into a bump-allocated arena, and row pointers sit in fixed-size row blocks. A record
 * begins with a layout id: layoutOf turns a key of one word per column, plus an end-width word,
 * into slots with offset, width, tag and type, shared by rows of the same shape. cell and decode
 * read through that layout, and setCell patches in place or re-encodes the row. Row and arena
 * blocks are recycled through per-type pools shared by all rowsets.
 */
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

// Per-element-type list of idle blocks guarded by a mutex, so rowsets on any thread share it. A
// block taken from the list keeps the size it was made with, not `count`; in this file each pool
// is only taken with one size (kRowsPerBlock for char *, kArenaBlockBytes for char), so the two
// agree.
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
        // Once the pool's destructor has run, s_closed sends every request to a fresh allocation
        // without touching the destroyed mutex or list.
        if (!s_closed) {
            const std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                std::unique_ptr<T[]> block = std::move(m_idle.back());
                m_idle.pop_back();
                return block;
            }
        }
        // Not zeroed: make_unique_for_overwrite skips value-initialisation, just as a pooled block
        // would still hold old data.
        return std::make_unique_for_overwrite<T[]>(count);
    }

    /// Keeps what fits under the cap; the rest is freed when `blocks` goes.
    void giveBack(std::vector<std::unique_ptr<T[]>> &blocks)
    {
        // Once closed, the blocks stay in `blocks` and are freed with it.
        if (s_closed)
            return;
        const std::lock_guard lock(m_mutex);
        // Blocks are moved from the back: with 60 idle and 10 offered, the last 4 are kept and the
        // first 6 stay for the caller to free.
        while (!blocks.empty() && m_idle.size() < kMaxIdleBlocks) {
            m_idle.push_back(std::move(blocks.back()));
            blocks.pop_back();
        }
    }

private:
    // Static per element type rather than per object, so it can still be read after the pool
    // object is destroyed; constinit makes it false before any dynamic initialisation.
    static inline constinit bool s_closed = false;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<T[]>> m_idle;
};

// Function-local static: one pool per element type, built on first use and destroyed at exit.
template<typename T> BlockPool<T> &poolOf()
{
    static BlockPool<T> pool;
    return pool;
}

} // namespace

// The copy re-encodes each of `other`'s rows through appendRow rather than copying blocks, so
// layouts, arena and `m_others` are built anew for this rowset.
Rowset::Rowset(const Rowset &other) : columns(other.columns)
{
    for (qsizetype r = 0; r < other.rowCount(); ++r)
        appendRow(other, r);
}

Rowset &Rowset::operator=(const Rowset &other)
{
    // Copy and then move: the temporary is fully built before this rowset is released.
    if (this != &other)
        *this = Rowset(other);
    return *this;
}

// Delegates to move assignment, so both moves leave `other` in the same emptied state.
Rowset::Rowset(Rowset &&other) noexcept
{
    *this = std::move(other);
}

Rowset &Rowset::operator=(Rowset &&other) noexcept
{
    if (this != &other) {
        // This rowset's own blocks go back to the pools first; assigning over the vectors would
        // only free them.
        release();
        // Each member is taken with std::exchange, leaving `other` empty with its layout state at
        // kNoLayout, so its later release() hands the pools nothing.
        columns = std::exchange(other.columns, {});
        m_rowBlocks = std::exchange(other.m_rowBlocks, {});
        m_rowCount = std::exchange(other.m_rowCount, 0);
        m_arenaBlocks = std::exchange(other.m_arenaBlocks, {});
        m_bigRecords = std::exchange(other.m_bigRecords, {});
        m_arenaEnd = std::exchange(other.m_arenaEnd, nullptr);
        m_arenaLimit = std::exchange(other.m_arenaLimit, nullptr);
        m_stride = std::exchange(other.m_stride, 0);
        m_slots = std::exchange(other.m_slots, {});
        m_keys = std::exchange(other.m_keys, {});
        m_recentLayouts = std::exchange(other.m_recentLayouts, {});
        m_layoutByKey = std::exchange(other.m_layoutByKey, {});
        m_successor = std::exchange(other.m_successor, {});
        m_lastLayout = std::exchange(other.m_lastLayout, kNoLayout);
        m_row = std::exchange(other.m_row, {});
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
    // The pools keep what fits under kMaxIdleBlocks, and the clear() calls below free the rest;
    // big records are never pooled.
    poolOf<char *>().giveBack(m_rowBlocks);
    poolOf<char>().giveBack(m_arenaBlocks);
    m_rowBlocks.clear();
    m_rowCount = 0;
    m_arenaBlocks.clear();
    m_bigRecords.clear();
    m_arenaEnd = m_arenaLimit = nullptr;
    m_stride = 0;
    m_slots.clear();
    m_keys.clear();
    m_recentLayouts.clear();
    m_layoutByKey.clear();
    m_successor.clear();
    m_lastLayout = kNoLayout;
    m_row = {};
    m_others.clear();
}

// Int slots of other widths or types, Utf16, Bytes, Other, Empty and any other tag take the
// general decode(read()) path at the end.
OleVariant Rowset::cell(qsizetype row, qsizetype column) const
{
    // Straight from the slot: the common kinds without a CellView in between.
    const char *rec = record(row);
    const Slot &s = slot(rec, column);
    switch (s.tag) {
    case Tag::Null: return OleVariant::null();
    case Tag::Int:
        // Int values can sit in slots of other widths, so 4 bytes are read only when the slot
        // holds exactly 4.
        if (s.width == 4) {
            qint32 i;
            // memcpy, as the slot offset need not be aligned for qint32.
            std::memcpy(&i, rec + s.offset, sizeof i);
            if (s.type == vtI4)
                return OleVariant::fromI4(i);
        }
        break;
    case Tag::Real:
        if (s.type == vtR8 || s.type == vtDate) {
            double d;
            std::memcpy(&d, rec + s.offset, sizeof d);
            return s.type == vtR8 ? OleVariant::fromR8(d) : OleVariant::fromDate(d);
        }
        break;
    case Tag::Utf8: {
        // A variable slot stores only where its value ends in the variable area. The start is the
        // previous variable slot's end, or 0 for the first one, whose s.previous is 0 because
        // offset 0 is the header. widen gives all variable slots one width, so the previous end is
        // read with this slot's width. Example: texts ending at 5 and 12 give the second the bytes
        // 5 to 12, 7 long.
        const quint64 start = s.previous ? readEnd(rec + s.previous, s.width) : 0;
        const quint64 end = readEnd(rec + s.offset, s.width);
        return OleVariant::fromString(utf8Text(QByteArrayView(rec + s.varStart + start, qsizetype(end - start))));
    }
    default: break;
    }
    return decode(read(rec, column));
}

// Only puts the cells into m_row; both rowsets must have the same column count.
void Rowset::appendRow(const Rowset &other, qsizetype row)
{
    Q_ASSERT(other.columnCount() == columnCount());
    const char *rec = other.record(row);
    for (qsizetype c = 0; c < other.columnCount(); ++c)
        putCell(m_row, other, rec, c);
}

// Re-puts one stored cell of `from` into `b` by its storage form, without going through
// OleVariant.
void Rowset::putCell(RowBuilder &b, const Rowset &from, const char *rec, qsizetype column)
{
    const CellView v = from.read(rec, column);
    switch (v.form) {
    case Tag::Int: return putInt(b, v.type, Tag::Int, v.i);
    case Tag::Real: return putReal(b, v.type, v.d);
    case Tag::Utf8:
    case Tag::Utf16:
    case Tag::Bytes: return putBytes(b, v.type, v.form, v.data, v.size);
    case Tag::Other:
        // An Other cell holds an index into its own rowset's m_others. Within the same rowset the
        // index is reused as is; from another rowset the variant is copied over by putVariant,
        // which appends it to this m_others.
        if (&from == this)
            return putInt(b, v.type, Tag::Other, v.i);
        return putVariant(b, from.m_others[size_t(v.i)]);
    default: return put(b, v.type, v.form);
    }
}

// Maps a VarType to a storage tag. Bool, Cy and Error are stored as integers. R4, R8, Decimal and
// Date are stored as doubles, so a Decimal keeps only double precision. Other integers go in Int
// slots, text goes through putText, and byte data becomes vtArray|vtUI1 Bytes. Anything else is
// kept whole in m_others.
void Rowset::putVariant(RowBuilder &b, const OleVariant &v)
{
    const VarType type = v.type();
    switch (type) {
    case vtEmpty: return put(b, type, Tag::Empty);
    case vtNull: return put(b, type, Tag::Null);
    case vtBool:
    case vtCy:
    case vtError: return putInt(b, type, Tag::Int, v.intValue());
    case vtR4:
    case vtR8:
    case vtDecimal:
    case vtDate: return putReal(b, type, v.realValue());
    default: break;
    }
    if (v.isInteger())
        return putInt(b, type, Tag::Int, v.intValue());
    if (v.isText())
        return putText(b, v.stringValue());
    if (v.isBytes()) {
        const QByteArray &bytes = v.bytesValue();
        return putBytes(b, VarType(vtArray | vtUI1), Tag::Bytes, bytes.constData(), bytes.size());
    }
    // The slot then holds the variant's position, which decode looks up.
    m_others.push_back(v);
    putInt(b, type, Tag::Other, qint64(m_others.size() - 1));
}

// Re-encodes the cells before `column` and the new value to learn the new key word. If old and new
// slots are both fixed with equal widths, the bytes are patched in place and only the layout id
// changes, since every later slot keeps its offset. Otherwise the rest of the row is re-encoded
// and the row is pointed, through recordRef, at a newly allocated record.
void Rowset::setCell(qsizetype row, qsizetype column, const OleVariant &v)
{
    Q_ASSERT(row >= 0 && row < m_rowCount && column >= 0 && column < m_stride);
    char *&rec = recordRef(row);
    RowBuilder b;
    for (qsizetype c = 0; c < column; ++c)
        putCell(b, *this, rec, c);
    // `at` is where the new value's bytes begin in the builder's fixed area, after the header and
    // earlier slots.
    const qsizetype at = b.fixedEnd;
    putVariant(b, v);
    const Slot &old = slot(rec, column);
    // A key word packs the slot width in bits 24 to 31, the tag in bits 16 to 23 and the VarType
    // in the low 16 bits.
    const quint32 word = b.key[size_t(column)];
    if (!isVariable(old.tag) && !isVariable(Tag((word >> 16) & 0xFF)) && int(word >> 24) == old.width) {
        // Same slot width: the value goes in place and the row takes the layout with the new type.
        std::memcpy(rec + old.offset, b.fixed.get() + at, old.width);
        // The row's current key (one word per column plus the end-width word) is copied with only
        // this column's word changed, and layoutOf finds or makes the matching layout.
        const size_t keyWords = size_t(m_stride) + 1;
        const quint32 *key = &m_keys[size_t(layoutIdOf(rec)) * keyWords];
        std::vector<quint32> changed(key, key + keyWords);
        changed[size_t(column)] = word;
        const quint32 id = layoutOf(changed.data());
        // The layout id lives in the record's first 4 bytes.
        std::memcpy(rec, &id, sizeof id);
        return;
    }
    // Later cells are re-read from the old record before `rec` is replaced, so they carry over
    // unchanged.
    for (qsizetype c = column + 1; c < m_stride; ++c)
        putCell(b, *this, rec, c);
    rec = finish(b);
}

// Prepares a builder for a row. Until the first layout exists the stride follows columnCount(),
// after that it stays fixed. Returns false with nothing prepared when there are no columns.
bool Rowset::startRows(RowBuilder &b)
{
    Q_ASSERT(!columns.empty());
    if (m_slots.empty())
        m_stride = columnCount();
    Q_ASSERT(m_stride == columnCount());
    if (m_stride == 0)
        return false;
    b.columns = m_stride;
    // Sized for slots of at most 8 bytes each; the key gets one extra word for the end width.
    b.fixed = std::make_unique_for_overwrite<char[]>(size_t(kHeaderBytes + 8 * m_stride));
    b.key.resize(size_t(m_stride) + 1);
    return true;
}

void Rowset::commitRow()
{
    char *rec = finish(m_row);
    // Row r lives in row block r >> kRowBlockShift; when the new row's block index equals the
    // block count, a new block is taken from the pool.
    if (size_t(m_rowCount >> kRowBlockShift) == m_rowBlocks.size())
        m_rowBlocks.push_back(poolOf<char *>().take(size_t(kRowsPerBlock)));
    recordRef(m_rowCount++) = rec;
}

// Turns the builder into a stored record. It widens ends if needed, writes the end width into the
// last key word and resolves the layout id. It then copies the fixed and variable areas into one
// arena allocation and resets the builder, keeping its buffers.
char *Rowset::finish(RowBuilder &b)
{
    Q_ASSERT(b.column == b.columns);
    if (b.wide)
        widen(b);
    quint32 *key = b.key.data();
    const qsizetype n = b.columns;
    // The end width is part of the key, so rows alike but for it get distinct layouts: 2 bytes
    // normally, 4 once widened, 8 when the variable area exceeds 0xFFFFFFFF bytes.
    key[n] = quint32(b.wide ? (b.variable.size() > 0xFFFFFFFF ? 8 : 4) : 2);
    const size_t keyBytes = (size_t(n) + 1) * sizeof(quint32);
    // Rows of a result often come in a repeating order of shapes: the one that followed the last row's
    // shape last time is tried first.
    const quint32 guess = m_lastLayout < m_successor.size() ? m_successor[m_lastLayout] : kNoLayout;
    // The guess costs one memcmp; a miss falls back to layoutOf's recent list and hash.
    const quint32 id = guess != kNoLayout && std::memcmp(&m_keys[size_t(guess) * (size_t(n) + 1)], key, keyBytes) == 0
                           ? guess
                           : layoutOf(key);
    // Remembers which layout followed the previous row's, for the next row's guess.
    if (m_lastLayout < m_successor.size())
        m_successor[m_lastLayout] = id;
    m_lastLayout = id;
    // Rounds the fixed end up to even, e.g. 13 to 14. With records starting on even bytes, the
    // variable area, which may hold UTF-16, starts on an even address. layoutOf rounds the same
    // way, so each slot's varStart agrees.
    const qsizetype varStart = (b.fixedEnd + 1) & ~qsizetype(1);
    const auto variableBytes = qsizetype(b.variable.size());
    char *rec = allocate(varStart + variableBytes);
    // The id goes into the builder's header first, so one memcpy copies header and slots together.
    std::memcpy(b.fixed.get(), &id, sizeof id);
    std::memcpy(rec, b.fixed.get(), size_t(b.fixedEnd));
    if (variableBytes)
        std::memcpy(rec + varStart, b.variable.data(), size_t(variableBytes));
    // Reset for the next row; fixed and key keep their storage.
    b.fixedEnd = kHeaderBytes;
    b.column = 0;
    b.variable.clear();
    b.ends.clear();
    b.wide = false;
    return rec;
}

void Rowset::widen(RowBuilder &b)
{
    // Some variable value ends past 64 KiB: the slots are laid out again with wider ends.
    const int endWidth = b.variable.size() > 0xFFFFFFFF ? 8 : 4;
    // Fixed slots are copied unchanged. Each variable slot gets its full end from b.ends, kept in
    // order of the variable columns, written at the new width, and its key width updated. Example:
    // an 8-byte Int slot, then a text slot ending at 70000 whose 2-byte end becomes 4 bytes, makes
    // fixedEnd the header plus 12.
    auto fixed = std::make_unique_for_overwrite<char[]>(size_t(kHeaderBytes + 8 * b.columns));
    qsizetype from = kHeaderBytes;
    qsizetype to = kHeaderBytes;
    size_t variable = 0;
    for (qsizetype c = 0; c < b.columns; ++c) {
        quint32 &word = b.key[size_t(c)];
        const int width = int(word >> 24);
        if (isVariable(Tag((word >> 16) & 0xFF))) {
            const quint64 end = b.ends[variable++];
            if (endWidth == 4) {
                const quint32 e = quint32(end);
                std::memcpy(fixed.get() + to, &e, sizeof e);
            } else {
                std::memcpy(fixed.get() + to, &end, sizeof end);
            }
            word = (word & 0x00FFFFFF) | quint32(endWidth) << 24;
            to += endWidth;
        } else {
            std::memcpy(fixed.get() + to, b.fixed.get() + from, size_t(width));
            to += width;
        }
        // `from` follows the old layout and `to` the new one, so they part after the first
        // variable slot.
        from += width;
    }
    b.fixed = std::move(fixed);
    b.fixedEnd = to;
}

// Looks first in the short most-recently-used list, then in the hash by raw key bytes. Failing
// both, it makes a new layout, appending one Slot per column, so layout id's slots start at id *
// m_stride in m_slots.
quint32 Rowset::layoutOf(const quint32 *key)
{
    const size_t keyWords = size_t(m_stride) + 1;
    const size_t keyBytes = keyWords * sizeof(quint32);
    // Moves `id` to the front of a list of at most 8. Found at i, entries 0 to i-1 shift down one;
    // when `id` is new and the list is full, the last entry drops. Example: list A B C, touching C
    // at 2, gives C A B.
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
    // fromRawData wraps the caller's key without copying, for lookup only; the key inserted below
    // is a deep copy.
    const auto raw = QByteArray::fromRawData(reinterpret_cast<const char *>(key), qsizetype(keyBytes));
    if (const auto found = m_layoutByKey.constFind(raw); found != m_layoutByKey.cend())
        return touch(m_recentLayouts.size(), *found);

    // New ids run 0, 1, 2 in the order keys are first seen, and m_keys stores each key whole at id
    // * keyWords.
    const auto id = quint32(m_keys.size() / keyWords);
    m_keys.insert(m_keys.end(), key, key + keyWords);
    const size_t base = m_slots.size();
    quint32 offset = kHeaderBytes;
    quint32 previous = 0;
    for (size_t c = 0; c + 1 < keyWords; ++c) {
        Slot s;
        s.type = VarType(key[c] & 0xFFFF);
        s.tag = Tag((key[c] >> 16) & 0xFF);
        s.width = quint8(key[c] >> 24);
        s.offset = offset;
        s.previous = 0;
        s.varStart = 0;
        // Each variable slot links to the previous variable slot's offset, 0 for the first, which
        // cell() uses to find where its value starts.
        if (isVariable(s.tag)) {
            s.previous = previous;
            previous = offset;
        }
        offset += s.width;
        m_slots.push_back(s);
    }
    // Same even rounding as finish, so the variable area found here matches the one written.
    const quint32 varStart = (offset + 1) & ~quint32(1);
    for (size_t c = base; c < m_slots.size(); ++c)
        m_slots[c].varStart = varStart;
    m_layoutByKey.insert(QByteArray(raw.constData(), raw.size()), id);
    // Each new layout gets a successor entry, empty until a row of it is followed by another.
    m_successor.push_back(kNoLayout);
    return touch(m_recentLayouts.size(), id);
}

// Bump allocator over pooled arena blocks; records stay where they are placed until release.
char *Rowset::allocate(qsizetype size)
{
    m_arenaEnd += reinterpret_cast<quintptr>(m_arenaEnd) & 1; // records start on an even byte
    // The current block's remaining room is used first; on the first call both pointers are null
    // and the room is 0.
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
    // A new block starts, and any room left in the old one goes unused.
    m_arenaBlocks.push_back(poolOf<char>().take(size_t(kArenaBlockBytes)));
    char *at = m_arenaBlocks.back().get();
    m_arenaLimit = at + kArenaBlockBytes;
    m_arenaEnd = at + size;
    return at;
}

// Rebuilds an OleVariant from a CellView. Int values are narrowed back to the stored VarType, with
// vtI8 and unlisted types as I8, and Real values likewise, with R8 as the default. Text and bytes
// are copied out and Other is looked up in m_others. An unknown form gives an empty variant.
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
