#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

namespace report {

struct TfrNode;

/// What an expression reads while it is evaluated.
class TfrExprContext
{
public:
    virtual ~TfrExprContext() = default;
    /// A bare name (variable or built-in); throws dbc::DbError naming an unknown one.
    virtual QVariant Value(const QString &name) = 0;
    /// `DataSet."Field"`; throws dbc::DbError naming an unknown dataset or field.
    virtual QVariant Field(const QString &dataSet, const QString &field) = 0;
    /// SUM or COUNT of `arg` over the rows of a data band (`band` empty: the one the context chooses).
    virtual QVariant Aggregate(const QString &upperName, const TfrNode *arg, const QString &band) = 0;
    /// A function the language does not know, name upper-cased, arguments evaluated; throws when unknown.
    virtual QVariant Function(const QString &upperName, const QVariantList &args) = 0;
    /// An evaluation fault (division by zero, a wrong argument count); the default throws dbc::DbError
    /// with `what`, a context adds where it happened.
    [[noreturn]] virtual void Fail(const QString &what);
};

/// A parsed expression. Values are QVariant: an invalid one is Null; numbers are qint64, double or Money
/// (exact), texts QString, dates QDateTime, truth values bool. Its tree is at most `kMaxDepth` nodes deep
/// (the chains of one operator count each link) and its brackets, calls, "not" and "-" nest at most
/// `kMaxNesting` levels, so neither parsing, evaluating nor freeing it can run off the stack.
class TfrExpr
{
public:
    static constexpr int kMaxNesting = 100;
    static constexpr int kMaxDepth = 1000;

    /// Throws dbc::DbError with a piece of the text around the place of a syntax error, or of a text
    /// nested deeper than the limits.
    explicit TfrExpr(const QString &text);
    ~TfrExpr();
    TfrExpr(TfrExpr &&) noexcept;
    TfrExpr &operator=(TfrExpr &&) noexcept;

    QVariant Evaluate(TfrExprContext &ctx) const;
    /// Every `DataSet."Field"` the expression reads, in order.
    std::vector<std::pair<QString, QString>> Fields() const;
    const QString &Text() const { return m_text; }

private:
    QString m_text;
    std::unique_ptr<TfrNode> m_root;
};

/// Evaluates one node (for contexts that evaluate an aggregate's argument per row).
QVariant evaluateNode(const TfrNode *node, TfrExprContext &ctx);

/// `text` when short, else the piece of it around `pos` marked with "…": what a message quotes.
QString excerpt(const QString &text, qsizetype pos = 0);

/// Decimal and thousands separators of formatted numbers.
struct TfrFormatSettings
{
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QChar(0x00A0);
};
TfrFormatSettings &formatSettings();

/// Number format in the style "#,##0.00", "0.000", "# ##0.00 руб.".
QString formatFloat(const QString &format, const QVariant &value);
/// Date format in the style "dd.mm.yyyy hh:nn", "mmmm yyyy".
QString formatDateTime(const QString &format, const QDateTime &value);
/// A value as a memo prints it: Null ""; `format` applies to numbers and dates when given.
QString displayText(const QVariant &value, const QString &format = {});

/// Numeric helpers shared by the engine and its users.
bool isNumber(const QVariant &v);
double toDouble(const QVariant &v);

} // namespace report
