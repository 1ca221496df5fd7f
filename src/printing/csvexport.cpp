/*
 * Exports reports 6 and 7 as semicolon-separated CSV files. InstallCsvExports registers one shared
 * TCsvExport as the builder of both reports. Each builder call goes through run: it stores the
 * condition in the report module, reads the query through Lines under a busy window, turns the
 * lines into bytes with CsvBytes, and writes them in one step into the Out folder. Lines binds the
 * period, opens the query, converts every field with FldToCsv and then CsvValue, and closes the
 * query on every way out. The constructor sets up both queries once: their SQL, connection, part
 * size and the typed fields report 7 needs.
 */
#include "printing/csvexport.h"

#include "core/busy.h"
#include "core/dm.h"
#include "core/paths.h"
#include "platform/dataset/field.h"
#include "platform/dataset/formatsettings.h"
#include "platform/dataset/params.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/shell.h"
#include "printing/rdm.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {

// Rows read and written between two turns of the messages: a few milliseconds, so the busy window appears when
// due and repaints while a big period is exported.
constexpr int kRowsPerPart = 4096;

// Field names of report 6 in the order they are written, eleven of them, matching the eleven
// headings of kHeader6 one by one; reordering one list without the other shifts the headings
// against the data.
const QStringList kColumns6 = {u"Dt"_s,  u"N"_s,        u"ClntNm"_s,    u"ClntTel"_s,  u"Nm"_s,       u"Nts"_s,
                               u"Wrk"_s, u"WrkCshIn"_s, u"WrkCshOut"_s, u"TMCCshIn"_s, u"TMCCshOut"_s};
// Field names of report 7, eleven, in the order of the headings of kHeader7: the cash line's own
// date and amounts first, then the item the line belongs to.
const QStringList kColumns7 = {u"Dt"_s,   u"WrkCshIn"_s, u"WrkCshOut"_s, u"TMCCshIn"_s, u"TMCCshOut"_s, u"DvcDt"_s,
                               u"DvcN"_s, u"DvcClnt"_s,  u"DvcTel"_s,    u"DvcServ"_s,  u"DvcNts"_s};

// One row per Dvc record with RecTp 1 dated in [pFDt, pLDt). The subqueries give the sum of
// Qnt*Prc over its works, with Null taken as 0. They also give the positive and the negative cash
// amounts tied to its works and to the material movements of its documents, as separate in and out
// columns. The RIGHT JOIN keeps items without a service type, whose Nm stays Null.
const QStringList kRpt6 = {
    u"SELECT Dvc.Dt, Dvc.N, Dvc.ClntNm, Dvc.ClntTel, ServTp.Nm, Dvc.Nts, (SELECT Sum(IIf([DvcWrk]![Qnt] Is Null,0,[DvcWrk]![Qnt])*IIf([DvcWrk]![Prc] Is Null,0,[DvcWrk]![Prc])) AS Amt FROM DvcWrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID])); ) AS Wrk, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM DvcWrk INNER JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((IIf([Amt] Is Null,0,[Amt]))>0));) AS WrkCshIn, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM DvcWrk INNER JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((IIf([Amt] Is Null,0,[Amt]))<0));) AS WrkCshOut, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM (TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc) INNER JOIN Csh ON TMCMv.TMCMvID = Csh.TMCMv WHERE (((IIf([Amt] Is Null,0,[Amt]))>0) AND ((TMCDoc.Dvc)=[Dvc]![DvcID])); ) AS TMCCshIn, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM (TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc) INNER JOIN Csh ON TMCMv.TMCMvID = Csh.TMCMv WHERE (((IIf([Amt] Is Null,0,[Amt]))<0) AND ((TMCDoc.Dvc)=[Dvc]![DvcID])); ) AS TMCCshOut"_s,
    u"FROM ServTp RIGHT JOIN Dvc ON ServTp.ServTpID = Dvc.ServTp"_s,
    u"WHERE (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<:pLDt) AND ((Dvc.RecTp)=1))"_s,
    u"ORDER BY Dvc.Dt;"_s,
};

// One row per cash line dated in the period that is tied to exactly one of a material movement or
// a work (the Xor). LnkWrk and LnkTMC count the items reached through each link. They choose
// whether the amount lands in the work or the material columns, and which item fills the Dvc
// columns. An amount of exactly 0 counts as money received, since the test is >= 0.
const QStringList kRpt7 = {
    u"SELECT Csh.Dt, IIf(([LnkWrk]>0) And ([Amt]>=0),[Amt],Null) AS WrkCshIn, IIf(([LnkWrk]>0) And ([Amt]<0),[Amt],Null) AS WrkCshOut, IIf(([LnkTMC]>0) And ([Amt]>=0),[Amt],Null) AS TMCCshIn, IIf(([LnkTMC]>0) And ([Amt]<0),[Amt],Null) AS TMCCshOut, IIf([LnkWrk]>0,[tbWrkDvc].[Dt],IIf([LnkTMC]>0,[tbTMCDvc].[Dt],Null)) AS DvcDt, IIf([LnkWrk]>0,[tbWrkDvc].[N],IIf([LnkTMC]>0,[tbTMCDvc].[N],Null)) AS DvcN, IIf([LnkWrk]>0,[tbWrkDvc].[ClntNm],IIf([LnkTMC]>0,[tbTMCDvc].[ClntNm],Null)) AS DvcClnt, IIf([LnkWrk]>0,[tbWrkDvc].[ClntTel],IIf([LnkTMC]>0,[tbTMCDvc].[ClntTel],Null)) AS DvcTel, Trim(IIf([LnkWrk]>0,[tbWrkServTp].[Nm],IIf([LnkTMC]>0,[tbTMCServTp].[Nm],Null))) AS DvcServ, IIf([LnkWrk]>0,[tbWrkDvc].[Nts],IIf([LnkTMC]>0,[tbTMCDvc].[Nts],Null)) AS DvcNts, Csh.CshID, (SELECT Count(Dvc.DvcID) AS [Count-DvcID]"_s,
    u"FROM Dvc INNER JOIN DvcWrk ON Dvc.DvcID = DvcWrk.Dvc"_s,
    u"WHERE (((DvcWrk.DvcWrkID)=[Csh]![DvcWrk]));"_s,
    u") AS LnkWrk, (SELECT Count(Dvc.DvcID) AS [Count-DvcID] FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE (((TMCMv.TMCMvID)=[Csh]![TMCMv]));) AS LnkTMC"_s,
    u"FROM ServTp AS tbWrkServTp RIGHT JOIN (ServTp AS tbTMCServTp RIGHT JOIN ((((Csh LEFT JOIN TMCMv ON Csh.TMCMv = TMCMv.TMCMvID) LEFT JOIN (TMCDoc LEFT JOIN Dvc AS tbTMCDvc ON TMCDoc.Dvc = tbTMCDvc.DvcID) ON TMCMv.TMCDoc = TMCDoc.TMCDocID) LEFT JOIN DvcWrk ON Csh.DvcWrk = DvcWrk.DvcWrkID) LEFT JOIN Dvc AS tbWrkDvc ON DvcWrk.Dvc = tbWrkDvc.DvcID) ON tbTMCServTp.ServTpID = tbTMCDvc.ServTp) ON tbWrkServTp.ServTpID = tbWrkDvc.ServTp"_s,
    u"WHERE (((Csh.Dt)>=:pFDt And (Csh.Dt)<:pLDt) AND ((((([Csh].[TMCMv]) Is Not Null)) Xor ((([Csh].[DvcWrk]) Is Not Null)))<>False))"_s,
    u"ORDER BY Csh.Dt;"_s,
};

// Written as it stands, not through CsvValue: its semicolons are the separators of the eleven
// headings.
const QString kHeader6 = u"Дата квит.;№ квит.;Клиент;Тел.;Услуга;Примечание;Стоимость работ;Получено денег(работы);"
                         "Выдано денег (работы);Получено денег(материалы);Выдано денег (материалы)"_s;
const QString kHeader7 = u"Дата;Получено денег(работы);Выдано денег (работы);Получено денег(материалы);"
                         "Выдано денег (материалы);Дата квит.;№ квит.;Клиент;Тел.;Услуга;Примечание"_s;

} // namespace

QString FldToCsv(const dataset::TField &field)
{
    // An invalid variant stands for Null, so a Null field gives an empty cell whatever its type.
    const QVariant v = field.Value();
    if (!v.isValid())
        return {};
    switch (field.DataType()) {
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    // With the line breaks turned into spaces a note no longer forces CsvValue to quote it, and
    // the row stays on one physical line.
    case TFieldType::ftFmtMemo: return v.toString().replace(u'\n', u' ').replace(u'\r', u' ');
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return dataset::formatFloat(QString(), v.toDouble());
    // A currency value is converted by the data module first and then written like the float
    // types.
    case TFieldType::ftCurrency: return dataset::formatFloat(QString(), TDM::VarToCurr(v).toDouble());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: return dataset::formatDateTime(QString(), v.toDateTime());
    // Every other type, strings and integers among them, takes the field's own AsString text.
    default: return field.AsString();
    }
}

namespace {

/// Whether a spreadsheet would read `value` as a formula rather than as text or a number.
bool runsAsFormula(const QString &value)
{
    static const QString starts = u"=+-@\t\r"_s;
    // Plain numbers with either decimal mark and an optional exponent, such as "-12", "+3,5", ".5"
    // or "1e-3", match and stay as they are, so negative amounts are not turned into text.
    static const QRegularExpression number(u"^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"_s);
    // Example: "-5" starts with '-' but matches the number pattern, so it is not a formula.
    // "-5+A1" fails the pattern and is one. An empty value is never a formula.
    return !value.isEmpty() && starts.contains(value.front()) && !number.match(value).hasMatch();
}

} // namespace

QString CsvValue(const QString &value)
{
    // The apostrophe goes in before the quoting test, so when both apply it ends up inside the
    // quotes. For example, =A;B becomes '=A;B and then "'=A;B".
    const QString text = runsAsFormula(value) ? u'\'' + value : value;
    for (const QChar c : text)
        if (c == u';' || c == u'"' || c == u'\r' || c == u'\n')
            return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
    return text;
}

QByteArray CsvBytes(const QStringList &lines)
{
    // The three bytes of the UTF-8 byte-order mark come first, before the header line.
    QByteArray out("\xEF\xBB\xBF");
    for (const QString &line : lines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

TCsvExport::TCsvExport(TRDM &rdm) : m_rdm(rdm)
{
    qrRpt6.SQL = kRpt6;
    qrRpt7.SQL = kRpt7;
    qrRpt6.SetConnection(&rdm.Dm().DB);
    qrRpt7.SetConnection(&rdm.Dm().DB);
    // Both queries get the same part size that Lines uses to space its turns of the messages.
    qrRpt6.SetFirstRows(kRowsPerPart);
    qrRpt7.SetFirstRows(kRowsPerPart);
    // The item's date and note reach report 7 through IIf: read them as the date and memo they are.
    qrRpt7.AddField(u"DvcDt"_s, TFieldType::ftDateTime);
    qrRpt7.AddField(u"DvcNts"_s, TFieldType::ftMemo);
}

void TCsvExport::ShowRpt6(const TRptCnd &cnd)
{
    run(qrRpt6, cnd, 6, kHeader6, kColumns6);
}

void TCsvExport::ShowRpt7(const TRptCnd &cnd)
{
    run(qrRpt7, cnd, 7, kHeader7, kColumns7);
}

QStringList TCsvExport::Lines(dataset::TQuery &q, const TRptCnd &cnd, const QString &header, const QStringList &columns)
{
    QStringList lines{header};
    // The period runs from FDt at midnight, inclusive, to the midnight after LDt, exclusive, so
    // every moment of the last day is included. With FDt equal to LDt, exactly that one day is
    // exported.
    q.Params().ParamByName(u"pFDt"_s).Value = QDateTime(cnd.FDt, QTime(0, 0));
    q.Params().ParamByName(u"pLDt"_s).Value = QDateTime(cnd.LDt.addDays(1), QTime(0, 0));
    // Closes the query on every exit from Lines, including a throw from FieldByName or from a row
    // step, so the next export opens it afresh.
    const struct Closer
    {
        dataset::TQuery &q;
        ~Closer() { q.Close(); }
    } closer{q};
    q.Open();
    std::vector<dataset::TField *> fields;
    // The fields are looked up once before the loop, not once per row.
    for (const QString &name : columns)
        fields.push_back(&q.FieldByName(name));
    QStringList values;
    for (q.First(); !q.Eof(); q.Next()) {
        // lines already holds the header. The first turn therefore comes just before data row
        // 4096, and then every 4096 rows.
        if (lines.size() % kRowsPerPart == 0)
            busy().ProcessMessages(); // the next part is read on by the move past the rows read
        // One list is reused for every row, cleared each time.
        values.clear();
        for (const auto *f : fields)
            values << CsvValue(FldToCsv(*f));
        lines << values.join(u';');
    }
    return lines;
}

void TCsvExport::run(dataset::TQuery &q, const TRptCnd &cnd, int report, const QString &header,
                     const QStringList &columns)
{
    // The condition goes to the report module before the query runs.
    m_rdm.SetCnd(cnd);
    BusyScope wait(u"Обработка...."_s);
    const QByteArray bytes = CsvBytes(Lines(q, cnd, header, columns));
    // The busy window is closed as soon as the bytes are ready, before any message box below is
    // shown.
    wait.end();

    const QString dir = QDir(AppPaths::programDir()).filePath(u"Out"_s);
    // mkpath also succeeds when the folder already exists, and it creates any missing parent
    // folders.
    if (!QDir().mkpath(dir)) {
        gui::boxes().error(nullptr, u"Не удалось создать папку %1."_s.arg(QDir::toNativeSeparators(dir)));
        return;
    }
    // The name carries the time to the second. A second export of the same report within the same
    // second gets the same name and replaces the first file.
    const QString path = QDir(dir).filePath(
        u"gm_rpt%1_%2.csv"_s.arg(report).arg(gui::clock().now().toString(u"yyyy-MM-dd-HH-mm-ss"_s)));
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it only on commit. A failed open, a short
    // write or a failed commit therefore leaves no partial CSV behind, and errorString tells which
    // step failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        gui::boxes().error(
            nullptr, u"Не удалось записать файл %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    const QString text = u"Данные выгружены в файл %1.\nОткрыть файл сейчас?"_s.arg(QDir::toNativeSeparators(path));
    // Yes is the default button; answering No only leaves the file in the Out folder.
    if (gui::boxes().ask(nullptr, gui::BoxKind::Information, text, gui::Button::Yes | gui::Button::No, gui::Button::Yes)
        == gui::Button::Yes)
        gui::shell().openPath(path);
}

void InstallCsvExports(TRDM &rdm)
{
    // Both lambdas hold the shared exporter, so it lives as long as either builder does. The TRDM
    // passed to a builder is ignored because the exporter keeps its own reference.
    auto exports = std::make_shared<TCsvExport>(rdm);
    rdm.SetBuilder(riRpt6, [exports](TRDM &, const TRptCnd &cnd) { exports->ShowRpt6(cnd); });
    rdm.SetBuilder(riRpt7, [exports](TRDM &, const TRptCnd &cnd) { exports->ShowRpt7(cnd); });
}
