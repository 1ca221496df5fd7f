#include "platform/dataset/keysetpages.h"

#include "platform/dataset/fieldvalue.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

namespace dataset {

namespace {

// Whether `a` comes before `b` in the list's order as the client compares: the order column descending,
// Null last, then the id descending.
bool keyBefore(const TPageKey &a, const TPageKey &b)
{
    const int order = compareValues(a.Order, b.Order, true);
    return order != 0 ? order > 0 : a.Id > b.Id;
}

} // namespace

TKeysetPages::TKeysetPages(TPageSource &source, int pageRows, int keptPages, int markRows)
    : m_source(source), m_pageRows(std::max(pageRows, 1)), m_keptPages(std::max(keptPages, 2)),
      m_markRows(std::max(markRows, 1))
{}

void TKeysetPages::forgetRows()
{
    m_source.Forget();
    m_pages.clear();
    m_tail.clear();
    m_tailComplete = false;
}

void TKeysetPages::Reset()
{
    forgetRows();
    m_count.reset();
    m_marks.clear();
}

void TKeysetPages::RowEdited(std::optional<qint64> id)
{
    // The edited row's page is read again at once, around its key (which the edit kept).
    const std::optional<std::pair<qint64, TPageKey>> kept = id ? keptRow(*id) : std::nullopt;
    forgetRows();
    if (kept)
        readAround(kept->first, kept->second);
}

std::optional<qint64> TKeysetPages::RowInserted(qint64 id)
{
    forgetRows();
    if (!m_count) {
        m_marks.clear(); // a pass under way starts again
        return PositionOf(id);
    }
    const std::optional<TPageKey> key = m_source.KeyOf(id);
    if (!key)
        return std::nullopt;
    // The marks before the row keep their positions, so its position is found through them as it stands.
    const size_t after = markAtOrAfter(*key);
    const qint64 position = after == 0
                                ? m_source.CountBetween(std::nullopt, *key)
                                : m_marks[after - 1].Position + 1 + m_source.CountBetween(m_marks[after - 1].Key, *key);
    for (size_t i = after; i < m_marks.size(); ++i)
        ++m_marks[i].Position;
    ++*m_count;
    return position;
}

void TKeysetPages::RowRemoved(qint64 position, qint64 id)
{
    forgetRows();
    if (!m_count) {
        m_marks.clear(); // a pass under way starts again
        return;
    }
    std::erase_if(m_marks, [id](const Mark &m) { return m.Key.Id == id; });
    for (Mark &m : m_marks) {
        if (m.Position > position)
            --m.Position;
    }
    m_count = std::max<qint64>(*m_count - 1, 0);
}

qint64 TKeysetPages::Count()
{
    CountOn(INT_MAX);
    return *m_count;
}

bool TKeysetPages::CountOn(int steps)
{
    if (m_count)
        return true;
    if (m_tailComplete) {
        m_count = qint64(m_tail.size());
        return true;
    }
    // The pass over the list's keys goes on from its last mark, keeping a mark at every step.
    for (int i = 0; i < steps; ++i) {
        const std::optional<TPageKey> from = m_marks.empty() ? std::nullopt : std::optional(m_marks.back().Key);
        const qint64 before = m_marks.empty() ? 0 : m_marks.back().Position + 1;
        const auto [key, stepped] = m_source.Skip(from, m_markRows);
        if (stepped < m_markRows) {
            m_count = before + stepped;
            return true;
        }
        m_marks.push_back({*key, before + stepped - 1});
    }
    return false;
}

const TPagedRow *TKeysetPages::fromTail(qint64 position) const
{
    if (m_tail.empty() || !m_count)
        return nullptr;
    const qint64 first = *m_count - qint64(m_tail.size());
    return position >= first && position < *m_count ? &m_tail[size_t(position - first)] : nullptr;
}

const TPagedRow *TKeysetPages::RowAt(qint64 position)
{
    if (position < 0 || (m_count && position >= *m_count))
        return nullptr;
    if (const TPagedRow *row = fromTail(position))
        return row;
    const Page &rows = page(position / m_pageRows);
    const auto at = size_t(position % m_pageRows);
    return at < rows.size() ? &rows[at] : nullptr;
}

const TPagedRow *TKeysetPages::Last()
{
    if (m_count)
        return RowAt(*m_count - 1);
    if (m_tail.empty()) {
        m_tail = m_source.ReadBefore(std::nullopt, m_pageRows);
        ++m_pagesRead;
        // A list shorter than a page is whole: its count is known.
        m_tailComplete = m_tail.size() < size_t(m_pageRows);
        if (m_tailComplete)
            m_count = qint64(m_tail.size());
    }
    return m_tail.empty() ? nullptr : &m_tail.back();
}

std::optional<std::pair<qint64, TPageKey>> TKeysetPages::keptRow(qint64 id)
{
    const auto isRow = [id](const TPagedRow &r) { return r.Key.Id == id; };
    for (const auto &[number, rows] : m_pages) {
        if (const auto it = std::find_if(rows.begin(), rows.end(), isRow); it != rows.end())
            return std::pair{number * m_pageRows + qint64(it - rows.begin()), it->Key};
    }
    if (const auto it = std::find_if(m_tail.begin(), m_tail.end(), isRow); it != m_tail.end())
        return std::pair{Count() - qint64(m_tail.size()) + qint64(it - m_tail.begin()), it->Key};
    return std::nullopt;
}

std::optional<qint64> TKeysetPages::PositionOf(qint64 id)
{
    if (const auto kept = keptRow(id))
        return kept->first;
    const std::optional<TPageKey> key = m_source.KeyOf(id);
    if (!key)
        return std::nullopt;
    qint64 position = 0;
    if (!m_count) {
        position = m_source.CountBetween(std::nullopt, *key);
    } else {
        const size_t at = markAtOrAfter(*key);
        if (at < m_marks.size() && m_marks[at].Key == *key)
            position = m_marks[at].Position;
        else if (at == 0)
            position = m_source.CountBetween(std::nullopt, *key);
        else
            position = m_marks[at - 1].Position + 1 + m_source.CountBetween(m_marks[at - 1].Key, *key);
    }
    readAround(position, *key);
    return position;
}

size_t TKeysetPages::markAtOrAfter(const TPageKey &key)
{
    const auto atOrBefore = [&](size_t mark) {
        return m_marks[mark].Key == key || m_source.RowBefore(key, m_marks[mark].Key);
    };
    // A guess by the client's order of the keys, checked against its two marks: SQL's collation decides.
    const auto guess = size_t(
        std::partition_point(m_marks.begin(), m_marks.end(), [&](const Mark &m) { return keyBefore(m.Key, key); })
        - m_marks.begin());
    if ((guess == m_marks.size() || atOrBefore(guess)) && (guess == 0 || !atOrBefore(guess - 1)))
        return guess;
    // Halving over the marks, SQL telling whether the row comes before a mark.
    size_t lo = 0;
    size_t hi = m_marks.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (atOrBefore(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

std::optional<TPageKey> TKeysetPages::keyAt(qint64 position)
{
    // The nearest mark at or before the position, then the rows from it.
    const auto after = std::upper_bound(m_marks.begin(), m_marks.end(), position,
                                        [](qint64 p, const Mark &m) { return p < m.Position; });
    if (after == m_marks.begin())
        return m_source.Skip(std::nullopt, position + 1).first;
    const Mark &mark = *std::prev(after);
    if (mark.Position == position)
        return mark.Key;
    return m_source.Skip(mark.Key, position - mark.Position).first;
}

int TKeysetPages::KeptPages() const
{
    return int(m_pages.size()) + (m_tail.empty() ? 0 : 1);
}

const TKeysetPages::Page &TKeysetPages::page(qint64 number)
{
    m_lastAsked = number;
    if (const auto it = m_pages.find(number); it != m_pages.end())
        return it->second;
    keep(number, readPage(number));
    return m_pages.at(number);
}

TKeysetPages::Page TKeysetPages::readPage(qint64 number)
{
    const qint64 first = number * m_pageRows;
    if (number == 0)
        return m_source.ReadAfter(std::nullopt, m_pageRows);
    // Next to a page kept, the page is read by key from its neighbour's edge.
    if (const auto before = m_pages.find(number - 1);
        before != m_pages.end() && before->second.size() == size_t(m_pageRows))
        return m_source.ReadAfter(before->second.back().Key, m_pageRows);
    if (const auto after = m_pages.find(number + 1); after != m_pages.end() && !after->second.empty())
        return m_source.ReadBefore(after->second.front().Key, m_pageRows);
    if (m_count && first + m_pageRows >= *m_count && first < *m_count) {
        // The last page (a drag to the end): read from the end.
        return m_source.ReadBefore(std::nullopt, int(*m_count - first));
    }
    if (!m_tail.empty() && m_count) {
        // A page running into the rows read from the end: the rows before them, then theirs.
        const qint64 tailFirst = *m_count - qint64(m_tail.size());
        if (first < tailFirst && first + m_pageRows > tailFirst) {
            Page rows = m_source.ReadBefore(m_tail.front().Key, int(tailFirst - first));
            const qint64 fromTail = std::min<qint64>(first + m_pageRows, *m_count) - tailFirst;
            rows.insert(rows.end(), m_tail.begin(), m_tail.begin() + fromTail);
            return rows;
        }
    }
    // Anywhere else (a drag of the scroll bar): from the key just before the page's first row.
    const std::optional<TPageKey> previous = keyAt(first - 1);
    return previous ? m_source.ReadAfter(previous, m_pageRows) : Page{};
}

void TKeysetPages::readAround(qint64 position, const TPageKey &key)
{
    const qint64 number = position / m_pageRows;
    const auto into = int(position % m_pageRows);
    Page rows;
    std::optional<TPageKey> from;
    if (into > 0) {
        rows = m_source.ReadBefore(key, into);
        if (!rows.empty())
            from = rows.back().Key;
    } else if (position > 0) {
        const Page previous = m_source.ReadBefore(key, 1);
        if (!previous.empty())
            from = previous.back().Key;
    }
    Page rest = m_source.ReadAfter(from, m_pageRows - int(rows.size()));
    rows.insert(rows.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    m_lastAsked = number;
    keep(number, std::move(rows));
}

void TKeysetPages::keep(qint64 number, Page rows)
{
    ++m_pagesRead;
    m_pages[number] = std::move(rows);
    evict();
}

void TKeysetPages::evict()
{
    while (KeptPages() > m_keptPages && m_pages.size() > 1) {
        // The page farthest from the one asked last goes first.
        const qint64 lowest = m_pages.begin()->first;
        const qint64 highest = std::prev(m_pages.end())->first;
        const qint64 drop = std::llabs(m_lastAsked - lowest) >= std::llabs(highest - m_lastAsked) ? lowest : highest;
        m_pages.erase(drop);
    }
}

} // namespace dataset
