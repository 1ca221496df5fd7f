#pragma once

#include "platform/ado/adodefs.h"
#include "platform/ado/provider.h"
#include "platform/base/dberror.h"
#include "platform/base/olevariant.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

/// The ADO object model (Connection, Command, Parameters, Recordset, Fields, Properties) over the
/// registered providers. Objects are shared as COM objects are: a recordset keeps its connection's
/// session alive, a command keeps its connection. Every failing call throws `ado::OleError`.
namespace ado {

/// An error raised by ADO or its provider (EOleException): the provider's description, the HRESULT
/// and the source that raised it.
class OleError final : public dbc::DbError
{
public:
    OleError(const QString &description, qint32 code, QString source = {})
        : dbc::DbError(description, code), m_source(std::move(source))
    {}
    const QString &source() const { return m_source; }

private:
    QString m_source;
};

/// "key=value;..." in the OLE DB form: values may be quoted with '"' or '\'' (a doubled quote inside
/// stands for one), blanks around keys and values are dropped, keys compare without letter case.
class ConnectionString final
{
public:
    ConnectionString() = default;
    /// Throws `OleError` for a malformed text (an unterminated quote, a key without '=').
    static ConnectionString parse(const QString &text);

    /// Empty when absent; `contains` tells the two apart.
    QString value(const QString &key) const;
    bool contains(const QString &key) const;
    void set(const QString &key, const QString &value);
    const std::vector<std::pair<QString, QString>> &entries() const { return m_entries; }
    /// Back to text, quoting values that need it.
    QString toString() const;
    /// The text with every password entry ("Password", "Pwd", "Jet OLEDB:Database Password") left out.
    QString withoutPasswords() const;

private:
    std::vector<std::pair<QString, QString>> m_entries;
};

struct Property
{
    QString name;
    OleVariant value;
};

class Properties final
{
public:
    Properties() = default;
    explicit Properties(std::vector<Property> items) : m_items(std::move(items)) {}
    int count() const { return int(m_items.size()); }
    /// Throws `OleError` (kAdErrItemNotFound) when the position is out of range.
    const Property &item(int index) const;
    /// By name, without regard to letter case; throws when absent.
    const Property &item(const QString &name) const;
    /// Null when absent (name compared exactly).
    const Property *find(const QString &name) const;

private:
    std::vector<Property> m_items;
};

class Recordset;

/// A column of a recordset's current row. Valid while the recordset stays open on the same result.
class Field final
{
public:
    QString name() const;
    DataType type() const;
    qint64 definedSize() const;
    /// Bytes of the current value: characters for adChar/adVarChar/adLongVarChar texts, two bytes a
    /// character for the wide texts, the length of binary data, the fixed size of other types.
    qint64 actualSize() const;
    int precision() const;
    int numericScale() const;
    quint32 columnFlags() const;
    /// Value of the current row; throws when the recordset is at BOF or EOF or closed. The reference
    /// stays valid until the recordset moves to another row or closes: copy the value to keep it longer.
    const OleVariant &value() const;
    const Properties &properties() const;

private:
    friend class Recordset;
    Field(const Recordset *owner, int index, Properties props)
        : m_owner(owner), m_index(index), m_props(std::move(props))
    {}
    const Recordset *m_owner;
    int m_index;
    Properties m_props;
};

class Fields final
{
public:
    int count() const { return int(m_fields.size()); }
    /// Throws `OleError` (kAdErrItemNotFound) when out of range.
    const Field &item(int index) const;
    /// By name, without regard to letter case; throws when absent.
    const Field &item(const QString &name) const;
    const Field *find(const QString &name) const;

private:
    friend class Recordset;
    std::vector<Field> m_fields;
};

class Parameter final
{
public:
    Parameter() = default;
    Parameter(QString name, DataType type, int direction, qint64 size, OleVariant value = {})
        : m_name(std::move(name)), m_type(type), m_direction(direction), m_size(size), m_value(std::move(value))
    {}

    const QString &name() const { return m_name; }
    void setName(const QString &n) { m_name = n; }
    DataType type() const { return m_type; }
    void setType(DataType t) { m_type = t; }
    int direction() const { return m_direction; }
    void setDirection(int d) { m_direction = d; }
    qint64 size() const { return m_size; }
    void setSize(qint64 s) { m_size = s; }
    int precision() const { return m_precision; }
    void setPrecision(int p) { m_precision = p; }
    int numericScale() const { return m_numericScale; }
    void setNumericScale(int s) { m_numericScale = s; }
    quint32 attributes() const { return m_attributes; }
    void setAttributes(quint32 a) { m_attributes = a; }
    const OleVariant &value() const { return m_value; }
    void setValue(OleVariant v) { m_value = std::move(v); }

private:
    QString m_name;
    DataType m_type = adEmpty;
    int m_direction = adParamInput;
    qint64 m_size = 0;
    int m_precision = 0;
    int m_numericScale = 0;
    quint32 m_attributes = 0;
    OleVariant m_value;
};

class Command;

class Parameters final
{
public:
    int count() const { return int(m_items.size()); }
    /// Throws `OleError` (kAdErrItemNotFound) when out of range.
    Parameter &item(int index) const;
    /// By name, without regard to letter case; throws when absent.
    Parameter &item(const QString &name) const;
    Parameter *find(const QString &name) const;
    void append(std::shared_ptr<Parameter> parameter);
    void remove(int index);
    void clear() { m_items.clear(); }
    /// Asks the provider for the parameters of the command's text and replaces the collection.
    void refresh();

private:
    friend class Command;
    explicit Parameters(Command *owner) : m_owner(owner) {}
    Command *m_owner;
    std::vector<std::shared_ptr<Parameter>> m_items;
};

class Connection;

class Command final : public std::enable_shared_from_this<Command>
{
public:
    static std::shared_ptr<Command> create();
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;

    const std::shared_ptr<Connection> &activeConnection() const { return m_connection; }
    void setActiveConnection(std::shared_ptr<Connection> connection) { m_connection = std::move(connection); }
    const QString &commandText() const { return m_text; }
    void setCommandText(const QString &text) { m_text = text; }
    int commandType() const { return m_commandType; }
    void setCommandType(int type) { m_commandType = type; }
    bool prepared() const { return m_prepared; }
    void setPrepared(bool p) { m_prepared = p; }
    int commandTimeout() const { return m_timeout; }
    void setCommandTimeout(int seconds) { m_timeout = seconds; }

    Parameters &parameters() { return m_parameters; }
    std::shared_ptr<Parameter> createParameter(const QString &name, DataType type, int direction, qint64 size,
                                               OleVariant value = {}) const;

    /// Runs the command with its Parameters collection (`parameters` is Empty or "missing"; an array
    /// variant would replace the input values by position). Returns the first result's recordset,
    /// closed when that result has no rows; the next results stay reachable with `NextRecordset`.
    /// Output parameters receive their values. `rowsAffected` gets the first result's count.
    std::shared_ptr<Recordset> execute(qint64 *rowsAffected = nullptr, const OleVariant &parameters = {},
                                       int options = adOptionUnspecified, qint64 maxRecords = 0);

    /// The provider's description of the parameters of the current text (`ICommandWithParameters`).
    std::vector<ParamInfo> providerParameterInfo() const;

private:
    Command() : m_parameters(this) {}
    friend class Parameters;
    friend class Recordset;
    /// Runs the text with the Parameters collection and writes the output values back.
    std::vector<StatementResult> run(const OleVariant &parameters, const ReadOptions &read);

    std::shared_ptr<Connection> m_connection;
    QString m_text;
    int m_commandType = adCmdUnspecified;
    bool m_prepared = false;
    int m_timeout = 30;
    Parameters m_parameters;
};

/// The bytes a value of that column takes (`Field::actualSize`).
/// Bytes of a value of a fixed-size ADO type; 0 for the variable-size ones.
qint64 fixedSizeOf(DataType type);
qint64 actualSize(const ColumnInfo &column, const OleVariant &value);

/// A client-side, static recordset: all rows are fetched when it opens.
class Recordset final : public std::enable_shared_from_this<Recordset>
{
public:
    static std::shared_ptr<Recordset> create();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    int state() const { return m_rowset ? adStateOpen : adStateClosed; }
    qint64 maxRecords() const { return m_maxRecords; }
    /// Only while closed; throws kAdErrObjectOpen otherwise.
    void setMaxRecords(qint64 n);
    const QStringList &readColumns() const { return m_readColumns; }
    /// The only columns whose cells the next open reads (the others read as Null); empty: every column. Only
    /// while closed; throws kAdErrObjectOpen otherwise.
    void setReadColumns(QStringList columns);
    qint64 firstRows() const { return m_firstRows; }
    /// > 0: the next open reads that many rows and leaves the rest to be read on demand (`readMore`), where
    /// the provider can. Only while closed; throws kAdErrObjectOpen otherwise.
    void setFirstRows(qint64 n);
    /// True while rows of the result are still to be read.
    bool readsMore() const { return m_feed != nullptr; }
    /// Reads up to `count` more rows of a result read in parts; false once every row is in. Throws what
    /// the provider throws.
    bool readMore(qint64 count);
    /// Reads every row still to be read.
    void readAll();
    const std::shared_ptr<Connection> &activeConnection() const { return m_connection; }
    void setActiveConnection(std::shared_ptr<Connection> connection) { m_connection = std::move(connection); }
    int cursorType() const { return m_cursorType; }
    int lockType() const { return m_lockType; }

    /// Opens on a command (its text and parameters) or on a text run on `connection` (or the active
    /// connection when that is null).
    void open(const std::shared_ptr<Command> &source, int cursorType = adOpenForwardOnly, int lockType = adLockReadOnly,
              int options = adOptionUnspecified);
    void open(const QString &source, const std::shared_ptr<Connection> &connection, int cursorType = adOpenForwardOnly,
              int lockType = adLockReadOnly, int options = adOptionUnspecified);
    void close();

    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    /// Moves `count` rows from the current row, the first (adBookmarkFirst) or the last (adBookmarkLast).
    void move(qint64 count, int start = adBookmarkCurrent);
    /// 1-based; adPosBOF/adPosEOF outside the rows.
    qint64 absolutePosition() const;
    void setAbsolutePosition(qint64 position);
    /// The rows read: all of them unless the result is read in parts (`readsMore`).
    qint64 recordCount() const;

    Fields &fields();
    /// Column flags of column `index` (the OLE DB rowset's `IColumnsInfo`).
    quint32 columnFlags(int index) const;

    const QString &sort() const { return m_sort; }
    /// "Col [ASC|DESC], ..."; reorders the rows in place, keeping the current row. An unknown column
    /// throws kAdErrItemNotFound.
    void setSort(const QString &sort);

    /// Moves to the next result of the text; null when there is none. The returned recordset is
    /// closed when that result has no rows. This recordset is closed afterwards.
    std::shared_ptr<Recordset> nextRecordset(qint64 *rowsAffected = nullptr);

    /// Value of column `column` in the current row (Field::value goes through here); valid until the
    /// recordset moves to another row or closes.
    const OleVariant &currentValue(int column) const;
    const ColumnInfo &columnInfo(int column) const;
    /// The provider's rows (null while closed), for readers that take cells by row without moving: row
    /// `position` (0-based, below `recordCount`) of the recordset is row `storedRow(position)` there.
    const std::shared_ptr<const Rowset> &rowset() const { return m_rowset; }
    qsizetype storedRow(qint64 position) const { return physicalRow(position); }

    /// Wraps a result of a provider session (used by Connection, Command and the providers' tests).
    void attach(std::vector<StatementResult> results, std::shared_ptr<Connection> connection);

private:
    Recordset() = default;
    void checkOpen() const;
    void buildFields();
    void reset();
    void moveTo(qint64 position);
    qsizetype physicalRow(qint64 position) const
    {
        return m_order.empty() ? qsizetype(position) : m_order[size_t(position)];
    }

    std::shared_ptr<const Rowset> m_rowset;
    std::shared_ptr<RowFeed> m_feed;        // the rows still to read, appended to m_rowset
    std::vector<qsizetype> m_order;         // sorted row order; empty = natural order
    std::vector<StatementResult> m_pending; // results after this one
    std::shared_ptr<Connection> m_connection;
    Fields m_fields;
    qint64 m_pos = 0; // 0-based; -1 = BOF, rowCount = EOF
    qint64 m_maxRecords = 0;
    qint64 m_firstRows = 0;
    QStringList m_readColumns;
    int m_cursorType = adOpenForwardOnly;
    int m_lockType = adLockReadOnly;
    QString m_sort;
    qint64 m_rowCount = 0; // rows in view: the rowset's, capped by MaxRecords
    qsizetype m_columnCount = 0;
    bool m_attached = false; // holds results, possibly a closed one with more pending
    // Cells are decoded on first read; the values of one row are kept for the references handed out.
    mutable std::vector<OleVariant> m_decoded;
    mutable std::vector<quint64> m_decodedAt; // m_decodeStamp when each column of m_decoded was filled
    mutable quint64 m_decodeStamp = 0;
    mutable qsizetype m_decodedRow = -1; // physical row of m_decoded
};

class Connection final : public std::enable_shared_from_this<Connection>
{
public:
    static std::shared_ptr<Connection> create();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    /// Finds the provider named by "Provider=" and opens the data source; throws on failure and stays
    /// closed. `options` is accepted and ignored (-1 = unspecified).
    void open(const QString &connectionString, const QString &user = {}, const QString &password = {},
              int options = -1);
    void close();
    int state() const { return m_session ? adStateOpen : adStateClosed; }

    const QString &connectionString() const { return m_connectionString; }
    /// The open provider's name ("Microsoft.Jet.OLEDB.4.0"); throws when closed.
    QString provider() const;
    /// The DBMS version text of the open provider; throws when closed.
    QString version() const;
    int mode() const { return m_mode; }
    void setMode(int mode);
    int cursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location) { m_cursorLocation = location; }
    int isolationLevel() const { return m_isolation; }
    void setIsolationLevel(int level) { m_isolation = level; }
    QString defaultDatabase() const;
    void setDefaultDatabase(const QString &name);

    /// Returns the new nesting level (1).
    int beginTrans();
    void commitTrans();
    void rollbackTrans();

    /// Runs a text; returns the recordset of its first result (closed when it has no rows, or
    /// null with adExecuteNoRecords).
    std::shared_ptr<Recordset> execute(const QString &text, qint64 *rowsAffected = nullptr,
                                       int options = adOptionUnspecified);

    /// Schema rowsets offered by the provider (`IDBSchemaRowset::GetSchemas`); throws when closed.
    std::vector<SchemaInfo> supportedSchemas() const;
    /// `restrictions` is Empty/Null or an array variant; Empty elements do not restrict. Throws for a
    /// schema the provider does not offer.
    std::shared_ptr<Recordset> openSchema(int schema, const OleVariant &restrictions = {});

    /// The open session; throws kAdErrObjectClosed when closed.
    Session &session() const;

private:
    Connection() = default;

    std::unique_ptr<Session> m_session;
    QString m_connectionString;
    int m_mode = adModeUnknown;
    int m_cursorLocation = adUseServer;
    int m_isolation = adXactReadCommitted;
    int m_transactionLevel = 0;
};

} // namespace ado
