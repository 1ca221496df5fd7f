/*
 * Declares Parser, which reads one Jet statement: build it with the text, then call parse, which
 * returns the Statement tree or throws on the first fault. params and identity report what parse
 * met, so they are read after it. The private helpers form layers, from token access and error
 * reporting up to statements, queries, names and a ladder of expression parsers, all sharing the
 * token position and the error-context members.
 */
#pragma once

#include "platform/ado/jet/jetsql_ast.h"
#include "platform/ado/jet/jetsql_lexer.h"

#include <QHash>
#include <QString>

#include <vector>

/// Recursive-descent parser of one Jet statement. Private to the translator.
namespace ado::jet::detail {

/// Throws `ado::OleError` with Jet's message for the first fault found.
class Parser final
{
public:
    explicit Parser(const QString &sql);

    Statement parse();

    /// Parameter markers met, in order of first appearance (see `Translation::params`).
    const std::vector<QString> &params() const { return m_params; }
    bool identity() const { return m_identity; }

    static bool isAggregate(const QString &function);

private:
    // Tokens
    const Token &cur() const { return m_toks[m_pos]; }
    const Token &ahead(int k) const;
    void advance();
    bool word(const char *keyword);
    bool op(const char *o);
    void expectWord(const char *keyword);
    void expectOp(const char *o);
    bool isReserved(const Token &t) const;
    bool nameAhead(int k) const;

    // Errors
    [[noreturn]] void syntaxError() const;
    [[noreturn]] void expressionError(const QString &prefix) const;
    QString expressionText() const;

    // Statements
    Statement parseInsert();
    Statement parseUpdate();
    Statement parseDelete();
    Statement parseCreate();
    Statement parseAlter();
    Statement parseDrop();
    ColumnDef parseColumnDef();
    TableConstraint parseTableConstraint(const QString &name);
    std::vector<QString> parseNameList();

    // Queries
    std::unique_ptr<Select> parseSelect();
    std::unique_ptr<SelectCore> parseCore();
    void resolveAliases(SelectCore &core) const;
    TableRefPtr parseTableRef();
    TableRefPtr parseTablePrimary();

    // Names
    QString parseName();
    void parseColumnName(QString *qualifier, QString *column);

    // Expressions
    ExprPtr parseTopExpr(bool stopAtComma);
    ExprPtr parseExpr();
    ExprPtr parseImp();
    ExprPtr parseEqv();
    ExprPtr parseXor();
    ExprPtr parseOr();
    ExprPtr parseAnd();
    ExprPtr parseNot();
    ExprPtr parseCompare();
    ExprPtr parseConcat();
    ExprPtr parseAdd();
    ExprPtr parseMod();
    ExprPtr parseIntDiv();
    ExprPtr parseMul();
    ExprPtr parseUnary();
    ExprPtr parsePow();
    ExprPtr parsePrimary();
    ExprPtr parseCall();
    ExprPtr parseColumn();
    ExprPtr parseSubquery(Expr::Kind kind);
    ExprPtr binary(BinOp op, ExprPtr left, ExprPtr right) const;
    ExprPtr node(Expr::Kind kind, std::vector<ExprPtr> args = {}) const;
    int paramIndex(const QString &name);

    class Nest;

    QString m_sql;
    std::vector<Token> m_toks;
    // Index into m_toks; advance never moves it past the last token, which is End.
    int m_pos = 0;
    int m_nesting = 0;
    std::vector<QString> m_params;
    QHash<QString, int> m_named;
    bool m_identity = false;
    // The message syntaxError raises when no expression is open; each clause parser sets it before
    // reading its clause.
    QString m_clauseError;
    // -1 means no expression is open; otherwise the index of the token the error quote starts
    // from.
    int m_exprStart = -1;
    // Whether expressionText treats a comma outside parentheses as the end of the quoted
    // expression.
    bool m_exprComma = false;
};

} // namespace ado::jet::detail
