#include "app/shots/shots.h"

#include "controls/vemrarxdbgrid.h"
#include "core/dm.h"

using namespace Qt::Literals::StringLiterals;

// The editing grid with its sort marker over the item list of the data module.
GMR_SHOT(grid_items)
{
    TvemraRxDBGrid dbg;
    dbg.resize(900, 300);
    dbg.SetOptions(dbg.Options() | controls::dgHeaderPushedLook);
    dbg.AddColumn(u"N"_s, u"№"_s, 80);
    dbg.AddColumn(u"Dt"_s, u"Принят"_s, 90);
    dbg.AddColumn(u"luDvcTp"_s, u"Тип"_s, 80);
    dbg.AddColumn(u"luSts"_s, u"Статус"_s, 90);
    dbg.AddColumn(u"DvcNm"_s, u"Наименование"_s, 190);
    dbg.AddColumn(u"ClntNm"_s, u"Клиент"_s, 220);
    dbg.AddColumn(u"ClntTel"_s, u"Телефон"_s, 120);
    dbg.SetDataSource(&DM().dsLst);
    dbg.SetSortMarker(0, controls::SortMarker::smDown);
    shots::save(dbg, u"grid_items"_s);
}
