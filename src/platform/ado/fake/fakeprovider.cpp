/*
 * Provides a provider whose sessions answer from a shared Script instead of a database. A Script
 * holds canned Answers, keyed by exact command text, by predicate or by lowercase procedure name,
 * along with parameter descriptions, offered schemas and queued failures. FakeProvider opens
 * FakeSessions that share that Script. Each session logs every call into it as text, checks queued
 * failures before acting, and tracks the transaction depth and the count of open sessions there.
 * ScopedFake registers such a provider under a name for its lifetime and restores the previous
 * one.
 */
#include "platform/ado/fake/fakeprovider.h"

#include "platform/base/oledate.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace ado::fake {

namespace {

constexpr qint32 kXactTransactionExists = qint32(0x8004D013); // XACT_E_XTIONEXISTS

// Used only for schema restrictions in the log; unlike formatParams it always adds brackets, and
// openSchema calls it only for non-empty lists.
QString formatList(const std::vector<OleVariant> &values)
{
    QStringList parts;
    for (const OleVariant &v : values)
        parts << formatValue(v);
    return u" ["_s + parts.join(u", "_s) + u']';
}

QString formatParams(const std::vector<ParamValue> &params)
{
    if (params.empty())
        return {};
    QStringList parts;
    for (const ParamValue &p : params)
        parts << (p.name.isEmpty() ? formatValue(p.value) : p.name + u'=' + formatValue(p.value));
    return u" ["_s + parts.join(u", "_s) + u']';
}

bool sameValue(const OleVariant &cell, const OleVariant &restriction)
{
    // Empty or Null cells never match; other values compare by their text, ignoring case, so the
    // variant types themselves do not have to agree.
    if (cell.isEmptyOrNull())
        return false;
    return cell.toString().compare(restriction.toString(), Qt::CaseInsensitive) == 0;
}

std::shared_ptr<const Rowset> capped(std::shared_ptr<const Rowset> rowset, qint64 maxRecords)
{
    // The original rowset is shared unchanged unless a positive limit is below its row count. In
    // that case the first maxRecords rows are copied; for example, a limit of 2 on 5 rows keeps
    // rows 0 and 1.
    if (!rowset || maxRecords <= 0 || rowset->rowCount() <= maxRecords)
        return rowset;
    auto copy = std::make_shared<Rowset>();
    copy->columns = rowset->columns;
    for (qsizetype r = 0; r < maxRecords; ++r)
        copy->appendRow(*rowset, r);
    return copy;
}

} // namespace

// --- Answer -----------------------------------------------------------------------------------------

Answer &Answer::rows(std::shared_ptr<const Rowset> rowset)
{
    // Each call appends one result, so chained calls such as rows(a).affected(3) give two results
    // in that order.
    m_results.push_back(rowsResult(std::move(rowset)));
    return *this;
}

Answer &Answer::affected(qint64 count)
{
    m_results.push_back(affectedResult(count));
    return *this;
}

Answer &Answer::output(const QString &name, OleVariant value)
{
    m_namedOutputs.emplace_back(name, std::move(value));
    return *this;
}

Answer &Answer::output(int position, OleVariant value)
{
    m_positionalOutputs.emplace_back(position, std::move(value));
    return *this;
}

Answer &Answer::fail(const QString &description, qint32 code)
{
    // A scripted failure takes precedence over everything else in answer(), including the handler
    // and the outputs.
    m_error = std::make_pair(description, code);
    return *this;
}

Answer &Answer::reply(std::function<std::vector<StatementResult>(std::vector<ParamValue> &)> handler)
{
    m_handler = std::move(handler);
    return *this;
}

std::vector<StatementResult> Answer::answer(std::vector<ParamValue> &params, const QString &source)
{
    // The call count rises even when the answer then throws.
    ++m_calls;
    if (m_error)
        throw OleError(m_error->first, m_error->second, source);
    // A handler replaces the scripted results entirely. Named and positional outputs are applied
    // afterwards, so they override whatever the handler wrote into params.
    std::vector<StatementResult> results = m_handler ? m_handler(params) : m_results;
    for (const auto &[name, value] : m_namedOutputs) {
        for (ParamValue &p : params) {
            // Every parameter whose name matches, ignoring case, receives the value.
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                p.value = value;
        }
    }
    for (const auto &[position, value] : m_positionalOutputs) {
        // Positions outside the parameter list are skipped without an error.
        if (position >= 0 && size_t(position) < params.size())
            params[size_t(position)].value = value;
    }
    // An answer with no results still reports one result with -1 affected, so callers always get
    // at least one entry.
    if (results.empty())
        results.push_back(affectedResult(-1));
    return results;
}

// --- Script -----------------------------------------------------------------------------------------

Answer &Script::on(const QString &text)
{
    // Scripting the same text again replaces the earlier Answer, including its call count and
    // outputs.
    auto &slot = m_exact[text];
    slot = std::make_unique<Answer>();
    return *slot;
}

Answer &Script::onMatch(std::function<bool(const QString &)> predicate)
{
    // Predicates are tried in the order they were added, and only after exact text has failed to
    // match.
    m_predicates.emplace_back(std::move(predicate), std::make_unique<Answer>());
    return *m_predicates.back().second;
}

Answer &Script::onProcedure(const QString &name)
{
    // Procedure names are stored in lowercase, and findProcedure lowercases too, so the lookup
    // ignores case.
    auto &slot = m_procedures[name.toLower()];
    slot = std::make_unique<Answer>();
    return *slot;
}

void Script::describe(const QString &text, std::vector<ParamInfo> params)
{
    m_descriptions[text] = std::move(params);
}

void Script::offerSchema(Schema schema, quint32 restrictionMask, std::shared_ptr<const Rowset> rows,
                         QStringList restrictionColumns)
{
    const QUuid guid = schemaGuid(schema);
    Q_ASSERT(!guid.isNull());
    // Offering a schema again replaces the earlier offer and moves it to the end of the list that
    // supportedSchemas() reports.
    m_schemas.erase(
        std::remove_if(m_schemas.begin(), m_schemas.end(), [&](const OfferedSchema &s) { return s.info.guid == guid; }),
        m_schemas.end());
    m_schemas.push_back({{guid, restrictionMask}, std::move(rows), std::move(restrictionColumns)});
}

void Script::failOn(Call call, const QString &description, qint32 code, int times)
{
    // checkFailure counts down only positive values, so a negative times fails on every call and a
    // zero never fires.
    m_failures.push_back({call, description, code, times});
}

void Script::checkFailure(Call call, const QString &source)
{
    // Failures are checked in the order they were queued; the first live one for this call throws.
    for (Failure &f : m_failures) {
        if (f.call != call || f.remaining == 0)
            continue;
        if (f.remaining > 0)
            --f.remaining;
        throw OleError(f.description, f.code, source);
    }
}

Answer *Script::findAnswer(const QString &text)
{
    if (const auto it = m_exact.find(text); it != m_exact.end())
        return it->second.get();
    for (auto &[predicate, answer] : m_predicates) {
        if (predicate(text))
            return answer.get();
    }
    return nullptr;
}

Answer *Script::findProcedure(const QString &name)
{
    const auto it = m_procedures.find(name.toLower());
    return it == m_procedures.end() ? nullptr : it->second.get();
}

// --- FakeSession ------------------------------------------------------------------------------------

class FakeSession final : public Session
{
public:
    // Each session counts itself in the shared script and uncounts itself in the destructor.
    FakeSession(QString name, std::shared_ptr<Script> script) : m_name(std::move(name)), m_script(std::move(script))
    {
        ++m_script->m_openSessions;
    }
    ~FakeSession() override
    {
        // The depth drops to zero even if other sessions on the same script are still open,
        // because all of them share that one counter.
        m_script->m_log << u"close"_s;
        m_script->m_transactionDepth = 0;
        --m_script->m_openSessions;
    }

    QString providerName() const override { return m_name; }
    QString dbmsVersion() const override { return m_script->m_dbmsVersion; }

    std::vector<StatementResult> execute(const QString &text, std::vector<ParamValue> &params,
                                         const ReadOptions &read) override
    {
        Script &s = *m_script;
        // The log entry is written before the failure check, so calls that fail still appear in
        // the log.
        s.m_log << u"execute "_s + text + formatParams(params);
        s.checkFailure(Call::Execute, m_name);
        return run(s.findAnswer(text), params, read.maxRecords);
    }

    std::vector<StatementResult> callProcedure(const QString &name, std::vector<ParamValue> &params,
                                               const ReadOptions &read) override
    {
        Script &s = *m_script;
        s.m_log << u"proc "_s + name + formatParams(params);
        s.checkFailure(Call::Procedure, m_name);
        return run(s.findProcedure(name), params, read.maxRecords);
    }

    std::vector<ParamInfo> describeParameters(const QString &text, int /*commandType*/) override
    {
        Script &s = *m_script;
        s.m_log << u"describe "_s + text;
        s.checkFailure(Call::Describe, m_name);
        const auto it = s.m_descriptions.find(text);
        // Text that was never described yields an empty list, so Parameters::refresh() then builds
        // an empty collection.
        return it == s.m_descriptions.end() ? std::vector<ParamInfo>() : it->second;
    }

    void beginTransaction(int isolationLevel) override
    {
        Script &s = *m_script;
        s.m_log << u"begin %1"_s.arg(isolationLevel);
        s.checkFailure(Call::Begin, m_name);
        // With a positive maximum, nesting beyond it fails with kXactTransactionExists; zero or
        // less means no limit.
        if (s.m_maxTransactionDepth > 0 && s.m_transactionDepth >= s.m_maxTransactionDepth)
            throw OleError(u"Only one transaction can be active on this session."_s, kXactTransactionExists, m_name);
        ++s.m_transactionDepth;
    }

    void commit() override { endTransaction(u"commit"_s, Call::Commit); }
    void rollback() override { endTransaction(u"rollback"_s, Call::Rollback); }

    QString defaultDatabase() const override { return m_script->m_defaultDatabase; }
    void setDefaultDatabase(const QString &name) override
    {
        Script &s = *m_script;
        s.m_log << u"setdefaultdb "_s + name;
        // The default database changes only when no failure is queued for this call.
        s.checkFailure(Call::SetDefaultDb, m_name);
        s.m_defaultDatabase = name;
    }

    std::vector<SchemaInfo> supportedSchemas() const override
    {
        // Lists every offered schema in order, without logging or failure checks, which openSchema
        // in Connection relies on.
        std::vector<SchemaInfo> out;
        for (const auto &o : m_script->m_schemas)
            out.push_back(o.info);
        return out;
    }

    std::shared_ptr<const Rowset> openSchema(const QUuid &schema, const std::vector<OleVariant> &restrictions) override
    {
        Script &s = *m_script;
        // Schemas with a known number are logged by that number, and others by their GUID text.
        const int number = schemaFromGuid(schema);
        s.m_log << u"schema "_s + (number >= 0 ? QString::number(number) : schema.toString())
                       + (restrictions.empty() ? QString() : formatList(restrictions));
        s.checkFailure(Call::Schema, m_name);
        const auto it = std::find_if(s.m_schemas.begin(), s.m_schemas.end(),
                                     [&](const Script::OfferedSchema &o) { return o.info.guid == schema; });
        if (it == s.m_schemas.end())
            throw OleError(u"The parameter is incorrect."_s, kEInvalidArg, m_name);
        // An offer made without rows answers with an empty rowset that has no columns.
        if (!it->rows)
            return std::make_shared<const Rowset>();
        return filtered(*it, restrictions);
    }

private:
    std::vector<StatementResult> run(Answer *answer, std::vector<ParamValue> &params, qint64 maxRecords)
    {
        Script &s = *m_script;
        // The params are copied before the answer writes outputs, so m_lastParams shows what the
        // caller sent.
        s.m_lastParams = params;
        s.m_lastMaxRecords = maxRecords;
        if (!answer) {
            // Unscripted text is an error only in strict mode; otherwise the call reports -1
            // affected and no rows.
            if (s.m_strict)
                throw OleError(u"No answer scripted for this command."_s, kDbErrorsInCommand, m_name);
            return {affectedResult(-1)};
        }
        std::vector<StatementResult> results = answer->answer(params, m_name);
        for (StatementResult &r : results)
            r.rowset = capped(std::move(r.rowset), maxRecords);
        return results;
    }

    void endTransaction(const QString &word, Call call)
    {
        Script &s = *m_script;
        s.m_log << word;
        s.checkFailure(call, m_name);
        // The depth is checked after the failure check, so a queued failure wins over the
        // no-transaction error.
        if (s.m_transactionDepth == 0)
            throw OleError(u"No transaction is active."_s, kXactNoTransaction, m_name);
        --s.m_transactionDepth;
    }

    static std::shared_ptr<const Rowset> filtered(const Script::OfferedSchema &offered,
                                                  const std::vector<OleVariant> &restrictions)
    {
        const Rowset &all = *offered.rows;
        std::vector<std::pair<qsizetype, OleVariant>> tests; // column, wanted value
        // Restriction i applies to restrictionColumns[i]; Empty or Null entries, and restrictions
        // beyond the listed columns, are ignored.
        for (size_t i = 0; i < restrictions.size() && i < size_t(offered.restrictionColumns.size()); ++i) {
            if (restrictions[i].isEmptyOrNull())
                continue;
            const QString &name = offered.restrictionColumns[qsizetype(i)];
            for (qsizetype c = 0; c < all.columnCount(); ++c) {
                // Every column with that name, ignoring case, becomes a test, and a name with no
                // matching column adds none.
                if (all.columns[size_t(c)].name.compare(name, Qt::CaseInsensitive) == 0)
                    tests.emplace_back(c, restrictions[i]);
            }
        }
        // With no tests, the offered rowset itself is returned and shared.
        if (tests.empty())
            return offered.rows;
        auto out = std::make_shared<Rowset>();
        out->columns = all.columns;
        for (qsizetype r = 0; r < all.rowCount(); ++r) {
            // A row is kept only when every test matches; for example, restrictions (Empty, 'dbo')
            // on columns (A, B) keep the rows whose B is dbo in any case.
            const bool keep = std::all_of(tests.begin(), tests.end(),
                                          [&](const auto &t) { return sameValue(all.cell(r, t.first), t.second); });
            if (keep)
                out->appendRow(all, r);
        }
        return out;
    }

    QString m_name;
    std::shared_ptr<Script> m_script;
};

// --- FakeProvider -----------------------------------------------------------------------------------

std::unique_ptr<Session> FakeProvider::open(const ConnectionString &connection, const QString &user,
                                            const QString &password, int mode)
{
    Script &s = *m_script;
    // Passwords are left out of the log, while m_lastOpen keeps the full string, the user and the
    // password.
    s.m_log << u"open "_s + connection.withoutPasswords();
    s.m_lastOpen = {connection, user, password, mode};
    // Recording comes before the failure check, so a failing open is still logged and captured.
    s.checkFailure(Call::Open, m_name);
    return std::make_unique<FakeSession>(m_name, m_script);
}

// --- ScopedFake -------------------------------------------------------------------------------------

ScopedFake::ScopedFake(const QString &name)
    : m_name(name), m_script(std::make_shared<Script>()), m_previous(findProvider(name))
{
    // This replaces the provider found under the same name, which was saved in m_previous before
    // the replacement.
    registerProvider(std::make_shared<FakeProvider>(name, m_script));
}

ScopedFake::~ScopedFake()
{
    // Restores the earlier provider if there was one; otherwise the name is left unregistered.
    if (m_previous)
        registerProvider(m_previous);
    else
        unregisterProvider(m_name);
}

// --- formatting -------------------------------------------------------------------------------------

QString formatValue(const OleVariant &value)
{
    switch (value.type()) {
    case vtEmpty: return u"Empty"_s;
    case vtNull: return u"Null"_s;
    // Strings get single quotes, dates #ISO text#, bytes uppercase hex after 0x (bytes 0a ff give
    // 0x0AFF), and arrays a parenthesized list.
    case vtBstr: return u'\'' + value.stringValue() + u'\'';
    case vtDate: return u'#' + oledate::toIsoText(value.realValue()) + u'#';
    default: break;
    }
    if (value.isBytes())
        return u"0x"_s + QString::fromLatin1(value.bytesValue().toHex().toUpper());
    if (value.isArray()) {
        QStringList parts;
        for (const OleVariant &v : value.arrayValue())
            parts << formatValue(v);
        return u'(' + parts.join(u", "_s) + u')';
    }
    // Other values use the variant's own conversion to text.
    return value.toString();
}

} // namespace ado::fake
