#pragma once

#include <QString>

class QLabel;
class QObject;
class QWidget;
class TvemraDBLookupEdit;

namespace dataset {
class TDataSet;
class TDataSource;
}

/// Where a reference book's quick-find box searches for one of its columns: a data or calculated column
/// searches the window's own rows (picking moves the grid), a lookup column the rows of its lookup table.
struct TQuickFindTarget
{
    dataset::TDataSet *DataSet = nullptr; ///< null: the column cannot be searched
    QString LookupField;                  ///< the key the box picks
    QString DisplayField;                 ///< the text it searches
};

/// The target for `fieldName` of `ds`; `keyField` is the key a data column's row is picked by. Throws
/// DbError for an unknown field.
TQuickFindTarget QuickFindTarget(dataset::TDataSet &ds, const QString &fieldName, const QString &keyField);

/// Points the box at `target` through `ds_lcb` (detached meanwhile, so the box checks the names against
/// the list only once they are all set); no target leaves the box without a list. The box starts empty.
void ApplyQuickFindTarget(TvemraDBLookupEdit &box, dataset::TDataSource &ds_lcb, const TQuickFindTarget &target);

/// Moves `ds` to the row the box's pick stands for: the lookup table's current key found through the
/// column's key fields; nothing for a data column (the box already moved the grid). True when it moved.
bool LocatePicked(dataset::TDataSet &ds, const QString &fieldName, const TQuickFindTarget &target);

/// The quick-find panel `pnlFind` of a reference book: the link label `lbFind` that opens the column menu
/// (its clicks go to `labelFilter`), the label `lbFind1` and the lookup box named `boxName`, searching
/// anywhere in the text.
struct TQuickFindPanel
{
    QWidget *pnlFind = nullptr;
    QLabel *lbFind = nullptr;
    QLabel *lbFind1 = nullptr;
    TvemraDBLookupEdit *box = nullptr;
};
TQuickFindPanel MakeQuickFindPanel(QWidget *parent, const QString &boxName, QObject *labelFilter);
