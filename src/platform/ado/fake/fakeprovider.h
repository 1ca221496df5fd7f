#pragma once

#include "platform/ado/ado.h"
#include "platform/ado/fake/rowsetbuilder.h"
#include "platform/ado/provider.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

/// A scripted provider for tests: it answers what the test scripted, records every call as a line of
/// its log and can go by any provider name ("SQLOLEDB.1", "MSDASQL", "Microsoft.Jet.OLEDB.4.0").
namespace ado::fake {

/// The session calls a scripted error can be attached to.
enum class Call { Open, Execute, Procedure, Describe, Begin, Commit, Rollback, Schema, SetDefaultDb };

/// What the provider answers to one text or procedure.
class Answer final
{
public:
    /// Adds a result with rows (several calls make several results, in order).
    Answer &rows(std::shared_ptr<const Rowset> rowset);
    /// Adds a result without rows that changed `count` rows.
    Answer &affected(qint64 count);
    /// An output or return value written into the parameter of that name (letter case ignored).
    Answer &output(const QString &name, OleVariant value);
    /// An output value written into the parameter at `position` (0-based).
    Answer &output(int position, OleVariant value);
    /// Every call throws `OleError` with this text and code instead of answering.
    Answer &fail(const QString &description, qint32 code = kDbErrorsInCommand);
    /// Computes the results from the parameters (it may write output values into them).
    Answer &reply(std::function<std::vector<StatementResult>(std::vector<ParamValue> &)> handler);

    /// How often it was asked.
    int calls() const { return m_calls; }

private:
    friend class FakeSession;
    std::vector<StatementResult> answer(std::vector<ParamValue> &params, const QString &source);

    std::vector<StatementResult> m_results;
    std::vector<std::pair<QString, OleVariant>> m_namedOutputs;
    std::vector<std::pair<int, OleVariant>> m_positionalOutputs;
    std::optional<std::pair<QString, qint32>> m_error;
    std::function<std::vector<StatementResult>(std::vector<ParamValue> &)> m_handler;
    int m_calls = 0;
};

/// How the last session was opened.
struct OpenArgs
{
    ConnectionString connection;
    QString user;
    QString password;
    int mode = adModeUnknown;
};

/// The script and the record of one fake provider, shared by it and its sessions so that a test can
/// read it after the connection is gone.
class Script final
{
public:
    // --- answers ---
    /// The answer to exactly this text; replaces an earlier answer to it.
    Answer &on(const QString &text);
    /// The answer to texts the predicate accepts; exact texts are tried first, then predicates in order.
    Answer &onMatch(std::function<bool(const QString &)> predicate);
    /// The answer to a stored procedure of that name (letter case ignored); replaces an earlier one.
    Answer &onProcedure(const QString &name);
    /// The parameters the provider derives from a text (or a procedure name).
    void describe(const QString &text, std::vector<ParamInfo> params);
    /// Offers a schema rowset with the restrictions of `restrictionMask`. When `restrictionColumns`
    /// names the column of each restriction, a non-empty restriction keeps only the rows whose column
    /// holds that value (texts compared without letter case).
    void offerSchema(Schema schema, quint32 restrictionMask, std::shared_ptr<const Rowset> rows = {},
                     QStringList restrictionColumns = {});
    /// The call throws `OleError`(description, code); `times` < 0: every time, else that many times.
    void failOn(Call call, const QString &description, qint32 code = kEFail, int times = -1);
    void clearFailures() { m_failures.clear(); }

    void setDbmsVersion(const QString &version) { m_dbmsVersion = version; }
    void setDefaultDatabase(const QString &name) { m_defaultDatabase = name; }
    /// 0: transactions nest without limit; 1: one at a time, as most servers.
    void setMaxTransactionDepth(int depth) { m_maxTransactionDepth = depth; }
    /// Strict: a text or procedure without an answer throws. Otherwise it gives one result without
    /// rows and no count (-1).
    void setStrict(bool strict) { m_strict = strict; }

    // --- record ---
    /// One line per call: "open <connection string without passwords>", "execute <text> [params]",
    /// "proc <name> [params]", "describe <text>", "begin <isolation>", "commit", "rollback",
    /// "schema <n> [restrictions]", "setdefaultdb <name>", "close".
    const QStringList &log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    const OpenArgs &lastOpen() const { return m_lastOpen; }
    /// Parameters of the last execution as they arrived (before output values were written).
    const std::vector<ParamValue> &lastParams() const { return m_lastParams; }
    qint64 lastMaxRecords() const { return m_lastMaxRecords; }
    int transactionDepth() const { return m_transactionDepth; }
    const QString &defaultDatabase() const { return m_defaultDatabase; }
    const QString &dbmsVersion() const { return m_dbmsVersion; }
    int openSessions() const { return m_openSessions; }

private:
    friend class FakeSession;
    friend class FakeProvider;

    struct Failure
    {
        Call call;
        QString description;
        qint32 code;
        int remaining;
    };
    struct OfferedSchema
    {
        SchemaInfo info;
        std::shared_ptr<const Rowset> rows;
        QStringList restrictionColumns;
    };

    void checkFailure(Call call, const QString &source);
    Answer *findAnswer(const QString &text);
    Answer *findProcedure(const QString &name);

    std::map<QString, std::unique_ptr<Answer>> m_exact;
    std::vector<std::pair<std::function<bool(const QString &)>, std::unique_ptr<Answer>>> m_predicates;
    std::map<QString, std::unique_ptr<Answer>> m_procedures; // by lower-cased name
    std::map<QString, std::vector<ParamInfo>> m_descriptions;
    std::vector<OfferedSchema> m_schemas;
    std::vector<Failure> m_failures;
    QString m_dbmsVersion = QStringLiteral("01.00.0000");
    QString m_defaultDatabase;
    int m_maxTransactionDepth = 0;
    bool m_strict = false;

    QStringList m_log;
    OpenArgs m_lastOpen;
    std::vector<ParamValue> m_lastParams;
    qint64 m_lastMaxRecords = 0;
    int m_transactionDepth = 0;
    int m_openSessions = 0;
};

/// The provider object; its sessions answer from the shared script.
class FakeProvider final : public Provider
{
public:
    FakeProvider(QString name, std::shared_ptr<Script> script) : m_name(std::move(name)), m_script(std::move(script)) {}
    QString name() const override { return m_name; }
    std::unique_ptr<Session> open(const ConnectionString &connection, const QString &user, const QString &password,
                                  int mode) override;
    const std::shared_ptr<Script> &script() const { return m_script; }

private:
    QString m_name;
    std::shared_ptr<Script> m_script;
};

/// Registers a fresh fake under `name` for the life of the object; the provider registered under that
/// name before (if any) comes back afterwards.
class ScopedFake final
{
public:
    explicit ScopedFake(const QString &name);
    ~ScopedFake();
    ScopedFake(const ScopedFake &) = delete;
    ScopedFake &operator=(const ScopedFake &) = delete;

    Script &script() const { return *m_script; }
    Script *operator->() const { return m_script.get(); }

private:
    QString m_name;
    std::shared_ptr<Script> m_script;
    std::shared_ptr<Provider> m_previous;
};

/// A value as the log shows it: Empty, Null, 'text', True/False, 0xBYTES, #date#, (array items), numbers.
QString formatValue(const OleVariant &value);

} // namespace ado::fake
