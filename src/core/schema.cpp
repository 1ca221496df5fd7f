#include "core/schema.h"
#include "core/transaction.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetprovider.h"

#include <QFile>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Column order follows the tables as the program reads them with "SELECT *" (Csh keeps its links last,
// as its update statements and the cash report list them). Names starting with '_' are bracketed:
// Jet takes them bare only inside the program's own statements.
const QString kTables[] = {
    u"CREATE TABLE Dvc (DvcID COUNTER PRIMARY KEY, Dt DATETIME, N TEXT(255), ClntNm TEXT(255), "
    "ClntTel TEXT(255), ClntAdr TEXT(255), ClntEml TEXT(255), DvcNm TEXT(255), DmgNm MEMO, Nts MEMO, "
    "LSts LONG NOT NULL, Wrnt LONG, DvcTp LONG, Brnd LONG, PNts MEMO, WrntBgn DATETIME, WrntEnd DATETIME, "
    "ODt DATETIME, ServTp LONG, RecTp LONG, UIN TEXT(255), PrcIn CURRENCY, PrtQnt LONG, PrtIn LONG)"_s,
    u"CREATE TABLE TMCDoc (TMCDocID COUNTER PRIMARY KEY, Dvc LONG, Dt DATETIME, N TEXT(255), Nts MEMO, "
    "[_Dt] DATETIME, [_Usr] TEXT(255))"_s,
    u"CREATE TABLE TMCMv (TMCMvID COUNTER PRIMARY KEY, TMCDoc LONG NOT NULL, TMC LONG NOT NULL, "
    "IQnt DOUBLE, IBQnt DOUBLE, Qnt DOUBLE, BQnt DOUBLE, InArt DOUBLE, Rmd DOUBLE, Loss DOUBLE, "
    "PrcIn DOUBLE, PrcOut DOUBLE, CurPrcIn CURRENCY, Dsc LONG, Nts TEXT(255), [_Dt] DATETIME, "
    "[_Usr] TEXT(255))"_s,
    // A Jet yes/no column holds no Null: a row inserted without it reads False.
    u"CREATE TABLE DvcWrk (DvcWrkID COUNTER PRIMARY KEY, Dvc LONG NOT NULL, Wrk LONG NOT NULL, "
    "Prc CURRENCY, Qnt DOUBLE, Dsc LONG, Foto YESNO NOT NULL DEFAULT False, Nts TEXT(255), "
    "Cntnt TEXT(255), [_Usr] TEXT(255), [_Dt] DATETIME)"_s,
    u"CREATE TABLE Csh (CshID COUNTER PRIMARY KEY, Dvc LONG, Dt DATETIME, Amt CURRENCY, Nts TEXT(255), "
    "[_Dt] DATETIME, [_Usr] TEXT(255), TMCMv LONG, DvcWrk LONG)"_s,
    u"CREATE TABLE DocADt (DocADtID COUNTER PRIMARY KEY, DocID LONG, ADtID LONG, Vle TEXT(255))"_s,
    u"CREATE TABLE GrpDoc (GrpDocID COUNTER PRIMARY KEY, Dt DATETIME, N TEXT(255), ClntID LONG)"_s,
    u"CREATE TABLE GrpDocRec (GrpDocRecID COUNTER PRIMARY KEY, GrpDocID LONG, DocID LONG)"_s,
    u"CREATE TABLE Clnt (ClntID COUNTER PRIMARY KEY, Nm TEXT(255), INN TEXT(255), OGRN TEXT(255), "
    "Adr TEXT(255), Tel TEXT(255), Eml TEXT(255), WWW TEXT(255), slf LONG NOT NULL, AddDate DATETIME)"_s,
    u"CREATE TABLE DvcTp (DvcTpID COUNTER PRIMARY KEY, DvcTpNm TEXT(255))"_s,
    u"CREATE TABLE Brnd (BrndID COUNTER PRIMARY KEY, BrndNm TEXT(255))"_s,
    u"CREATE TABLE Unt (UntID COUNTER PRIMARY KEY, UntNm TEXT(255))"_s,
    u"CREATE TABLE Sts (StsID LONG PRIMARY KEY, StsNm TEXT(255))"_s,
    u"CREATE TABLE ServTp (ServTpID COUNTER PRIMARY KEY, Nm TEXT(255), Code TEXT(255), Loss DOUBLE, "
    "TaxSys LONG, TaxTp LONG)"_s,
    u"CREATE TABLE ADt (ADtID COUNTER PRIMARY KEY, ADtNm TEXT(255))"_s,
    u"CREATE TABLE TMC (TMCID COUNTER PRIMARY KEY, TMCArt TEXT(255), TMCNm TEXT(255), UpID LONG NOT NULL, "
    "IsFld LONG NOT NULL, Dsc TEXT(255), Unt LONG, Ratio DOUBLE, ClsID LONG, PrcIn CURRENCY, "
    "PrcOut CURRENCY)"_s,
    u"CREATE TABLE Wrk (WrkID COUNTER PRIMARY KEY, WrkNm TEXT(255), WrkArt TEXT(255), WrkPrc DOUBLE, "
    "UpID LONG NOT NULL, IsFld LONG NOT NULL)"_s,
    u"CREATE TABLE PrcTMC (PrcTMCID COUNTER PRIMARY KEY, TMC LONG, DvcTp LONG, PrcIn CURRENCY, "
    "PrcOut CURRENCY)"_s,
    u"CREATE TABLE PrcWrk (PrcWrkID COUNTER PRIMARY KEY, DvcTp LONG, Prc CURRENCY)"_s,
    u"CREATE TABLE Usr (UsrID COUNTER PRIMARY KEY, UsrNm TEXT(255), UsrPwd TEXT(255), UsrPrm MEMO, "
    "SubDiv LONG, Enabled YESNO NOT NULL DEFAULT True)"_s,
    u"CREATE TABLE UsrSthPrm (Usr LONG, Sth LONG, Prm TEXT(255))"_s,
    u"CREATE TABLE Cfg (CfgID COUNTER PRIMARY KEY, Data MEMO, DocCntr LONG)"_s,
    u"CREATE TABLE DBInfo (DBVer TEXT(255), UChk LONGBINARY, UChkDt DATETIME)"_s,
};

struct IndexDef
{
    QString table;
    QString name;
    QString create;
};

// The item list reads Dvc in the order of N (descending, the column's case-blind order). The clients book
// reads the clients (slf = 0) in the order of Nm and the own requisites (slf = 1) are found among them:
// both without reading the table.
const IndexDef kIndexes[] = {
    {u"Dvc"_s, u"DvcN"_s, u"CREATE INDEX DvcN ON Dvc (N)"_s},
    {u"Clnt"_s, u"ClntNm"_s, u"CREATE INDEX ClntNm ON Clnt (slf, Nm)"_s},
};

// Status names are the installation's data; these fit what the item rules make of each id: 1-3 open
// and 4 issued for receipts, 5 handed over and 6 sold for item cards and write-offs.
const QString kRows[] = {
    u"INSERT INTO Sts (StsID, StsNm) VALUES (1, 'Принят')"_s,
    u"INSERT INTO Sts (StsID, StsNm) VALUES (2, 'В работе')"_s,
    u"INSERT INTO Sts (StsID, StsNm) VALUES (3, 'Готов')"_s,
    u"INSERT INTO Sts (StsID, StsNm) VALUES (4, 'Выдан')"_s,
    u"INSERT INTO Sts (StsID, StsNm) VALUES (5, 'Передан')"_s,
    u"INSERT INTO Sts (StsID, StsNm) VALUES (6, 'Продан')"_s,
    u"INSERT INTO Cfg (Data, DocCntr) VALUES (Null, Null)"_s,
    u"INSERT INTO DBInfo (DBVer) VALUES ('%1')"_s.arg(QLatin1StringView(kDbVersion)),
    // UsrPrm "01": the users-window right alone, which the built-in user always has.
    u"INSERT INTO Usr (UsrNm, UsrPwd, UsrPrm, Enabled) VALUES ('Admin', Null, '01', True)"_s,
    u"INSERT INTO Clnt (Nm, slf) VALUES ('Наша организация', 1)"_s,
    u"INSERT INTO TMC (TMCNm, UpID, IsFld, ClsID) VALUES ('ДМ', 0, 1, -3)"_s,
    u"INSERT INTO TMC (TMCNm, UpID, IsFld, ClsID) VALUES ('ДК', 0, 1, -2)"_s,
    u"INSERT INTO TMC (TMCNm, UpID, IsFld, ClsID) VALUES ('Изделия', 0, 1, -1)"_s,
};

/// Removes a half-made database file (and SQLite's side files) unless dismissed.
class RemoveOnFailure final
{
public:
    explicit RemoveOnFailure(QString path) : m_path(std::move(path)) {}
    RemoveOnFailure(const RemoveOnFailure &) = delete;
    RemoveOnFailure &operator=(const RemoveOnFailure &) = delete;
    ~RemoveOnFailure()
    {
        if (m_armed) {
            for (const auto &suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s})
                QFile::remove(m_path + suffix);
        }
    }
    void dismiss() { m_armed = false; }

private:
    QString m_path;
    bool m_armed = true;
};

QString quoteIfNeeded(const QString &value)
{
    const bool plain = !value.contains(u';') && !value.contains(u'"') && !value.contains(u'\'')
                       && value.trimmed() == value;
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace

void createSchema(ado::Connection &conn)
{
    Transaction transaction(conn);
    for (const QString &sql : kTables)
        conn.execute(sql, nullptr, ado::adExecuteNoRecords);
    for (const IndexDef &index : kIndexes)
        conn.execute(index.create, nullptr, ado::adExecuteNoRecords);
    for (const QString &sql : kRows)
        conn.execute(sql, nullptr, ado::adExecuteNoRecords);
    transaction.commit();
}

void createMissingIndexes(ado::Connection &conn)
{
    for (const IndexDef &index : kIndexes) {
        bool found = false;
        const auto rs = conn.openSchema(ado::adSchemaIndexes);
        for (; !found && !rs->eof(); rs->moveNext()) {
            found = rs->fields().item(u"INDEX_NAME"_s).value().toString().compare(index.name, Qt::CaseInsensitive) == 0
                    && rs->fields().item(u"TABLE_NAME"_s).value().toString().compare(index.table, Qt::CaseInsensitive)
                           == 0;
        }
        if (!found)
            conn.execute(index.create, nullptr, ado::adExecuteNoRecords);
    }
}

QString connectionString(const QString &path, const QString &password)
{
    return u"Provider=%1;Data Source=%2;Persist Security Info=False;Jet OLEDB:Database Password=%3;"_s.arg(
        QLatin1StringView(ado::jet::kProviderName), quoteIfNeeded(path), quoteIfNeeded(password));
}

std::shared_ptr<ado::Connection> openDatabase(const QString &path, const QString &password)
{
    ado::jet::registerJetProvider();
    auto conn = ado::Connection::create();
    conn->open(connectionString(path, password));
    return conn;
}

void createDatabaseFile(const QString &path, const QString &password)
{
    ado::jet::registerJetProvider();
    ado::jet::createDatabase(path, password); // throws for an existing file, which is then left alone
    RemoveOnFailure cleanup(path);
    {
        const auto conn = openDatabase(path, password);
        createSchema(*conn);
        conn->close();
    }
    cleanup.dismiss();
}

QString readDbVersion(ado::Connection &conn)
{
    const auto rs = conn.execute(u"SELECT DBVer FROM DBInfo"_s);
    if (!rs || rs->state() != ado::adStateOpen || rs->eof())
        return {};
    const OleVariant &value = rs->fields().item(0).value();
    return value.isEmptyOrNull() ? QString() : value.toString();
}
