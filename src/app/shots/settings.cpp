#include "app/shots/shots.h"

#include "core/appicon.h"
#include "core/dm.h"
#include "core/exever.h"
#include "ui/frmabout.h"
#include "ui/frmsplh.h"
#include "core/updchk.h"
#include "ui/frmcfg.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QListWidget>
#include <QStyle>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The settings window's three pages, as the user reaches them through the list on the left.
GMR_SHOT(settings)
{
    TfrmCfg &frm = *CfgOnUse(ctx.mainWindow);
    frm.show();
    const char *pages[] = {"settings_other", "settings_fr", "settings_dmdk"};
    for (int i = 0; i < 3; ++i) {
        frm.lbCfgPage->setCurrentRow(i);
        shots::save(frm, QString::fromLatin1(pages[i]));
    }
    frm.lbCfgPage->setCurrentRow(0);
    frm.hide();
}

GMR_SHOT(splash)
{
    ShowSplh(u"Gildmore"_s, u" Выполняется запуск..."_s, AppIcon(), u"ПО для ювелирной мастерской"_s);
    shots::save(*frmSplh(), u"splash"_s);
    HideSplh();
}

// The about box with a site and an update site, after a cached answer that offers a newer release.
GMR_SHOT(about)
{
    SetExeFileName(QApplication::applicationDirPath() + u"/gmr"_s); // the program, with its version block
    TUpdChk chk;
    chk.Cfg.URL = u"https://upd.gildmore.example/upd_chk2.php"_s;
    chk.SetDataModule(&DM().DB, &DM().qrDBInfo);
    chk.StoreReply(
        qCompress("[Data]\nProgActVer=2099.1.1.1\nUpdPageURL=https://upd.gildmore.example/\nFileID=1\n").mid(4), false);
    // The texts the main window's about button sets.
    QTimer::singleShot(0, ctx.mainWindow, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            shots::save(*box, u"about"_s);
            box->close();
        }
    });
    ctx.mainWindow->btAppInfoClick();
    SetExeFileName({});
}
