/*
 * Builds, on the first call, the one release description that the wizard shows and TUpdateRun
 * checks and applies: which steps run, the program and database versions it accepts, the
 * statements for each database version, the template edits, the backup suffix, the new version and
 * the notes.
 */
#include "updater/release.h"

using namespace Qt::Literals::StringLiterals;

const TRelease &CurrentRelease()
{
    static const TRelease release = [] {
        TRelease r;
        r.ReplaceExe = true;
        r.UpdateDB = true; // brings the schema's indexes to a database made before them
        r.MigrateUsrPrm = false;
        r.ReplaceReports = false;
        r.PatchReports = false;
        r.ProgVersions = {u"2025.3.13.1504"_s, u"2025.5.16.956"_s};
        r.DBVersions = {u"20230228"_s, u"20230228"_s};
        // Row i holds the statements for DBVersions[i]; checkVersions takes the first index whose
        // value matches the database's DBVer, so a database at 20230228 gets row 0's single
        // UPDATE.
        r.DBUpdateSQL = {{u"UPDATE DBInfo SET DBInfo.DBVer = \"20230228\";"_s}, {}};
        r.ReportBlanks = {u"blk12"_s};
        r.PatchedBlanks = {u"blk2"_s, u"blk3"_s, u"blk4"_s, u"blk18"_s};
        // When PatchReports is set, each patch is applied in this order to the templates it names,
        // so blk3 would take the first, third and fourth patches.
        r.ReportPatches = {
            {{u"blk2"_s, u"blk3"_s, u"blk18"_s},
             u"[qrRpt2.&quot;Dsc&quot;]"_s,
             u"[RoundTo([qrRpt2.&quot;Dsc&quot;],-2)]"_s},
            {{u"blk4"_s}, u"[qrRpt4.&quot;Dsc&quot;]"_s, u"[RoundTo([qrRpt4.&quot;Dsc&quot;],-2)]"_s},
            {{u"blk2"_s, u"blk3"_s, u"blk4"_s, u"blk18"_s}, u" (скидка - "_s, u" (скидка ~ "_s},
            {{u"blk3"_s},
             u"<Memo Value=\"мес.&#xD;&#xA;\"/>"_s,
             u"<Memo Value=\"[qrRpt1.&quot;WrntUntNm&quot;]&#xD;&#xA;\"/>"_s},
        };
        r.BackupSuffix = u"-old-230302"_s;
        r.NewProgVersion = u"2026.12.14.1"_s;
        r.News = {
            u"Изменения:"_s,
            u"1. Добавлена экспериментальная интеграция с транспортным модулем ГИИС ДМДК."_s,
            u"2. На вкладку \"Карточка изделия\" добавлена вкладка \"Файлы\" позволяющая прикреплять любые файлы "
            "и делать фотографии с web-камеры."_s,
            u"3. Добавлена поддержка фискального регистратора Атол FPrint-22ПТК."_s,
        };
        return r;
    }();
    return release;
}
