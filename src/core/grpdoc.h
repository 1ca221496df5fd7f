#pragma once

class TDM;

/// How a change of a group document's lines ended.
enum class TDocRecResult {
    Done,      ///< the line was added or removed (a batch already in the document was counted up)
    NotInList, ///< the item is not in the item list (its filter hides it); nothing changed
    Failed,    ///< a write was refused (its dataset has reported it); the operation stopped there
};

/// Adds item `dvcId` to the current group document (`qrGrpDoc`, lines in `qrGrpDocRec`) with status `sts`:
/// a receipt, item card or write-off gets the status; a batch gives one piece to a write-off of the
/// document with that status, counted up when there is one, else made new (`FillFromPrt`, count 1).
TDocRecResult AddDocRec(TDM &dm, int dvcId, int sts);

/// Removes the current line of `qrGrpDocRec`: a receipt or item card goes back to status 1 and a write-off
/// is deleted (its piece goes back to the batch). Nothing is removed when the item is not in the list.
TDocRecResult DelDocRec(TDM &dm);

/// Removes every line of the current group document, then the document; stops at the first failure.
TDocRecResult DelGrpDoc(TDM &dm);
