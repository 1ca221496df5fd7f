// The item list as the main window's grid reads it (the list query with five lookup fields and a calculated
// one, through the dataset components, the ADO driver and the Jet provider; rows read on in the grid's idle
// blocks, each row's 12 columns and the calculated title taken as their display texts) against a hand-written
// SQLite loop over the same rows that makes the same texts, the lookups resolved from hash maps built before
// the loop.
#include "benchdb.h"
#include "core/jetconnection.h"
#include "core/schema.h"
#include "platform/base/oledate.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/memtable.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {

using bench::bestMs;
using bench::fillItems;
using bench::RawDb;
using bench::Statement;
using bench::Tally;

const int kRows = bench::itemCount();
/// The main window's list columns in its order, and the calculated title.
const QString kGridColumns[] = {u"luRecTp"_s, u"Dt"_s,    u"ODt"_s,      u"N"_s,      u"luDvcTp"_s,
                                u"luBrnd"_s,  u"DvcNm"_s, u"luServTp"_s, u"ClntNm"_s, u"ClntTel"_s,
                                u"luSts"_s,   u"UIN"_s,   u"clcTitle"_s};
constexpr int kScreenRows = 40;    // rows a maximised list shows at once
constexpr int kFirstRows = 256;    // rows the data module's list reads at opening
constexpr int kSmallItems = 10000; // the table the first screen's time is held to

/// Reference rows (the statuses come with the schema) and the items: dates as OLE days, money as reals,
/// texts in Russian, a few Nulls, every lookup key pointing at an existing row.
void fill(const RawDb &db, int items)
{
    db.exec("INSERT INTO DvcTp (DvcTpID, DvcTpNm) VALUES (1, 'Кольцо'), (2, 'Серьги'), (3, 'Цепь'), "
            "(4, 'Брошь'), (5, 'Браслет')");
    db.exec("INSERT INTO Brnd (BrndID, BrndNm) VALUES (1, 'Без марки'), (2, 'Алмаз-Холдинг'), (3, 'Адамас'), "
            "(4, 'Эстет')");
    db.exec("INSERT INTO ServTp (ServTpID, Nm, Code, Loss, TaxSys, TaxTp) VALUES "
            "(1, 'Ремонт', '01', 0, 1, 1), (2, 'Изготовление', '02', 0.5, 1, 1), (3, 'Чистка', '03', 0, 1, 1)");
    fillItems(db, items);
}

/// The list's file of `items` items in `dir` (from the bench cache when it has one).
QString listFile(const QTemporaryDir &dir, int items)
{
    const QString path = dir.filePath(u"gmr-%1.mdb"_s.arg(items));
    bench::makeDatabase(path, u"list-%1"_s.arg(items), [items](const QString &file) {
        createDatabaseFile(file, {});
        fill(RawDb(file), items);
    });
    return path;
}

constexpr int kIdleRows = 8192; // rows the grid reads on in one idle turn

/// The data module's list with its reference tables, as the main window has it after start-up.
struct ListModule
{
    dataset::TConnection DB;
    dataset::TTable tbDvcTp{u"tbDvcTp"_s};
    dataset::TTable tbBrnd{u"tbBrnd"_s};
    dataset::TTable tbSts{u"tbSts"_s};
    dataset::TTable tbServTp{u"tbServTp"_s};
    dataset::TMemTable tbRecTp{u"tbRecTp"_s};
    dataset::TQuery qrLst{u"qrLst"_s};
    qint64 calcCount = 0;

    explicit ListModule(const QString &path)
    {
        setupJetConnection(DB, path);
        const std::pair<dataset::TTable *, QString> tables[] = {
            {&tbDvcTp, u"DvcTp"_s}, {&tbBrnd, u"Brnd"_s}, {&tbSts, u"Sts"_s}, {&tbServTp, u"ServTp"_s}};
        for (const auto &[table, name] : tables) {
            table->SetConnection(&DB);
            table->SetTableName(name);
            table->Open();
        }
        tbRecTp.AddField(u"RecTpID"_s, TFieldType::ftInteger);
        tbRecTp.AddField(u"RecTpNm"_s, TFieldType::ftString, 255);
        tbRecTp.CreateDataSet();
        const QString recTypes[] = {u"Квитанция"_s, u"Карточка изделия"_s, u"Оприходование партии"_s,
                                    u"Списание из партии"_s};
        for (int i = 0; i < 4; ++i)
            tbRecTp.AppendRecord({i + 1, recTypes[i]});

        qrLst.SetConnection(&DB);
        qrLst.SQL = QStringList{
            u"SELECT Dvc.* "_s, u"FROM Dvc "_s,
            u"WHERE (IIf([ClntNm] Is Null,'',[ClntNm]) ALike :pClntNm) AND (IIf([ClntTel] Is Null,'',[ClntTel]) "
            "ALike :pClntTel) AND (IIf([N] Is Null,'',[N]) ALike :pN) AND (IIf([ServTp] Is Null,0,[ServTp]) "
            "ALike :pServTp) AND (IIf([UIN] Is Null,'',[UIN]) ALike :pUIN) AND ((Dvc.Dt)>=:pFDt OR (:pFDt Is "
            "Null)) AND ((Dvc.Dt)<=:pLDt OR (:pLDt Is Null)) "_s,
            QString(), u"ORDER BY Dvc.N DESC;"_s};
        for (const QString &p : {u"pClntNm"_s, u"pClntTel"_s, u"pN"_s, u"pServTp"_s, u"pUIN"_s})
            qrLst.ParamByName(p).Value = u"%"_s;
        qrLst.ParamByName(u"pFDt"_s).Clear();
        qrLst.ParamByName(u"pLDt"_s).Clear();
        qrLst.SetFirstRows(kFirstRows);
        qrLst.AddLookupField(u"luDvcTp"_s, TFieldType::ftString, u"DvcTp"_s, &tbDvcTp, u"DvcTpID"_s, u"DvcTpNm"_s);
        qrLst.AddLookupField(u"luBrnd"_s, TFieldType::ftString, u"Brnd"_s, &tbBrnd, u"BrndID"_s, u"BrndNm"_s);
        qrLst.AddLookupField(u"luSts"_s, TFieldType::ftString, u"LSts"_s, &tbSts, u"StsID"_s, u"StsNm"_s);
        qrLst.AddLookupField(u"luServTp"_s, TFieldType::ftString, u"ServTp"_s, &tbServTp, u"ServTpID"_s, u"Nm"_s);
        qrLst.AddLookupField(u"luRecTp"_s, TFieldType::ftString, u"RecTp"_s, &tbRecTp, u"RecTpID"_s, u"RecTpNm"_s);
        qrLst.AddCalcField(u"clcTitle"_s, TFieldType::ftString, 255);
        qrLst.OnCalcFields = [this](dataset::TDataSet &ds) {
            ++calcCount;
            ds.FieldByName(u"clcTitle"_s)
                .SetAsString(ds.FieldByName(u"N"_s).AsString() + u' ' + ds.FieldByName(u"DvcNm"_s).AsString());
        };
    }
    ~ListModule() { DB.Disconnect(); }
    ListModule(const ListModule &) = delete;
    ListModule &operator=(const ListModule &) = delete;

    /// Opens the list and takes the display texts of the grid's columns of up to `rows` rows, as the grid's
    /// model does (a row by its number, reading on in idle blocks).
    Tally read(int rows)
    {
        Tally t;
        qrLst.Close();
        calcCount = 0;
        qrLst.Open();
        std::vector<const dataset::TField *> columns;
        for (const QString &name : kGridColumns)
            columns.push_back(&qrLst.FieldByName(name));
        for (int row = 0; row < rows; ++row) {
            if (row >= qrLst.RowsInView() && (!qrLst.CanFetchMore() || qrLst.FetchMore(kIdleRows) == 0))
                break;
            const dataset::TDataSet::TRecordScope scope(qrLst, row + 1);
            ++t.rows;
            for (const dataset::TField *f : columns)
                t.addText(f->DisplayText());
        }
        return t;
    }
};

QString columnText(sqlite3_stmt *s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

QHash<qint64, QString> referenceMap(const RawDb &db, const char *sql)
{
    QHash<qint64, QString> map;
    const Statement select(db.handle(), sql);
    while (sqlite3_step(select.get()) == SQLITE_ROW)
        map.insert(sqlite3_column_int64(select.get(), 0), columnText(select.get(), 1));
    return map;
}

/// Stored dates as the grid shows them (the day, and the time unless midnight), each value's text made once:
/// a list's rows repeat their days.
class DateTexts final
{
public:
    QString text(sqlite3_stmt *s, int column)
    {
        if (sqlite3_column_type(s, column) == SQLITE_NULL)
            return {};
        const double value = sqlite3_column_double(s, column);
        auto it = m_texts.constFind(value);
        if (it == m_texts.cend()) {
            const QDateTime at = oledate::toDateTime(value);
            it = m_texts.insert(value, at.time() == QTime(0, 0) ? at.date().toString(u"dd.MM.yyyy"_s)
                                                                : at.toString(u"dd.MM.yyyy hh:mm:ss"_s));
        }
        return *it;
    }

private:
    QHash<double, QString> m_texts;
};

/// The loop a programmer would write by hand: the grid's texts from the native values, lookups from maps
/// filled before the loop.
Tally readBare(const RawDb &db, int rows, int limit = 0)
{
    Tally t;
    const QHash<qint64, QString> dvcTp = referenceMap(db, "SELECT DvcTpID, DvcTpNm FROM DvcTp");
    const QHash<qint64, QString> brnd = referenceMap(db, "SELECT BrndID, BrndNm FROM Brnd");
    const QHash<qint64, QString> sts = referenceMap(db, "SELECT StsID, StsNm FROM Sts");
    const QHash<qint64, QString> servTp = referenceMap(db, "SELECT ServTpID, Nm FROM ServTp");
    const QHash<qint64, QString> recTp = {
        {1, u"Квитанция"_s}, {2, u"Карточка изделия"_s}, {3, u"Оприходование партии"_s}, {4, u"Списание из партии"_s}};
    const QByteArray sql = "SELECT * FROM Dvc ORDER BY N DESC"
                           + (limit > 0 ? " LIMIT " + QByteArray::number(limit) : QByteArray());
    const Statement select(db.handle(), sql.constData());
    sqlite3_stmt *s = select.get();
    const int n = sqlite3_column_count(s);
    const auto columnOf = [&](const char *name) {
        for (int i = 0; i < n; ++i) {
            if (qstrcmp(sqlite3_column_name(s, i), name) == 0)
                return i;
        }
        throw std::runtime_error(name);
    };
    const auto lookup = [s](const QHash<qint64, QString> &map, int column) {
        return sqlite3_column_type(s, column) == SQLITE_NULL ? QString() : map.value(sqlite3_column_int64(s, column));
    };
    const int recTpColumn = columnOf("RecTp"), dtColumn = columnOf("Dt"), oDtColumn = columnOf("ODt"),
              nColumn = columnOf("N"), dvcTpColumn = columnOf("DvcTp"), brndColumn = columnOf("Brnd"),
              nameColumn = columnOf("DvcNm"), servTpColumn = columnOf("ServTp"), clntColumn = columnOf("ClntNm"),
              telColumn = columnOf("ClntTel"), stsColumn = columnOf("LSts"), uinColumn = columnOf("UIN");
    DateTexts dates;
    while (t.rows < rows && sqlite3_step(s) == SQLITE_ROW) {
        ++t.rows;
        t.addText(lookup(recTp, recTpColumn));
        t.addText(dates.text(s, dtColumn));
        t.addText(dates.text(s, oDtColumn));
        const QString number = columnText(s, nColumn);
        t.addText(number);
        t.addText(lookup(dvcTp, dvcTpColumn));
        t.addText(lookup(brnd, brndColumn));
        const QString name = columnText(s, nameColumn);
        t.addText(name);
        t.addText(lookup(servTp, servTpColumn));
        t.addText(columnText(s, clntColumn));
        t.addText(columnText(s, telColumn));
        t.addText(lookup(sts, stsColumn));
        t.addText(columnText(s, uinColumn));
        t.addText(number + u' ' + name);
    }
    return t;
}

bool agree(const char *name, const Tally &ours, const Tally &baseline)
{
    if (ours.rows == baseline.rows && ours.textChars == baseline.textChars && ours.textHash == baseline.textHash)
        return true;
    std::fprintf(stderr, "%s: readers disagree (%lld/%lld rows, %lld/%lld characters)\n", name, ours.rows,
                 baseline.rows, ours.textChars, baseline.textChars);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    try {
        const QTemporaryDir dir;
        const QString path = listFile(dir, kRows);
        const RawDb raw(path);
        ListModule dm(path);

        // What the open list keeps, before anything else is measured: opened, then after every field of
        // every row was read once (the resident memory it adds, against the file's size).
        const double before = bench::residentMb();
        dm.qrLst.Open();
        const double opened = bench::residentMb();
        (void)dm.read(kRows);
        const double readAll = bench::residentMb();
        dm.qrLst.Close();
        std::printf("BENCH dataset_list_memory: ratio %.2f (%.0f MB vs %.0f MB), the open list's memory after "
                    "every field was read vs the file; %.0f MB just opened; %d items, peak resident memory "
                    "%.0f MB\n",
                    (readAll - before) / bench::fileMb(path), readAll - before, bench::fileMb(path), opened - before,
                    kRows, bench::peakResidentMb());

        Tally ours;
        Tally baseline;
        const double oursMs = bestMs([&] { return dm.read(kRows); }, ours);
        const double baseMs = bestMs([&] { return readBare(raw, kRows); }, baseline);
        if (ours.rows != kRows || !agree("dataset_walk", ours, baseline))
            return 1;
        std::printf("BENCH dataset_walk: ratio %.2f (%.1f ms vs %.1f ms), the display texts of the list's 13 "
                    "columns of %d rows\n",
                    oursMs / baseMs, oursMs, baseMs, kRows);

        // The first screen against the hand-written loop over as many rows; lookups and calculations must stay
        // limited to the rows read.
        Tally screen;
        const double screenMs = bestMs([&] { return dm.read(kScreenRows); }, screen);
        Tally limited;
        const double limitMs = bestMs([&] { return readBare(raw, kScreenRows, kScreenRows); }, limited);
        if (screen.rows != kScreenRows || dm.calcCount > kScreenRows || !agree("first screen", screen, limited)) {
            std::fprintf(stderr, "dataset_open_first_screen: %lld rows read, %lld rows calculated\n", screen.rows,
                         dm.calcCount);
            return 1;
        }
        std::printf("BENCH dataset_open_first_screen_vs_limit: ratio %.2f (%.1f ms vs %.1f ms), opening the list "
                    "and reading %d rows vs a bare ORDER BY ... LIMIT %d\n",
                    screenMs / limitMs, screenMs, limitMs, kScreenRows, kScreenRows);
        // Our own first screen at 10,000 items in the same run: its time must not grow with the table.
        ListModule small(listFile(dir, kSmallItems));
        Tally smallScreen;
        const double smallMs = bestMs([&] { return small.read(kScreenRows); }, smallScreen);
        if (smallScreen.rows != kScreenRows)
            return 1;
        std::printf("BENCH dataset_open_first_screen_vs_10k: ratio %.2f (%.1f ms vs %.1f ms), opening the list "
                    "and reading %d rows at %d items vs at %d, both ours\n",
                    screenMs / smallMs, screenMs, smallMs, kScreenRows, kRows, kSmallItems);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dataset_walk: %s\n", e.what());
        return 1;
    }
}
