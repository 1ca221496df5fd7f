// Opening the data module and reading the list's first page against a bare SQLite loop over the list's rows.
#include "core/dm.h"
#include "core/paths.h"
#include "core/schema.h"
#include "platform/base/oledate.h"
#include "platform/gui/messageboxes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 3;
constexpr int kPage = 40;  // rows of the list a window shows at once

/// The sqlite3 handle of the bench, closed on every way out.
class RawDb final
{
public:
    explicit RawDb(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;
    ~RawDb() { sqlite3_close(m_db); }

    sqlite3 *handle() const { return m_db; }
    void exec(const char *sql) const
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

private:
    sqlite3 *m_db = nullptr;
};

class Statement final
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

void bindText(sqlite3_stmt *stmt, int index, const QByteArray &utf8)
{
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

/// Rows as the program stores them: dates as OLE days, money as reals, texts in Russian, a few Nulls.
void fill(const RawDb &db)
{
    db.exec("BEGIN");
    const Statement insert(db.handle(),
                           "INSERT INTO Dvc (Dt, N, ClntNm, ClntTel, ClntAdr, DvcNm, DmgNm, Nts, LSts, DvcTp, ODt, "
                           "ServTp, RecTp, UIN, PrcIn, PrtQnt) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                           "?12, ?13, ?14, ?15, ?16)");
    const double firstDay = oledate::fromDate(QDate(2020, 1, 1));
    const QByteArray names[] = {"Иванов Пётр", "Петрова Анна", "Сидоров Илья", "Кузнецова Мария"};
    const QByteArray items[] = {"Кольцо обручальное", "Серьги с фианитом", "Цепь плетение бисмарк", "Брошь"};
    sqlite3_stmt *s = insert.get();
    for (int i = 0; i < kRows; ++i) {
        sqlite3_reset(s);
        const double day = firstDay + i / 50;
        sqlite3_bind_double(s, 1, day);
        bindText(s, 2, QByteArray::number(20 + i / 20000) + '-' + QByteArray::number(i).rightJustified(5, '0'));
        bindText(s, 3, names[i % 4]);
        bindText(s, 4, "+7 900 " + QByteArray::number(1000000 + i));
        bindText(s, 5, "г. Москва, ул. Ленина, д. " + QByteArray::number(i % 200));
        bindText(s, 6, items[i % 4]);
        bindText(s, 7, "Царапины на шинке, требуется полировка и проверка закрепки камней");
        if (i % 3 == 0)
            sqlite3_bind_null(s, 8);
        else
            bindText(s, 8, "Клиент просил позвонить");
        sqlite3_bind_int(s, 9, 1 + i % 4);
        sqlite3_bind_int(s, 10, 1 + i % 5);
        if (i % 2 == 0)
            sqlite3_bind_null(s, 11);
        else
            sqlite3_bind_double(s, 11, day + 7);
        sqlite3_bind_int(s, 12, 1 + i % 3);
        sqlite3_bind_int(s, 13, 1 + i % 4);
        bindText(s, 14, QByteArray::number(1000000000000000LL + i));
        sqlite3_bind_double(s, 15, double(i % 100000) / 4.0);
        sqlite3_bind_int(s, 16, i % 10);
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
    }
    db.exec("COMMIT");
}

/// What a reader saw, so that neither loop can be optimised away.
struct Tally {
    qint64 rows = 0;
    qint64 textChars = 0;
    QString firstN;
};

/// A box during the bench is a failure: printed, never shown.
class PrintedBoxes final : public gui::MessageBoxes
{
public:
    gui::Button exec(QWidget *, const gui::Box &box) override
    {
        std::fprintf(stderr, "dm_open: %s\n", qPrintable(box.text));
        failed = true;
        return gui::Button::Ok;
    }
    bool failed = false;
};

Tally openAndReadPage(TDM &dm)
{
    Tally t;
    if (!dm.OpenDB())
        throw std::runtime_error("the data module did not open");
    dataset::TDataSet &list = dm.qrLst;
    t.firstN = list.FieldByName(u"N"_s).AsString();
    for (list.First(); !list.Eof() && t.rows < kPage; list.Next()) {
        ++t.rows;
        for (int i = 0; i < list.FieldCount(); ++i)
            t.textChars += list.Fields(i).DisplayText().size();
    }
    return t;
}

Tally readBare(const RawDb &db)
{
    Tally t;
    const Statement select(db.handle(), "SELECT * FROM Dvc ORDER BY N DESC");
    sqlite3_stmt *s = select.get();
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (t.rows == 0)
            t.firstN = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 2)));
        ++t.rows;
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(s, i) == SQLITE_TEXT) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                t.textChars += QString::fromUtf8(text, sqlite3_column_bytes(s, i)).size();
            }
        }
    }
    return t;
}

/// Best of `kRuns` wall times in milliseconds.
double bestMs(const std::function<Tally()> &read, Tally &seen)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        seen = read();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    PrintedBoxes boxes;
    const gui::ScopedBoxes boxesInstalled(boxes);
    try {
        const QTemporaryDir dir;
        const QTemporaryDir configDir;
        AppPaths::init(dir.path(), configDir.path());
        createDatabaseFile(AppPaths::dbPath(), {});
        const RawDb raw(AppPaths::dbPath());
        fill(raw);

        TDM dm;
        dm.PasswordSetting = [] { return QString(); };
        dm.Terminate = [](int) {};
        Tally ours;
        Tally baseline;
        // Every run re-opens: OpenDB closes the connection first.
        const double oursMs = bestMs([&] { return openAndReadPage(dm); }, ours);
        const double baseMs = bestMs([&] { return readBare(raw); }, baseline);
        dm.CloseDB();
        if (boxes.failed || ours.rows != kPage || baseline.rows != kRows || ours.firstN != baseline.firstN) {
            std::fprintf(stderr, "dm_open: readers disagree (%lld/%lld rows, first %s/%s)\n", ours.rows,
                         baseline.rows, qPrintable(ours.firstN), qPrintable(baseline.firstN));
            return 1;
        }
        std::printf("BENCH dm_open: ratio %.2f (%.1f ms vs %.1f ms)\n", oursMs / baseMs, oursMs, baseMs);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dm_open: %s\n", e.what());
        return 1;
    }
    return 0;
}
