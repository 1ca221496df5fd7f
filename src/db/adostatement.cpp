/*
 * Runs SQL through ADO for the db layer: a prepared statement wraps one ado::Command, and the
 * plain text statement reuses the same class, starting with an empty text. For Jet connections,
 * "?" markers are rewritten into named markers carrying the dataset's recorded parameter numbers
 * and comments are blanked; other providers get the text unchanged. Each execution path first
 * closes or releases the previous result and sets the update count to -1. It then either opens a
 * recordset for a select or executes with no records, and wraps the current recordset through
 * GetCurrentResultSet. Prepared paths call Prepare and then BindInParameters before every run, and
 * GetMoreResults walks the recordset chain with nextRecordset.
 */
#include "db/adostatement.h"

#include "db/adodriver.h"
#include "db/adoutils.h"
#include "platform/ado/ado.h"
#include "platform/dbc/abstractresultset.h"
#include "platform/dbc/adosqltokenizer.h"
#include "platform/dbc/clientvariantmanager.h"
#include "platform/dbc/dbcutils.h"

using namespace Qt::Literals::StringLiterals;

namespace db {

namespace {

// Used whenever the "internal_buffer_size" statement parameter is not a valid integer.
constexpr int kDefaultInternalBufferSize = 131072;
// Prefix of rewritten Jet markers; BindInParameters skips ADO parameters with this prefix during
// named binding, because those are bound by number instead.
const QString kMarkerPrefix = u":DBC_ADO_Param_"_s;

/// A dataset parameter's value as ADO takes it.
OleVariant toOleVariant(const dbc::Variant &v, const dbc::TVariantManager &vm)
{
    using VT = dbc::TVariantType;
    // Double and BigDecimal both become 8-byte reals, and strings, Unicode strings and GUIDs all
    // become Unicode text through the variant manager; blob interfaces become text for CLOBs and
    // bytes otherwise.
    switch (v.type()) {
    case VT::vtNull: return OleVariant::null();
    case VT::vtBoolean: return OleVariant::fromBool(v.boolean());
    case VT::vtInteger: return OleVariant::fromI8(v.integer());
    case VT::vtUInteger: return OleVariant::fromUI8(v.uinteger());
    case VT::vtDouble:
    case VT::vtBigDecimal: return OleVariant::fromR8(v.real());
    case VT::vtCurrency: return OleVariant::fromCurrency(v.currency());
    case VT::vtBytes: return OleVariant::fromBytes(v.bytes());
    case VT::vtDateTime: return OleVariant::fromDate(v.real());
    case VT::vtString:
    case VT::vtUnicodeString:
    case VT::vtGUID: return OleVariant::fromString(vm.GetAsUnicodeString(v));
    case VT::vtInterface:
        if (v.isBlob())
            return v.blob()->IsClob() ? OleVariant::fromString(v.blob()->GetUnicodeString())
                                      : OleVariant::fromBytes(v.blob()->GetBytes());
        break;
    case VT::vtPointer: break;
    }
    // Non-blob interfaces and pointers end here with a default-constructed variant.
    return {};
}

QStringView withoutColon(const QString &name)
{
    // Drops at most one leading colon, e.g. ":Name" gives "Name" and "Name" stays as it is, so a
    // parameter can be found under either spelling.
    return QStringView(name).mid(name.startsWith(u':') ? 1 : 0);
}

} // namespace

// Example: with ParamIndices {0, 1, 0}, "a=? and b=? and c=?" becomes markers numbered 0, 1 and 0,
// so the third marker reuses the first parameter.
QString RewriteParamMarkers(const QString &sql, const dbc::TSQLParamsInfo *params)
{
    // The dataset layer's own tokenizer decides what a marker is, so the numbers it recorded match.
    // Jet knows no comments: they are left out of the text it gets.
    const std::vector<dbc::TToken> tokens = dbc::TAdoSQLTokenizer().Tokenize(sql);
    QString result;
    // The 16 extra characters are only a first guess for the longer markers; the string still
    // grows as needed.
    result.reserve(sql.size() + 16);
    qint64 k = 0;
    for (const dbc::TToken &t : tokens) {
        // A comment becomes one space rather than nothing, so the tokens on either side cannot run
        // together.
        if (t.Type == dbc::TTokenType::ttComment) {
            result += u' ';
        } else if (t.Type == dbc::TTokenType::ttSymbol && t.Value == u"?"_s) {
            // Markers beyond the recorded list, or all markers when there is no info, are numbered
            // by their position k.
            const bool recorded = params && size_t(k) < params->ParamIndices.size();
            result += kMarkerPrefix;
            result += QString::number(recorded ? qint64(params->ParamIndices[size_t(k)]) : k);
            ++k;
        } else {
            result += t.Value;
        }
    }
    return result;
}

// Decodes the UTF-8 text and rewrites it exactly like the QString form.
QString RewriteParamMarkers(const QByteArray &utf8, const dbc::TSQLParamsInfo *params)
{
    return RewriteParamMarkers(QString::fromUtf8(utf8), params);
}

// --- TAdoPreparedStatement -------------------------------------------------------------------------

TAdoPreparedStatement::TAdoPreparedStatement(std::shared_ptr<TAdoConnection> connection, const QString &sql,
                                             QStringList info, std::shared_ptr<const dbc::TSQLParamsInfo> params)
    : TAbstractPreparedStatement(connection, sql, std::move(info), std::move(params)),
      m_adoConnection(std::move(connection))
{
    // The command is built from the statement's SQL before the settings are read; the prepared
    // form defaults provider binding to "true".
    CreateCommand();
    ReadSettings(u"true"_s);
}

TAdoPreparedStatement::TAdoPreparedStatement(std::shared_ptr<TAdoConnection> connection, QStringList info,
                                             TextStatementTag)
    : TAbstractPreparedStatement(connection, QString(), std::move(info), nullptr),
      m_adoConnection(std::move(connection))
{
    // The text statement has no SQL yet and passes an empty default for "use_ole_update_params".
    CreateCommand();
    ReadSettings(QString());
}

TAdoPreparedStatement::~TAdoPreparedStatement() = default;

void TAdoPreparedStatement::ReadSettings(const QString &useOleDefault)
{
    bool ok = false;
    const int size =
        DefineStatementParameter(u"internal_buffer_size"_s, QString::number(kDefaultInternalBufferSize)).toInt(&ok);
    m_internalBufferSize = ok ? size : kDefaultInternalBufferSize;
    // Jet never uses provider binding, whatever the parameter says.
    m_useProviderBinding = m_adoConnection->ProviderKind() != kProviderJet
                           && dbc::utils::StrToBoolEx(
                               DefineStatementParameter(u"use_ole_update_params"_s, useOleDefault));
}

void TAdoPreparedStatement::CreateCommand()
{
    m_command = ado::Command::create();
    const bool jet = m_adoConnection->ProviderKind() == kProviderJet;
    // Only Jet gets the rewritten text; other providers receive the SQL exactly as stored.
    m_command->setCommandText(jet ? RewriteParamMarkers(GetSQL(), GetParamsInfo().get()) : GetSQL());
    // A text command asks the provider for its parameters, so a text the provider cannot parse fails
    // with the provider's own message rather than a missing parameter later.
    m_command->setCommandType(ado::adCmdText);
    m_command->setActiveConnection(m_adoConnection->GetAdoConnection());
}

void TAdoPreparedStatement::StoreText(const QString &sql)
{
    // An identical text leaves the stored SQL untouched, so SetSQL runs only on a real change.
    if (sql != GetSQL())
        SetSQL(sql);
}

std::shared_ptr<dbc::TAbstractResultSet> TAdoPreparedStatement::CurrentResultSet()
{
    return GetCurrentResultSet(m_recordset, *m_adoConnection, shared_from_this(), GetSQL(), GetConSettings());
}

// With onCommand the prepared command runs forward-only with its bound parameters; otherwise the
// stored text opens as a static cursor on the connection. Row limits and column choices are
// applied before opening.
std::shared_ptr<ado::Recordset> TAdoPreparedStatement::OpenSelect(bool onCommand)
{
    std::shared_ptr<ado::Recordset> rs = ado::Recordset::create();
    rs->setMaxRecords(GetMaxRows());
    rs->setReadColumns(GetReadColumns());
    rs->setFirstRows(GetFirstRows());
    if (onCommand) {
        rs->setActiveConnection(m_command->activeConnection());
        rs->open(m_command, ado::adOpenForwardOnly, ado::adLockOptimistic, ado::adAsyncFetch);
    } else {
        rs->open(GetSQL(), m_adoConnection->GetAdoConnection(), ado::adOpenStatic, ado::adLockOptimistic,
                 ado::adAsyncFetch);
    }
    return rs;
}

std::shared_ptr<dbc::TAbstractResultSet> TAdoPreparedStatement::MoreResultsUntilSet()
{
    std::shared_ptr<dbc::TAbstractResultSet> rs;
    // Keeps stepping through the recordset chain until a step yields a result set, the update
    // count is negative, or no recordset is left.
    while (m_recordset) {
        GetMoreResults(rs);
        if (rs || GetUpdateCount() < 0)
            break;
    }
    return rs;
}

std::shared_ptr<dbc::TAbstractResultSet> TAdoPreparedStatement::ExecuteQuery(const QString &sql)
{
    CloseOpenResultSet();
    StoreText(sql);
    SetLastUpdateCount(-1);
    m_recordset.reset();
    // A non-select is executed with no records; when that gives no result set, the chain is
    // followed for a later one.
    if (IsSelect(GetSQL()))
        m_recordset = OpenSelect(false);
    else
        m_recordset = m_adoConnection->GetAdoConnection()->execute(GetSQL(), nullptr, ado::adExecuteNoRecords);
    std::shared_ptr<dbc::TAbstractResultSet> result = CurrentResultSet();
    if (!result)
        result = MoreResultsUntilSet();
    SetOpenResultSet(result);
    return result;
}

int TAdoPreparedStatement::ExecuteUpdate(const QString &sql)
{
    ReleaseLastResultSet();
    SetLastUpdateCount(-1);
    StoreText(sql);
    qint64 rows = -1;
    try {
        // The affected-row count from ADO becomes the update count, truncated to int.
        m_adoConnection->GetAdoConnection()->execute(GetSQL(), &rows, ado::adExecuteNoRecords);
    } catch (const dbc::DbError &e) {
        // The failure is logged against the SQL and then rethrown unchanged.
        LogError(dbc::TLoggingCategory::lcExecute, GetSQL(), 0, e.message());
        throw;
    }
    SetLastUpdateCount(int(rows));
    LogMessage(dbc::TLoggingCategory::lcExecute, GetSQL());
    return GetUpdateCount();
}

bool TAdoPreparedStatement::Execute(const QString &sql)
{
    ReleaseLastResultSet();
    SetLastUpdateCount(-1);
    StoreText(sql);
    m_recordset.reset();
    qint64 rows = -1;
    try {
        if (IsSelect(GetSQL()))
            m_recordset = OpenSelect(false);
        else
            m_recordset = m_adoConnection->GetAdoConnection()->execute(GetSQL(), &rows, ado::adExecuteNoRecords);
    } catch (const dbc::DbError &e) {
        LogError(dbc::TLoggingCategory::lcExecute, GetSQL(), 0, e.message());
        throw;
    }
    SetLastResultSet(CurrentResultSet());
    SetLastUpdateCount(int(rows));
    LogMessage(dbc::TLoggingCategory::lcExecute, GetSQL());
    // True only when a result set is current after the run; update-only statements return false.
    return GetResultSet() != nullptr;
}

bool TAdoPreparedStatement::GetMoreResults()
{
    // Releases the previous result first; without a recordset there is nothing more and false is
    // returned.
    ReleaseLastResultSet();
    SetLastUpdateCount(-1);
    if (!m_recordset)
        return false;
    qint64 rows = -1;
    m_recordset = m_recordset->nextRecordset(&rows);
    SetLastResultSet(CurrentResultSet());
    SetLastUpdateCount(int(rows));
    return GetResultSet() != nullptr;
}

// Unlike the other overload, this one neither releases nor registers a result set; the caller
// decides what to do with it.
bool TAdoPreparedStatement::GetMoreResults(std::shared_ptr<dbc::TAbstractResultSet> &resultSet)
{
    if (!m_recordset)
        return false;
    qint64 rows = -1;
    m_recordset = m_recordset->nextRecordset(&rows);
    resultSet = CurrentResultSet();
    SetLastUpdateCount(int(rows));
    return resultSet != nullptr;
}

void TAdoPreparedStatement::Prepare()
{
    if (IsPrepared())
        return;
    // The provider binding's "SELECT anywhere" rule stays with its flag, although the binding itself
    // always goes through ADO parameters.
    m_isSelect = m_useProviderBinding ? GetASQL().toUpper().contains("SELECT") : IsSelect(GetSQL());
    // The command may have been dropped; it is rebuilt from the current SQL before the base
    // Prepare runs.
    if (!m_command)
        CreateCommand();
    TAbstractPreparedStatement::Prepare();
    m_command->setPrepared(true);
}

void TAdoPreparedStatement::PrepareInParameters()
{
    // Markers count as parameters before their values are set, so an explicit Prepare works too.
    const bool hasParams = GetInParamCount() > 0 || !dbc::TAdoSQLTokenizer().FindParamMarkers(GetSQL()).empty();
    if (hasParams)
        RefreshParameters(*m_command);
}

void TAdoPreparedStatement::BindInParameters()
{
    const std::shared_ptr<const dbc::TSQLParamsInfo> &info = GetParamsInfo();
    // Named binding: each ADO parameter is looked up by its own name and then without a leading
    // colon, and a match gets its value, or Null when the item is marked null.
    if (info) {
        ado::Parameters &params = m_command->parameters();
        for (int i = 0; i < params.count(); ++i) {
            ado::Parameter &p = params.item(i);
            if (p.name().startsWith(kMarkerPrefix))
                continue;
            const dbc::TSQLParamInfoItem *item = info->FindParam(p.name());
            if (!item)
                item = info->FindParam(withoutColon(p.name()).toString());
            if (item)
                p.setValue(item->IsNull ? OleVariant::null() : toOleVariant(item->Value, *GetClientVariantManager()));
        }
    }

    const int count = GetInParamCount();
    if (count == 0)
        return;

    // Array binding replaces the positional loop; its affected-row total is added later to the
    // command's own count.
    if (GetArrayCount() > 0) {
        m_arrayRowsAffected = ADOBindArrayParams(*m_command, *m_adoConnection, *GetConSettings(), GetInParamArrays(),
                                                 ado::adParamInput, GetArrayCount());
        return;
    }

    const std::vector<dbc::Variant> &values = GetInParamValues();
    const std::vector<dbc::TSQLType> &types = GetInParamTypes();
    const QStringList &defaults = GetInParamDefaultValues();
    // Only rewritten markers carry the record's numbers; a provider that keeps its "?" markers has one
    // parameter per marker, so a repeated parameter there must not fold two markers into one.
    const bool byRecord = info && m_adoConnection->ProviderKind() == kProviderJet;
    for (int i = 0; i < count; ++i) {
        const size_t k = size_t(i);
        // Example with Jet and ParamIndices {2, 0}: value 0 binds to parameter 3 and value 1 to
        // parameter 1; without byRecord, value i binds to parameter i + 1.
        const int number = byRecord && k < info->ParamIndices.size() ? info->ParamIndices[k] + 1 : i + 1;
        dbc::Variant value = values[k];
        if (value.isNull()) {
            const QString &def = defaults[i];
            // A Null value takes its default text only when the default is non-empty, is not
            // "NULL" in any case, and the "defaults" parameter is on.
            if (!def.isEmpty() && def.compare(u"NULL"_s, Qt::CaseInsensitive) != 0
                && DefineBoolParameter(u"defaults"_s, true))
                value = dbc::Variant::fromUnicodeString(def);
        }
        ADOSetInParam(*m_command, *m_adoConnection, count, number, types[k], value, ado::adParamInput);
    }
}

void TAdoPreparedStatement::UnPrepareInParameters()
{
    // Clears the array total so it is not counted into a later execution.
    m_arrayRowsAffected = 0;
}

std::shared_ptr<dbc::TAbstractResultSet> TAdoPreparedStatement::ExecuteQueryPrepared()
{
    CloseOpenResultSet();
    Prepare();
    SetLastUpdateCount(-1);
    BindInParameters();
    m_recordset.reset();
    qint64 rows = -1;
    // Selects open through the prepared command; anything else executes the command and may still
    // return a recordset.
    if (m_isSelect)
        m_recordset = OpenSelect(true);
    else
        m_recordset = m_command->execute(&rows, OleVariant::missing(), ado::adOptionUnspecified);
    std::shared_ptr<dbc::TAbstractResultSet> result = CurrentResultSet();
    SetLastUpdateCount(int(rows));
    // As in ExecuteQuery, a first result without rows sends the search down the recordset chain.
    if (!result)
        result = MoreResultsUntilSet();
    SetOpenResultSet(result);
    LogMessage(dbc::TLoggingCategory::lcExecute, GetSQL());
    return result;
}

int TAdoPreparedStatement::ExecuteUpdatePrepared()
{
    Prepare();
    SetLastUpdateCount(-1);
    BindInParameters();
    m_recordset.reset();
    qint64 rows = -1;
    m_command->execute(&rows, OleVariant::missing(), ado::adExecuteNoRecords);
    int count = int(rows);
    // Example: the command reports -1 and the arrays affected 5, giving 5; had it reported 3, the
    // result would be 8.
    if (GetArrayCount() > 0)
        count = std::max(count, 0) + m_arrayRowsAffected;
    SetLastUpdateCount(count);
    LogMessage(dbc::TLoggingCategory::lcExecute, GetSQL());
    return count;
}

bool TAdoPreparedStatement::ExecutePrepared()
{
    ReleaseLastResultSet();
    SetLastUpdateCount(-1);
    Prepare();
    BindInParameters();
    m_recordset.reset();
    if (m_isSelect) {
        m_recordset = OpenSelect(true);
        SetLastResultSet(CurrentResultSet());
    } else {
        qint64 rows = -1;
        m_recordset = m_command->execute(&rows, OleVariant::missing(), ado::adOptionUnspecified);
        SetLastResultSet(CurrentResultSet());
        int count = int(rows);
        // Counts the same way as ExecuteUpdatePrepared, flooring a negative command count at 0.
        if (GetArrayCount() > 0)
            count = std::max(count, 0) + m_arrayRowsAffected;
        SetLastUpdateCount(count);
    }
    LogMessage(dbc::TLoggingCategory::lcExecute, GetSQL());
    return GetResultSet() != nullptr;
}

void TAdoPreparedStatement::Unprepare()
{
    // The command is unprepared only if it exists and is prepared; the base Unprepare always runs.
    if (m_command && m_command->prepared())
        m_command->setPrepared(false);
    TAbstractPreparedStatement::Unprepare();
}

void TAdoPreparedStatement::SetDataArray(int index, std::vector<dbc::Variant> values, dbc::TSQLType type)
{
    // Setting the first array starts a new batch, so the previous batch's affected-row total is
    // dropped.
    if (index == 1)
        m_arrayRowsAffected = 0;
    TAbstractPreparedStatement::SetDataArray(index, std::move(values), type);
}

void TAdoPreparedStatement::ClearParameters()
{
    TAbstractPreparedStatement::ClearParameters();
    // Once prepared, the command's parameter list is re-read so it stays in step with the cleared
    // values.
    if (IsPrepared())
        RefreshParameters(*m_command);
}

// --- TAdoStatement ---------------------------------------------------------------------------------

TAdoStatement::TAdoStatement(std::shared_ptr<TAdoConnection> connection, QStringList info)
    : TAdoPreparedStatement(std::move(connection), std::move(info), TextStatementTag{})
{}

} // namespace db
