#pragma once

#include <QVariant>

#include <map>
#include <optional>
#include <vector>

namespace dataset {

// A big ordered list read a page at a time: the rows kept are a bounded window, whatever the list's size.
//
// How the item list is paged (the list keeps the order the client sort gives it today):
// - Order. The list shows N descending, Null last, ties in the order the index DvcN (N, then the row id)
//   hands them over read backwards: DvcID descending. So the order is the key (N, DvcID), unique, and a
//   page is a keyset over DvcN: the rows after (n, id) are "N <= n AND (N < n OR DvcID < id)" (the first
//   term bounds the index range, the second cuts the ties), then, once the numbers run out, the rows whose
//   N is Null by DvcID descending. A page before a key runs the same conditions turned round, in the
//   ascending order, and is turned back. N compares by the column's own collation, the one DvcN is built
//   with (NOCASE as the connection defines it: letter case folded in every alphabet), so a page costs the
//   index steps over its own rows and no sort. That collation and the client sort's differ only where a
//   text holds Ё (after Е in the client sort, after Я in NOCASE); the list's numbers are made of digits
//   and a separator, and a number typed with Ё sorts as the index has it.
// - Window. Pages of `pageRows` rows by page number (position / pageRows) and a run of rows read back from
//   the end (Ctrl+End before the count is known); at most `keptPages` pages kept, the one farthest from the
//   page asked last dropped first. A page next to one kept is read by key from its neighbour's edge row;
//   a page elsewhere (a drag of the scroll bar) from the key at its first position, found by stepping the
//   index that far without reading the rows' other columns.
// - Count. Read once, when first asked (the grid asks after its first paint, so the scroll bar's range is
//   set once); positions map to pages through it. Until then the list knows its first rows and its last.
// - Record numbers and bookmarks. A record number is a position + 1. A bookmark is the row's id, which
//   outlives the window; its position is the rows before its key (counted in SQL over the index range),
//   and its page is read around the key, so the page's rows line up with their positions.
// - Locate by id: the row's key read by the primary key, then as a bookmark. A row kept needs no SQL.
// - Filter. A new condition (the parameters, the record-type line) drops the pages and the count; the
//   first page is read at once, the count when asked.
// - Writes. A post, insert or delete is written as today; then every page is dropped and the count moved
//   by the rows added or removed, and the current row's page is read again around its key (a new row has
//   its N and DvcID once posted; before its post it is the dataset's row being inserted, outside the pages).
//   A refresh drops the count too and finds the current row again by its id (the row now at its position
//   when it is gone).
// - What still reads every row keeps the full read: a report, the CSV export, another sort.
struct TPageKey
{
    QVariant Order; // the ordering column's value; Null sorts last
    qint64 Id = 0;  // the row id, unique: ties of Order go by it, in the same direction

    bool operator==(const TPageKey &other) const = default;
};

/// One row of a page: its key and its columns' values.
struct TPagedRow
{
    TPageKey Key;
    std::vector<QVariant> Values;
};

/// Where the pages come from: an ordered, filtered result read by key. Throws DbError.
class TPageSource
{
public:
    virtual ~TPageSource() = default;
    /// Up to `count` rows after `from` in the list's order, or its first rows when there is no `from`.
    virtual std::vector<TPagedRow> ReadAfter(const std::optional<TPageKey> &from, int count) = 0;
    /// Up to `count` rows before `before`, or the last rows when there is none; in the list's order.
    virtual std::vector<TPagedRow> ReadBefore(const std::optional<TPageKey> &before, int count) = 0;
    /// The key of the row at `position` (from 0), of the last row when the list is shorter; nullopt when
    /// it is empty.
    virtual std::optional<TPageKey> KeyAt(qint64 position) = 0;
    /// The rows that pass.
    virtual qint64 Count() = 0;
    /// The rows before `key` in the list's order.
    virtual qint64 CountBefore(const TPageKey &key) = 0;
    /// The key of the row `id` when it passes.
    virtual std::optional<TPageKey> KeyOf(qint64 id) = 0;
};

/// The window of pages over a source (see above). Positions are from 0.
class TKeysetPages final
{
public:
    static constexpr int kPageRows = 256;
    static constexpr int kKeptPages = 16;

    explicit TKeysetPages(TPageSource &source, int pageRows = kPageRows, int keptPages = kKeptPages);
    TKeysetPages(const TKeysetPages &) = delete;
    TKeysetPages &operator=(const TKeysetPages &) = delete;

    /// Forgets the rows and the count (a new filter, the rows read again).
    void Reset();
    /// After a write of `delta` rows (+1 an insert, -1 a delete, 0 an edit): the rows are forgotten and a
    /// known count moves by `delta`.
    void RowsChanged(qint64 delta);
    /// The rows that pass, counted once.
    qint64 Count();
    std::optional<qint64> KnownCount() const { return m_count; }
    /// The row at `position`, its page read when not kept; null past the end.
    const TPagedRow *RowAt(qint64 position);
    /// The list's first row; null when empty.
    const TPagedRow *First() { return RowAt(0); }
    /// The list's last row, read from the end without the count; null when empty.
    const TPagedRow *Last();
    /// The position of the row `id`, its page read around it; nullopt when it does not pass.
    std::optional<qint64> PositionOf(qint64 id);
    /// Pages kept now (the run from the end counts by its rows), and pages read since made (for tests and
    /// the bench).
    int KeptPages() const;
    int PagesRead() const { return m_pagesRead; }

private:
    using Page = std::vector<TPagedRow>;

    const TPagedRow *fromTail(qint64 position) const;
    /// The page `page`, read when not kept.
    const Page &page(qint64 page);
    Page readPage(qint64 page);
    /// Reads the page holding `position`, whose row is `key`, around the key.
    void readAround(qint64 position, const TPageKey &key);
    void keep(qint64 page, Page rows);
    void evict();

    TPageSource &m_source;
    const int m_pageRows;
    const int m_keptPages;
    std::map<qint64, Page> m_pages;
    std::vector<TPagedRow> m_tail; // the list's last rows, in order, while read from the end
    bool m_tailComplete = false;   // m_tail reaches the list's first row
    std::optional<qint64> m_count;
    qint64 m_lastAsked = 0;
    int m_pagesRead = 0;
};

} // namespace dataset
