#include "core/grpdoc.h"

#include "core/detailsopen.h"
#include "core/dm.h"
#include "core/nvl.h"
#include "core/prtfill.h"
#include "core/rectypes.h"
#include "platform/dataset/field.h"
#include "platform/gui/clock.h"

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;

namespace {

int recTpOf(const TDataSet &ds)
{
    return Nvl(ds.FieldByName(u"RecTp"_s).Value(), 0).toInt();
}

/// The write-off of batch `prtId` with status `sts` already in the current document; 0 when none.
int writeOffInDoc(TDM &dm, int prtId, int sts)
{
    auto &check = dm.qrChkGrpDocRecExist;
    check.Close();
    check.ParamByName(u"pPrtIn"_s).SetAsInteger(prtId);
    check.ParamByName(u"pGrpDoc"_s).Value = dm.qrGrpDoc.FieldByName(u"GrpDocID"_s).Value();
    check.ParamByName(u"pSts"_s).SetAsInteger(sts);
    check.Open();
    const int id = check.IsEmpty() ? 0 : check.FieldByName(u"DvcID"_s).AsInteger();
    check.Close();
    return id;
}

/// One more piece on write-off `id`: through the list when it shows it, else straight in the table (the
/// list's filter may hide write-offs; a second one must not be made for that).
bool countUp(TDM &dm, int id)
{
    TDataSet &lst = dm.qrLst;
    if (lst.Locate(u"DvcID"_s, id)) {
        lst.Edit();
        lst.FieldByName(u"PrtQnt"_s).SetAsInteger(Nvl(lst.FieldByName(u"PrtQnt"_s).Value(), 0).toInt() + 1);
        return lst.Post();
    }
    dataset::TQuery update;
    update.SetConnection(&dm.DB);
    update.SQL = QStringList{u"UPDATE Dvc SET PrtQnt = IIf(PrtQnt Is Null, 0, PrtQnt) + 1 WHERE DvcID = :pID"_s};
    update.ParamByName(u"pID"_s).SetAsInteger(id);
    return update.ExecSQL() == 1;
}

/// A new write-off of one piece of batch `prtId` with status `sts`; its id, or 0 after a failure.
int newWriteOff(TDM &dm, int prtId, int sts)
{
    TDataSet &lst = dm.qrLst;
    lst.Insert();
    lst.FieldByName(u"Dt"_s).SetAsDateTime(QDateTime(gui::clock().now().date(), QTime(0, 0)));
    lst.FieldByName(u"RecTp"_s).SetAsInteger(rtPrtOut);
    // The table requires a status; the write-off starts at the first one, `SetSts` below gives its own.
    lst.FieldByName(u"LSts"_s).SetAsInteger(stsAccepted);
    if (!lst.Post()) {
        TDM::CancelIfEdit(lst);
        return 0;
    }
    const int id = lst.FieldByName(u"DvcID"_s).AsInteger();
    const DetailsOpen details({&dm.qrDvc_TMCDoc, &dm.qrDvc_TMCMv, &dm.qrDvc_Wrk, &dm.qrDvc_ADt});
    if (!FillFromPrt(dm, prtId, 1))
        return 0;
    dm.SetSts(sts);
    return id;
}

} // namespace

TDocRecResult AddDocRec(TDM &dm, int dvcId, int sts)
{
    TDataSet &lst = dm.qrLst;
    if (!lst.Locate(u"DvcID"_s, dvcId))
        return TDocRecResult::NotInList;
    int addId = dvcId;
    switch (recTpOf(lst)) {
    case rtRcpt:
    case rtCard:
    case rtPrtOut: dm.SetSts(sts); break;
    case rtPrtIn:
        if (const int offId = writeOffInDoc(dm, dvcId, sts)) {
            if (!countUp(dm, offId))
                return TDocRecResult::Failed;
            if (dm.qrGrpDocRec.Locate(u"DocID"_s, offId))
                dm.qrGrpDocRec.Refresh();
            return TDocRecResult::Done;
        }
        addId = newWriteOff(dm, dvcId, sts);
        if (!addId)
            return TDocRecResult::Failed;
        break;
    default: break;
    }
    dm.qrGrpDocRec.Append();
    // The line names its document itself: the detail query's parameter does not fill a new row.
    dm.qrGrpDocRec.FieldByName(u"GrpDocID"_s).SetValue(dm.qrGrpDoc.FieldByName(u"GrpDocID"_s).Value());
    dm.qrGrpDocRec.FieldByName(u"DocID"_s).SetAsInteger(addId);
    if (!dm.qrGrpDocRec.Post()) {
        TDM::CancelIfEdit(dm.qrGrpDocRec);
        return TDocRecResult::Failed;
    }
    return TDocRecResult::Done;
}

TDocRecResult DelDocRec(TDM &dm)
{
    TDataSet &rec = dm.qrGrpDocRec;
    if (rec.IsEmpty())
        return TDocRecResult::Done;
    const int recTp = recTpOf(rec);
    const int id = rec.FieldByName(u"DocID"_s).AsInteger();
    const bool followsItem = recTp == rtRcpt || recTp == rtCard || recTp == rtPrtOut;
    // The item is found first, so a line is never removed while its item keeps the document's status.
    if (followsItem && !dm.qrLst.Locate(u"DvcID"_s, id))
        return TDocRecResult::NotInList;
    if (!rec.Delete())
        return TDocRecResult::Failed;
    if (!followsItem)
        return TDocRecResult::Done;
    dm.qrLst.Locate(u"DvcID"_s, id);
    if (recTp == rtPrtOut)
        return dm.qrLst.Delete() ? TDocRecResult::Done : TDocRecResult::Failed;
    dm.SetSts(stsAccepted);
    return TDocRecResult::Done;
}

TDocRecResult DelGrpDoc(TDM &dm)
{
    if (dm.qrGrpDoc.IsEmpty())
        return TDocRecResult::Done;
    // Each pass removes a line or stops: a refused delete would be refused again for ever.
    while (!dm.qrGrpDocRec.IsEmpty()) {
        if (const TDocRecResult result = DelDocRec(dm); result != TDocRecResult::Done)
            return result;
    }
    return dm.qrGrpDoc.Delete() ? TDocRecResult::Done : TDocRecResult::Failed;
}
