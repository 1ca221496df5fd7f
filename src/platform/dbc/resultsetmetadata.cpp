/*
 * Holds a result set's column descriptions and completes them once, on first need, from its SQL
 * text and the connection's catalogue. The SQL is tokenized and must name exactly one table. Each
 * column that belongs to that table then gets its table, schema and column name filled in. Missing
 * default texts and unknown nullability are taken from the catalogue's column listing. Every
 * column lookup is 1-based.
 */
#include "platform/dbc/resultsetmetadata.h"

#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/databasemetadata.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/tokenizer.h"
#include "platform/dbc/virtualresultset.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace dbc {

namespace {
struct TableRef
{
    QString Schema;
    QString Table;
};

// Keywords are word tokens compared without letter case, so "from" and "FROM" both match.
bool isKeyword(const TToken &t, const char *word)
{
    return t.Type == TTokenType::ttWord && t.Value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QString identifier(const TToken &t)
{
    // Quoted names lose their quotes; plain words are used as they stand.
    return t.Type == TTokenType::ttQuotedIdentifier || t.Type == TTokenType::ttQuoted ? TTokenizer::Unquote(t.Value)
                                                                                      : t.Value;
}

// The one table of "SELECT ... FROM [schema.]table [alias] [WHERE|ORDER|GROUP ...]"; nothing for joins,
// lists of tables, sub-selects or unions, whose columns cannot be told apart without a full parser.
std::optional<TableRef> singleTable(const std::vector<TToken> &all)
{
    std::vector<TToken> t;
    for (const auto &tok : all) {
        if (tok.Type != TTokenType::ttWhitespace && tok.Type != TTokenType::ttComment)
            t.push_back(tok);
    }
    // Whitespace and comments are dropped first, so the positions below count only meaningful
    // tokens; a text that does not start with SELECT gives no table.
    if (t.empty() || !isKeyword(t.front(), "SELECT"))
        return std::nullopt;
    int depth = 0;
    size_t from = 0;
    // depth follows parentheses so that a FROM inside a sub-select in the column list is skipped;
    // only the first FROM at depth 0 counts.
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].Type == TTokenType::ttSymbol && t[i].Value == u"("_s)
            ++depth;
        else if (t[i].Type == TTokenType::ttSymbol && t[i].Value == u")"_s)
            --depth;
        else if (depth == 0 && isKeyword(t[i], "FROM")) {
            from = i;
            break;
        }
    }
    // from stays 0 when there is no top-level FROM (index 0 is SELECT itself), and a FROM as the
    // last token has no name after it.
    if (from == 0 || from + 1 >= t.size())
        return std::nullopt;
    size_t i = from + 1;
    const auto isName = [](const TToken &tok) {
        return tok.Type == TTokenType::ttWord || tok.Type == TTokenType::ttQuotedIdentifier;
    };
    if (!isName(t[i]))
        return std::nullopt;
    TableRef ref{{}, identifier(t[i])};
    ++i;
    // Worked: "FROM sales.orders o" first reads "sales" as the table, then on "." followed by
    // "orders" moves "sales" to Schema and makes "orders" the table.
    if (i + 1 < t.size() && t[i].Value == u"."_s && isName(t[i + 1])) {
        ref.Schema = ref.Table;
        ref.Table = identifier(t[i + 1]);
        i += 2;
    }
    // Tokens up to the first WHERE, ORDER, GROUP or HAVING are scanned; a comma, an opening
    // parenthesis, JOIN, UNION or SELECT there means a list, join or nested query, so no table is
    // returned.
    for (; i < t.size(); ++i) {
        if (t[i].Type == TTokenType::ttSymbol && (t[i].Value == u","_s || t[i].Value == u"("_s))
            return std::nullopt;
        if (isKeyword(t[i], "JOIN") || isKeyword(t[i], "UNION") || isKeyword(t[i], "SELECT"))
            return std::nullopt;
        if (isKeyword(t[i], "WHERE") || isKeyword(t[i], "ORDER") || isKeyword(t[i], "GROUP")
            || isKeyword(t[i], "HAVING"))
            break;
    }
    return ref;
}
} // namespace

TAbstractResultSetMetadata::TAbstractResultSetMetadata(std::shared_ptr<TColumnsInfo> columns, QString sql,
                                                       std::shared_ptr<TAbstractConnection> connection)
    : m_columns(std::move(columns)), m_sql(std::move(sql)), m_connection(std::move(connection))
{}

const TColumnInfo &TAbstractResultSetMetadata::Raw(int column) const
{
    // Any index outside 1..count throws EZSQLException instead of reading past the column list.
    if (column < 1 || column > int(m_columns->size()))
        throw EZSQLException(u"Column index out of range: "_s + QString::number(column));
    return (*m_columns)[size_t(column - 1)];
}

const TColumnInfo &TAbstractResultSetMetadata::GetColumnInfo(int column)
{
    LoadColumns();
    return Raw(column);
}

// The exact pass runs first, so the case-insensitive pass only decides when no label matches
// exactly; this lookup never triggers LoadColumns.
int TAbstractResultSetMetadata::FindColumn(const QString &name) const
{
    for (size_t i = 0; i < m_columns->size(); ++i) {
        if ((*m_columns)[i].ColumnLabel == name)
            return int(i) + 1;
    }
    for (size_t i = 0; i < m_columns->size(); ++i) {
        if ((*m_columns)[i].ColumnLabel.compare(name, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    }
    return 0;
}

void TAbstractResultSetMetadata::LoadColumns()
{
    if (m_loaded)
        return;
    // The flag is set before any work, so a text without a single table, or a missing connection,
    // is never parsed again.
    m_loaded = true;
    if (!m_connection || m_sql.isEmpty())
        return;
    const auto table = singleTable(m_connection->GetTokenizer()->Tokenize(m_sql));
    if (!table)
        return;
    // The catalogue says which result columns belong to the table; without one every named column does.
    std::shared_ptr<TVirtualResultSet> listing;
    // Without a catalogue, listing stays null and every named column is treated as the table's.
    if (auto *md = m_connection->GetMetadata())
        listing = md->GetColumns(QString(), table->Schema, table->Table, QString());
    for (TColumnInfo &c : *m_columns) {
        const QString name = c.ColumnName.isEmpty() ? c.ColumnLabel : c.ColumnName;
        // Columns with neither name nor label, or whose driver-given table is a different table,
        // are left unchanged.
        if (name.isEmpty() || (!c.TableName.isEmpty() && c.TableName.compare(table->Table, Qt::CaseInsensitive) != 0))
            continue;
        // An absent or empty listing accepts every named column; otherwise only a name found under
        // COLUMN_NAME, letter case ignored, is accepted.
        bool matched = !listing || listing->GetRowCount() == 0;
        if (listing) {
            listing->BeforeFirst();
            while (listing->Next()) {
                if (listing->GetUnicodeStringByName(u"COLUMN_NAME"_s).compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                matched = true;
                // Only blanks left by the driver are filled: the default text when it is empty,
                // and nullability when it is unknown and the catalogue's NULLABLE is not Null.
                if (c.DefaultValue.isEmpty())
                    c.DefaultValue = listing->GetUnicodeStringByName(u"COLUMN_DEF"_s);
                if (c.Nullable == TColumnNullableType::ntNullableUnknown && !listing->IsNullByName(u"NULLABLE"_s))
                    c.Nullable = TColumnNullableType(listing->GetIntByName(u"NULLABLE"_s));
                break;
            }
        }
        if (matched) {
            c.TableName = table->Table;
            if (c.SchemaName.isEmpty())
                c.SchemaName = table->Schema;
            if (c.ColumnName.isEmpty())
                c.ColumnName = name;
        }
    }
}

} // namespace dbc
