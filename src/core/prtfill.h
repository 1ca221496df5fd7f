#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace dataset {
class TDataSet;
}
class TDM;

/// One entry of a line-copy map: the target field takes the source field's value, or `Const` when the
/// source name is empty.
struct TFldCopyRec
{
    QString Src;
    QString Dst;
    QString Const;
};

/// A write-off's material lines from its batch's; the first entry's constant is the material document id.
std::vector<TFldCopyRec> TMCMvCopyMap();
/// A write-off's work lines from its batch's.
std::vector<TFldCopyRec> WrkCopyMap();
/// A write-off's other-data values from its batch's.
std::vector<TFldCopyRec> ADtCopyMap();

/// Makes `target`'s rows mirror `source`'s row for row through `map` (entries written in order, so each
/// write fires its field events), running `perRow` on each target row before its post; surplus target
/// rows are deleted. Stops at the first refused post or delete (reported by the dataset): false then.
bool CopyDataSet(dataset::TDataSet &source, dataset::TDataSet &target, const std::vector<TFldCopyRec> &map,
                 const std::function<void(dataset::TDataSet &)> &perRow = {});

/// The count typed into the write-off box: a whole number of at least 1; none otherwise.
std::optional<int> parsePrtCount(const QString &text);

/// Fills the current `qrLst` row as a write-off of `count` pieces from batch `prtId`: the batch's type,
/// maker and UIN, `PrtQnt` and `PrtIn`, then its material lines (re-priced for the type, in a material
/// document "P-" + the number when the write-off has none), work lines (re-priced) and other data. The
/// detail datasets of `qrLst` must be open. False when a write was refused (reported by its dataset).
bool FillFromPrt(TDM &dm, int prtId, int count);

/// Takes back what `FillFromPrt` stored for a new record `dvcId` that is then given up: its material
/// document and lines, its work lines and the record itself. False when the record's delete was refused
/// (reported by the list).
bool UndoFillFromPrt(TDM &dm, int dvcId);
