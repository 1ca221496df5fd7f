// The reference-book windows over large tables, each against a plain Qt baseline in the same run:
// - the materials tree window opening on 2,000 folders five levels deep, against one SELECT of all folders
//   (bare SQLite) built into a QTreeWidget in memory;
// - the clients window opening over 100,000 clients, against a plain QTableView over a plain model of the
//   same rows.
#include "benchdm.h"
#include "ui/frmhdbk.h"
#include "ui/frmtreehb.h"
#include "ui/refbooks.h"
#include "core/usrprm.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each measurement keeps the fastest of the runs.
constexpr int kRuns = 5;
constexpr int kLevels = 5;
constexpr int kFoldersPerLevel = 400; // 5 × 400 = 2,000 folders
const int kClients = bench::itemCount();
// With two elements per folder, the tree holds 4,000 elements besides its 2,000 folders.
constexpr int kElementsPerFolder = 2;

/// 2,000 folders under the class folder "ДМ", five levels deep, each with a couple of elements.
void fillFolders(const bench::RawDb &db)
{
    db.exec("BEGIN");
    const bench::Statement insert(db.handle(),
                                  "INSERT INTO TMC (TMCNm, TMCArt, UpID, IsFld, ClsID) VALUES (?1, ?2, ?3, ?4, ?5)");
    sqlite3_stmt *s = insert.get();
    // The first level hangs under the row with key 1.
    std::vector<qint64> previous{1};
    for (int level = 0; level < kLevels; ++level) {
        std::vector<qint64> current;
        for (int i = 0; i < kFoldersPerLevel; ++i) {
            // Parents are taken in turn. On level 0 the single parent takes all 400 folders. On
            // later levels there are 400 parents for 400 folders, so folder i goes under the
            // previous level's folder i, and each folder has one child folder.
            const qint64 parent = previous[size_t(i) % previous.size()];
            sqlite3_reset(s);
            // The numbers run downwards: i = 0 gives "Папка 0-400". This makes insertion order the
            // reverse of the folders' numbering.
            bench::bindText(s, 1,
                            "Папка " + QByteArray::number(level) + '-' + QByteArray::number(kFoldersPerLevel - i));
            // Folders get no article and ClsID 3.
            sqlite3_bind_null(s, 2);
            sqlite3_bind_int64(s, 3, parent);
            sqlite3_bind_int(s, 4, 1);
            sqlite3_bind_int(s, 5, 3);
            if (sqlite3_step(s) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db.handle()));
            // The folder's key is read right after its insert, before its elements overwrite it.
            const qint64 key = sqlite3_last_insert_rowid(db.handle());
            current.push_back(key);
            for (int e = 0; e < kElementsPerFolder; ++e) {
                sqlite3_reset(s);
                bench::bindText(s, 1, "Материал " + QByteArray::number(key) + '-' + QByteArray::number(e));
                // Elements get article "A<key>", and their class is left NULL.
                bench::bindText(s, 2, "A" + QByteArray::number(key));
                sqlite3_bind_int64(s, 3, key);
                sqlite3_bind_int(s, 4, 0);
                sqlite3_bind_null(s, 5);
                if (sqlite3_step(s) != SQLITE_DONE)
                    throw std::runtime_error(sqlite3_errmsg(db.handle()));
            }
        }
        // This level's folders become the parents of the next level.
        previous = current;
    }
    db.exec("COMMIT");
}

void fillClients(const bench::RawDb &db)
{
    db.exec("BEGIN");
    const bench::Statement insert(db.handle(),
                                  "INSERT INTO Clnt (Nm, Tel, Eml, Adr, slf, AddDate) VALUES (?1, ?2, ?3, ?4, 0, ?5)");
    sqlite3_stmt *s = insert.get();
    const QByteArray names[] = {"Иванов Пётр Сергеевич", "Петрова Анна Ильинична", "Сидоров Илья Ильич",
                                "Кузнецова Мария Олеговна"};
    for (int i = 0; i < kClients; ++i) {
        sqlite3_reset(s);
        // The four names cycle, with the index added so that every name differs. For example, i =
        // 5 gives "Петрова Анна Ильинична 5".
        bench::bindText(s, 1, names[i % 4] + ' ' + QByteArray::number(i));
        bench::bindText(s, 2, "+7 900 " + QByteArray::number(1000000 + i));
        bench::bindText(s, 3, "client" + QByteArray::number(i) + "@mail.ru");
        bench::bindText(s, 4, "г. Москва, ул. Ленина, д. " + QByteArray::number(i % 200));
        // The integer division raises the day by one every 100 clients. For example, i = 250 gives
        // 45002.
        sqlite3_bind_double(s, 5, 45000 + i / 100);
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
    }
    db.exec("COMMIT");
}

/// Time until the modal window opened by `open` is up and painted; it is closed at once.
template<class Open> double openMs(QDialog &frm, Open open)
{
    // The zero timer fires only once an event loop runs, that is, inside the modal window that
    // open() starts. It grabs the window to force painting, takes the time, and closes the window,
    // which ends open(). If open() never runs a loop, ms stays 0.
    QElapsedTimer t;
    double ms = 0;
    QTimer::singleShot(0, &frm, [&] {
        (void)frm.grab();
        ms = double(t.nsecsElapsed()) / 1e6;
        frm.close();
    });
    t.start();
    open();
    return ms;
}

/// The folder tree as a programmer would build it by hand: one query, parents before children; the number
/// of nodes.
int buildTree(const bench::RawDb &db, QTreeWidget &tree)
{
    // The root is stored under key 0, so folders whose UpID is 0 hang under it.
    auto *root = new QTreeWidgetItem(&tree, QStringList{u"Все"_s});
    QHash<qint64, QTreeWidgetItem *> byKey{{0, root}};
    struct Folder
    {
        qint64 key, up;
        QString name;
    };
    std::vector<Folder> folders;
    {
        const bench::Statement select(
            db.handle(), "SELECT TMCID, UpID, TMCNm FROM TMC WHERE IsFld > 0 ORDER BY TMCNm COLLATE NOCASE");
        while (sqlite3_step(select.get()) == SQLITE_ROW) {
            folders.push_back(
                {sqlite3_column_int64(select.get(), 0), sqlite3_column_int64(select.get(), 1),
                 QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 2)))});
        }
    }
    // Parents before children: the keys grow with the levels.
    std::vector<const Folder *> order;
    for (const Folder &f : folders)
        order.push_back(&f);
    // The stable sort by parent key keeps the name order among siblings.
    std::stable_sort(order.begin(), order.end(), [](const Folder *a, const Folder *b) { return a->up < b->up; });
    for (const Folder *f : order) {
        // A folder whose parent is not in byKey is dropped together with everything under it.
        if (QTreeWidgetItem *parent = byKey.value(f->up))
            byKey.insert(f->key, new QTreeWidgetItem(parent, QStringList{f->name}));
    }
    root->setExpanded(true);
    // The count includes the root.
    return int(byKey.size());
}

double treeBaselineMs(const bench::RawDb &db, int &nodes)
{
    // The time covers creating the widget, the query, building the tree and one grab. The tree is
    // never shown.
    QElapsedTimer t;
    t.start();
    QTreeWidget tree;
    tree.resize(300, 480);
    nodes = buildTree(db, tree);
    (void)tree.grab();
    return double(t.nsecsElapsed()) / 1e6;
}

/// A dialog of the tree window's size with the same folder tree and a table of the root folder's rows in
/// the window's seven columns, shown and painted.
double dialogBaselineMs(const bench::RawDb &db, QSize size, int &rows)
{
    QElapsedTimer t;
    t.start();
    QDialog dialog;
    dialog.resize(size);
    auto *layout = new QHBoxLayout(&dialog);
    auto *tree = new QTreeWidget(&dialog);
    // The tree and the table share the width 1:3.
    layout->addWidget(tree, 1);
    buildTree(db, *tree);
    QStandardItemModel model(0, 7);
    model.setHorizontalHeaderLabels({u"Артикул"_s, u"Наименование"_s, u"Примечания"_s, u"Ед. изм."_s, u"Коэффициент"_s,
                                     u"Цена покупки"_s, u"Цена продажи"_s});
    {
        const bench::Statement select(db.handle(),
                                      "SELECT t.TMCArt, t.TMCNm, t.Dsc, u.UntNm, t.Ratio, t.PrcIn, t.PrcOut FROM TMC t "
                                      "LEFT JOIN Unt u ON u.UntID = t.Unt WHERE t.UpID = 0");
        sqlite3_stmt *s = select.get();
        while (sqlite3_step(s) == SQLITE_ROW) {
            QList<QStandardItem *> row;
            for (int i = 0; i < 7; ++i)
                row.append(new QStandardItem(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i))));
            model.appendRow(row);
        }
    }
    auto *table = new QTableView(&dialog);
    table->setModel(&model);
    layout->addWidget(table, 3);
    dialog.show();
    (void)dialog.grab();
    // The row count is compared with the rows the window fetches.
    rows = model.rowCount();
    return double(t.nsecsElapsed()) / 1e6;
}

struct ClientRow
{
    // These are the five texts the baseline table shows per client, read before timing.
    QString nm, tel, eml, adr, addDate;
};

class PlainModel final : public QAbstractTableModel
{
public:
    // Only a reference is kept, so the rows must outlive the model.
    explicit PlainModel(const std::vector<ClientRow> &rows) : m_rows(rows) {}
    // Valid parents get no rows, which keeps the model a flat table.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    // There are seven columns, but only the first five have data. Columns 5 and 6 show empty
    // strings.
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 7; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the display role is answered. Every other role gets an empty QVariant.
        if (role != Qt::DisplayRole)
            return {};
        const ClientRow &r = m_rows[size_t(index.row())];
        switch (index.column()) {
        case 0: return r.nm;
        case 1: return r.tel;
        case 2: return r.eml;
        case 3: return r.adr;
        case 4: return r.addDate;
        default: return QString();
        }
    }

private:
    const std::vector<ClientRow> &m_rows;
};

double clientsBaselineMs(const std::vector<ClientRow> &rows)
{
    // The time covers the model, the view and one grab of a 691 × 537 view.
    QElapsedTimer t;
    t.start();
    PlainModel model(rows);
    QTableView view;
    view.resize(691, 537);
    view.setModel(&model);
    (void)view.grab();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No items are made here. The folders and clients are written below through the bare
    // connection.
    bench::DmBench env("refbooks", 0);
    fillFolders(*env.raw);
    fillClients(*env.raw);
    TDM &dm = *env.dm;
    // The data module is installed before it opens the database, and removed at the end.
    installDM(&dm);
    if (!dm.OpenDB())
        return 1;

    // The tree: loading it in the open window, and opening the whole window.
    double ours = std::numeric_limits<double>::max();
    double opened = std::numeric_limits<double>::max();
    double base = std::numeric_limits<double>::max();
    double dialogBase = std::numeric_limits<double>::max();
    int baselineNodes = 0;
    int shownNodes = 0;
    int baselineRows = 0;
    int shownRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The baselines run in each run next to the window, and each side keeps its minimum.
        base = std::min(base, treeBaselineMs(*env.raw, baselineNodes));
        TfrmTreeHB frm;
        // The dialog baseline takes the size of a fresh tree window, so both lay out in the same
        // area.
        dialogBase = std::min(dialogBase, dialogBaselineMs(*env.raw, frm.size(), baselineRows));
        // openMs times the whole window. The inner timer separately times LoadTree plus painting
        // the tree and counts what the window shows.
        opened = std::min(opened, openMs(frm, [&] {
                              QTimer::singleShot(0, &frm, [&] {
                                  QElapsedTimer t;
                                  t.start();
                                  frm.LoadTree();
                                  (void)frm.tv->grab();
                                  ours = std::min(ours, double(t.nsecsElapsed()) / 1e6);
                                  shownRows = dm.tbTMC.FetchAllAndCount(); // the root folder's rows
                                  // shownNodes counts every item of the tree, so it compares with
                                  // buildTree's count, which also includes the root.
                                  shownNodes = 0;
                                  for (QTreeWidgetItemIterator it(frm.tv); *it; ++it)
                                      ++shownNodes;
                              });
                              frm.ShowTreeHB(dm.MatTreeHBArgs(-1));
                          }));
    }
    // Mismatches are only reported; they do not change the exit code.
    if (shownRows != baselineRows)
        std::fprintf(stderr, "refbooks: the window shows %d rows, the baseline %d\n", shownRows, baselineRows);
    if (shownNodes != baselineNodes)
        std::fprintf(stderr, "refbooks: the window shows %d folders, the baseline %d\n", shownNodes, baselineNodes);
    std::printf("BENCH refbooks_tree_load: ratio %.2f (%.1f ms vs %.1f ms)\n", ours / base, ours, base);
    std::printf("BENCH refbooks_tree_window_open: ratio %.2f (%.1f ms vs %.1f ms), the whole window vs a dialog "
                "with the same tree and a table of the same %d rows, shown and painted\n",
                opened / dialogBase, opened, dialogBase, baselineRows);

    // The clients.
    std::vector<ClientRow> rows;
    rows.reserve(kClients);
    // The clients are read through the data module before timing, so the baseline does not pay for
    // the read.
    for (dm.tbClnt.First(); !dm.tbClnt.Eof(); dm.tbClnt.Next())
        rows.push_back({dm.tbClnt.FieldByName(u"Nm"_s).DisplayText(), dm.tbClnt.FieldByName(u"Tel"_s).DisplayText(),
                        dm.tbClnt.FieldByName(u"Eml"_s).DisplayText(), dm.tbClnt.FieldByName(u"Adr"_s).DisplayText(),
                        dm.tbClnt.FieldByName(u"AddDate"_s).DisplayText()});
    ours = base = std::numeric_limits<double>::max();
    // One window is reused for every run of the clients window.
    TfrmHdBk hdbk;
    const TUsrPrm rights;
    for (int run = 0; run < kRuns; ++run) {
        base = std::min(base, clientsBaselineMs(rows));
        ours = std::min(ours, openMs(hdbk, [&] { ShowHdBkMenu(hdbk, dm, THdBk::Clnt, rights); }));
    }
    // This checks that every client written is read back.
    if (int(rows.size()) != kClients)
        std::fprintf(stderr, "refbooks: %d clients read, %d written\n", int(rows.size()), kClients);
    std::printf("BENCH refbooks_clients_open: ratio %.2f (%.1f ms vs %.1f ms)\n", ours / base, ours, base);
    dm.CloseDB();
    installDM(nullptr);
    // The exit code depends only on env.boxes.failed.
    return env.boxes.failed ? 1 : 0;
}
