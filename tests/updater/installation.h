#pragma once

// A program folder for the updater's tests: an old program, a database, and the release and payload
// to install over them.
#include "core/dbtool.h"
#include "core/runlock.h"
#include "core/schema.h"
#include "platform/ado/ado.h"
#include "platform/base/versionblock.h"
#include "support/elfimage.h"
#include "updater/payload.h"
#include "updater/release.h"
#include "updater/updaterun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace test {

using namespace Qt::Literals::StringLiterals;

inline const QString kOld = u"2025.5.16.956"_s;
inline const QString kNew = u"2026.12.14.1"_s;
inline const QString kErr = u"Ошибка обновления."_s;

/// A program file whose version block lists `versions`, one translation each, in order.
inline QByteArray fakeProgram(const QStringList &versions, const QByteArray &code = "old code")
{
    ver::VersionBlock::Entries entries;
    QString translations;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        const QString trans = u"0419%1"_s.arg(0x4E4 + i, 4, 16, QChar(u'0')).toUpper();
        translations += trans;
        entries.append({u"\\StringFileInfo\\%1\\FileVersion"_s.arg(trans), versions.at(i)});
    }
    if (!versions.isEmpty())
        entries.prepend({u"\\VarFileInfo\\Translation"_s, translations});
    return test::elfImage({{".text", code}, {ver::kSectionName, ver::VersionBlock::build(entries)}});
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

struct Shown
{
    gui::BoxKind kind;
    QString caption;
    QString text;
};

/// A program folder with an old program and a database, the release and payload to install, and what
/// the run showed.
struct Installation
{
    Installation()
    {
        dir = tmp.path() + u'/';
        release = CurrentRelease();
        release.ProgVersions = {u"2025.3.13.1504"_s, kOld};
        release.NewProgVersion = kNew;
        release.UpdateDB = false; // the program file's steps alone, unless a test turns the database step on
        oldProgram = fakeProgram({kOld});
        newProgram = fakeProgram({kNew}, "new code");
        payload.add(u"GMR"_s, newProgram);
        writeAll(dir + u"gmr"_s, oldProgram);
        QFile::setPermissions(dir + u"gmr"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        createDatabaseFile(dir + u"gmr.mdb"_s, {});
    }

    TUpdateOutcome run(const QString &folder)
    {
        log.clear();
        shown.clear();
        TUpdateUi ui;
        ui.LogMsg = [this](const QString &line) { log.append(line); };
        ui.LogOK = [this] { log.last() += u" - OK"_s; };
        ui.Message = [this](gui::BoxKind kind, const QString &caption, const QString &text) {
            shown.push_back({kind, caption, text});
        };
        ui.Step = [this](TUpdateStep step) {
            steps.push_back(step);
            if (onStep)
                onStep(step);
        };
        TUpdateRun updateRun(release, payload, std::move(ui), [this] { return passwordSetting; });
        const TUpdateOutcome outcome = updateRun.Run(folder);
        exitCode = updateRun.ExitCode();
        return outcome;
    }

    std::shared_ptr<ado::Connection> db() const { return openDatabase(dir + u"gmr.mdb"_s, {}); }

    QString scalar(const QString &sql, const std::vector<NamedValue> &values = {}) const
    {
        const auto rs = runJetSql(db(), sql, values);
        return rs->eof() || rs->fields().item(0).value().isEmptyOrNull() ? u"<null>"_s
                                                                         : rs->fields().item(0).value().toString();
    }

    /// Files of the program folder other than the program, the database and the lock.
    QStringList strayFiles() const
    {
        QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        for (const QString &known : {u"gmr"_s, u"gmr.mdb"_s, u"gmr.lock"_s})
            names.removeAll(known);
        return names;
    }

    QTemporaryDir tmp;
    QString dir;
    TRelease release;
    TMemPayload payload;
    QByteArray oldProgram;
    QByteArray newProgram;
    QString passwordSetting;
    std::function<void(TUpdateStep)> onStep;
    QStringList log;
    std::vector<Shown> shown;
    std::vector<TUpdateStep> steps;
    int exitCode = -1;
    TRunLock gmr; ///< a gmr running from the folder, when a test takes it
};

} // namespace test
