#include "monkey/dbrules.h"

#include "monkey/statement.h"

#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

/// A link column and the table whose key it names (the key is the table's name and "ID").
struct Link
{
    const char *table;
    const char *column;
    const char *target;
    /// Empty: the named row must exist. Else why the link may name a row no longer there.
    const char *dangles = "";
};

// The list's delete removes the item's row alone (no cascade): its lines keep naming it.
constexpr const char *kItemDeletedAlone = "an item deleted from the list leaves its lines behind";
// The program keeps the links itself, and the reference books delete an element in use after their question
// alone ("Удалить <name> ?"): the lines keep naming it.
constexpr const char *kElementDeleted = "a reference book deletes an element still in use";
// Deleting a material or work line leaves the money lines linked to it; the card's link text shows the prefix
// alone for a line it does not find.
constexpr const char *kLineDeleted = "a deleted material or work line leaves its money lines behind";

const Link kLinks[] = {
    {"TMCDoc", "Dvc", "Dvc", kItemDeletedAlone},
    {"TMCMv", "TMCDoc", "TMCDoc"},
    {"TMCMv", "TMC", "TMC", kElementDeleted},
    {"DvcWrk", "Dvc", "Dvc", kItemDeletedAlone},
    {"DvcWrk", "Wrk", "Wrk", kElementDeleted},
    // A money line may link to nothing (Null); what it names exists.
    {"Csh", "Dvc", "Dvc", kItemDeletedAlone},
    {"Csh", "TMCMv", "TMCMv", kLineDeleted},
    {"Csh", "DvcWrk", "DvcWrk", kLineDeleted},
    {"DocADt", "DocID", "Dvc", kItemDeletedAlone},
    {"DocADt", "ADtID", "ADt", kElementDeleted},
    {"GrpDocRec", "GrpDocID", "GrpDoc"},
    {"GrpDocRec", "DocID", "Dvc", kItemDeletedAlone},
    {"UsrSthPrm", "Usr", "Usr"},
};

/// The tables whose rows a person deletes one at a time in a grid over them; the rows of the others go with
/// their owner's row (a document's lines, an item's material documents).
const char *const kDeletedOneByOne[] = {"Dvc",   "GrpDoc", "Csh", "TMCMv", "DvcWrk", "Usr",    "Clnt",
                                        "DvcTp", "Brnd",   "Unt", "ADt",   "ServTp", "PrcTMC", "PrcWrk"};

/// The columns a rule compares from step to step, by table; every watched table's keys are kept.
const std::map<QString, QString> kWatched = {
    {u"Dvc"_s, u"RecTp, Dt, N, LSts, ODt IS NOT NULL"_s},
    {u"Clnt"_s, u"Nm, INN, OGRN, Adr, Tel, Eml, WWW, slf, AddDate"_s},
    {u"TMCMv"_s, u"[_Dt], coalesce(BQnt, 0), coalesce(InArt, 0), coalesce(Rmd, 0), coalesce(Loss, 0)"_s},
    {u"DvcWrk"_s, u"[_Dt]"_s},
    {u"Csh"_s, u"[_Dt]"_s},
    {u"TMCDoc"_s, u"[_Dt]"_s},
    {u"GrpDoc"_s, QString()},
    {u"Usr"_s, QString()},
    {u"DvcTp"_s, QString()},
    {u"Brnd"_s, QString()},
    {u"Unt"_s, QString()},
    {u"ADt"_s, QString()},
    {u"ServTp"_s, QString()},
    {u"TMC"_s, QString()},
    {u"Wrk"_s, QString()},
    {u"PrcTMC"_s, QString()},
    {u"PrcWrk"_s, QString()},
};

/// The tables whose rows carry the audit stamp of their last write first among the watched columns.
const std::set<QString> kStamped = {u"TMCMv"_s, u"DvcWrk"_s, u"Csh"_s, u"TMCDoc"_s};

// Record types and the statuses their rules set the issue date by.
constexpr int kReceipt = 1;
constexpr int kItemCard = 2;
constexpr int kBatch = 3;
constexpr int kWriteOff = 4;

/// A receipt number of the default format: the year's last two digits, a dash, the counter.
const QRegularExpression kYearNumber(u"^(\\d\\d)-\\d+$"_s);

/// A stored date (days since 30 December 1899) as its day; a stored text value converts too.
QDate storedDay(const QString &value)
{
    bool ok = false;
    const double days = value.toDouble(&ok);
    return ok ? QDate(1899, 12, 30).addDays(qint64(std::floor(days))) : QDate();
}

double round2(double x)
{
    return std::nearbyint(x / 0.01) * 0.01;
}

/// A link naming a row that does not exist, unless the link may dangle and the row was deleted in the run.
std::optional<Failure> brokenLink(sqlite3 *db, const std::map<QString, std::set<qint64>> &gone)
{
    for (const Link &link : kLinks) {
        Statement q(db, u"SELECT DISTINCT a.%2 FROM %1 a WHERE a.%2 IS NOT NULL AND NOT EXISTS "
                        "(SELECT 1 FROM %3 b WHERE b.%3ID = a.%2)"_s.arg(QLatin1StringView(link.table),
                                                                         QLatin1StringView(link.column),
                                                                         QLatin1StringView(link.target)));
        const auto deleted = gone.find(QString::fromLatin1(link.target));
        while (q.step()) {
            const qint64 key = q.integer(0);
            if (*link.dangles && deleted != gone.end() && deleted->second.contains(key))
                continue;
            return Failure{u"link"_s, u"%1.%2 = %3 names no %4 row"_s
                                          .arg(QLatin1StringView(link.table), QLatin1StringView(link.column))
                                          .arg(key)
                                          .arg(QLatin1StringView(link.target))};
        }
    }
    return std::nullopt;
}

/// A material line written: its issued grams are what went into the item, the remainder and the loss, to
/// the cent (item cards' lines, mode 7, are not rounded, hence the margin).
std::optional<Failure> unbalanced(qint64 key, const QStringList &v)
{
    const double bqnt = v.value(1).toDouble(), inArt = v.value(2).toDouble(), rmd = v.value(3).toDouble(),
                 loss = v.value(4).toDouble();
    const double expected = inArt + rmd + round2(loss * inArt / 100);
    if (std::fabs(bqnt - expected) <= 0.01 + 1e-9)
        return std::nullopt;
    return Failure{u"balance"_s, u"material line %1: BQnt %2 is not InArt %3 + Rmd %4 + loss at %5%"_s.arg(key)
                                     .arg(bqnt)
                                     .arg(inArt)
                                     .arg(rmd)
                                     .arg(loss)};
}

/// An item written: its issue date as its record type and status want it.
std::optional<Failure> wrongIssueDate(qint64 key, const QStringList &v)
{
    const int type = v.value(0).toInt(), status = v.value(3).toInt();
    const bool issued = v.value(4) == u"1"_s;
    std::optional<bool> wanted;
    if (type == kReceipt && status >= 1 && status <= 3)
        wanted = false;
    else if (type == kReceipt && status == 4)
        wanted = true;
    else if ((type == kItemCard || type == kWriteOff) && status == 1)
        wanted = false;
    else if ((type == kItemCard || type == kWriteOff) && (status == 5 || status == 6))
        wanted = true;
    else if (type == kBatch)
        wanted = false;
    else if (type == kWriteOff)
        wanted = true;
    if (!wanted || *wanted == issued)
        return std::nullopt;
    return Failure{u"status"_s, u"item %1 (%2) of record type %3 in status %4 %5 an issue date"_s.arg(key)
                                    .arg(v.value(2))
                                    .arg(type)
                                    .arg(status)
                                    .arg(issued ? u"has"_s : u"lacks"_s)};
}

} // namespace

std::optional<Failure> DbRules::check(sqlite3 *db, const StepContext &step)
{
    try {
        return checkRows(db, step);
    } catch (const std::runtime_error &e) {
        return Failure{u"database"_s, QString::fromUtf8(e.what())};
    }
}

std::optional<Failure> DbRules::checkRows(sqlite3 *db, const StepContext &step)
{
    std::map<QString, std::map<qint64, QString>> rows;
    for (const auto &[table, columns] : kWatched) {
        Statement q(db, u"SELECT %1ID%2 FROM %1"_s.arg(table, columns.isEmpty() ? QString() : u", "_s + columns));
        auto &byKey = rows[table];
        while (q.step()) {
            QStringList values;
            for (int i = 1; i < q.columns(); ++i)
                values << (q.null(i) ? u"\x01"_s : q.text(i));
            byKey[q.integer(0)] = values.join(u'\x02');
        }
    }
    const bool first = m_rows.empty();
    std::swap(m_rows, rows);
    const auto &before = rows;
    for (const auto &[table, old] : before) {
        for (const auto &[key, values] : old) {
            if (!m_rows[table].contains(key))
                m_gone[table].insert(key);
        }
    }
    if (auto broken = brokenLink(db, m_gone))
        return broken;
    if (first)
        return std::nullopt;
    const auto fields = [](const QString &joined) { return joined.split(u'\x02'); };
    const auto isToday = [&](const QDate &day) { return day == step.dayBefore || day == step.dayAfter; };
    const QString years = u"%1 or %2"_s.arg(step.dayBefore.year() % 100, 2, 10, QChar(u'0'))
                              .arg(step.dayAfter.year() % 100, 2, 10, QChar(u'0'));
    for (const auto &[table, now] : m_rows) {
        const auto &old = before.at(table);
        // A delete: only the highlighted row of its grid, and only one.
        std::set<qint64> deleted;
        for (const auto &[key, values] : old) {
            if (!now.contains(key))
                deleted.insert(key);
        }
        const auto highlighted = step.highlighted.find(table);
        if (!deleted.empty() && highlighted != step.highlighted.end()
            && std::find(std::begin(kDeletedOneByOne), std::end(kDeletedOneByOne), table) != std::end(kDeletedOneByOne)
            && (deleted.size() != 1 || !highlighted->second.contains(*deleted.begin()))) {
            QStringList gone, shown;
            for (qint64 k : deleted)
                gone << QString::number(k);
            for (qint64 k : highlighted->second)
                shown << QString::number(k);
            return Failure{u"delete"_s, u"%1 rows %2 deleted while row %3 was highlighted"_s.arg(
                                            table, gone.join(u", "_s), shown.join(u", "_s))};
        }
        for (const auto &[key, values] : now) {
            const auto was = old.find(key);
            const QStringList v = fields(values);
            const bool written = was == old.end() || was->second != values;
            if (written && table == u"TMCMv"_s) {
                if (auto broken = unbalanced(key, v))
                    return broken;
            }
            if (written && table == u"Dvc"_s) {
                if (auto broken = wrongIssueDate(key, v))
                    return broken;
            }
            // Dates the program sets itself: the audit stamp of a line written now, a new client's add date.
            if (kStamped.contains(table) && written && v.value(0) != u"\x01"_s
                && (was == old.end() || fields(was->second).value(0) != v.value(0)) && !isToday(storedDay(v[0])))
                return Failure{u"date"_s,
                               u"%1 row %2 was stamped %3 on %4"_s.arg(table).arg(key).arg(
                                   storedDay(v[0]).toString(u"dd.MM.yyyy"_s), step.dayAfter.toString(u"dd.MM.yyyy"_s))};
            if (table == u"Clnt"_s && was == old.end() && v.value(8) != u"\x01"_s && !isToday(storedDay(v.value(8))))
                return Failure{u"date"_s, u"client %1 was added on %2"_s.arg(key).arg(
                                              storedDay(v.value(8)).toString(u"dd.MM.yyyy"_s))};
            if (table == u"Dvc"_s) {
                const QStringList w = was == old.end() ? QStringList() : fields(was->second);
                const QString number = v.value(2);
                const bool numbered = w.isEmpty() || w.value(2).isEmpty() || w.value(2) == u"\x01"_s;
                if (const auto m = kYearNumber.match(number); m.hasMatch() && numbered && number != w.value(2)) {
                    const int yy = m.captured(1).toInt();
                    if (yy != step.dayBefore.year() % 100 && yy != step.dayAfter.year() % 100)
                        return Failure{u"number"_s,
                                       u"item %1 was numbered %2 in a year ending in %3"_s.arg(key).arg(number, years)};
                }
                if (step.restricted && !w.isEmpty() && w.value(0) == u"1"_s && v.value(0) == u"1"_s
                    && (w.value(1) != v.value(1) || (!numbered && w.value(2) != v.value(2))))
                    return Failure{u"rights"_s, u"the restricted user changed receipt %1's accept date or number "
                                                "(%2 → %3)"_s.arg(key)
                                                    .arg(w.join(u' '), v.join(u' '))};
            }
            // The own company's requisites (slf) are a book of their own, not the clients book.
            if (step.restricted && table == u"Clnt"_s && was != old.end() && was->second != values
                && v.value(7) == u"0"_s)
                return Failure{u"rights"_s, u"the restricted user changed client %1"_s.arg(key)};
        }
        if (step.restricted) {
            for (qint64 key : deleted) {
                if (table == u"Clnt"_s)
                    return Failure{u"rights"_s, u"the restricted user deleted client %1"_s.arg(key)};
                if (table == u"Dvc"_s && fields(old.at(key)).value(0) == u"1"_s)
                    return Failure{u"rights"_s, u"the restricted user deleted receipt %1"_s.arg(key)};
            }
        }
    }
    return std::nullopt;
}

} // namespace monkey
