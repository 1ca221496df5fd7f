#pragma once

#include "core/lstfltr.h"
#include "core/mainlink.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class TframCard;
class TfrmFindPrt;
class TfrmUsrs;
class TvemraDBDateEdit;
class TvemraDBGrid;
class QGroupBox;
class QStackedWidget;
class TvemraDateEdit;
class TvemraDBLookupEdit;
class TvemraRxDBGrid;

namespace controls {
class DBEdit;
class DBGrid;
class FieldDataLink;
} // namespace controls
namespace gui {
class PageControl;
class TabPage;
class Timer;
} // namespace gui
namespace ini {
class IniStore;
}

/// The main window: the register of items (the list page), the item card, the cash desk and the group
/// documents, and the tool bar that opens the reference books and the other windows. Created once at
/// start-up; registers itself with the data module as its main-window link.
struct TThemeIcon;

class TfrmMain final : public QMainWindow, public TMainLink
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    /// Applies the current user's rights: the users command, deleting from the list.
    void ApplyUsrPrm();
    /// Shows or hides the update-available picture.
    void ShowUpdAvl(bool Avl);

    // ---- list page (frmmain_lst.cpp) ----
    /// Sets the list's parameters and record-type condition; unless `NoReopen`, re-opens the list under
    /// the busy window. Throws dbc::DbError when the list cannot be opened (it then stays closed).
    void ApplyLstFltr(bool NoReopen);
    void RecTpFltr_CreateCBox();
    QString RecTpFltr_GetSQLWhere() const;
    /// A record-type box was clicked (`Sender` null: re-apply after a mode change).
    void RecTpFltr_CBoxClick(QCheckBox *Sender);
    void RecTpFltr_tbtLstRecTpFltrMultiSelectClick();
    void RecTpFltr_SaveToIni(ini::IniStore &Ini) const;
    void RecTpFltr_LoadFromIni(const ini::IniStore &Ini);
    /// Several record types may be chosen at once (the mode button's image 23).
    bool RecTpFltrMulti() const;
    std::vector<QCheckBox *> RecTpBoxes() const;
    void tbLstAddClick();
    void tbLstEdtClick();
    void tbLstDelClick();
    void cbLstFltrChange();
    void miLstFltrClick(QAction *item);

    // ---- main window ----
    void btRefreshClick();
    void btPrnClick();
    void btCfgClick();
    void btAppInfoClick();
    void imgUpdAvlClick();
    void btLstLoadFromFileClick();
    void miUsersClick();
    /// The services book: from the list page, and the list read again afterwards.
    void miSrvTpClick();

    /// Saves the open item: the list row and its detail lines (the card adds its client edits).
    void PostDtls() override;
    // ---- item card (frmmain_card.cpp) ----
    /// The card page's widget, made when the page is first shown or first asked for.
    TframCard &Card();
    void UpdDtlsCtrls() override;
    void UpdTtl() override;
    void UpdSkth(bool onlyCurrent) override;
    bool DocStsBoxWriting() const override;
    QVariant RecTpBoxValue() const override;
    void SetNewRecCtrlsEnabled(bool enabled) override;

    // ---- cash desk page (frmmain_csh.cpp) ----
    void tsCshShow();
    void tsCshHide();
    void btAddCshAllClick();
    void btEdtCshAllClick();
    void btDelCshAllClick();

    // ---- group documents page (frmmain_docs.cpp) ----
    void tsDocsShow();
    void tsDocsHide();
    void tmrDocDtlsTimer();
    void btAddDocClick();
    void btDelDocClick();
    void btAddDocRecClick();
    /// Removes the current document line; a null `Sender` asks nothing and shows no busy window.
    void btDelDocRecClick(QObject *Sender);
    void btDocsDtls_ClntClick();
    /// Fills the current list row as a write-off from a batch: a null `PrtID` asks for the batch and the
    /// count. False when nothing was chosen or a write was refused.
    bool FillFromPrt(const QString *PrtID);

    void StartDocDtlsTimer() override;
    void StopDocDtlsTimer() override;
    void ShowDocDtlsWaitImage(bool visible) override;
    bool DocDtlsOnWaitPage() const override;
    void ShowDocDtlsWaitPage() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void buildMainToolBar();
    void buildRefBookMenu();
    void buildListPage();
    void buildListToolBar();
    void buildListFilter();
    void buildRecTpFilterBar();
    void buildListGrid();
    void buildListFilterMenu();
    void bindListPage();
    void buildCardPage();
    void connectListPage();
    /// The filter as the list page's controls hold it.
    TLstFltr lstFltr() const;
    /// Sets a box's tick without running its click.
    static void setQuiet(QCheckBox *box, bool checked);
    void setRecTpFltrMulti(bool multi);
    /// The reference-book commands: each enabled only when its window is built.
    void connectRefBooks();
    /// A slot that runs `handler` at the event boundary (a database error shows its box).
    std::function<void()> handlerAtBoundary(void (TfrmMain::*handler)());
    QToolButton *toolButton(QWidget *parent, const QString &name, const QString &hint, const TThemeIcon &icon);

public:
    // Components, named as the window names them.
    QToolBar *tlbMain = nullptr;
    QToolButton *tbHB = nullptr;
    QToolButton *btRefresh = nullptr;
    QToolButton *btPrn = nullptr;
    QToolButton *btCfg = nullptr;
    QToolButton *btAppInfo = nullptr;
    QLabel *imgUpdAvl = nullptr;
    gui::PageControl *pcMain = nullptr;
    gui::TabPage *tsLst = nullptr;
    gui::TabPage *tsDtls = nullptr;
    gui::TabPage *tsCsh = nullptr;
    gui::TabPage *tsDocs = nullptr;

    QToolBar *tlbLst = nullptr;
    QToolButton *tbLstAdd = nullptr;
    QToolButton *tbLstEdt = nullptr;
    QToolButton *tbLstDel = nullptr;
    QToolButton *btLstLoadFromFile = nullptr;
    QWidget *pnlLstFltr = nullptr;
    QCheckBox *cbLstFltrPrd = nullptr;
    TvemraDateEdit *deLstFltrPrdFDt = nullptr;
    TvemraDateEdit *deLstFltrPrdLDt = nullptr;
    QCheckBox *cbLstFltr = nullptr;
    QLabel *lbLstFltr = nullptr;
    QLineEdit *edLstFltr = nullptr;
    QCheckBox *cbLstFltrServ = nullptr;
    TvemraDBLookupEdit *lcbLstFltrServ = nullptr;
    QWidget *tlbLstRecTpFltr = nullptr;
    QToolButton *tbtLstRecTpFltrMultiSelect = nullptr;
    QFrame *sprLstRecTpFltr1 = nullptr;
    QFrame *sprLstRecTpFltr2 = nullptr;
    TvemraRxDBGrid *dbgLst = nullptr;

    QMenu *pmLstFltr = nullptr;
    QMenu *pmHB = nullptr;
    QAction *miSelf = nullptr;
    QAction *miUsers = nullptr;
    QAction *miClnt = nullptr;
    QAction *miDvcTp = nullptr;
    QAction *miBrnd = nullptr;
    QAction *miSrvTp = nullptr;
    QAction *miUnt = nullptr;
    QAction *miMat = nullptr;
    QAction *miWrk = nullptr;
    QMenu *miPrc = nullptr;
    QAction *miPrcTMC = nullptr;
    QAction *miPrcWrk = nullptr;

    QToolBar *tlbCshAll = nullptr;
    QToolButton *btAddCshAll = nullptr;
    QToolButton *btEdtCshAll = nullptr;
    QToolButton *btDelCshAll = nullptr;
    TvemraDBGrid *dbgCshAll = nullptr;

    QWidget *pnlDocsLst = nullptr;
    QToolBar *tlbDocs = nullptr;
    QToolButton *btAddDoc = nullptr;
    QToolButton *btDelDoc = nullptr;
    controls::DBGrid *dbgDocsLst = nullptr;
    QStackedWidget *nbDocsDtls = nullptr;
    QWidget *nbpDocsDtls_Data = nullptr;
    QWidget *nbpDocsDtls_Wait = nullptr;
    QGroupBox *gbDocsDtls = nullptr;
    TvemraDBDateEdit *deDocsDtls_Dt = nullptr;
    controls::DBEdit *edDocsDtls_N = nullptr;
    TvemraDBLookupEdit *leDocsDtls_Clnt = nullptr;
    QToolButton *btDocsDtls_Clnt = nullptr;
    QGroupBox *gbDocsRec = nullptr;
    QToolBar *tlbDocRec = nullptr;
    QToolButton *btAddDocRec = nullptr;
    QToolButton *btEdtDocRec = nullptr;
    QToolButton *btDelDocRec = nullptr;
    controls::DBGrid *dbgDocRec = nullptr;
    QLabel *imgDocDtsl_Wait = nullptr;
    gui::Timer *tmrDocDtls = nullptr;

private:
    void buildCshPage();
    void buildDocsPage();
    /// Binds (`bind`) or detaches the document's date, number and client editors.
    void bindDocDtls(bool bind);

    /// The service filter starts on the first service once the services are read.
    void servListOpened();

    QHBoxLayout *m_recTpLayout = nullptr;
    std::unique_ptr<controls::FieldDataLink> m_servLink;
    bool m_servKeySet = false;
    TframCard *framCard = nullptr;
    /// The users window, made the first time the users command opens it.
    TfrmUsrs *m_frmUsrs = nullptr;
};
