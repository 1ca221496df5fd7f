#include "app/shots/shots.h"

#include "core/dm.h"
#include "core/exever.h"
#include "core/frmabout.h"
#include "core/frmsplh.h"
#include "core/updchk.h"
#include "ui/frmcfg.h"

#include <QApplication>
#include <QListWidget>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

// The settings window's three pages, as the user reaches them through the list on the left.
GMR_SHOT(settings)
{
    TfrmCfg frm;
    frm.show();
    const char *pages[] = {"settings_other", "settings_fr", "settings_dmdk"};
    for (int i = 0; i < 3; ++i) {
        frm.lbCfgPage->setCurrentRow(i);
        shots::save(frm, QString::fromLatin1(pages[i]));
    }
    frm.hide();
}

GMR_SHOT(splash)
{
    ShowSplh(u"Gildmore"_s, u" Выполняется запуск..."_s, QApplication::style()->standardIcon(QStyle::SP_ComputerIcon),
             u"ПО для ювелирной мастерской"_s);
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
    AboutTexts().SiteURL = u"https://gildmore.example"_s;
    AboutTexts().Copyright = u"© 2026 Мастерская «Гилдмор»"_s;
    TfrmAbout box;
    shots::save(box, u"about"_s);
    SetExeFileName({});
}
