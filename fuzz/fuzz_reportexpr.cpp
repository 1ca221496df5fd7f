#include "platform/base/dberror.h"
#include "platform/report/expr.h"

#include <QDateTime>

#include <cstdint>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Names read as a few typed values, fields as their name's text, aggregates over three rows; an unknown
/// function throws as the report's context does.
class Context final : public report::TfrExprContext
{
public:
    QVariant Value(const QString &name) override
    {
        switch (name.size() % 4) {
        case 0: return qint64(9223372036854775807LL);
        case 1: return -0.5;
        case 2: return QDateTime(QDate(2026, 12, 15), QTime(1, 2, 3));
        default: return QVariant();
        }
    }
    QVariant Field(const QString &dataSet, const QString &field) override
    {
        if (dataSet.isEmpty())
            throw dbc::DbError(u"no dataset"_s);
        return field;
    }
    QVariant Aggregate(const QString &upperName, const report::TfrNode *arg, const QString &) override
    {
        if (!arg)
            return qint64(3);
        QVariant last;
        for (int i = 0; i < 3; ++i)
            last = report::evaluateNode(arg, *this);
        return upperName == u"COUNT"_s ? QVariant(qint64(3)) : last;
    }
    QVariant Function(const QString &upperName, const QVariantList &) override
    {
        throw dbc::DbError(u"unknown function "_s + upperName);
    }
};

} // namespace

// An expression either is refused with its syntax error or evaluates to a value or the engine's error;
// its text also serves as a number and a date format, as a memo's format does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const report::TfrExpr expr(text);
        expr.Fields();
        Context ctx;
        const QVariant v = expr.Evaluate(ctx);
        (void)report::displayText(v, u"#,##0.00"_s);
    } catch (const dbc::DbError &) {}
    (void)report::formatFloat(text, -1234567.891);
    (void)report::formatFloat(text, qint64(-9223372036854775807LL - 1));
    (void)report::formatDateTime(text, QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
    return 0;
}
