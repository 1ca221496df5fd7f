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

    void appendNull() { append({vtNull, Tag::Null, 0, {}}); }
    /// An integer kind, vtBool (-1/0), vtCy (ten-thousandths) or vtError (the SCODE).
    void appendInt(qint64 v, VarType type = vtI8) { append({type, Tag::Int, 0, {.i = v}}); }
    /// vtR8, vtR4, vtDecimal or vtDate.
    void appendReal(double v, VarType type = vtR8) { append({type, Tag::Real, 0, {.d = v}}); }
    void appendText(QStringView text) { append(pendingText(m_pendingBytes, text)); }
    /// A text given as UTF-8 (as SQLite hands it out); decoded to UTF-16 when read.
    void appendUtf8(const char *data, qsizetype size)
    {
        append(pendingBytes(m_pendingBytes, vtBstr, Tag::Utf8, data, size));
    }
    void appendBytes(QByteArrayView bytes)
    {
        append(pendingBytes(m_pendingBytes, VarType(vtArray | vtUI1), Tag::Bytes, bytes.data(), bytes.size()));
    }
    void appendVariant(const OleVariant &v) { append(pending(m_pendingBytes, v)); }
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
    /// A cell on its way into a record: a text or binary value sits in a byte buffer at `payload.at`.
    struct Pending
    {
        VarType type;
        Tag tag;
        quint64 size; // bytes of a text or binary value
        union {
            qint64 i; // integers, and the index into m_others of a value without compact form
            double d;
            qsizetype at;
        } payload;
    };
    /// Where one column's value sits in the records of one layout.
    struct Slot
    {
        VarType type;
        Tag tag;
        quint8 width;     // bytes: 0 (Empty, Null), 4 or 8 (numbers); 2, 4 or 8 (the end of a variable value)
        quint32 offset;   // of the slot from the record's start
        quint32 previous; // variable values: the slot with the end of the one before, 0 = the first
    };
    static_assert(sizeof(Slot) == 12);
    static constexpr qsizetype kHeaderBytes = sizeof(quint32); // the layout's number
    static constexpr int kRowBlockShift = 17;                  // 128 K rows, 1 MiB a block
    static constexpr qsizetype kRowsPerBlock = qsizetype(1) << kRowBlockShift;
    static constexpr qsizetype kArenaBlockBytes = qsizetype(1) << 20;

    static bool isVariable(Tag tag) { return tag == Tag::Utf8 || tag == Tag::Utf16 || tag == Tag::Bytes; }
    static Pending pendingBytes(std::vector<char> &buffer, VarType type, Tag tag, const char *data, qsizetype size)
    {
        const qsizetype at = qsizetype(buffer.size());
        buffer.insert(buffer.end(), data, data + size);
        return {type, tag, quint64(size), {.at = at}};
    }
    static Pending pendingText(std::vector<char> &buffer, QStringView text);
    Pending pending(std::vector<char> &buffer, const OleVariant &v);
    void append(const Pending &cell)
    {
        Q_ASSERT(!columns.empty());
        m_pending.push_back(cell);
        if (qsizetype(m_pending.size()) == columnCount())
            commitRow();
    }
    void commitRow();
    /// Writes a record of `cells` (variable values in `bytes`) into the arena.
    char *encode(const Pending *cells, const char *bytes);
    quint32 layoutOf(const quint32 *key);
    char *allocate(qsizetype size);
    void stageRow(const char *rec, std::vector<Pending> &cells, std::vector<char> &bytes) const;
    Pending stageCell(const char *rec, qsizetype column, std::vector<char> &bytes) const;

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
    static quint32 keyWord(VarType type, Tag tag, int width)
    {
        return quint32(type) | quint32(tag) << 16 | quint32(width) << 24;
    }
    /// Slot width of a fixed-size value (0 for a text or binary value, whose width is the row's end width).
    static int fixedWidth(const Pending &cell)
    {
        switch (cell.tag) {
        case Tag::Int:
        case Tag::Other: return cell.payload.i == qint32(cell.payload.i) ? 4 : 8;
        case Tag::Real: return 8;
        default: return 0;
        }
    }
    static void writeFixed(char *at, const Pending &cell, int width);
    static quint64 readUnsigned(const char *at, int width)
    {
        switch (width) {
        case 2: {
            quint16 v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        case 4: {
            quint32 v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        default: {
            quint64 v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        }
    }
    CellView read(const char *rec, qsizetype column) const
    {
        const quint32 id = layoutIdOf(rec);
        const Slot &s = m_slots[size_t(id) * size_t(m_stride) + size_t(column)];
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
            quint64 start = s.previous ? readUnsigned(rec + s.previous, s.width) : m_varStart[id];
            if (s.tag == Tag::Utf16)
                start += start & 1; // UTF-16 starts on an even byte (records do too)
            v.data = rec + start;
            v.size = qsizetype(readUnsigned(rec + s.offset, s.width) - start);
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
    // Layouts: m_stride slots each; the key a layout was made from (a word per column and the end width).
    qsizetype m_stride = 0;
    std::vector<Slot> m_slots;
    std::vector<quint32> m_varStart; // by layout: where its variable values begin
    std::vector<quint32> m_keys;
    std::vector<quint32> m_key;           // the key of the row being written
    std::vector<quint32> m_recentLayouts; // most recent first, tried before the hash
    QHash<QByteArray, quint32> m_layoutByKey;
    std::vector<Pending> m_pending; // cells of the row being appended
    std::vector<char> m_pendingBytes;
    std::vector<OleVariant> m_others; // arrays
};

/// What one statement of a text gave: a rowset (null for a statement without rows) and the rows it
/// changed (-1 when the provider counts none).
struct StatementResult
{
    std::shared_ptr<const Rowset> rowset;
    qint64 rowsAffected = -1;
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
    /// result per statement, in order. `maxRecords` > 0 caps the rows of each rowset.
    virtual std::vector<StatementResult> execute(const QString &text, std::vector<ParamValue> &params,
                                                 qint64 maxRecords) = 0;
    /// Runs a stored procedure by name (`adCmdStoredProc`). Providers without procedures throw.
    virtual std::vector<StatementResult> callProcedure(const QString &name, std::vector<ParamValue> &params,
                                                       qint64 maxRecords) = 0;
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
