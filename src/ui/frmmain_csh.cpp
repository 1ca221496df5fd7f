// The cash desk page of the main window: every money line of every item, with its link.
#include "ui/frmmain.h"

#include "controls/vemradbgrid.h"
#include "core/busy.h"
#include "core/dm.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/tabpage.h"
#include "ui/themeicons.h"

#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

void TfrmMain::buildCshPage()
{
    tlbCshAll = new QToolBar(tsCsh);
    tlbCshAll->setObjectName(u"tlbCshAll"_s);
    tlbCshAll->setIconSize(QSize(16, 16));
    // The three buttons share the list page's hints and icons. Each click is wired at the end of
    // this method to run at the event boundary.
    btAddCshAll = toolButton(tlbCshAll, u"btAddCshAll"_s, u"Новая строка..."_s, themeicons::kNew);
    btEdtCshAll = toolButton(tlbCshAll, u"btEdtCshAll"_s, u"Изменить выделенную строку..."_s, themeicons::kEdit);
    btDelCshAll = toolButton(tlbCshAll, u"btDelCshAll"_s, u"Удалить выделенную строку..."_s, themeicons::kDelete);
    for (QToolButton *button : {btAddCshAll, btEdtCshAll, btDelCshAll})
        tlbCshAll->addWidget(button);

    dbgCshAll = new TvemraDBGrid(tsCsh);
    dbgCshAll->setObjectName(u"dbgCshAll"_s);
    using namespace controls;
    // Editing in place and always showing the editor let a money line be typed straight into the
    // grid. Enter posts the line.
    dbgCshAll->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColumnMove | dgColLines | dgRowLines
                          | dgTabs | dgAlwaysShowEditor | dgAlwaysShowSelection | dgConfirmDelete | dgCancelOnExit);
    dbgCshAll->SetPostOnEnterPress(true);
    dbgCshAll->AddColumn(u"Dt"_s, u"Дата"_s, 130);
    // This unnamed, read-only column carries no field. The draw handler below paints the amount's
    // sign into it, which is why that handler tests for column index 1.
    DBGridColumn &mark = dbgCshAll->AddColumn(QString(), QString(), 18);
    mark.ReadOnly = true;
    dbgCshAll->AddColumn(u"Amt"_s, u"Сумма"_s, 100);
    dbgCshAll->AddColumn(u"Nts"_s, u"Примечания"_s, 320);
    dbgCshAll->AddColumn(u"clcLnk"_s, u"Привязка"_s, 360).ReadOnly = true;
    dbgCshAll->ColumnsChanged();
    // The grid is bound here, but qrCshAll is opened only while the page is visible.
    dbgCshAll->SetDataSource(&DM().dsCshAll);
    // A sign of the amount in the mark column: money in up, money out down.
    dbgCshAll->OnDrawColumnCell = [](DBGrid &grid, QPainter &painter, const QRect &rect, int column, bool) {
        // A missing dataset, a missing or null Amt, or an amount of zero leaves the cell blank.
        // For example, Amt -150 paints the money-out mark and 200 the money-in mark.
        if (column != 1 || !grid.DataSet())
            return;
        const dataset::TField *amt = grid.DataSet()->FindField(u"Amt"_s);
        if (!amt || amt->IsNull() || amt->AsFloat() == 0)
            return;
        paintMoneyMark(painter, rect, grid.layoutDirection(), amt->AsFloat() < 0);
    };

    auto *page = new QVBoxLayout(tsCsh);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(2);
    page->addWidget(tlbCshAll);
    page->addWidget(dbgCshAll, 1);

    // Both handlers run at the event boundary, so a database error from opening or posting shows
    // its box instead of escaping the page switch.
    tsCsh->onShow = [this] { gui::atBoundary(this, [&] { tsCshShow(); }); };
    tsCsh->onHide = [this] { gui::atBoundary(this, [&] { tsCshHide(); }); };
    connect(btAddCshAll, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btAddCshAllClick));
    connect(btEdtCshAll, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btEdtCshAllClick));
    connect(btDelCshAll, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btDelCshAllClick));
}

void TfrmMain::tsCshShow()
{
    // Every money line is read each time the page is shown, under the busy window. Closing on hide
    // makes the next show read afresh.
    const BusyScope wait(u"Обработка...."_s);
    DM().qrCshAll.Open();
}

void TfrmMain::tsCshHide()
{
    // A line typed and not yet posted is kept, the cell being edited included.
    TDM::PostIfEdit(DM().qrCshAll);
    DM().qrCshAll.Close();
}

void TfrmMain::btAddCshAllClick()
{
    // After the insert, the edit path puts the editor on the amount of the new row.
    DM().qrCshAll.Insert();
    btEdtCshAllClick();
}

void TfrmMain::btEdtCshAllClick()
{
    dataset::TDataSet &csh = DM().qrCshAll;
    // On an empty set the command does nothing.
    if (csh.IsEmpty())
        return;
    // Column 2 is Amt (Dt is 0, the mark is 1), so the editor opens on the amount.
    dbgCshAll->SetSelectedIndex(2);
    csh.Edit();
    dbgCshAll->SetEditorMode(true);
    dbgCshAll->setFocus();
}

void TfrmMain::btDelCshAllClick()
{
    dataset::TDataSet &csh = DM().qrCshAll;
    if (csh.IsEmpty())
        return;
    // The line is deleted only after the user confirms.
    if (gui::boxes().confirm(this, u"Удалить строку?"_s))
        csh.Delete();
}
