/*
 * Keeps a query's parameters in step with the names its text uses and finds them by name, letter
 * case ignored.
 */
#include "platform/dataset/params.h"

#include "platform/base/dberror.h"

using namespace Qt::Literals::StringLiterals;

namespace dataset {

void TParams::SetNames(const QStringList &names)
{
    // The list is rebuilt in the new names' order; a parameter named again moves over with its
    // type and value, and parameters no longer named are dropped.
    std::vector<std::unique_ptr<TParam>> next;
    for (const QString &name : names) {
        std::unique_ptr<TParam> p;
        for (auto &old : m_params) {
            // The null check skips entries already moved out, so a name listed twice gets a second
            // parameter, which starts Null.
            if (old && old->Name.compare(name, Qt::CaseInsensitive) == 0) {
                p = std::move(old);
                break;
            }
        }
        if (!p) {
            p = std::make_unique<TParam>();
            p->Name = name;
        }
        next.push_back(std::move(p));
    }
    m_params = std::move(next);
}

TParam *TParams::FindParam(const QString &name) const
{
    for (const auto &p : m_params) {
        if (p->Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    }
    return nullptr;
}

TParam &TParams::ParamByName(const QString &name) const
{
    TParam *p = FindParam(name);
    if (!p)
        throw dbc::DbError(u"Parameter '%1' not found"_s.arg(name));
    return *p;
}

} // namespace dataset
