// The program's start-up to its main window shown, over the demo database with 100,000 items added,
// against a minimal widgets program that opens the same file and shows a table view of the same query.
#include "benchdb.h"
#include "core/demodata.h"
#include "core/schema.h"
#include "platform/ado/ado.h"
#include "ui/frmmain.h"
#include "ui/startup.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

constexpr int kRows = 100000;

// The list query as the provider runs it with every filter open.
constexpr const char *kListSql =
    "SELECT Dvc.* FROM Dvc WHERE ifnull(ClntNm,'') LIKE '%' AND ifnull(ClntTel,'') LIKE '%' AND "
    "ifnull(N,'') LIKE '%' AND ifnull(ServTp,0) LIKE '%' AND ifnull(UIN,'') LIKE '%' ORDER BY Dvc.N DESC";

/// The baseline's model: every cell read into memory, shown as text.
class RowsModel final : public QAbstractTableModel
{
public:
    explicit RowsModel(sqlite3 *db)
    {
        const Statement select(db, kListSql);
        sqlite3_stmt *s = select.get();
        m_columns = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int i = 0; i < m_columns; ++i) {
                switch (sqlite3_column_type(s, i)) {
                case SQLITE_INTEGER: m_cells.emplace_back(sqlite3_column_int64(s, i)); break;
                case SQLITE_FLOAT: m_cells.emplace_back(sqlite3_column_double(s, i)); break;
                case SQLITE_TEXT:
                    m_cells.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                                                           sqlite3_column_bytes(s, i)));
                    break;
                default: m_cells.emplace_back(); break;
                }
            }
        }
    }
    int rowCount(const QModelIndex & = {}) const override { return int(m_cells.size() / size_t(m_columns)); }
    int columnCount(const QModelIndex & = {}) const override { return m_columns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return m_cells[size_t(index.row()) * size_t(m_columns) + size_t(index.column())];
    }

private:
    int m_columns = 0;
    std::vector<QVariant> m_cells;
};

double baselineMs(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const RawDb db(path);
    RowsModel model(db.handle());
    QTableView view;
    view.setModel(&model);
    view.resize(1180, 720);
    view.show();
    QApplication::processEvents();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (model.rowCount() < kRows)
        throw std::runtime_error("the baseline read too few rows");
    return ms;
}

double startupMs(const QString &programDir)
{
    // Logs in as Admin (no password) as soon as the login window is up.
    QTimer login;
    login.setInterval(1);
    QObject::connect(&login, &QTimer::timeout, &login, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            if (auto *ok = modal->findChild<QPushButton *>(u"btOk"_s))
                ok->click();
    });
    login.start();
    QElapsedTimer timer;
    timer.start();
    double ms = -1;
    const int code = RunGmr({.ProgramDir = programDir, .MainShown = [&](TfrmMain &frm) {
                                 QApplication::processEvents();
                                 ms = double(timer.nsecsElapsed()) / 1e6;
                                 QTimer::singleShot(0, &frm, [&frm] { frm.close(); });
                             }});
    if (code != 0 || ms < 0)
        throw std::runtime_error("the program did not reach its main window");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    const QApplication app(argc, argv);
    try {
        const QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
        const QString programDir = home.filePath(u"program"_s);
        QDir().mkpath(programDir);
        const QString path = QDir(programDir).filePath(u"gmr.mdb"_s);
        createDatabaseFile(path, {});
        fillDemoData(*openDatabase(path, {}));
        fillItems(RawDb(path), kRows);

        double ours = std::numeric_limits<double>::max();
        double base = std::numeric_limits<double>::max();
        for (int run = 0; run < 3; ++run) {
            ours = std::min(ours, startupMs(programDir));
            base = std::min(base, baselineMs(path));
        }
        std::printf("BENCH startup: ratio %.2f (%.1f ms vs %.1f ms)\n", ours / base, ours, base);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "startup: %s\n", e.what());
        return 1;
    }
    return 0;
}
