#pragma once
// Shared by the data-module benchmarks: a fresh database of items in temporary folders and the data module
// over it, with message boxes printed (a box during a bench is a failure).
#include "benchdb.h"
#include "core/dm.h"
#include "core/paths.h"
#include "core/schema.h"
#include "platform/gui/messageboxes.h"

#include <QTemporaryDir>

#include <cstdio>

namespace bench {

class PrintedBoxes final : public gui::MessageBoxes
{
public:
    explicit PrintedBoxes(const char *bench) : m_bench(bench) {}
    gui::Button exec(QWidget *, const gui::Box &box) override
    {
        std::fprintf(stderr, "%s: %s\n", m_bench, qPrintable(box.text));
        failed = true;
        return gui::Button::Ok;
    }
    bool failed = false;

private:
    const char *m_bench;
};

/// Everything a data-module bench runs on; `items` rows filled by `fillItems`.
class DmBench final
{
public:
    DmBench(const char *bench, int items) : boxes(bench)
    {
        AppPaths::init(m_dir.path(), m_configDir.path());
        makeDatabase(AppPaths::dbPath(), QStringLiteral("items-%1").arg(items), [items](const QString &path) {
            createDatabaseFile(path, {});
            fillItems(RawDb(path), items);
        });
        raw = std::make_unique<RawDb>(AppPaths::dbPath());
        dm = std::make_unique<TDM>();
        dm->PasswordSetting = [] { return QString(); };
        dm->Terminate = [](int) {};
    }

    PrintedBoxes boxes;

private:
    const gui::ScopedBoxes m_boxesInstalled{boxes};
    const QTemporaryDir m_dir;
    const QTemporaryDir m_configDir;

public:
    std::unique_ptr<RawDb> raw;
    std::unique_ptr<TDM> dm;
};

} // namespace bench
