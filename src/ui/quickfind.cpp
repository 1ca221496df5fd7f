/*
 * Builds the quick-find panel of a reference book and decides, column by column, which dataset its
 * lookup box searches. The calls go in order: QuickFindTarget picks the dataset, key and display
 * field, ApplyQuickFindTarget points the box at them through the `ds_lcb` source, and after the
 * user picks, LocatePicked moves the window's dataset to the matching row. A target with a null
 * DataSet runs through all three calls and leaves the box without a list and the grid unmoved.
 */
#include "ui/quickfind.h"

#include "controls/vemradblookupedit.h"
#include "platform/dataset/datasource.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

using dataset::TFieldKind;

TQuickFindTarget QuickFindTarget(dataset::TDataSet &ds, const QString &fieldName, const QString &keyField)
{
    const dataset::TField &field = ds.FieldByName(fieldName);
    switch (field.FieldKind()) {
    case TFieldKind::fkData:
    // A data or calculated column searches `ds` itself by `keyField`, showing the column's own
    // text, so the target's DataSet equals `ds`; LocatePicked relies on that equality to do
    // nothing for such columns.
    case TFieldKind::fkCalculated: return {.DataSet = &ds, .LookupField = keyField, .DisplayField = field.FieldName()};
    case TFieldKind::fkLookup:
        // A lookup column with no lookup table cannot be searched and gets the empty target.
        if (!field.LookupDataSet)
            return {};
        return {.DataSet = field.LookupDataSet,
                .LookupField = field.LookupKeyFields,
                .DisplayField = field.LookupResultField};
    }
    // Any other field kind falls through to the empty target.
    return {};
}

bool LocatePicked(dataset::TDataSet &ds, const QString &fieldName, const TQuickFindTarget &target)
{
    // False when there is no target, when it is the window's own dataset, or when the lookup table
    // is closed or empty, since there is then no current key.
    if (!target.DataSet || target.DataSet == &ds || !target.DataSet->Active() || target.DataSet->IsEmpty())
        return false;
    const dataset::TField &field = ds.FieldByName(fieldName);
    const QVariant key = target.DataSet->FieldByName(target.LookupField).Value();
    // An invalid key, such as a lookup row with no value, returns false without calling Locate;
    // otherwise the column's own KeyFields are matched against the lookup table's key value.
    return key.isValid() && ds.Locate(field.KeyFields, key);
}

void ApplyQuickFindTarget(TvemraDBLookupEdit &box, dataset::TDataSource &ds_lcb, const TQuickFindTarget &target)
{
    // The reset runs even for an empty target, so a previous column's key and text never stay in
    // the box.
    ds_lcb.SetDataSet(nullptr);
    box.SetLookupSource(&ds_lcb);
    box.SetLookupField({});
    box.SetLookupDisplay({});
    box.SetKeyValue(0);
    box.SetText({});
    if (!target.DataSet)
        return;
    box.SetLookupField(target.LookupField);
    box.SetLookupDisplay(target.DisplayField);
    // The dataset is attached last, after both field names are set.
    ds_lcb.SetDataSet(target.DataSet);
}

TQuickFindPanel MakeQuickFindPanel(QWidget *parent, const QString &boxName, QObject *labelFilter)
{
    TQuickFindPanel p;
    p.pnlFind = new QWidget(parent);
    p.pnlFind->setObjectName(u"pnlFind"_s);
    p.lbFind = new QLabel(u"Быстрый поиск по"_s, p.pnlFind);
    p.lbFind->setObjectName(u"lbFind"_s);
    p.lbFind->setCursor(Qt::PointingHandCursor);
    p.lbFind->setStyleSheet(u"QLabel { color: palette(link); text-decoration: underline; }"_s);
    p.lbFind->installEventFilter(labelFilter);
    p.lbFind1 = new QLabel(u" : "_s, p.pnlFind);
    p.lbFind1->setObjectName(u"lbFind1"_s);
    p.box = new TvemraDBLookupEdit(p.pnlFind);
    p.box->setObjectName(boxName);
    p.box->SetSearchOnlyFromBegin(false);
    auto *row = new QHBoxLayout(p.pnlFind);
    // All widgets are children of `pnlFind`, which belongs to `parent`; the returned struct only
    // holds pointers to them.
    row->setContentsMargins(6, 0, 6, 0); // the box's button keeps clear of the window's edge
    row->setSpacing(0);
    row->addWidget(p.lbFind);
    row->addWidget(p.lbFind1);
    row->addWidget(p.box, 1);
    row->addStretch(); // the room a box at its widest leaves stays after it, not between the labels
    return p;
}
