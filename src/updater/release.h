#pragma once

#include <QString>
#include <QStringList>

#include <vector>

/// One text replacement of the template patch: every occurrence, letter case ignored, in each template named.
struct TReportPatch
{
    QStringList Blanks;
    QString From;
    QString To;
};

/// What a release brings and to which installations it applies. A release build edits `CurrentRelease()`
/// (release.cpp) and nothing else; the build checks that the embedded program carries `NewProgVersion`.
struct TRelease
{
    bool ReplaceExe = true;      ///< replace the program file with the embedded one
    bool UpdateDB = false;       ///< run the database step
    bool MigrateUsrPrm = false;  ///< inside the database step, rewrite `Usr`.`UsrPrm` first
    bool ReplaceReports = false; ///< replace the templates of `ReportBlanks` with embedded ones
    bool PatchReports = false;   ///< apply `ReportPatches` to the templates of `PatchedBlanks`

    QStringList ProgVersions; ///< installed program versions the release applies to
    QStringList DBVersions;   ///< database versions it applies to, one per row of `DBUpdateSQL`
    /// Statements per database version, in the provider's Jet dialect; empty texts are skipped.
    std::vector<QStringList> DBUpdateSQL;
    QStringList ReportBlanks;                ///< template names (without ".lrf") replaced by `ReplaceReports`
    QStringList PatchedBlanks;               ///< template names patched by `PatchReports`, in this order
    std::vector<TReportPatch> ReportPatches; ///< applied in this order to each template they name
    QString BackupSuffix;                    ///< a template N.lrf is kept as N + suffix + ".lrf"
    QString NewProgVersion;                  ///< the embedded program's version
    QStringList News;                        ///< the release notes, one line each

    /// `ProgVersions` joined with ", ".
    QString VersionList() const { return ProgVersions.join(QStringLiteral(", ")); }
};

/// The release this updater is built for.
const TRelease &CurrentRelease();
