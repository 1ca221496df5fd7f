#pragma once

#include "core/cshprops.h"
#include "core/ctrllock.h"

#include <QWidget>

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class TframDBFlsLst;
class TvemraDBDateEdit;
class TvemraDBGrid;
class TvemraDBLookupEdit;

namespace controls {
class DBEdit;
class DBLookupComboBox;
class DBMemo;
} // namespace controls
namespace gui {
class PageControl;
class TabPage;
} // namespace gui

/// The item card: the header of the current list row, its client, the material, work, other-data and
/// money lines and the totals under them. Lives on the main window's card page, which opens and closes it.
class TframCard final : public QWidget
{
    Q_OBJECT

public:
    explicit TframCard(QWidget *parent = nullptr);

    /// The card page became visible: opens the detail lines and lays the card out for the record.
    void tsDtlsShow();
    /// The card page is left: saves unless cancelled, closes the detail lines, undoes the lock.
    void tsDtlsHide();
    /// Saves the item: the client texts (`withClient`: only while the card is shown), the row, then its lines.
    void PostDtls(bool withClient);
    /// Saves the row and its lines as they stand in their datasets.
    static void PostLines();
    void CancelDtls();
    /// OK (`leave` false: save without leaving the card).
    void btDtlsOKClick(bool leave);
    void btDtlsCancelClick();
    void btClearOutDtClick();
    void lcbRecTpChange();
    void SetRecTpLayout();
    /// Switches a receipt's materials between the simple and the extended grid.
    void btTMCSmplModeClick();
    /// The materials grid shown (and bound) now.
    TvemraDBGrid *tmcGrid() const;
    void UpdDtlsCtrls();
    void UpdTtl();
    /// Date and number edits follow the current user's rights.
    void ApplyUsrPrm();
    void SetNewRecCtrlsEnabled(bool enabled);
    void btClntFromHBClick();

    // ---- material and work lines (framcard_lines.cpp) ----
    void btAddTMCClick();
    void btEdtTMCClick();
    void btDelTMCClick();
    /// Chooses the material of the current line from the materials tree; cancelling drops the line.
    void dbgTMCEditButtonClick();
    void btAddTMCWrkClick();
    void btEdtTMCWrkClick();
    void btDelTMCWrkClick();
    /// Chooses the work of the current line from the works tree; cancelling drops the line.
    void dbgWrkEditButtonClick();
    /// Leaving the materials tab posts its pending line and writes the weight into the work lines.
    void pcDtlsChanging();
    void UpdSkth(bool CurrentOnly);
    /// The weight-based work price menu of the amount column.
    void pmWrkPrcPopup();
    void miWrkPrcOnWghClick();
    void miWrkPrcOnWghCancelClick();
    QMenu *pmWrkPrc = nullptr;
    QAction *miWrkPrcOnWgh = nullptr;
    QAction *miWrkPrcOnWghCancel = nullptr;

    // ---- other data and money lines (framcard_mny.cpp) ----
    void btAddADtClick();
    void btEdtADtClick();
    void btDelADtClick();
    /// Builds the proposed money lines into `pmAddDtlsMny`.
    void pmAddDtlsMnyPopup();
    /// Pops the proposals up at the mouse; proposals that cannot be made show their box and no menu.
    void btAddDtlsMnyClick();
    /// Creates the money line of the proposal `tag` (an index into `AddCshRecs`).
    void miAddDtlsMnyClick(int tag);
    void btEdtDtlsMnyClick();
    void btDelDtlsMnyClick();
    void tsDtlsMnyHide();
    QMenu *pmAddDtlsMny = nullptr;
    QToolButton *btAddADt = nullptr;
    QToolButton *btEdtADt = nullptr;
    QToolButton *btDelADt = nullptr;
    void btClntToHBClick();
    /// The files tab lists the item's folder while it is shown.
    void tsFlsShow();
    void tsFlsHide();

    /// Leaves the card for the list page (set by the main window).
    std::function<void()> ShowList;
    /// Fills the open record as a write-off from a batch the user picks; false when nothing was picked or a
    /// write was refused.
    std::function<bool()> FillFromBatch;

    // Components, named as the card names them.
    QGroupBox *gbDocDtls = nullptr;
    controls::DBLookupComboBox *lcbRecTp = nullptr;
    QLabel *lbDocDt = nullptr;
    TvemraDBDateEdit *dbeDocDt = nullptr;
    controls::DBEdit *dbeDocN = nullptr;
    QLabel *lbOutDt = nullptr;
    TvemraDBDateEdit *dbeOutDt = nullptr;
    QToolButton *btClearOutDt = nullptr;
    QLabel *lbServ = nullptr;
    controls::DBLookupComboBox *lcbServ = nullptr;
    QGroupBox *gbClnt = nullptr;
    TvemraDBLookupEdit *dbleClntNm = nullptr;
    TvemraDBLookupEdit *dbleClntAdr = nullptr;
    TvemraDBLookupEdit *dbleClntTel = nullptr;
    QToolButton *btClntFromHB = nullptr;
    QToolButton *btClntToHB = nullptr;
    QGroupBox *gbInfo = nullptr;
    controls::DBLookupComboBox *lcbDocSts = nullptr;
    controls::DBLookupComboBox *lcbBrnd = nullptr;
    controls::DBLookupComboBox *lcbTp = nullptr;
    controls::DBEdit *dbeDvcNm = nullptr;
    QLabel *lbPrcIn = nullptr;
    controls::DBEdit *dbePrcIn = nullptr;
    QLabel *lbUIN = nullptr;
    controls::DBEdit *dbeUIN = nullptr;
    QLabel *lbPrtQnt = nullptr;
    controls::DBEdit *dbePrtQnt = nullptr;
    QGroupBox *gbNts = nullptr;
    controls::DBMemo *dbmNts = nullptr;
    gui::PageControl *pcDtls = nullptr;
    gui::TabPage *tsDtlsTMC = nullptr;
    gui::TabPage *tsWrkTMC = nullptr;
    gui::TabPage *tsDtlsADt = nullptr;
    gui::TabPage *tsDtlsMny = nullptr;
    gui::TabPage *tsFls = nullptr;
    TframDBFlsLst *framDBFlsList = nullptr;
    QStackedWidget *nbDtlsTMC = nullptr;
    TvemraDBGrid *dbgTMCSmpl = nullptr;
    TvemraDBGrid *dbgTMC = nullptr;
    TvemraDBGrid *dbgTMCArt = nullptr;
    QToolButton *btTMCSmplMode = nullptr;
    TvemraDBGrid *dbgWrk = nullptr;
    TvemraDBGrid *dbgDtlsADt = nullptr;
    TvemraDBGrid *dbgDtlsCsh = nullptr;
    QToolButton *btAddTMC = nullptr;
    QToolButton *btEdtTMC = nullptr;
    QToolButton *btDelTMC = nullptr;
    QToolButton *btAddTMCWrk = nullptr;
    QToolButton *btEdtTMCWrk = nullptr;
    QToolButton *btDelTMCWrk = nullptr;
    QToolButton *btAddDtlsMny = nullptr;
    QToolButton *btEdtDtlsMny = nullptr;
    QToolButton *btDelDtlsMny = nullptr;
    QPlainTextEdit *mTtlIn = nullptr;
    QPlainTextEdit *mTtlOut = nullptr;
    QLabel *lbTtl = nullptr;
    QLabel *imgSkth = nullptr;
    QPushButton *btDtlsOK = nullptr;
    QPushButton *btDtlsCancel = nullptr;

    bool DtlsPostOnHide = false;

private:
    /// The new record the write-off fill stored while the card was open (0: none); «Отмена» takes it back.
    int m_newStoredByFill = 0;

    /// Reads the item into the card: its lines, client texts, layout and lock.
    void openDtls();
    void buildHeader(QWidget *parent);
    void buildDocBox(QWidget *parent);
    void buildClntBox(QWidget *parent);
    void buildInfoBox(QWidget *parent);
    void buildNtsBox(QWidget *parent);
    void connectHeader();
    void buildTabs(QWidget *parent);
    void buildTMCPage();
    void buildLinePages();
    void setLineGridOptions();
    void buildFlsPage();
    void buildSkth(QSplitter *splitter);
    void connectTabs();
    void buildBottom(QWidget *parent);
    void SetClntEditEvents(bool on);
    void dbleClntChange(QObject *sender);
    /// The three client edits with the `qrLst` fields they fill.
    std::vector<std::pair<TvemraDBLookupEdit *, QString>> clntEdits() const;
    void connectLines();
    void connectMny();
    void ShowWrkImg();
    void setColEditable(TvemraDBGrid *grid, const QString &field, bool editable);
    /// Locks the card as a stored batch receipt (again, where something was unlocked since).
    void keepCardLock();

    std::vector<TAddCshRec> AddCshRecs;
    int m_tmcSmplModeTag = 0; ///< 0: a receipt's simple materials grid, 1: the extended one
    TControlAvialable_StatusArray CardLockSaved;
    std::vector<QWidget *> CardLockExcl;
};
