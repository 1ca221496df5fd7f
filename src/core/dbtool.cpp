/*
 * Command-line tool over the database. runDbTool dispatches on the first argument to check, create
 * or sql and returns 0 on success, 1 on a database error and 2 on a usage error. check prints the
 * state from the Jet integrity report. create makes the file and, with --demo, fills it through a
 * new connection. sql reads --param values with parseTypedValue, binds them in runJetSql under the
 * marker names the provider reports, and prints either tab-separated rows through formatValue or a
 * count of affected rows.
 */
#include "core/dbtool.h"

#include "core/demodata.h"
#include "core/schema.h"
#include "platform/ado/ado.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/base/oledate.h"

#include <QDateTime>
#include <QLocale>
#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// These let a script tell a failed database step (1) from a command line that could not be read
// (2).
constexpr int kExitOk = 0;
constexpr int kExitDbError = 1;
constexpr int kExitUsage = 2;

const QString kUsage = uR"(usage: gmr-dbtool create PATH [--password TEXT] [--demo]
       gmr-dbtool sql PATH TEXT [--param NAME=VALUE]... [--password TEXT]
       gmr-dbtool check PATH

create  makes a new database file with the schema and the rows the program expects; --demo adds a
        small workshop's reference books, clients and items.
check   runs SQLite's integrity check on the file and prints what it found: ok, damaged (a file
        shorter than its pages is damaged too), busy (another program holds it) or a write cut short
        that only a user who may write the file can roll back (as any opening does first).
sql     runs one Jet SQL text; NAME is a parameter marker of the text (":pFDt" or "pFDt").
VALUE   int:5, num:0.585, money:100.50, date:2025-03-03, date:2025-03-03 10:30:00, bool:true,
        null, text:anything; any other value is text.
)"_s;

// A name may be given with or without its leading colon; comparing bare names lets ":pFDt" and
// "pFDt" match either form.
QString bareName(const QString &name)
{
    return name.startsWith(u':') ? name.mid(1) : name;
}

// Every integer type of 32 bits or fewer is bound as adInteger. Anything unmatched that is not
// bytes is bound as wide text.
ado::DataType dataTypeOf(const OleVariant &value)
{
    switch (value.type()) {
    case vtBool: return ado::adBoolean;
    case vtI1:
    case vtUI1:
    case vtI2:
    case vtUI2:
    case vtI4:
    case vtUI4: return ado::adInteger;
    case vtI8:
    case vtUI8: return ado::adBigInt;
    case vtR4: return ado::adSingle;
    case vtR8: return ado::adDouble;
    case vtDecimal: return ado::adDecimal;
    case vtCy: return ado::adCurrency;
    case vtDate: return ado::adDate;
    default: break;
    }
    if (value.isBytes())
        return ado::adLongVarBinary;
    return ado::adVarWChar; // texts, and Null, which Jet compares with anything
}

// Texts and byte arrays pass their length, at least 1, so an empty value still gets a nonzero
// size; every other type passes 0.
qint64 sizeOf(const OleVariant &value)
{
    if (value.isText())
        return std::max<qint64>(1, value.stringValue().size());
    if (value.isBytes())
        return std::max<qint64>(1, value.bytesValue().size());
    return 0;
}

// Only create reads demo, and only sql fills params; password applies to both.
struct Arguments
{
    QStringList positional;
    std::vector<NamedValue> params;
    QString password;
    bool demo = false;
};

/// Splits options from positional arguments; an error text when they do not read.
std::optional<QString> parseArguments(const QStringList &args, bool allowParams, Arguments &parsed)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        QString option;
        std::optional<QString> value;
        // "--name=value" splits at the first '='. "--name" alone takes its value from the next
        // argument, further down.
        if (arg.startsWith(u"--"_s)) {
            const qsizetype eq = arg.indexOf(u'=');
            option = eq < 0 ? arg : arg.left(eq);
            if (eq >= 0)
                value = arg.mid(eq + 1);
        } else {
            parsed.positional.append(arg);
            continue;
        }
        // --demo is accepted only for create and only without "=value", so "--demo=1" falls
        // through to "unknown option".
        if (option == u"--demo"_s && !allowParams && !value) {
            parsed.demo = true;
            continue;
        }
        if (option != u"--password"_s && !(allowParams && option == u"--param"_s))
            return u"unknown option %1"_s.arg(option);
        // "--password secret" uses up two arguments; a trailing "--password" with nothing after it
        // is an error.
        if (!value) {
            if (i + 1 >= args.size())
                return u"%1 needs a value"_s.arg(option);
            value = args[++i];
        }
        if (option == u"--password"_s) {
            parsed.password = *value;
            continue;
        }
        // The split is at the first '=' of the value, so "pFDt=text:a=b" names pFDt with value
        // "text:a=b". "=5" and ":=5" are rejected because their bare name is empty.
        const qsizetype eq = value->indexOf(u'=');
        if (eq <= 0 || bareName(value->left(eq)).isEmpty())
            return u"--param wants NAME=VALUE, got \"%1\""_s.arg(*value);
        const auto typed = parseTypedValue(value->mid(eq + 1));
        if (!typed)
            return u"cannot read the value of --param %1"_s.arg(*value);
        // The name is kept as typed, colon included; runJetSql compares bare names.
        parsed.params.push_back({value->left(eq), *typed});
    }
    return std::nullopt;
}

// Prints a header row of field names, then one tab-separated row per record until eof.
void printRecordset(ado::Recordset &rs, QTextStream &out)
{
    ado::Fields &fields = rs.fields();
    QStringList cells;
    for (int i = 0; i < fields.count(); ++i)
        cells.append(fields.item(i).name());
    out << cells.join(u'\t') << '\n';
    for (; !rs.eof(); rs.moveNext()) {
        cells.clear();
        for (int i = 0; i < fields.count(); ++i)
            cells.append(formatValue(fields.item(i).value()));
        out << cells.join(u'\t') << '\n';
    }
}

int usage(QTextStream &err, const QString &problem)
{
    err << "gmr-dbtool: " << problem << '\n' << kUsage;
    return kExitUsage;
}

} // namespace

// Values bind in the provider's marker order. For each marker, only the first value whose bare
// name matches without regard to case is used. A value that no marker took, such as a typo or a
// second value with the same name, throws before anything runs. A marker with no value is left
// unbound.
std::shared_ptr<ado::Recordset> runJetSql(const std::shared_ptr<ado::Connection> &conn, const QString &text,
                                          const std::vector<NamedValue> &values, qint64 *rowsAffected)
{
    const auto cmd = ado::Command::create();
    cmd->setActiveConnection(conn);
    cmd->setCommandText(text);
    cmd->setCommandType(ado::adCmdText);
    if (!values.empty()) {
        std::vector<bool> bound(values.size(), false);
        // The provider names the markers; binding under its names keeps a marker used twice one value.
        for (const ado::ParamInfo &marker : cmd->providerParameterInfo()) {
            for (size_t i = 0; i < values.size(); ++i) {
                if (bareName(values[i].name).compare(bareName(marker.name), Qt::CaseInsensitive) != 0)
                    continue;
                const OleVariant &v = values[i].value;
                cmd->parameters().append(
                    cmd->createParameter(marker.name, dataTypeOf(v), ado::adParamInput, sizeOf(v), v));
                bound[i] = true;
                break;
            }
        }
        for (size_t i = 0; i < values.size(); ++i) {
            if (!bound[i])
                throw ado::OleError(u"The text has no parameter %1."_s.arg(values[i].name), ado::kEInvalidArg);
        }
    }
    // rowsAffected is passed through to execute, which fills it when it is not null.
    return cmd->execute(rowsAffected);
}

// The prefix is the text before the first ':'. Without a colon, colon is -1, so body is the whole
// text and the prefix is empty. Like any unknown prefix, it falls through to plain text at the
// end, so "abc:def" stays "abc:def".
std::optional<OleVariant> parseTypedValue(const QString &text)
{
    if (text == u"null"_s)
        return OleVariant::null();
    const qsizetype colon = text.indexOf(u':');
    const QString prefix = colon < 0 ? QString() : text.left(colon);
    const QString body = text.mid(colon + 1);
    if (prefix == u"int"_s) {
        bool ok = false;
        const qint64 v = body.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        // For example, "int:5" fits 32 bits and becomes I4, while "int:3000000000" does not and
        // becomes I8.
        return v == qint32(v) ? OleVariant::fromI4(qint32(v)) : OleVariant::fromI8(v);
    }
    if (prefix == u"num"_s) {
        bool ok = false;
        // The C locale makes '.' the decimal point whatever the user's locale is.
        const double v = QLocale::c().toDouble(body, &ok);
        return ok ? std::optional(OleVariant::fromR8(v)) : std::nullopt;
    }
    if (prefix == u"money"_s) {
        const auto v = Money::parse(body);
        return v ? std::optional(OleVariant::fromCurrency(*v)) : std::nullopt;
    }
    if (prefix == u"date"_s) {
        // A space between date and time becomes 'T', which selects the date-time parse; a text
        // without 'T' is read as a date only.
        const QString iso = body.trimmed().replace(u' ', u'T');
        if (iso.contains(u'T')) {
            const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
            return dt.isValid() ? std::optional(OleVariant::fromDate(oledate::fromDateTime(dt))) : std::nullopt;
        }
        const QDate d = QDate::fromString(iso, Qt::ISODate);
        return d.isValid() ? std::optional(OleVariant::fromDate(oledate::fromDate(d))) : std::nullopt;
    }
    if (prefix == u"bool"_s) {
        const QString b = body.toLower();
        if (b == u"true"_s || b == u"1"_s || b == u"yes"_s)
            return OleVariant::fromBool(true);
        if (b == u"false"_s || b == u"0"_s || b == u"no"_s)
            return OleVariant::fromBool(false);
        return std::nullopt;
    }
    if (prefix == u"text"_s)
        return OleVariant::fromString(body);
    return OleVariant::fromString(text);
}

// Null and Empty print as empty cells, byte arrays as hex, and reals in their shortest round-trip
// form. The unsigned 64-bit type goes through quint64.
QString formatValue(const OleVariant &value)
{
    switch (value.type()) {
    case vtEmpty:
    case vtNull: return {};
    case vtBool: return value.boolValue() ? u"True"_s : u"False"_s;
    case vtUI8: return QString::number(quint64(value.intValue()));
    case vtCy: return value.moneyValue().toString();
    case vtDate: return oledate::toIsoText(value.realValue());
    case vtBstr: return value.stringValue();
    default: break;
    }
    if (value.isInteger())
        return QString::number(value.intValue());
    if (value.isReal())
        return QString::number(value.realValue(), 'g', QLocale::FloatingPointShortest);
    if (value.isBytes())
        return QString::fromLatin1(value.bytesValue().toHex());
    return value.toString();
}

int runDbTool(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty())
        return usage(err, u"no command"_s);
    const QString &command = args.first();
    if (command == u"--help"_s || command == u"-h"_s || command == u"help"_s) {
        out << kUsage;
        return kExitOk;
    }
    // check takes exactly PATH and no options; only a sound file exits with 0.
    if (command == u"check"_s) {
        if (args.size() != 2)
            return usage(err, u"check wants PATH"_s);
        try {
            using State = ado::jet::IntegrityReport::State;
            const ado::jet::IntegrityReport report = ado::jet::checkIntegrity(args[1]);
            // Busy and NeedsWriter show only the first reported problem in parentheses, while
            // Damaged lists every problem below.
            const QString detail = report.problems.isEmpty() ? QString() : u" ("_s + report.problems.first() + u')';
            switch (report.state) {
            case State::Sound: out << args[1] << ": ok" << '\n'; return kExitOk;
            case State::Busy:
                out << args[1]
                    << ": busy, another program is using the file; check it again when that program "
                       "has finished"
                    << detail << '\n';
                return kExitDbError;
            case State::NeedsWriter:
                out << args[1]
                    << ": a write was cut short and must be rolled back; check it as a user who may "
                       "write the file and its folder"
                    << detail << '\n';
                return kExitDbError;
            // Damaged leaves the switch and falls to the full listing below.
            case State::Damaged: break;
            }
            const auto count = report.problems.size();
            out << args[1] << ": damaged, " << count << (count == 1 ? " problem" : " problems") << '\n';
            for (const QString &line : report.problems)
                out << "  " << line << '\n';
            return kExitDbError;
        } catch (const dbc::DbError &e) {
            err << e.message() << '\n';
            return kExitDbError;
        }
    }
    const bool isSql = command == u"sql"_s;
    if (!isSql && command != u"create"_s)
        return usage(err, u"unknown command %1"_s.arg(command));

    Arguments parsed;
    // The parser sees only the arguments after the command; --param is allowed only for sql and
    // --demo only for create.
    if (const auto problem = parseArguments(args.mid(1), isSql, parsed))
        return usage(err, *problem);
    // create wants just PATH, and sql wants PATH and TEXT, in that order.
    const qsizetype wanted = isSql ? 2 : 1;
    if (parsed.positional.size() != wanted)
        return usage(err, isSql ? u"sql wants PATH and TEXT"_s : u"create wants PATH"_s);
    const QString &path = parsed.positional[0];

    try {
        if (!isSql) {
            createDatabaseFile(path, parsed.password);
            // The demo rows go in through a new connection opened with the same password the file
            // was created with.
            if (parsed.demo)
                fillDemoData(*openDatabase(path, parsed.password));
            out << path << ": created, schema version " << kDbVersion << '\n';
            return kExitOk;
        }
        const auto conn = openDatabase(path, parsed.password);
        // affected starts at -1 and is clamped to 0 for printing if execute leaves it negative.
        qint64 affected = -1;
        const auto rs = runJetSql(conn, parsed.positional[1], parsed.params, &affected);
        // A missing or closed recordset means the statement returned no rows, so the affected
        // count is printed instead.
        if (rs && rs->state() == ado::adStateOpen) {
            printRecordset(*rs, out);
        } else {
            const qint64 n = std::max<qint64>(affected, 0);
            out << n << (n == 1 ? " row affected" : " rows affected") << '\n';
        }
        return kExitOk;
    } catch (const dbc::DbError &e) {
        err << e.message() << '\n';
        return kExitDbError;
    }
}
