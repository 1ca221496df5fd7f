#pragma once

#include <QString>
#include <QStringList>

#include <vector>

/// Translation of Jet SQL (the dialect the application writes) into SQLite SQL.
namespace ado::jet {

/// A column default as the Jet DDL wrote it ("abc" with its quotes, #3/15/2021#, True, 0): the
/// provider keeps these to report defaults in Jet's text form, SQLite's own copy being translated.
struct JetDefault
{
    QString table;
    QString column;
    QString jetText;
};

/// What a DDL statement does to the schema, so the provider can keep its side tables and caches.
enum class SchemaChange { None, CreateTable, DropTable, AddColumn, DropColumn, CreateIndex, DropIndex };

/// Where a computed select item takes Jet's Date type from: a date function, a #date# literal, or a
/// date column or parameter moved by a number (`Dt + 1`, `DateAdd` over it is a function already).
struct DateSource
{
    enum class Kind { None, Date, Column, Param };
    Kind kind = Kind::None;
    QString qualifier; ///< Column: the column whose type decides
    QString column;
    int param = 0; ///< Param: ?N whose bound value decides
};

struct Translation
{
    /// SQLite text. Parameters appear as ?1, ?2, ... where ?i stands for `params[i - 1]`.
    QString sql;
    /// The distinct parameters in order of first appearance: a named marker keeps its full text
    /// (":DBC_ADO_Param_0", ":pFDt"), each positional "?" is an entry of its own with an empty name.
    std::vector<QString> params;
    /// The statement returns rows (SELECT, TRANSFORM, a union of selects).
    bool returnsRows = false;
    /// A select without star items: for each item of its select list, where a Date type comes from.
    std::vector<DateSource> itemDates;
    /// "SELECT @@IDENTITY": answered by the provider from the connection's last insert.
    bool identity = false;
    /// Every existing table or query the statement reads, writes, changes or refers to, each once (a
    /// table it creates is `schemaTable`).
    QStringList tables;

    /// DDL only: the kind of change, the table it touches (a created, altered or dropped table, the
    /// table of an index) and the column of ADD/DROP COLUMN; `SELECT ... INTO` reports CreateTable.
    SchemaChange schemaChange = SchemaChange::None;
    /// `SELECT ... INTO schemaTable`: the rows it copies are the rows affected.
    bool selectInto = false;
    QString schemaTable;
    QString schemaColumn;
    /// CREATE TABLE and ALTER TABLE ... ADD: the Jet text of every DEFAULT clause.
    std::vector<JetDefault> jetDefaults;
};

/// Translates one statement (a trailing ';' is allowed). Throws `ado::OleError` with Jet's own
/// message text (for instance "Syntax error in FROM clause.") for a text it cannot translate.
Translation translate(const QString &jetSql);

} // namespace ado::jet
