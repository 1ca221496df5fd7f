/*
 * Turns the current list record into a write-off from a batch: the record is posted first so that
 * its id exists, and then the batch's material, work and other-data rows are mirrored into the
 * detail datasets. `CopyDataSet` is the shared row mirror, driven by field maps, with a per-row
 * callback that links rows to the write-off or re-prices them. `UndoFillFromPrt` removes the
 * stored rows with direct SQL deletes.
 */
#include "core/prtfill.h"

#include "core/dm.h"
#include "core/rectypes.h"
#include "platform/dataset/query.h"
#include "platform/dataset/event.h"
#include "platform/dataset/field.h"
#include "platform/dataset/readonlyquery.h"
#include "platform/gui/clock.h"

#include <QDateTime>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using dataset::DetachEvent;
using dataset::DisableControlsScope;
using dataset::TDataSet;
using dataset::TField;

std::vector<TFldCopyRec> TMCMvCopyMap()
{
    // The first entry's constant is left empty here and set to the material document id by
    // `FillFromPrt`. Loss is always "8", InArt takes IBQnt, and the "0" prices are overwritten by
    // the re-pricing callback.
    return {{{}, u"TMCDoc"_s, {}},    {u"TMC"_s, u"TMC"_s, {}},     {u"IBQnt"_s, u"IBQnt"_s, {}},
            {{}, u"Loss"_s, u"8"_s},  {u"IBQnt"_s, u"InArt"_s, {}}, {{}, u"Rmd"_s, u"0"_s},
            {{}, u"PrcIn"_s, u"0"_s}, {{}, u"PrcOut"_s, u"0"_s}};
}

std::vector<TFldCopyRec> WrkCopyMap()
{
    return {{u"Wrk"_s, u"Wrk"_s, {}}, {u"Qnt"_s, u"Qnt"_s, {}}, {u"Foto"_s, u"Foto"_s, {}}};
}

std::vector<TFldCopyRec> ADtCopyMap()
{
    return {{u"ADtID"_s, u"ADtID"_s, {}}, {u"Vle"_s, u"Vle"_s, {}}};
}

bool CopyDataSet(TDataSet &source, TDataSet &target, const std::vector<TFldCopyRec> &map,
                 const std::function<void(TDataSet &)> &perRow)
{
    const DisableControlsScope quiet(target);
    if (!source.IsEmpty()) {
        source.First();
        target.First();
        while (!source.Eof()) {
            // Rows are paired by position: a source row with no target row at the same place is
            // appended, and otherwise the existing target row is overwritten. For example, with 3
            // source rows and 1 target row, row 1 is edited and rows 2 and 3 are appended.
            if (source.RecNo() > target.FetchAllAndCount())
                target.Append();
            else
                target.Edit();
            for (const TFldCopyRec &entry : map) {
                TField &dst = target.FieldByName(entry.Dst);
                if (entry.Src.isEmpty())
                    dst.SetAsString(entry.Const);
                else
                    dst.SetValue(source.FieldByName(entry.Src).Value());
            }
            if (perRow)
                perRow(target);
            if (!target.Post()) {
                // A refused post leaves the row in edit or insert, so it is cancelled before
                // returning and the target is not left half-written.
                if (target.State() != dataset::TDataSetState::dsBrowse)
                    target.Cancel();
                return false;
            }
            source.Next();
            target.Next();
        }
    }
    // The target shrinks to the source's row count, deleting from the end: a source of 2 rows and
    // a target of 5 loses rows 5, 4 and 3, and an empty source clears the target.
    const int keep = source.IsEmpty() ? 0 : source.FetchAllAndCount();
    // A refused delete ends the loop: the dataset has reported it, and trying again would refuse again.
    while (target.FetchAllAndCount() > keep) {
        target.Last();
        if (!target.Delete())
            return false;
    }
    // The cursor is left on the first row.
    target.First();
    return true;
}

std::optional<int> parsePrtCount(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are ignored, so " 3 " gives 3, while "0", "-2", "abc" and "" give none.
    const int count = text.trimmed().toInt(&ok);
    if (!ok || count < 1)
        return std::nullopt;
    return count;
}

namespace {

/// A read-only query on the data module's connection with one parameter, open.
std::unique_ptr<dataset::TReadOnlyQuery> readRows(TDM &dm, const QString &sql, int id)
{
    // The caller owns the query, which is destroyed when the caller's pointer leaves scope.
    auto query = std::make_unique<dataset::TReadOnlyQuery>(u"qrPrt"_s);
    query->SetConnection(&dm.DB);
    query->SQL = QStringList{sql};
    query->ParamByName(u"pID"_s).SetAsInteger(id);
    query->Open();
    return query;
}

} // namespace

bool FillFromPrt(TDM &dm, int prtId, int count)
{
    TDataSet &lst = dm.qrLst;
    {
        // The inner block ends the batch query's life before the detail work starts.
        const auto prt = readRows(dm, u"SELECT * FROM Dvc WHERE DvcID=:pID"_s, prtId);
        lst.Edit();
        // The record is stored with the type it is being filled as.
        lst.FieldByName(u"RecTp"_s).SetAsInteger(rtPrtOut);
        // When the batch is not found, only RecTp is set, but the row is still posted.
        if (!prt->IsEmpty()) {
            for (const QString &name : {u"DvcTp"_s, u"Brnd"_s, u"UIN"_s})
                lst.FieldByName(name).SetValue(prt->FieldByName(name).Value());
            lst.FieldByName(u"PrtQnt"_s).SetAsInteger(count);
            lst.FieldByName(u"PrtIn"_s).SetAsInteger(prtId);
        }
        TDM::PostDS(lst);
        // Success is judged by the list returning to browse state after the post.
        if (lst.State() != dataset::TDataSetState::dsBrowse)
            return false;
    }
    const QVariant dvcTp = lst.FieldByName(u"DvcTp"_s).Value();
    // New detail rows name their item themselves: the detail queries' parameter does not fill them.
    const QVariant offId = lst.FieldByName(u"DvcID"_s).Value();
    // Builds a per-row callback that writes the write-off's id into the named field. It holds
    // `offId` by reference, so it is used only inside this function.
    const auto linkTo = [&offId](const QString &field) {
        return [&offId, field](TDataSet &row) { row.FieldByName(field).SetValue(offId); };
    };

    // Material lines, in the write-off's own material document.
    {
        const auto lines = readRows(dm,
                                    u"SELECT TMCMv.* FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc "
                                    u"WHERE (((TMCDoc.Dvc)=:pID));"_s,
                                    prtId);
        // A material document is made when the write-off has no lines or no document yet; a
        // write-off numbered "12" gets the document "P-12".
        if (dm.qrDvc_TMCMv.IsEmpty() || dm.qrDvc_TMCDoc.IsEmpty()) {
            dm.qrDvc_TMCDoc.Append();
            dm.qrDvc_TMCDoc.FieldByName(u"Dvc"_s).SetValue(offId);
            dm.qrDvc_TMCDoc.FieldByName(u"Dt"_s).SetValue(QDateTime(gui::clock().now().date(), QTime(0, 0)));
            dm.qrDvc_TMCDoc.FieldByName(u"N"_s).SetAsString(u"P-"_s
                                                            + TDM::VarToStrDef(lst.FieldByName(u"N"_s).Value()));
            if (!dm.qrDvc_TMCDoc.Post())
                return false;
        }
        auto map = TMCMvCopyMap();
        // The document id is stored as a string constant, so every copied line points to this
        // document.
        map.front().Const = dm.qrDvc_TMCDoc.FieldByName(u"TMCDocID"_s).AsString();
        // Before each line is posted, the item-type prices replace the "0" constants written by
        // the map.
        const auto reprice = [&](TDataSet &line) {
            Money prcIn;
            Money prcOut;
            dm.GetTMCPrc(line.FieldByName(u"TMC"_s).AsInteger(), dvcTp, prcIn, prcOut);
            line.FieldByName(u"PrcIn"_s).SetAsFloat(prcIn.toDouble());
            line.FieldByName(u"PrcOut"_s).SetAsFloat(prcOut.toDouble());
        };
        if (!CopyDataSet(*lines, dm.qrDvc_TMCMv, map, reprice))
            return false;
    }

    // Work lines at today's work prices.
    {
        TDataSet &wrk = dm.qrDvc_Wrk;
        const DisableControlsScope quiet(wrk);
        const auto lines = readRows(dm, u"SELECT * FROM DvcWrk WHERE Dvc=:pID"_s, prtId);
        {
            // The Foto change handler stays detached while the copy writes the Foto values.
            const DetachEvent noFoto(wrk.FieldByName(u"Foto"_s).OnChange);
            if (!CopyDataSet(*lines, wrk, WrkCopyMap(), linkTo(u"Dvc"_s)))
                return false;
        }
        // A second pass re-prices every work row, copied ones included, using the work price for
        // the item type.
        for (wrk.First(); !wrk.Eof(); wrk.Next()) {
            wrk.Edit();
            const Money prc = dm.GetWrkPrc(wrk.FieldByName(u"Wrk"_s).AsInteger(), dvcTp.toInt());
            wrk.FieldByName(u"Prc"_s).SetAsCurrency(prc);
            if (!wrk.Post())
                return false;
        }
        wrk.First();
        dm.MainLink().UpdSkth(false);
    }

    // The other data is copied last, and its result is the function's result.
    const auto adt = readRows(dm, u"SELECT * FROM DocADt WHERE DocID=:pID"_s, prtId);
    return CopyDataSet(*adt, dm.qrDvc_ADt, ADtCopyMap(), linkTo(u"DocID"_s));
}

bool UndoFillFromPrt(TDM &dm, int dvcId)
{
    // Each call runs one delete, with `dvcId` bound to pID.
    const auto run = [&dm, dvcId](const QString &sql) {
        dataset::TQuery del;
        del.SetConnection(&dm.DB);
        del.SQL = QStringList{sql};
        del.ParamByName(u"pID"_s).SetAsInteger(dvcId);
        del.ExecSQL();
    };
    // Lines go before their documents, because the subquery finds them through TMCDoc.Dvc and
    // would match nothing once the documents were deleted.
    run(u"DELETE FROM TMCMv WHERE TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE Dvc = :pID)"_s);
    run(u"DELETE FROM TMCDoc WHERE Dvc = :pID"_s);
    run(u"DELETE FROM DvcWrk WHERE Dvc = :pID"_s);
    TDataSet &lst = dm.qrLst;
    // A pending edit is cancelled first so the list can move to the record.
    TDM::CancelIfEdit(lst);
    // When the list holds the record, it is deleted through the list and the SQL delete is
    // skipped; otherwise the record is deleted by SQL.
    if (lst.Locate(u"DvcID"_s, dvcId))
        return lst.Delete();
    run(u"DELETE FROM Dvc WHERE DvcID = :pID"_s);
    return true;
}
