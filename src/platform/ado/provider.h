#pragma once

#include "platform/ado/adodefs.h"
#include "platform/base/olevariant.h"

#include <QByteArrayView>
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

/// A materialised result: column descriptions and the cells of its rows, row-major. Cells are kept
/// compact (16 bytes each; texts and binary data in a byte arena) in blocks that never move and are
/// recycled between rowsets, and are decoded into an OleVariant only when read: a big result costs
/// neither a heap block per text, nor copies as it grows, nor fresh memory on every re-read.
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
    qsizetype rowCount() const { return columns.empty() ? 0 : m_cellCount / qsizetype(columns.size()); }

    void appendNull() { nextCell() = {vtNull, Tag::Null, 0, {}}; }
    /// An integer kind, vtBool (-1/0), vtCy (ten-thousandths) or vtError (the SCODE).
    void appendInt(qint64 v, VarType type = vtI8) { nextCell() = {type, Tag::Int, 0, {.i = v}}; }
    /// vtR8, vtR4, vtDecimal or vtDate.
    void appendReal(double v, VarType type = vtR8) { nextCell() = {type, Tag::Real, 0, {.d = v}}; }
    void appendText(QStringView text) { nextCell() = storeText(text); }
    /// A text given as UTF-8 (as SQLite hands it out); decoded to UTF-16 when read.
    void appendUtf8(const char *data, qsizetype size)
    {
        nextCell() = {vtBstr, Tag::Utf8, quint32(size), {.p = store(data, size)}};
    }
    void appendBytes(QByteArrayView bytes) { nextCell() = storeBytes(bytes); }
    void appendVariant(const OleVariant &v) { nextCell() = encode(v); }
    /// Appends row `row` of `other`, which has as many columns.
    void appendRow(const Rowset &other, qsizetype row);

    /// The decoded value of a cell.
    OleVariant cell(qsizetype row, qsizetype column) const { return decode(at(row, column)); }
    /// The type a cell decodes to, without decoding it.
    VarType cellType(qsizetype row, qsizetype column) const { return at(row, column).type; }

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
        const Cell &c = at(row, column);
        CellView v;
        v.type = c.type;
        v.form = CellView::Form(c.tag);
        if (c.tag == Tag::Int)
            v.i = c.payload.i;
        else if (c.tag == Tag::Real)
            v.d = c.payload.d;
        else if (c.tag == Tag::Utf8 || c.tag == Tag::Utf16 || c.tag == Tag::Bytes) {
            v.data = c.payload.p;
            v.size = qsizetype(c.size);
        }
        return v;
    }
    /// Replaces a cell (a replaced text or binary value leaves its bytes in the arena).
    void setCell(qsizetype row, qsizetype column, const OleVariant &v) { at(row, column) = encode(v); }

private:
    enum class Tag : quint8 { Empty, Null, Int, Real, Utf8, Utf16, Bytes, Other }; // as CellView::Form
    struct Cell
    {
        VarType type;
        Tag tag;
        quint32 size; // bytes of a text or binary value
        union {
            qint64 i; // integers, and the index into m_others of a value without compact form
            double d;
            const char *p; // a text or binary value in the arena
        } payload;
    };
    static_assert(sizeof(Cell) == 16);
    static constexpr int kCellBlockShift = 16; // 64 K cells, 1 MiB a block
    static constexpr qsizetype kCellsPerBlock = qsizetype(1) << kCellBlockShift;
    static constexpr qsizetype kArenaBlockBytes = qsizetype(1) << 20;
    static constexpr qsizetype kMaxValueBytes = 0xFFFFFFFF;
    alignas(char16_t) static constexpr char kNoBytes[sizeof(char16_t)] = {};

    Cell &nextCell()
    {
        if (m_cellEnd == m_cellLimit)
            addCellBlock();
        ++m_cellCount;
        return *m_cellEnd++;
    }
    const Cell &at(qsizetype row, qsizetype column) const
    {
        Q_ASSERT(row >= 0 && row < rowCount() && column >= 0 && column < columnCount());
        const qsizetype i = row * qsizetype(columns.size()) + column;
        return m_cellBlocks[size_t(i >> kCellBlockShift)][i & (kCellsPerBlock - 1)];
    }
    Cell &at(qsizetype row, qsizetype column) { return const_cast<Cell &>(std::as_const(*this).at(row, column)); }
    /// Copies `size` bytes into the arena (aligned for UTF-16 when asked); the bytes never move.
    const char *store(const char *data, qsizetype size, bool align2 = false)
    {
        Q_ASSERT(size >= 0 && size <= kMaxValueBytes);
        if (size == 0)
            return kNoBytes; // never null: an empty text must not read back as a null QString
        if (align2 && (reinterpret_cast<quintptr>(m_arenaEnd) & 1))
            ++m_arenaEnd;
        if (m_arenaLimit - m_arenaEnd < size)
            return storeOutOfBlock(data, size);
        char *at = m_arenaEnd;
        std::memcpy(at, data, size_t(size));
        m_arenaEnd += size;
        return at;
    }
    void addCellBlock();
    const char *storeOutOfBlock(const char *data, qsizetype size);
    Cell storeText(QStringView text);
    Cell storeBytes(QByteArrayView bytes);
    Cell encode(const OleVariant &v);
    OleVariant decode(const Cell &c) const;
    void release();

    std::vector<std::unique_ptr<Cell[]>> m_cellBlocks;
    Cell *m_cellEnd = nullptr;
    Cell *m_cellLimit = nullptr;
    qsizetype m_cellCount = 0;
    std::vector<std::unique_ptr<char[]>> m_arenaBlocks;
    std::vector<std::unique_ptr<char[]>> m_bigValues; // values too big to share an arena block
    char *m_arenaEnd = nullptr;
    char *m_arenaLimit = nullptr;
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
