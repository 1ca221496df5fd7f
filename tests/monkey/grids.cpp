/*
 * Checks the grids on screen against their datasets. visibleGrids gathers the grids worth checking
 * and paintedRows reads which rows each one highlights. gridOffItsRecord compares those rows with
 * the dataset's current record. highlightedRows turns the highlighted rows into key values, using
 * the fixed kTables map from dataset names to tables, which storedIn also exposes. A dataset whose
 * name is not in kTables is skipped by highlightedRows.
 */
#include "monkey/grids.h"

#include "controls/dbgrid.h"
#include "monkey/paths.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QApplication>
#include <QItemSelectionModel>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

/// The data module's datasets and the tables they read (each table's key is its name and "ID").
const std::map<QString, QString> kTables = {
    {u"qrLst"_s, u"Dvc"_s},         {u"qrDvc_TMCDoc"_s, u"TMCDoc"_s},
    {u"qrDvc_TMCMv"_s, u"TMCMv"_s}, {u"qrDvc_Wrk"_s, u"DvcWrk"_s},
    {u"qrDvc_Csh"_s, u"Csh"_s},     {u"qrCshAll"_s, u"Csh"_s},
    {u"qrGrpDoc"_s, u"GrpDoc"_s},   {u"qrGrpDocRec"_s, u"GrpDocRec"_s},
    {u"qrDvc_ADt"_s, u"DocADt"_s},  {u"tbUsr"_s, u"Usr"_s},
    {u"tbClnt"_s, u"Clnt"_s},       {u"tbDvcTp"_s, u"DvcTp"_s},
    {u"tbBrnd"_s, u"Brnd"_s},       {u"tbUnt"_s, u"Unt"_s},
    {u"tbADt"_s, u"ADt"_s},         {u"tbServTp"_s, u"ServTp"_s},
    {u"tbPrcTMC"_s, u"PrcTMC"_s},   {u"tbPrcWrk"_s, u"PrcWrk"_s},
    {u"tbTMC"_s, u"TMC"_s},         {u"tbWrk"_s, u"Wrk"_s},
};

/// The visible grids over an open dataset whose rows they show as they are now.
std::vector<controls::DBGrid *> visibleGrids()
{
    std::vector<controls::DBGrid *> out;
    for (QWidget *window : visibleTopLevels()) {
        const auto grids = window->findChildren<controls::DBGrid *>();
        for (controls::DBGrid *g : grids) {
            dataset::TDataSet *ds = g->DataSet();
            // Only a shown grid over an open dataset whose controls are not disabled is kept; a
            // grid whose dataset has its controls disabled may lag behind the dataset's cursor.
            if (g->isVisible() && ds && ds->Active() && !ds->ControlsDisabled())
                out.push_back(g);
        }
    }
    return out;
}

/// The rows the grid paints highlighted: its selection, else its current cell's row.
std::set<int> paintedRows(const controls::DBGrid &g)
{
    std::set<int> rows;
    // selectedIndexes gives one index per selected cell, so a fully selected row appears once per
    // column; the set folds these into a single row number.
    const auto selected = g.selectionModel()->selectedIndexes();
    for (const QModelIndex &i : selected)
        rows.insert(i.row());
    // With no selection, the current cell's row is what the grid paints; with neither, the set
    // stays empty.
    if (rows.empty() && g.currentIndex().isValid())
        rows.insert(g.currentIndex().row());
    return rows;
}

} // namespace

std::optional<StoredIn> storedIn(const dataset::TDataSet &ds)
{
    // The lookup is by the dataset's name, so for example "qrCshAll" gives table Csh with key
    // CshID.
    const auto it = kTables.find(ds.Name());
    if (it == kTables.end())
        return std::nullopt;
    return StoredIn{it->second, it->second + u"ID"_s};
}

std::optional<Failure> gridOffItsRecord()
{
    for (controls::DBGrid *g : visibleGrids()) {
        dataset::TDataSet &ds = *g->DataSet();
        // An empty dataset has no record to match, and a multi-select grid may paint several rows,
        // so neither is held to the one-row rule.
        if (ds.IsEmpty() || (g->Options() & controls::dgMultiSelect))
            continue;
        // RecNo counts records from 1 and model rows from 0, so record 3 is row 2.
        const int current = ds.RecNo() - 1;
        if (current < 0 || current >= g->model()->rowCount())
            continue;
        const std::set<int> painted = paintedRows(*g);
        const int cell = g->currentIndex().isValid() ? g->currentIndex().row() : -1;
        // A grid that highlights nothing shows no wrong row.
        if (painted.empty() && cell < 0)
            continue;
        // Both must agree with the record: with the record on row 2, painted {0, 2} fails, and so
        // does a cell on row 1 with painted {2}.
        if (cell != current || painted != std::set<int>{current}) {
            QStringList rows;
            for (int r : painted)
                rows << QString::number(r + 1);
            // Rows are printed counting from 1 again, so a missing current cell (-1) shows as row
            // 0.
            return Failure{u"current-row"_s, u"%1 highlights row %2 (cell on row %3) while %4 is on record %5"_s
                                                 .arg(widgetPath(g), rows.join(u", "_s))
                                                 .arg(cell + 1)
                                                 .arg(ds.Name())
                                                 .arg(current + 1)};
        }
    }
    return std::nullopt;
}

std::map<QString, std::set<qint64>> highlightedRows()
{
    std::map<QString, std::set<qint64>> out;
    for (controls::DBGrid *g : visibleGrids()) {
        dataset::TDataSet &ds = *g->DataSet();
        const auto stored = storedIn(ds);
        if (!stored || !ds.FindField(stored->key) || ds.IsEmpty())
            continue;
        // operator[] creates the table's entry even when no painted row has a valid key, so the
        // table can appear with an empty set.
        auto &keys = out[stored->table];
        for (int row : paintedRows(*g)) {
            // Painted rows count from 0 and records from 1, so the scope is opened at row + 1 for
            // each painted row before its key is read.
            const dataset::TDataSet::TRecordScope scope(ds, row + 1);
            const QVariant key = ds.FieldByName(stored->key).Value();
            // A null key gives an invalid QVariant and is not added.
            if (key.isValid())
                keys.insert(key.toLongLong());
        }
    }
    return out;
}

} // namespace monkey
