#pragma once

#include "platform/ado/adodefs.h"
#include "platform/base/olevariant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

/// The provider side of the object model: what an OLE DB provider answers to ADO. A provider is
/// registered under its name and opens sessions; the ADO objects of ado.h talk only to sessions.
namespace ado {

class ConnectionString;

/// One column of a rowset, as the provider describes it.
struct ColumnInfo
{
    QString name;
    DataType type = adEmpty;
    qint64 definedSize = 0; ///< characters for text, bytes for binary, the fixed size otherwise
    quint32 flags = 0;      ///< ColumnFlag bits
    int precision = 0;
    int numericScale = 0;
    /// Named column properties: "ISAUTOINCREMENT", "BASECOLUMNNAME", "BASETABLENAME", "KEYCOLUMN", ...
    std::vector<std::pair<QString, OleVariant>> properties;
};

/// A materialised result: column descriptions and its rows. Each row is one compact record in a byte arena:
/// the number of its layout, then a slot per column (nothing for a Null, 4 or 8 bytes for a number, the end
/// of a text or binary value), then its texts (UTF-8 as the provider hands them out, or UTF-16) and binary
/// values back to back. A layout (each column's type, form and slot width) is shared by every row of the same
/// shape, so a row costs about what its values take. Records live in blocks that never move and are recycled
/// between rowsets, and values are decoded into an OleVariant only when read.
/// Builders set `columns` first, then append the cells of each row in column order.
class Rowset final
{
public:
    Rowset() = default;
    Rowset(const Rowset &other);
    Rowset &operator=(const Rowset &other);
    Rowset(Rowset &&other) noexcept;
    Rowset &operator=(Rowset &&other) noexcept;
    ~Rowset();

    std::vector<ColumnInfo> columns;

    qsizetype columnCount() const { return qsizetype(columns.size()); }
    /// Complete rows (a row being appended counts once its last cell is in).
    qsizetype rowCount() const { return m_rowCount; }

    void appendNull() { put(m_row, vtNull, Tag::Null); }
    /// An integer kind, vtBool (-1/0), vtCy (ten-thousandths) or vtError (the SCODE).
    void appendInt(qint64 v, VarType type = vtI8) { putInt(m_row, type, Tag::Int, v); }
    /// vtR8, vtR4, vtDecimal or vtDate.
    void appendReal(double v, VarType type = vtR8) { putReal(m_row, type, v); }
    void appendText(QStringView text) { putText(m_row, text); }
    /// A text given as UTF-8 (as SQLite hands it out); decoded to UTF-16 when read.
    void appendUtf8(const char *data, qsizetype size) { putBytes(m_row, vtBstr, Tag::Utf8, data, size); }
    void appendBytes(QByteArrayView bytes)
    {
        putBytes(m_row, VarType(vtArray | vtUI1), Tag::Bytes, bytes.data(), bytes.size());
    }
    void appendVariant(const OleVariant &v) { putVariant(m_row, v); }
    /// Appends row `row` of `other`, which has as many columns.
    void appendRow(const Rowset &other, qsizetype row);

    /// The decoded value of a cell.
    OleVariant cell(qsizetype row, qsizetype column) const;
    /// The type a cell decodes to, without decoding it.
    VarType cellType(qsizetype row, qsizetype column) const { return slot(record(row), column).type; }

    /// A cell in its stored form, for readers that convert it themselves instead of decoding it.
    struct CellView
    {
        enum class Form : quint8 { Empty, Null, Int, Real, Utf8, Utf16, Bytes, Other };
        VarType type = vtEmpty; ///< what `cell` would decode it to
        Form form = Form::Empty;
        qint64 i = 0;               ///< Int: the value (vtBool -1/0, vtCy ten-thousandths)
        double d = 0;               ///< Real
        const char *data = nullptr; ///< Utf8, Utf16, Bytes: the bytes, valid while the rowset lives
        qsizetype size = 0;         ///< bytes
    };
    CellView view(qsizetype row, qsizetype column) const
    {
        CellView v = read(record(row), column);
        if (v.form == CellView::Form::Other)
            v.i = 0; // the index into m_others is no value
        return v;
    }
    /// Replaces a cell. A value of the same slot width is written in place; otherwise the row is written
    /// again at the arena's end (its old record, texts included, stays behind until the rowset goes).
    void setCell(qsizetype row, qsizetype column, const OleVariant &v);

private:
    using Tag = CellView::Form;
    /// Where one column's value sits in the records of one layout.
    struct Slot
    {
        VarType type;
        Tag tag;
        quint8 width;     // bytes: 0 (Empty, Null), 4 or 8 (numbers); 2, 4 or 8 (the end of a variable value)
        quint32 offset;   // of the slot from the record's start
        quint32 previous; // variable values: the slot with the end of the one before, 0 = the first
        quint32 varStart; // variable values: where they start in the record (their ends count from there)
    };
    static_assert(sizeof(Slot) == 16);
    /// A record being made: its slots (header first) and variable values are filled cell by cell, in
    /// place, as every slot's offset is known from the cells before it; the layout is found at the end.
    struct RowBuilder
    {
        std::unique_ptr<char[]> fixed; // header and slots, at most 8 bytes a column
        qsizetype fixedEnd = kHeaderBytes;
        std::vector<quint32> key; // a word per column, then the end width
        qsizetype column = 0;
        qsizetype columns = 0;
        std::vector<char> variable;
        std::vector<quint64> ends; // of the variable values, in case they outgrow 2 bytes
        bool wide = false;
    };
    static constexpr qsizetype kHeaderBytes = sizeof(quint32); // the layout's number
    static constexpr int kRowBlockShift = 17;                  // 128 K rows, 1 MiB a block
    static constexpr qsizetype kRowsPerBlock = qsizetype(1) << kRowBlockShift;
    static constexpr qsizetype kArenaBlockBytes = qsizetype(1) << 20;

    static bool isVariable(Tag tag) { return tag == Tag::Utf8 || tag == Tag::Utf16 || tag == Tag::Bytes; }
    static quint32 keyWord(VarType type, Tag tag, int width)
    {
        return quint32(type) | quint32(tag) << 16 | quint32(width) << 24;
    }
    static int intWidth(qint64 v) { return v == qint32(v) ? 4 : 8; }

    /// Starts a cell of `b`; false when the rowset has no columns to take it.
    bool ready(RowBuilder &b) { return b.columns != 0 || startRows(b); }
    bool startRows(RowBuilder &b);
    void next(RowBuilder &b, quint32 word)
    {
        b.key[size_t(b.column++)] = word;
        if (b.column == b.columns && &b == &m_row)
            commitRow();
    }
    void put(RowBuilder &b, VarType type, Tag tag)
    {
        if (ready(b))
            next(b, keyWord(type, tag, 0));
    }
    void putInt(RowBuilder &b, VarType type, Tag tag, qint64 v)
    {
        if (!ready(b))
            return;
        const int width = intWidth(v);
        if (width == 4) {
            const qint32 i = qint32(v);
            std::memcpy(b.fixed.get() + b.fixedEnd, &i, sizeof i);
        } else {
            std::memcpy(b.fixed.get() + b.fixedEnd, &v, sizeof v);
        }
        b.fixedEnd += width;
        next(b, keyWord(type, tag, width));
    }
    void putReal(RowBuilder &b, VarType type, double v)
    {
        if (!ready(b))
            return;
        std::memcpy(b.fixed.get() + b.fixedEnd, &v, sizeof v);
        b.fixedEnd += sizeof v;
        next(b, keyWord(type, Tag::Real, sizeof v));
    }
    void putBytes(RowBuilder &b, VarType type, Tag tag, const char *data, qsizetype size)
    {
        if (!ready(b))
            return;
        if (tag == Tag::Utf16 && (b.variable.size() & 1))
            b.variable.push_back(0); // UTF-16 starts on an even byte (records and their variable parts do too)
        b.variable.insert(b.variable.end(), data, data + size);
        const quint64 end = b.variable.size();
        b.ends.push_back(end);
        b.wide = b.wide || end > 0xFFFF;
        const quint16 e = quint16(end);
        std::memcpy(b.fixed.get() + b.fixedEnd, &e, sizeof e);
        b.fixedEnd += sizeof e;
        next(b, keyWord(type, tag, sizeof e));
    }
    void putText(RowBuilder &b, QStringView text)
    {
        // Kept as UTF-16, so any text (a lone surrogate included) reads back unchanged.
        putBytes(b, vtBstr, Tag::Utf16, reinterpret_cast<const char *>(text.utf16()),
                 text.size() * qsizetype(sizeof(char16_t)));
    }
    void putVariant(RowBuilder &b, const OleVariant &v);
    void putCell(RowBuilder &b, const Rowset &from, const char *rec, qsizetype column);
    void commitRow();
    /// The record `b` holds, written into the arena; `b` is ready for the next row.
    char *finish(RowBuilder &b);
    void widen(RowBuilder &b);
    quint32 layoutOf(const quint32 *key);
    char *allocate(qsizetype size);

    const char *record(qsizetype row) const
    {
        Q_ASSERT(row >= 0 && row < m_rowCount);
        return m_rowBlocks[size_t(row >> kRowBlockShift)][row & (kRowsPerBlock - 1)];
    }
    char *&recordRef(qsizetype row) { return m_rowBlocks[size_t(row >> kRowBlockShift)][row & (kRowsPerBlock - 1)]; }
    static quint32 layoutIdOf(const char *rec)
    {
        quint32 id;
        std::memcpy(&id, rec, sizeof id);
        return id;
    }
    const Slot &slot(const char *rec, qsizetype column) const
    {
        Q_ASSERT(column >= 0 && column < m_stride);
        return m_slots[size_t(layoutIdOf(rec)) * size_t(m_stride) + size_t(column)];
    }
    static quint64 readEnd(const char *at, int width)
    {
        if (width == 2) {
            quint16 v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        if (width == 4) {
            quint32 v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        quint64 v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    CellView read(const char *rec, qsizetype column) const
    {
        const Slot &s = slot(rec, column);
        CellView v;
        v.type = s.type;
        v.form = s.tag;
        switch (s.tag) {
        case Tag::Int:
        case Tag::Other:
            if (s.width == 4) {
                qint32 i;
                std::memcpy(&i, rec + s.offset, sizeof i);
                v.i = i;
            } else {
                std::memcpy(&v.i, rec + s.offset, sizeof v.i);
            }
            break;
        case Tag::Real: std::memcpy(&v.d, rec + s.offset, sizeof v.d); break;
        case Tag::Utf8:
        case Tag::Utf16:
        case Tag::Bytes: {
            quint64 start = s.previous ? readEnd(rec + s.previous, s.width) : 0;
            if (s.tag == Tag::Utf16)
                start += start & 1;
            v.data = rec + s.varStart + start;
            v.size = qsizetype(readEnd(rec + s.offset, s.width) - start);
            break;
        }
        default: break;
        }
        return v;
    }
    OleVariant decode(const CellView &c) const;
    void release();

    std::vector<std::unique_ptr<char *[]>> m_rowBlocks; // the record of each row
    qsizetype m_rowCount = 0;
    std::vector<std::unique_ptr<char[]>> m_arenaBlocks;
    std::vector<std::unique_ptr<char[]>> m_bigRecords; // records too big to share an arena block
    char *m_arenaEnd = nullptr;
    char *m_arenaLimit = nullptr;
    // Layouts: m_stride slots each, and the key each was made from.
    qsizetype m_stride = 0;
    std::vector<Slot> m_slots;
    std::vector<quint32> m_keys;
    std::vector<quint32> m_recentLayouts; // most recent first, tried before the hash
    QHash<QByteArray, quint32> m_layoutByKey;
    static constexpr quint32 kNoLayout = ~quint32(0);
    std::vector<quint32> m_successor; // by layout: the layout of the row that last came after one of it
    quint32 m_lastLayout = kNoLayout;
    RowBuilder m_row;                 // the row being appended
    std::vector<OleVariant> m_others; // arrays
};

/// The rows of a result still to read: the provider keeps its statement open and appends them to the
/// result's rowset on demand. A session finishes its feeds (reads them to the end) before it writes or
/// changes a transaction, and ends them when it closes.
class RowFeed
{
public:
    virtual ~RowFeed() = default;
    /// Appends up to `count` more rows to the rowset; false once every row is in. Throws `OleError`.
    virtual bool readMore(qint64 count) = 0;
    /// True once every row is in (never after a failed read).
    virtual bool finished() const = 0;
};

/// What one statement of a text gave: a rowset (null for a statement without rows), the rows it
/// changed (-1 when the provider counts none), and the feed of the rows not read yet (null: all are in).
struct StatementResult
{
    std::shared_ptr<const Rowset> rowset;
    qint64 rowsAffected = -1;
    std::shared_ptr<RowFeed> feed;
};

/// A parameter value handed to the provider with an execution. Output and return values are written
/// back into `value` by the provider.
struct ParamValue
{
    QString name; ///< may be empty: then the position decides
    DataType type = adEmpty;
    int direction = adParamInput;
    qint64 size = 0;
    OleVariant value;
};

/// What an execution reads of its rows: `maxRecords` > 0 caps the rows of each rowset; a non-empty `columns`
/// names (letter case aside) the only columns the caller reads, so the provider may leave the cells of the
/// others unread (they read as Null); `firstRows` > 0 reads that many rows at once and leaves the rest to
/// the result's feed, where the provider can.
struct ReadOptions
{
    qint64 maxRecords = 0;
    QStringList columns;
    qint64 firstRows = 0;
};

/// A parameter of a command text as the provider derives it (`ICommandWithParameters`).
struct ParamInfo
{
    QString name;
    DataType type = adVariant;
    quint32 flags = dbParamFlagsIsInput;
    qint64 size = 0;
    int precision = 0;
    int numericScale = 0;
};

/// A schema rowset the provider offers, with the restrictions it accepts (bit i = restriction i).
struct SchemaInfo
{
    QUuid guid;
    quint32 restrictionMask = 0;
};

/// One open data source. All calls throw `ado::OleError` carrying the provider's text.
class Session
{
public:
    virtual ~Session() = default;

    virtual QString providerName() const = 0;
    virtual QString dbmsVersion() const = 0;

    /// Runs one command text with its parameters; a text that holds several statements gives one
    /// result per statement, in order, each rowset read as `read` says.
    virtual std::vector<StatementResult> execute(const QString &text, std::vector<ParamValue> &params,
                                                 const ReadOptions &read) = 0;
    /// Runs a stored procedure by name (`adCmdStoredProc`). Providers without procedures throw.
    virtual std::vector<StatementResult> callProcedure(const QString &name, std::vector<ParamValue> &params,
                                                       const ReadOptions &read) = 0;
    /// The parameters of a command text, in order of first appearance; one entry per distinct name.
    virtual std::vector<ParamInfo> describeParameters(const QString &text, int commandType) = 0;

    virtual void beginTransaction(int isolationLevel) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    virtual QString defaultDatabase() const = 0;
    virtual void setDefaultDatabase(const QString &name) = 0;

    /// The schema rowsets offered (empty: the provider has no schema-rowset interface).
    virtual std::vector<SchemaInfo> supportedSchemas() const = 0;
    /// Restrictions are values in the rowset's restriction order; Empty means "no restriction".
    virtual std::shared_ptr<const Rowset> openSchema(const QUuid &schema,
                                                     const std::vector<OleVariant> &restrictions) = 0;
};

/// A registered provider (an OLE DB provider's class).
class Provider
{
public:
    virtual ~Provider() = default;
    /// The name used in "Provider=..." (compared without regard to letter case).
    virtual QString name() const = 0;
    /// Opens the data source the connection string names; throws `ado::OleError`.
    virtual std::unique_ptr<Session> open(const ConnectionString &connection, const QString &user,
                                          const QString &password, int mode) = 0;
};

/// Registers a provider for the whole process (a later one of the same name replaces it).
void registerProvider(std::shared_ptr<Provider> provider);
void unregisterProvider(const QString &name);
/// Null when no provider of that name is registered.
std::shared_ptr<Provider> findProvider(const QString &name);

/// The OLE DB schema GUID of an ADO schema number, and back (-1 for a GUID outside the table).
QUuid schemaGuid(Schema schema);
int schemaFromGuid(const QUuid &guid);

} // namespace ado
