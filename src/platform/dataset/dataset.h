#pragma once

#include "platform/base/dberror.h"
#include "platform/dataset/dsdefs.h"
#include "platform/dataset/event.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fieldvalue.h"
#include "platform/dataset/record.h"
#include "platform/dataset/sortinput.h"
#include "platform/dataset/typedcell.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dataset {

class TDataSource;

/// A position that survives scrolling, filtering and sorting (not a refresh, which re-reads the rows).
struct TBookmark
{
    std::weak_ptr<TRecord> Record;
    bool IsNull() const { return Record.expired(); }
};

/// Column description handed to `DefineDataFields` by the dataset kinds.
struct TFieldDef
{
    QString Name;
    TFieldType Type = TFieldType::ftString;
    int Size = 0;
    bool AutoIncrement = false;
};

/// The common base of every dataset: a cursor over rows with a state, fields, events, filters, client-side
/// sorting, locate, bookmarks and the notifications bound controls get through data sources.
///
/// Errors are DbError (driver errors unchanged). A before-event handler vetoes by throwing `Abort`, which
/// passes to the caller with the dataset unchanged. A failed post or delete leaves the dataset in its state
/// (edit or insert for a post) and is told by the result (`Post`/`Delete` return false) and by
/// `LastPostFailed`/`LastDeleteFailed`, also when a subclass swallowed the error in its
/// `InternalPost`/`InternalDelete`.
///
/// Rows are counted at opening; a row's values stay where its dataset kind keeps them and are converted
/// when read (`ReadStoredValue`), and a row keeps values of its own once it is edited. Lookup and
/// calculated values are computed per row when read and kept, for the last rows computed, until the row,
/// the dataset or a lookup dataset changes. Main thread only.
class TDataSet
{
public:
    explicit TDataSet(QString name = {});
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    /// Component name, used in messages ("qrLst").
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // Fields. Fields defined in code are kept across opening and closing; data fields defined in code take
    // their column by name (their type wins, so a double column can be read as money), the other columns
    // get fields created at opening. Definition needs an inactive dataset.
    TField &AddField(const QString &name, TFieldType type, int size = 0);
    TField &AddCalcField(const QString &name, TFieldType type, int size = 0);
    TField &AddLookupField(const QString &name, TFieldType type, const QString &keyFields, TDataSet *lookupDataSet,
                           const QString &lookupKeyFields, const QString &lookupResultField, int size = 0);
    /// With only defined fields, opening creates no fields for the other columns (they are unknown fields), and
    /// a dataset that cannot be modified leaves their cells unread. Needs an inactive dataset.
    void SetOnlyDefinedFields(bool only);
    bool OnlyDefinedFields() const { return m_onlyDefinedFields; }
    int FieldCount() const { return int(m_fields.size()); }
    TField &Fields(int index) const { return *m_fields.at(size_t(index)); }
    /// Letter case ignored; null when there is none.
    TField *FindField(const QString &name) const;
    /// Throws DbError "<name>: Field '<field>' not found".
    TField &FieldByName(const QString &name) const;
    /// Changes whenever the field list does, and is never the same for two datasets (see `TFieldRef`).
    quint64 FieldLayout() const { return m_layout; }

    // State.
    void Open();
    void Close();
    bool Active() const { return m_baseState != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    bool Modified() const { return m_modified; }
    virtual bool CanModify() const { return !m_readOnly; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }

    void Edit();
    void Insert();
    void Append();
    /// True when the record was written. False when nothing was being edited, when BeforePost cancelled
    /// the edit, or when the write failed and a subclass swallowed the error (`LastPostFailed`). A write
    /// error of the base passes as DbError with the dataset still in edit or insert state.
    bool Post();
    void Cancel();
    /// True when the row was deleted; false after a failure a subclass swallowed (`LastDeleteFailed`).
    /// Throws DbError on an empty dataset.
    bool Delete();
    /// Re-reads the rows and stays on the same row (by its auto-increment key, else by its number).
    void Refresh();
    /// Posts a modified edit or insert, cancels an unmodified one.
    void CheckBrowseMode();
    /// Asks the bound controls to write their pending values.
    void UpdateRecord();
    bool LastPostFailed() const { return m_lastPostFailed; }
    bool LastDeleteFailed() const { return m_lastDeleteFailed; }

    // Navigation.
    void First();
    void Prior();
    void Next();
    void Last();
    /// Moves by up to `distance` rows; the number moved.
    int MoveBy(int distance);
    /// 1-based position; 0 when empty or closed.
    int RecNo() const;
    void SetRecNo(int recNo);
    /// Rows the cursor can reach (after the filter); a row being inserted counts. Reads every row still to be
    /// read first (see `FetchAll`), so it can show the busy window, add rows to the linked controls and throw
    /// DbError; `RowsInView` is the question that reads nothing.
    int FetchAllAndCount();

    // Reading in parts. With `FirstRows` > 0 a dataset whose store can read on opens with that many rows and
    // reads the rest when asked: moving past the rows read reads on, and whatever needs every row (the count,
    // Last, a sort, an insert, a search that is no key look-up) reads them all first. Set while inactive.
    int FirstRows() const { return m_firstRows; }
    void SetFirstRows(int rows) { m_firstRows = rows; }
    /// True while rows are still to be read.
    bool CanFetchMore() const { return m_rowsPending; }
    /// Reads up to `count` more rows (about: a store reads in blocks); they join the view's end unless the
    /// sort puts them elsewhere (then every row is read and sorted). The rows added to the view. Throws
    /// DbError.
    int FetchMore(int count);
    /// Reads every row still to be read (through `RunLongRead`).
    void FetchAll();
    /// The rows the view holds now, without reading on.
    int RowsInView() const { return Active() ? int(m_view.size()) : 0; }
    /// True when no row is in view after reading on until one is (rows the filter leaves out may take every row
    /// still to be read). Throws DbError; `RowsInView() == 0` is the question that reads nothing.
    bool IsEmpty();
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }

    TBookmark GetBookmark() const;
    /// The bookmark of row `recNo` (1-based, as RecNo) without moving; null out of range.
    TBookmark BookmarkAt(int recNo) const;
    /// Throws DbError "Record not found" when the row is gone or filtered out.
    void GotoBookmark(const TBookmark &bookmark);
    bool BookmarkValid(const TBookmark &bookmark) const;
    /// -1, 0 or 1 by position; a null bookmark sorts first.
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;

    /// Moves to the first row whose fields ("A;B") equal `values` (one value, or a QVariantList with one per
    /// field); texts compare case-insensitively and as prefixes on request. False, without moving, when none.
    bool Locate(const QString &fields, const QVariant &values, TLocateOptions options = {});
    /// The result field(s) of the first row matching like `Locate`, without moving; Null when none. Several
    /// result fields give a QVariantList.
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // Filtering: the filter text and OnFilterRecord together, while Filtered. Changing either re-filters
    // the rows in memory and moves to the first row; nothing is read again.
    const QString &Filter() const;
    /// Throws DbError when the text does not parse or names an unknown field.
    void SetFilter(const QString &text);
    bool Filtered() const;
    void SetFiltered(bool value);
    bool FilterCaseInsensitive() const;
    void SetFilterCaseInsensitive(bool value);
    /// Applies the filter again (after OnFilterRecord's conditions changed), keeping the row when it passes.
    void Refilter();

    // Client-side order: "N DESC", "Dt DESC;Nm" (ASC optional, "," also separates). Texts in Russian
    // alphabetical order without letter case, Null first. Empty: the order the rows were read in.
    const QString &SortedFields() const;
    /// Throws DbError on an unknown field (checked when active).
    void SetSortedFields(const QString &fields);
    const QString &IndexFieldNames() const { return SortedFields(); }
    void SetIndexFieldNames(const QString &fields) { SetSortedFields(fields); }

    /// Nested: controls hear nothing until the last EnableControls, which sends one DataSetChanged.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    /// Changes whenever the stored rows change (open, close, post, delete, refresh).
    quint64 Generation() const { return m_generation; }

    /// Lets a grid read the fields of another visible row without moving the cursor or firing events.
    class TRecordScope
    {
    public:
        /// `recNo` is 1-based; out of range reads Null.
        TRecordScope(TDataSet &dataSet, int recNo);
        /// The first stored row whose fields ("A;B") equal `keyValues`, whatever the filter, found through a
        /// kept key index (for rules reading a reference table a window may be showing filtered or editing);
        /// the row being edited reads its pending values. Reads Null when there is none (`Found` is false).
        TRecordScope(TDataSet &dataSet, const QString &keyFields, const QVariant &keyValues);
        ~TRecordScope();
        TRecordScope(const TRecordScope &) = delete;
        TRecordScope &operator=(const TRecordScope &) = delete;

        bool Found() const { return m_found; }

    private:
        TDataSet &m_dataSet;
        TRecord *m_saved;
        bool m_found = false;
    };

    Event<TDataSet &> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event<TDataSet &> BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    Event<TDataSet &> BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Event<TDataSet &> BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Event<TDataSet &> BeforeRefresh, AfterRefresh;
    Event<TDataSet &> OnNewRecord, OnCalcFields;
    /// (dataset, accept): the row being filtered is the active record.
    Event<TDataSet &, bool &> OnFilterRecord;
    /// (dataset, error, action): daFail raises the error, daAbort aborts silently, daRetry tries again.
    Event<TDataSet &, const dbc::DbError &, TDataAction &> OnPostError, OnDeleteError;

protected:
    /// Defines the data fields and fills the rows (`DefineDataFields`, `Rows`).
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    /// Checks required fields, writes the edit buffer through `WriteRecord` and stores it. Marks the post
    /// failed when it throws. A subclass may wrap it and handle the error (cancel, refresh).
    virtual void InternalPost();
    /// Deletes the current row through `RemoveRecord`; marks the delete failed when it throws.
    virtual void InternalDelete();
    /// Re-reads the rows.
    virtual void InternalRefresh() {}
    /// Fills a new row's defaults before OnNewRecord.
    virtual void InternalInitRecord(TRecord &record) { (void)record; }
    /// Writes a row to the store: `stored` is the row as stored (null for an insert); generated values
    /// go into `buffer`.
    virtual void WriteRecord(const TRecord *stored, TRecord &buffer)
    {
        (void)stored;
        (void)buffer;
    }
    /// Removes row `index` of `Rows()` from the store.
    virtual void RemoveRecord(int index) { (void)index; }
    /// The value of data column `slot` of store row `source` (`TRecord::Source`) as a field of `type`.
    virtual QVariant ReadStoredValue(int source, int slot, TFieldType type)
    {
        (void)source;
        (void)slot;
        (void)type;
        return {};
    }
    /// The same value in its typed form (`TTypedCell`); `Other` where the kind reads only `ReadStoredValue`.
    virtual TTypedCell ReadStoredCell(int source, int slot, TFieldType type)
    {
        (void)source;
        (void)slot;
        (void)type;
        return {};
    }
    /// What the client sort compares for that stored cell: its value (`dateSortValue` of it for a date
    /// field); a kind that stores dates as numbers hands the number over without making a date-time of it,
    /// and one that keeps texts as bytes may hand those over.
    virtual TSortInput ReadStoredSortValue(int source, int slot, TFieldType type);
    /// The whole numbers `ReadStoredValue` gives for data column `slot` of every store row, by `source` from 1
    /// (nullopt for Null), read at once for a key index; false when the kind cannot, or a row holds another
    /// kind of value.
    virtual bool ReadStoredIntegers(int slot, TFieldType type, std::vector<std::optional<qint64>> &out)
    {
        (void)slot;
        (void)type;
        (void)out;
        return false;
    }

    /// Binds the data fields to the columns (see AddField); throws DbError for a field defined in code
    /// whose column is missing.
    void DefineDataFields(const std::vector<TFieldDef> &defs);
    /// The only columns opening has to read (see SetOnlyDefinedFields); empty: every column.
    QStringList ColumnsToRead() const;
    /// A new row with every value Null.
    TRecordPtr NewRecord() const;
    /// Appends to `Rows()` the stored rows `first`..`last` (from 1), whose values stay in the store until they
    /// are read or edited; made in shared blocks, not a heap block per row.
    void AppendStoredRecords(int first, int last);
    /// The value of data column `slot` of a row, its own or read from the store.
    QVariant DataValue(const TRecord &record, int slot);
    std::vector<TRecordPtr> &Rows() { return m_rows; }
    /// Empties `Rows()`; a row someone still holds no longer reads the store (which may be read again).
    void ClearRows();
    /// Index of a stored row in `Rows()`, -1 when absent.
    int RowIndexOf(const TRecord *record) const;
    /// Throws DbError "Cannot perform this operation on a closed dataset".
    void CheckActive() const;
    /// The data fields in column order.
    std::vector<TField *> DataFields() const;
    /// Notifies the data sources (held back while controls are disabled).
    void DataEvent(TDataEvent event, TField *field = nullptr, int info = 0);
    /// The filter "field = whole number" while it alone judges the rows (filtering on, no OnFilterRecord):
    /// a store may then hand over only the rows holding that number (see `RowsNarrowedByFilter`).
    std::optional<TFieldEquality> StoreFilter() const;
    /// True while the rows read are only those a store gave for `StoreFilter`: a change of the filter then
    /// reads the rows again (`InternalRefresh`), and a look-up by key, which reads the stored rows whatever the
    /// filter, first reads every row (`InternalWiden`).
    virtual bool RowsNarrowedByFilter() const { return false; }
    /// Reads every row again, none left out by the filter, and keeps them so until closed.
    virtual void InternalWiden() {}
    /// Appends up to `count` more stored rows to `Rows()`; false once the store holds no more.
    virtual bool InternalFetchMore(int count)
    {
        (void)count;
        return false;
    }
    /// Runs `read`, a read of every pending row (a kind may show a busy notice over it).
    virtual void RunLongRead(const std::function<void()> &read) { read(); }
    /// Called between the parts of a long read, with the rows read so far in the view.
    virtual void LongReadPause() {}
    /// Whether the store holds rows not read yet (set by `InternalOpen` and `InternalRefresh`).
    void SetRowsPending(bool pending) { m_rowsPending = pending; }

private:
    friend class TField;
    friend class TDataSource;
    static constexpr int kReadOnRows = 4096; // rows read on at a time when a move or a search needs more
    /// Reads on in parts of `kReadOnRows` until `done` (asked after each part) or no row is left, pausing
    /// between the parts; inside `RunLongRead`.
    void readOnInParts(const std::function<bool()> &done);
    struct TempRecord;
    struct Impl;
    struct CalcEntry;
    struct KeyIndex;

    bool editing() const;
    void setState(TDataSetState state);
    TRecord *activeRecord() const;
    TRecord *currentStored() const;
    TRecordPtr currentPtr() const;
    QVariant fieldValue(const TField &field) const;
    /// The field's value on the active record as a typed stored cell (`storedCell`); Null without a record.
    TTypedCell fieldCell(const TField &field) const;
    /// The field's text on the active record (`TField::DisplayText` or `Text`), a stored cell formatted
    /// from its typed form.
    QString fieldText(const TField &field, bool display) const;
    /// The cell of a data field on a row still read from the store, typed; `Other` for any other row or
    /// field (read them through `recordValue`).
    TTypedCell storedCell(const TRecord &record, const TField &field);
    QVariant recordValue(TRecord &record, const TField &field);
    TSortInput sortValue(TRecord &record, const TField &field);
    /// Gives a row read from the store values of its own (before it is edited).
    void ownValues(TRecord &record);
    void setFieldValue(TField &field, QVariant value);
    void setLookupValue(TField &field, const QVariant &value);
    quint64 calcStamp() const;
    /// The row's entry when it still has one (whatever its stamp), else null.
    CalcEntry *calcEntry(const TRecord &record);
    /// The row's entry, or the entry computed longest ago given to it (stamp 0).
    CalcEntry &takeCalcEntry(const TRecord &record);
    void forgetCalc(const TRecord &record);
    /// The row's entry, computed when it has none or an old stamp; null only when nested handlers took it.
    const CalcEntry *ensureCalc(TRecord &record);
    void computeCalc(TRecord &record);
    void recalcEditRecord();
    void layoutChanged();
    const std::vector<TField *> &lookupKeys(TField &field) const;
    TField *lookupResult(TField &field) const;
    /// The value of `result`, a data field of this dataset, on the row `hit` found for lookup `field`.
    QVariant lookupValue(TField &field, const TRecord &hit, const TField &result);
    /// The key index over `keyFields` ("A;B"), its fields resolved. Throws DbError for an unknown field.
    KeyIndex &keyIndex(const QString &keyFields);
    /// The stored row whose key fields give `key` (the values' `appendKeyText`, each followed by 0x1f).
    /// Keys of several fields; a key of one field goes through `findByValue`, which alone reads the numbers of a
    /// whole-number index.
    const TRecord *findByKey(KeyIndex &index, const QString &key);
    /// The stored row whose one key field has `value`.
    const TRecord *findByValue(KeyIndex &index, const QVariant &value);
    /// The same for a whole-number value.
    const TRecord *findByInteger(KeyIndex &index, qint64 value);
    void buildKeyIndex(KeyIndex &index, QString &scratch);
    /// Keys the rows of a one whole-number field index by their numbers; false when a key does not fit.
    bool buildNumberIndex(KeyIndex &index, QString &scratch);
    /// The key text of a row (as `findByKey` takes it) into `out`.
    void recordKey(TRecord &record, const std::vector<TField *> &fields, QString &out);
    void checkCanModify() const;
    void checkRequiredFields() const;
    void insertRecord(bool append);
    void discardEdit();
    void closeRows();
    void rebuildView(const TRecord *keep);
    /// The rows of `rows` (only those at the positions `only` gives, when given) that the filter passes.
    void selectRows(const std::vector<TRecordPtr> &rows, const std::vector<int> *only, std::vector<TRecordPtr> &shown);
    /// The data field of the auto-increment key, null when none.
    TField *autoIncField() const;
    /// Of a dataset read in parts: its key's view positions start with the first rows and grow with them.
    void keepKeyPositions();
    /// After the filter changed while open: the rows read anew when the store narrowed them, then the view.
    void refilterFromStart();
    /// Reads the rows through `read` and stays on the same row (by its auto-increment key, else its number).
    void rereadStaying(const std::function<void()> &read);
    /// Every stored row read, for a look-up by key (see `RowsNarrowedByFilter`).
    void widenRows();
    void sortView();
    /// The positions in `m_rows` (ascending) of the only rows that can pass a filter "whole-number field =
    /// number", looked up in the field's kept index; false when the filter is another or the index cannot
    /// answer.
    bool rowsPassingEquality(bool hasHandler, std::vector<int> &rows);
    /// Field indexes for the filter expression: positions in the field list, letter case ignored.
    std::function<int(const QString &)> filterFields() const;
    void parseSort();
    void scrolled(int oldCursor);
    std::vector<TField *> fieldList(const QString &names) const;
    static QVariantList valueList(const QVariant &values, size_t count);
    int findRecord(const std::vector<TField *> &fields, const QVariantList &values, TLocateOptions options);
    /// The view index of the first row whose whole-number key field has `value` (-1: none in the view), found
    /// through the view's key positions; nullopt where they cannot answer (small table, other type, a key past
    /// 32 bits, a row being inserted).
    std::optional<int> findInViewByKey(TField &field, const QVariant &value);
    /// As `findInViewByKey`, reading on while the key is not among the rows read; nullopt as there.
    std::optional<int> findKeyReadingOn(TField &field, const QVariant &value);
    /// The view's key positions of `field` brought up to the view; false when they cannot answer.
    bool viewKeysFor(TField &field);
    /// Adds the rows `Rows()` gained from `from` on to the view (see `FetchMore`); the rows added.
    int appendToView(size_t from);
    int viewIndexOf(const TRecord *record) const;
    void moveCursor(int target, bool fireEvents);
    template<typename Op> void runChecked(Event<TDataSet &, const dbc::DbError &, TDataAction &> &handler, Op op);

    QString m_name;
    std::vector<std::unique_ptr<TField>> m_fields;
    quint64 m_layout = 0; // unique among all datasets; new whenever m_fields changes
    int m_dataCount = 0;
    int m_calcCount = 0;
    std::vector<TRecordPtr> m_rows;  // stored rows, in store order
    std::vector<TRecordPtr> m_view;  // reachable rows: filtered and sorted
    int m_cur = -1;                  // index into m_view
    TRecordPtr m_editRecord;         // edit buffer, or the row being inserted
    TRecord *m_editOrigin = nullptr; // the stored row being edited
    int m_insertFrom = -1;           // cursor before an insert, for Cancel
    TRecord *m_tempRecord = nullptr; // row being calculated, filtered or shown by a TRecordScope
    TRecord m_nullRecord;            // what a TRecordScope out of range shows
    TDataSetState m_state = TDataSetState::dsInactive;
    TDataSetState m_baseState = TDataSetState::dsInactive; // the state outside calc and filter passes
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_onlyDefinedFields = false;
    bool m_lastPostFailed = false;
    bool m_lastDeleteFailed = false;
    bool m_rowsPending = false;
    int m_firstRows = 0;
    quint64 m_generation = 1;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    TDataSetState m_stateAtDisable = TDataSetState::dsInactive;
    std::vector<TDataSource *> m_dataSources;
    // The filter, the sort, the key indexes and the caches, kept out of this header so that work on them
    // recompiles the dataset's own files only.
    std::unique_ptr<Impl> m_impl;
};

/// `DisableControls` for a scope, `EnableControls` on every exit: `const DisableControlsScope quiet(ds);`.
class DisableControlsScope final
{
public:
    explicit DisableControlsScope(TDataSet &dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~DisableControlsScope() { m_dataSet.EnableControls(); }
    DisableControlsScope(const DisableControlsScope &) = delete;
    DisableControlsScope &operator=(const DisableControlsScope &) = delete;

private:
    TDataSet &m_dataSet;
};

} // namespace dataset
