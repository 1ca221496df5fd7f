// Jet's typing of computed select items as Date.
#include "platform/ado/jet/jetsql_emitter.h"

#include <QSet>

namespace ado::jet::detail {

namespace {

using namespace Qt::Literals::StringLiterals;

// The Jet functions whose value is a Date.
bool isDateFunction(const QString &name)
{
    static const QSet<QString> names = {u"date"_s,      u"now"_s,        u"time"_s,      u"dateadd"_s, u"dateserial"_s,
                                        u"datevalue"_s, u"timeserial"_s, u"timevalue"_s, u"cdate"_s,   u"cvdate"_s};
    return names.contains(name.toLower());
}

bool isNumberLiteral(const Expr &e)
{
    return e.kind == Expr::Kind::Number || (e.kind == Expr::Kind::Neg && e.args[0]->kind == Expr::Kind::Number);
}

// Jet's typing of dates in an expression: a date plus or minus a number is a date; a date minus a date
// is a number of days, so only a literal number may follow a minus.
DateSource dateSourceOf(const Expr &e)
{
    using K = DateSource::Kind;
    switch (e.kind) {
    case Expr::Kind::Real: return {K::Date, {}, {}, 0};
    case Expr::Kind::Column: return {K::Column, e.qualifier, e.name, 0};
    case Expr::Kind::Param: return {K::Param, {}, {}, e.index};
    case Expr::Kind::Call:
        if (isDateFunction(e.name))
            return {K::Date, {}, {}, 0};
        return {};
    case Expr::Kind::Binary:
        if (e.op == BinOp::Add) {
            const DateSource left = dateSourceOf(*e.args[0]);
            if (left.kind != K::None && isNumberLiteral(*e.args[1]))
                return left;
            const DateSource right = dateSourceOf(*e.args[1]);
            if (right.kind != K::None && isNumberLiteral(*e.args[0]))
                return right;
            if (left.kind == K::Date || right.kind == K::Date)
                return {K::Date, {}, {}, 0};
            return left.kind != K::None && right.kind == K::None ? left : DateSource{};
        }
        if (e.op == BinOp::Sub && isNumberLiteral(*e.args[1]))
            return dateSourceOf(*e.args[0]);
        return {};
    default: return {};
    }
}

} // namespace

// A plain column stands for itself (the provider reads its type); only computed items need a source.
void noteItemDates(const Select &select, Translation *tr)
{
    if (select.cores.size() != 1)
        return;
    std::vector<DateSource> dates;
    for (const SelectItem &item : select.cores.front()->items) {
        if (item.expr->kind == Expr::Kind::Star)
            return;
        dates.push_back(item.expr->kind == Expr::Kind::Column ? DateSource{} : dateSourceOf(*item.expr));
    }
    tr->itemDates = std::move(dates);
}

} // namespace ado::jet::detail
