#include "ui/windowregistry.h"

#include "core/dm.h"
#include "core/login.h"
#include "printing/frmprn.h"
#include "ui/frmfindprt.h"
#include "ui/frmhdbk.h"
#include "ui/frmloadfromfile.h"
#include "ui/frmtreehb.h"

#include <QApplication>
#include <QPointer>

namespace {

QPointer<TfrmHdBk> g_frmHdBk;
QPointer<TfrmTreeHB> g_frmTreeHB;
QPointer<TfrmFindPrt> g_frmFindPrt;
QPointer<TfrmPrn> g_frmPrn;

/// The window in `window`, made by `factory` (which sets `window`) and kept by the registry's `Keep` when
/// there is none yet; null when it cannot be made.
template<class T> T *onUse(QPointer<T> &window, const TWindowRegistry::Factory &factory)
{
    TWindowRegistry &registry = Windows();
    if (!window && factory && registry.Keep)
        registry.Keep(factory());
    return window;
}

class TreeOnUse final : public TTreeHBLink
{
public:
    int ShowTreeHB(const TTreeHBArgs &args) override
    {
        TfrmTreeHB *frm = onUse(g_frmTreeHB, Windows().TreeHB);
        return frm ? frm->ShowTreeHB(args) : 0;
    }
};

} // namespace

TTreeHBLink &TreeHBOnUse()
{
    static TreeOnUse link;
    return link;
}

TWindowRegistry &Windows()
{
    static TWindowRegistry registry;
    return registry;
}

void RegisterWindows(TWindowRegistry &registry)
{
    registry.HdBk = [] {
        auto frm = std::make_unique<TfrmHdBk>();
        g_frmHdBk = frm.get();
        return frm;
    };
    registry.ShowHdBk = [](THdBk which) {
        if (TfrmHdBk *frm = onUse(g_frmHdBk, Windows().HdBk))
            ShowHdBkMenu(*frm, DM(), which, CurrentUser().Rights);
    };
    // The tree window is also the data module's picker of materials and works.
    registry.TreeHB = [] {
        auto frm = std::make_unique<TfrmTreeHB>();
        g_frmTreeHB = frm.get();
        DM().SetTreeHBLink(frm.get());
        return frm;
    };
    registry.ShowTreeHB = [](const TTreeHBArgs &args) {
        if (TfrmTreeHB *frm = onUse(g_frmTreeHB, Windows().TreeHB))
            frm->ShowTreeHB(TTreeHBCall{args});
    };

    registry.PickClnt = [] {
        TfrmHdBk *frm = onUse(g_frmHdBk, Windows().HdBk);
        return frm ? PickClnt(*frm, DM(), CurrentUser().Rights) : 0;
    };
    registry.FindPrt = [] {
        auto frm = std::make_unique<TfrmFindPrt>();
        g_frmFindPrt = frm.get();
        return frm;
    };
    registry.FindPrtDlg = [](int mode, QString &id, int *sts) {
        TfrmFindPrt *frm = onUse(g_frmFindPrt, Windows().FindPrt);
        return frm ? frm->FindPrt(mode, id, sts) : 0;
    };

    registry.Prn = [] {
        auto frm = std::make_unique<TfrmPrn>();
        g_frmPrn = frm.get();
        return frm;
    };
    registry.ShowPrn = [](QWidget *parent, bool docsPageShown) {
        if (onUse(g_frmPrn, Windows().Prn))
            ShowPrnDlg(parent, docsPageShown);
    };

    // The report engine speaks Russian already: there are no strings to load.
    registry.LoadLRStrings = [] {};
    registry.ShowLoadFromFile = [] { ShowLoadFromFile(QApplication::activeWindow()); };

    // Made where they are used rather than at start-up: the state-register dialog (by the fiscal dialog
    // after a receipt) and the webcam window (by the attached-files frame, once per owner window).
}
