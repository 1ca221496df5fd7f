#pragma once

#include "platform/dbc/dbctypes.h"

#include <QFlags>
#include <QString>

namespace dataset {

/// Field data types; the driver layer's list, so parameters and fields share one vocabulary.
using TFieldType = dbc::TFieldType;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

enum class TFieldKind { fkData, fkLookup, fkCalculated };

/// What an OnPostError / OnDeleteError handler decides: raise the error, abort silently, or try again.
enum class TDataAction { daFail, daAbort, daRetry };

enum class TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)

/// A filter text that is only "field = whole number" (either way round): a row passes exactly when that
/// field holds that number.
struct TFieldEquality
{
    QString Name;  // as written in the text
    int Slot = -1; // negative until bound
    qint64 Number = 0;
};

/// Notifications a dataset sends to its data sources and their links.
enum class TDataEvent {
    deFieldChange,     ///< a field of the current record changed (field given)
    deRecordChange,    ///< the current record changed as a whole
    deDataSetChange,   ///< rows, order or the position changed beyond a scroll
    deDataSetScroll,   ///< the cursor moved (distance given)
    deLayoutChange,    ///< fields or their display properties changed
    deUpdateRecord,    ///< controls are asked to write their pending values
    deUpdateState,     ///< the state changed
    deCheckBrowseMode, ///< an edit is about to end
    deFocusControl,    ///< a field asks its control for the focus (field given)
    deRowsAppended,    ///< rows read on were added at the view's end (their number given)
};

} // namespace dataset

Q_DECLARE_OPERATORS_FOR_FLAGS(dataset::TLocateOptions)
