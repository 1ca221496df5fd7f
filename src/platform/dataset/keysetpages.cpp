#include "platform/dataset/keysetpages.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace dataset {

TKeysetPages::TKeysetPages(TPageSource &source, int pageRows, int keptPages)
    : m_source(source), m_pageRows(std::max(pageRows, 1)), m_keptPages(std::max(keptPages, 2))
{}

void TKeysetPages::Reset()
{
    m_pages.clear();
    m_tail.clear();
    m_tailComplete = false;
    m_count.reset();
}

void TKeysetPages::RowsChanged(qint64 delta)
{
    m_pages.clear();
    m_tail.clear();
    m_tailComplete = false;
    if (m_count)
        m_count = std::max<qint64>(*m_count + delta, 0);
}

qint64 TKeysetPages::Count()
{
    if (!m_count)
        m_count = m_tailComplete ? qint64(m_tail.size()) : m_source.Count();
    return *m_count;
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

std::optional<qint64> TKeysetPages::PositionOf(qint64 id)
{
    for (const auto &[number, rows] : m_pages) {
        const auto it = std::find_if(rows.begin(), rows.end(), [id](const TPagedRow &r) { return r.Key.Id == id; });
        if (it != rows.end())
            return number * m_pageRows + qint64(it - rows.begin());
    }
    const auto inTail = std::find_if(m_tail.begin(), m_tail.end(), [id](const TPagedRow &r) { return r.Key.Id == id; });
    if (inTail != m_tail.end())
        return Count() - qint64(m_tail.size()) + qint64(inTail - m_tail.begin());
    const std::optional<TPageKey> key = m_source.KeyOf(id);
    if (!key)
        return std::nullopt;
    const qint64 position = m_source.CountBefore(*key);
    readAround(position, *key);
    return position;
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
    const std::optional<TPageKey> previous = m_source.KeyAt(first - 1);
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
