#pragma once

#include <QVariant>

#include <map>
#include <utility>
#include <optional>
#include <vector>

namespace dataset {

// A big ordered list read a page at a time: the rows kept are a bounded window, whatever the list's size.
//
// How the item list is paged (the list keeps the order the client sort gives it today):
// - Place. The window belongs to the list's SQL dataset, in place of its store rows: the dataset's view is
//   the window's rows, its cursor a position in the list; every other dataset keeps the whole read.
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
//   the last page from the end; a page elsewhere (a drag of the scroll bar) from the key just before it.
// - Count and marks. The count is read once, when first asked (the grid asks after its first paint, so the
//   scroll bar's range is set once), by stepping the list `markRows` rows at a time (only the key columns
//   read) and keeping the key reached at each step with its position: the marks, one per 4,096 rows (250
//   keys at a million, 2,500 at ten). A position then is a mark and at most `markRows` rows stepped from it;
//   a key's position is the mark before it and the rows between; that mark is guessed by the client's
//   order of the keys and checked by SQL against the marks either side (halving when the guess is wrong),
//   so SQL's own collation decides. The pass goes on in short turns (`CountOn`). Until the count is known
//   the list knows its first rows and its last, and a position is stepped from the start.
// - Record numbers and bookmarks. A record number is a position + 1. A bookmark is the row's id, which
//   outlives the window; its position is found through the marks, and its page is read around the key, so
//   the page's rows line up with their positions.
// - Locate by id: the row's key read by the primary key, then as a bookmark. A row kept needs no SQL.
// - Filter. A new condition (the parameters, the record-type line) drops the pages, the count and the marks;
//   the first page is read at once, the count when asked.
// - Writes. A post, insert or delete is written as today; then the pages are dropped. An edit that keeps
//   the key keeps the marks; a new row (once posted it has its N and DvcID; before, it is the dataset's row
//   being inserted, outside the pages) moves the marks after it by one, a removed row those after it back
//   by one (a mark on it goes), so the count and the marks stay exact without reading the list again. A
//   refresh drops the count and the marks too and finds the current row again by its id (the row now at its
//   position when it is gone).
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
    /// Steps `steps` rows on from `from` (from before the first row when none): the key reached and the rows
    /// stepped, fewer at the list's end (then the last row's key; `from` when none was stepped).
    virtual std::pair<std::optional<TPageKey>, qint64> Skip(const std::optional<TPageKey> &from, qint64 steps) = 0;
    /// The rows after `from` (from the first row when none) and before `key`.
    virtual qint64 CountBetween(const std::optional<TPageKey> &from, const TPageKey &key) = 0;
    /// Whether the row `row` (its key as stored) comes before `key` in the list's order.
    virtual bool RowBefore(const TPageKey &row, const TPageKey &key) = 0;
    /// The key of the row `id` when it passes.
    virtual std::optional<TPageKey> KeyOf(qint64 id) = 0;
    /// The rows may have changed: what the source keeps of them is read again.
    virtual void Forget() {}
};

/// The window of pages over a source (see above). Positions are from 0.
class TKeysetPages final
{
public:
    static constexpr int kPageRows = 256;
    static constexpr int kKeptPages = 16;
    static constexpr int kMarkRows = 4096;

    explicit TKeysetPages(TPageSource &source, int pageRows = kPageRows, int keptPages = kKeptPages,
                          int markRows = kMarkRows);
    TKeysetPages(const TKeysetPages &) = delete;
    TKeysetPages &operator=(const TKeysetPages &) = delete;

    /// Forgets the rows and the count (a new filter, the rows read again).
    void Reset();
    /// After an edit that kept the row's key: the rows are read again, the page of the row `id` (when kept)
    /// at once, the others when asked.
    void RowEdited(std::optional<qint64> id = std::nullopt);
    /// After the row `id` was added (or an edit moved it: after `RowRemoved` of its old place): the count and
    /// the marks after it move by one. Its position, nullopt when the filter leaves it out.
    std::optional<qint64> RowInserted(qint64 id);
    /// After the row `id` at `position` was removed (or its key changed): the count and the marks after it
    /// move back by one.
    void RowRemoved(qint64 position, qint64 id);
    /// The rows that pass, counted once (with the marks).
    qint64 Count();
    /// Goes on counting by up to `steps` steps of `markRows` rows (an idle turn's share, so the pass never
    /// holds the window long); true once the count is known. A write under way starts the pass again.
    bool CountOn(int steps);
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
    struct Mark
    {
        TPageKey Key;
        qint64 Position = 0;
    };

    const TPagedRow *fromTail(qint64 position) const;
    /// The page `page`, read when not kept.
    const Page &page(qint64 page);
    Page readPage(qint64 page);
    /// Reads the page holding `position`, whose row is `key`, around the key.
    void readAround(qint64 position, const TPageKey &key);
    void keep(qint64 page, Page rows);
    void evict();
    void forgetRows();
    /// The position and key of the row `id` among the rows kept.
    std::optional<std::pair<qint64, TPageKey>> keptRow(qint64 id);
    /// The key of the row at `position` (in the list), stepped from the nearest mark before it.
    std::optional<TPageKey> keyAt(qint64 position);
    /// The index of the first mark at or after `key` (`m_marks.size()` when none).
    size_t markAtOrAfter(const TPageKey &key);

    TPageSource &m_source;
    const int m_pageRows;
    const int m_keptPages;
    const int m_markRows;
    std::vector<Mark> m_marks; // by position, while the count is known
    std::map<qint64, Page> m_pages;
    std::vector<TPagedRow> m_tail; // the list's last rows, in order, while read from the end
    bool m_tailComplete = false;   // m_tail reaches the list's first row
    std::optional<qint64> m_count;
    qint64 m_lastAsked = 0;
    int m_pagesRead = 0;
};

} // namespace dataset
