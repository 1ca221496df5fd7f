/*
 * Implements the Command object and its Parameters collection on top of the connection's Session.
 * A command holds its text, a command type and an ordered list of shared Parameter objects.
 * refresh() asks the provider to describe the text and rebuilds that list. execute() goes through
 * run(), which merges call-time values into the list, hands a flat ParamValue vector to the
 * session and copies output values back. Both paths need an open connection and non-empty text,
 * and raise ADO's errors otherwise.
 */
#include "platform/ado/ado.h"

#include "platform/ado/adoerrors.h"

using namespace Qt::Literals::StringLiterals;

namespace ado {

namespace {

const QString kCommandSource = u"ADODB.Command"_s;
const QString kParametersSource = u"ADODB.Parameters"_s;

// A parameter the caller omitted arrives as a vtError variant carrying kParamNotFound; such a
// value leaves the matching parameter's stored value untouched.
bool isMissing(const OleVariant &v)
{
    return v.type() == vtError && v.intValue() == OleVariant::kParamNotFound;
}

/// The ADO type ADO gives a parameter made from a bare value.
DataType typeOfValue(const OleVariant &v)
{
    switch (v.type()) {
    case vtEmpty:
    case vtNull: return adEmpty;
    case vtI1: return adTinyInt;
    case vtUI1: return adUnsignedTinyInt;
    case vtI2: return adSmallInt;
    case vtUI2: return adUnsignedSmallInt;
    case vtI4: return adInteger;
    case vtUI4: return adUnsignedInt;
    case vtI8: return adBigInt;
    case vtUI8: return adUnsignedBigInt;
    case vtR4: return adSingle;
    case vtR8: return adDouble;
    case vtCy: return adCurrency;
    case vtDate: return adDate;
    case vtBstr: return adVarWChar;
    case vtBool: return adBoolean;
    case vtDecimal: return adDecimal;
    default: return v.isBytes() ? adVarBinary : adVariant;
    }
}

// Only these directions get a value copied back after the call; plain input parameters keep what
// was sent.
bool returnsValue(int direction)
{
    return direction == adParamOutput || direction == adParamInputOutput || direction == adParamReturnValue;
}

} // namespace

// --- Parameters -------------------------------------------------------------------------------------

Parameter &Parameters::item(int index) const
{
    // Both negative indexes and indexes past the end raise kAdErrItemNotFound rather than reaching
    // the vector.
    if (index < 0 || index >= count())
        detail::raise(kAdErrItemNotFound, kParametersSource);
    return *m_items[size_t(index)];
}

Parameter &Parameters::item(const QString &name) const
{
    // The lookup ignores case and returns the first match, so when names repeat, the later
    // parameters cannot be reached by name.
    if (Parameter *p = find(name))
        return *p;
    detail::raise(kAdErrItemNotFound, kParametersSource);
}

Parameter *Parameters::find(const QString &name) const
{
    for (const auto &p : m_items) {
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    }
    return nullptr;
}

void Parameters::append(std::shared_ptr<Parameter> parameter)
{
    // A null pointer is refused before it enters the list, because item() and run() dereference
    // every entry without checking it.
    if (!parameter)
        detail::raise(kAdErrInvalidArgument, kParametersSource);
    m_items.push_back(std::move(parameter));
}

void Parameters::remove(int index)
{
    if (index < 0 || index >= count())
        detail::raise(kAdErrItemNotFound, kParametersSource);
    // Later parameters shift down one place, which changes the positional mapping that run() uses
    // for call-time values.
    m_items.erase(m_items.begin() + index);
}

void Parameters::refresh()
{
    // If the connection is closed or the text is empty, this throws before m_items is touched, so
    // the old list stays.
    const std::vector<ParamInfo> infos = m_owner->providerParameterInfo();
    std::vector<std::shared_ptr<Parameter>> items;
    items.reserve(infos.size());
    for (size_t i = 0; i < infos.size(); ++i) {
        const ParamInfo &info = infos[i];
        // Unnamed provider parameters are numbered from one by position; for example, the third
        // entry, if unnamed, becomes Param3.
        const QString name = info.name.isEmpty() ? u"Param%1"_s.arg(i + 1) : info.name;
        // The low four bits of the flags are the direction; a provider that says nothing means input.
        const int direction = int(info.flags & 0xF) == 0 ? int(adParamInput) : int(info.flags & 0xF);
        auto p = std::make_shared<Parameter>(name, info.type, direction, info.size);
        p->setPrecision(info.precision);
        p->setNumericScale(info.numericScale);
        // The direction bits are stripped and the rest become attributes; for example, flags 0x42
        // give direction 2 (output) and attributes 0x40 (dbParamFlagsIsNullable).
        p->setAttributes(info.flags & ~quint32(0xF));
        items.push_back(std::move(p));
    }
    m_items = std::move(items);
}

// --- Command ----------------------------------------------------------------------------------------

std::shared_ptr<Command> Command::create()
{
    return std::shared_ptr<Command>(new Command());
}

std::shared_ptr<Parameter> Command::createParameter(const QString &name, DataType type, int direction, qint64 size,
                                                    OleVariant value) const
{
    return std::make_shared<Parameter>(name, type, direction, size, std::move(value));
}

std::shared_ptr<Recordset> Command::execute(qint64 *rowsAffected, const OleVariant &parameters, int options,
                                            qint64 maxRecords)
{
    // maxRecords goes to the provider as the read limit, and the Recordset below also gets it when
    // it is positive.
    std::vector<StatementResult> results = run(parameters, {maxRecords, {}});
    if (rowsAffected)
        *rowsAffected = results.empty() ? -1 : results.front().rowsAffected;
    // adOptionUnspecified is -1, which has every bit set, so it is ruled out before the
    // adExecuteNoRecords bit is tested. The command has already run in either case.
    if (options != adOptionUnspecified && (options & adExecuteNoRecords))
        return nullptr;
    std::shared_ptr<Recordset> rs = Recordset::create();
    if (maxRecords > 0)
        rs->setMaxRecords(maxRecords);
    rs->attach(std::move(results), m_connection);
    return rs;
}

std::vector<ParamInfo> Command::providerParameterInfo() const
{
    if (!m_connection || m_connection->state() != adStateOpen)
        detail::raise(kAdErrInvalidConnection, kCommandSource);
    if (m_text.isEmpty())
        detail::raise(kDbNoCommand, kCommandSource);
    return m_connection->session().describeParameters(m_text, m_commandType);
}

std::vector<StatementResult> Command::run(const OleVariant &parameters, const ReadOptions &read)
{
    if (!m_connection || m_connection->state() != adStateOpen)
        detail::raise(kAdErrInvalidConnection, kCommandSource);
    if (m_text.isEmpty())
        detail::raise(kDbNoCommand, kCommandSource);

    // Values given with the call replace the input values by position; a lone value counts as one.
    OleVariant::Array given;
    // For example, an array (5, missing, 'x') against two parameters sets the first to 5, keeps
    // the second's value, and sends 'x' as an extra unnamed input.
    if (parameters.isArray())
        given = parameters.arrayValue();
    else if (!parameters.isEmpty() && !isMissing(parameters))
        given.push_back(parameters);
    // This is the collection's own vector, so values set here persist on the Parameter objects
    // after the call.
    auto &items = m_parameters.m_items;
    for (size_t i = 0; i < given.size() && i < items.size(); ++i) {
        if (!isMissing(given[i]))
            items[i]->setValue(given[i]);
    }

    std::vector<ParamValue> values;
    values.reserve(std::max(items.size(), given.size()));
    for (const auto &p : items)
        values.push_back({p->name(), p->type(), p->direction(), p->size(), p->value()});
    // Values beyond the defined parameters are sent as unnamed inputs typed from their variant;
    // they are not added to the collection.
    for (size_t i = items.size(); i < given.size(); ++i)
        values.push_back({QString(), typeOfValue(given[i]), adParamInput, 0, given[i]});

    Session &session = m_connection->session();
    // Stored procedures go to callProcedure and every other command type goes to execute. The
    // session may rewrite the values vector in place with output values.
    std::vector<StatementResult> results = m_commandType == adCmdStoredProc
                                               ? session.callProcedure(m_text, values, read)
                                               : session.execute(m_text, values, read);
    // values[i] lines up with items[i] because the defined parameters were pushed first, in
    // collection order.
    for (size_t i = 0; i < items.size() && i < values.size(); ++i) {
        if (returnsValue(items[i]->direction()))
            items[i]->setValue(std::move(values[i].value));
    }
    return results;
}

} // namespace ado
