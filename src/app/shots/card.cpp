#include "app/shots/shots.h"

#include "app/shots/mainwindow.h"

#include "core/dm.h"
#include "core/login.h"
#include "core/usrprm.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "ui/framcard.h"
#include "ui/frmmain.h"

#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// The item card of the first demo item of each record type, on its materials, works, money and files pages.
GMR_SHOT(card)
{
    TfrmMain &frm = shots::mainWindow(ctx, 1366, 760);
    TDM &dm = DM();
    for (int recTp = 1; recTp <= 4; ++recTp) {
        if (!dm.qrLst.Locate(u"RecTp"_s, recTp))
            continue;
        frm.pcMain->setActivePage(frm.tsDtls);
        TframCard &card = frm.Card();
        const std::pair<gui::TabPage *, QString> pages[] = {{card.tsDtlsTMC, u"materials"_s},
                                                            {card.tsWrkTMC, u"works"_s},
                                                            {card.tsDtlsMny, u"money"_s},
                                                            {card.tsFls, u"files"_s}};
        for (const auto &[page, name] : pages) {
            if (recTp > 1 && page != card.tsDtlsTMC)
                continue;
            card.pcDtls->setActivePage(page);
            shots::save(frm, u"card_type%1_%2"_s.arg(recTp).arg(name));
        }
        if (recTp == 1) { // a receipt's materials in the extended grid, its stacked titles
            card.pcDtls->setActivePage(card.tsDtlsTMC);
            card.btTMCSmplMode->click();
            shots::save(frm, u"card_type1_materials_extended"_s);
            card.btTMCSmplMode->click();
        }
        frm.pcMain->setActivePage(frm.tsLst);
    }
}
