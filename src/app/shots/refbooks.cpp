#include "app/shots/shots.h"

#include "core/dm.h"
#include "core/paths.h"
#include "ui/frmhdbk.h"
#include "ui/frmtreehb.h"
#include "core/usrprm.h"
#include "ui/refbooks.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Runs `shot` once the modal window `open` shows is up, then closes it; rethrows what the shot threw.
template<class Open, class Shot> void whileOpen(QDialog &frm, Open open, Shot shot)
{
    std::exception_ptr failed;
    QTimer::singleShot(0, &frm, [&] {
        try {
            shot();
        } catch (...) {
            failed = std::current_exception();
        }
        frm.close();
    });
    open();
    if (failed)
        std::rethrow_exception(failed);
}

/// A photo-like picture of a gold ring for the demo's first material.
void writeRingPicture(const QString &path)
{
    QImage img(480, 360, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient back(240, 180, 320);
    back.setColorAt(0, QColor(0xfb, 0xf8, 0xf2));
    back.setColorAt(1, QColor(0xd9, 0xd3, 0xc7));
    p.fillRect(img.rect(), back);
    QRadialGradient gold(210, 150, 170);
    gold.setColorAt(0, QColor(0xff, 0xe7, 0x9a));
    gold.setColorAt(0.6, QColor(0xd4, 0xa0, 0x17));
    gold.setColorAt(1, QColor(0x8a, 0x62, 0x0a));
    p.setPen(QPen(QBrush(gold), 34));
    p.drawEllipse(QPointF(240, 190), 110, 90);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xee, 0xf4, 0xff));
    p.drawEllipse(QPointF(240, 95), 22, 22);
    p.end();
    QDir().mkpath(QFileInfo(path).path());
    img.save(path, "JPEG", 90);
}

} // namespace

// The materials tree over the demo database: the gold folder with the picture of its first material.
GMR_SHOT(refbook_materials)
{
    TDM &dm = DM();
    const int au585 = dm.tbTMC.Lookup(u"TMCNm"_s, u"Золото 585"_s, u"TMCID"_s).toInt();
    writeRingPicture(AppPaths::matImgDir() + u"/%1.jpg"_s.arg(au585));
    TfrmTreeHB frm;
    whileOpen(
        frm, [&] { frm.ShowTreeHB(dm.MatTreeHBArgs(au585)); },
        [&] {
            frm.tv->expandAll();
            shots::settle(400);
            shots::save(frm, u"refbook_materials"_s);
        });
}

// The clients from the menu, over the demo database.
GMR_SHOT(refbook_clients)
{
    TDM &dm = DM();
    TfrmHdBk frm;
    TUsrPrm rights;
    whileOpen(
        frm, [&] { ShowHdBkMenu(frm, dm, THdBk::Clnt, rights); }, [&] { shots::save(frm, u"refbook_clients"_s); });
}

namespace {

/// The flat book `which` with its quick find set to the column titled `column`.
void flatBookFindingBy(THdBk which, const QString &column, const QString &name)
{
    TDM &dm = DM();
    TfrmHdBk frm;
    TUsrPrm rights;
    whileOpen(
        frm, [&] { ShowHdBkMenu(frm, dm, which, rights); },
        [&] {
            for (QAction *action : frm.pmFind->actions())
                if (action->text() == column)
                    action->trigger();
            shots::settle(100);
            shots::save(frm, name);
        });
}

} // namespace

// The clients found by the date they were added: the longest caption of the quick find.
GMR_SHOT(refbook_clients_find_by_date)
{
    flatBookFindingBy(THdBk::Clnt, u"Дата добавления"_s, u"refbook_clients_find_by_date"_s);
}

// The material prices found by item type.
GMR_SHOT(refbook_material_prices_find_by_type)
{
    flatBookFindingBy(THdBk::PrcTMC, u"Тип изделия"_s, u"refbook_material_prices_find_by_type"_s);
}

// The clients opened on their last row, as a picker opens on the client of a card.
GMR_SHOT(refbook_clients_last_row)
{
    TDM &dm = DM();
    TfrmHdBk frm;
    TUsrPrm rights;
    whileOpen(
        frm, [&] { ShowHdBkMenu(frm, dm, THdBk::Clnt, rights); },
        [&] {
            dm.tbClnt.Last();
            shots::settle(100);
            shots::save(frm, u"refbook_clients_last_row"_s);
        });
}

// The works tree opened on the first work: its folder's elements with their names and prices.
GMR_SHOT(refbook_works)
{
    TDM &dm = DM();
    TfrmTreeHB frm;
    int first = 0;
    for (dm.tbWrk.First(); !dm.tbWrk.Eof() && first == 0; dm.tbWrk.Next())
        if (dm.tbWrk.FieldByName(u"IsFld"_s).AsInteger() == 0)
            first = dm.tbWrk.FieldByName(u"WrkID"_s).AsInteger();
    whileOpen(
        frm, [&] { frm.ShowTreeHB(dm.WrkTreeHBArgs(first)); },
        [&] {
            frm.tv->expandAll();
            shots::settle(200);
            shots::save(frm, u"refbook_works"_s);
        });
}
