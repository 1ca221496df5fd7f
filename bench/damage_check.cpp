// The damage check a session runs before it may write (header, freelist, roots; SQLite's quick check on a
// small file) against the data module's first opening with the list's first page, which includes it.
#include "benchdm.h"
#include "platform/ado/jet/jetdamage.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

const int kRows = bench::itemCount();
constexpr int kPage = 40; // rows of the list a window shows at once

Tally check(const QString &path)
{
    const RawDb db(path);
    if (const auto damage = ado::jet::findDamage(db.handle(), path))
        throw std::runtime_error(damage->toStdString());
    Tally t;
    t.rows = 1;
    return t;
}

Tally openAndReadPage(TDM &dm)
{
    Tally t;
    if (!dm.OpenDB())
        throw std::runtime_error("the data module did not open");
    for (dm.qrLst.First(); !dm.qrLst.Eof() && t.rows < kPage; dm.qrLst.Next())
        ++t.rows;
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    try {
        DmBench bench("damage_check", kRows);
        const QString path = AppPaths::dbPath();
        // The data module's first opening is what the start pays (a later one reuses the pooled session).
        Tally opened;
        const double openMs = bestMs([&] { return openAndReadPage(*bench.dm); }, opened, 1);
        Tally checked;
        const double checkMs = bestMs([&] { return check(path); }, checked, 5);
        bench.dm->CloseDB();
        if (bench.boxes.failed || opened.rows != std::min(kPage, kRows))
            throw std::runtime_error("the data module did not read its first page");
        std::printf("BENCH damage_check: ratio %.3f (%.1f ms vs %.1f ms), the damage check before the first write "
                    "vs the first opening of the data module with %d list rows, %d items in %.0f MB (quick check up to "
                    "%lld MB)\n",
                    checkMs / openMs, checkMs, openMs, kPage, kRows, fileMb(path),
                    static_cast<long long>(ado::jet::kQuickCheckBytes >> 20));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "damage_check: %s\n", e.what());
        return 1;
    }
    return 0;
}
