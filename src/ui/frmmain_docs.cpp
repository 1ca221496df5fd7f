// The group documents page of the main window: documents for a counterparty and the items they gather.
#include "ui/frmmain.h"

#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/vemradateedit.h"
#include "controls/vemradblookupedit.h"
#include "core/busy.h"
#include "core/dm.h"
#include "core/grpdoc.h"
#include "core/prtfill.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/inputboxes.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/tabpage.h"
#include "platform/gui/timer.h"
#include "ui/browsegrid.h"
#include "ui/frmfindprt.h"
#include "ui/themeicons.h"
#include "ui/windowregistry.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// This warning follows DelGrpDoc, AddDocRec or DelDocRec whenever they report NotInList.
const QString kNotInList = u"Изделие не показано в списке изделий (его скрывает фильтр списка). "
                           u"Снимите фильтр и повторите."_s;

// Both document grids get the shared browse setup from setBrowseGrid.
controls::DBGrid *listGrid(QWidget *parent, const QString &name)
{
    auto *grid = new controls::DBGrid(parent);
    grid->setObjectName(name);
    setBrowseGrid(*grid);
    return grid;
}

QToolBar *smallToolBar(QWidget *parent, const QString &name)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

} // namespace

// The documents list sits on the left of a splitter. On the right is a stack with a data page,
// holding the editors and the item lines, and a wait page. The timer and ShowDocDtlsWaitPage
// choose which of the two shows.
void TfrmMain::buildDocsPage()
{
    pnlDocsLst = new QWidget(tsDocs);
    pnlDocsLst->setObjectName(u"pnlDocsLst"_s);
    tlbDocs = smallToolBar(pnlDocsLst, u"tlbDocs"_s);
    btAddDoc = toolButton(tlbDocs, u"btAddDoc"_s, u"Новый документ"_s, themeicons::kNew);
    btDelDoc = toolButton(tlbDocs, u"btDelDoc"_s, u"Удалить документ"_s, themeicons::kDelete);
    tlbDocs->addWidget(btAddDoc);
    tlbDocs->addWidget(btDelDoc);
    dbgDocsLst = listGrid(pnlDocsLst, u"dbgDocsLst"_s);
    dbgDocsLst->AddColumn(u"Dt"_s, u"Дата"_s, 80);
    dbgDocsLst->AddColumn(u"N"_s, u"№"_s, 60);
    dbgDocsLst->AddColumn(u"luClnt"_s, u"Контрагент"_s, 170);
    dbgDocsLst->ColumnsChanged();
    // The list grid is bound for good. The detail editors are bound only by bindDocDtls(true),
    // once the timer fires.
    dbgDocsLst->SetDataSource(&DM().dsGrpDoc);
    auto *left = new QVBoxLayout(pnlDocsLst);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    left->addWidget(tlbDocs);
    left->addWidget(dbgDocsLst, 1);

    nbDocsDtls = new QStackedWidget(tsDocs);
    nbDocsDtls->setObjectName(u"nbDocsDtls"_s);
    nbpDocsDtls_Data = new QWidget(nbDocsDtls);
    nbpDocsDtls_Data->setObjectName(u"nbpDocsDtls_Data"_s);
    nbpDocsDtls_Wait = new QWidget(nbDocsDtls);
    nbpDocsDtls_Wait->setObjectName(u"nbpDocsDtls_Wait"_s);
    nbDocsDtls->addWidget(nbpDocsDtls_Data);
    nbDocsDtls->addWidget(nbpDocsDtls_Wait);

    gbDocsDtls = new QGroupBox(u"Реквизиты документа"_s, nbpDocsDtls_Data);
    gbDocsDtls->setObjectName(u"gbDocsDtls"_s);
    deDocsDtls_Dt = new TvemraDBDateEdit(gbDocsDtls);
    deDocsDtls_Dt->setObjectName(u"deDocsDtls_Dt"_s);
    edDocsDtls_N = new controls::DBEdit(gbDocsDtls);
    edDocsDtls_N->setObjectName(u"edDocsDtls_N"_s);
    leDocsDtls_Clnt = new TvemraDBLookupEdit(gbDocsDtls);
    leDocsDtls_Clnt->setObjectName(u"leDocsDtls_Clnt"_s);
    // The client is chosen by ClntID and shown by Nm. Only values from the client list are
    // accepted.
    leDocsDtls_Clnt->SetLookupField(u"ClntID"_s);
    leDocsDtls_Clnt->SetLookupDisplay(u"Nm"_s);
    leDocsDtls_Clnt->SetOnlyFromListValues(true);
    // The client button runs btDocsDtls_ClntClick, which picks a client through the window
    // registry and writes its id into the document.
    btDocsDtls_Clnt = toolButton(gbDocsDtls, u"btDocsDtls_Clnt"_s,
                                 u"Взять данные о клиенте из справочника клиентов..."_s, themeicons::kRefBooks);
    auto *clnt = new QHBoxLayout;
    clnt->addWidget(leDocsDtls_Clnt, 1);
    clnt->addWidget(btDocsDtls_Clnt);
    auto *dtls = new QFormLayout(gbDocsDtls);
    dtls->addRow(u"Дата:"_s, deDocsDtls_Dt);
    dtls->addRow(u"Номер:"_s, edDocsDtls_N);
    dtls->addRow(u"Контрагент:"_s, clnt);

    gbDocsRec = new QGroupBox(u"Изделия документа"_s, nbpDocsDtls_Data);
    gbDocsRec->setObjectName(u"gbDocsRec"_s);
    tlbDocRec = smallToolBar(gbDocsRec, u"tlbDocRec"_s);
    btAddDocRec = toolButton(tlbDocRec, u"btAddDocRec"_s, u"Добавить изделие..."_s, themeicons::kNew);
    btEdtDocRec = toolButton(tlbDocRec, u"btEdtDocRec"_s, QString(), themeicons::kEdit);
    btDelDocRec = toolButton(tlbDocRec, u"btDelDocRec"_s, u"Удалить изделие из документа..."_s, themeicons::kDelete);
    for (QToolButton *button : {btAddDocRec, btEdtDocRec, btDelDocRec})
        tlbDocRec->addWidget(button);
    dbgDocRec = listGrid(gbDocsRec, u"dbgDocRec"_s);
    // The columns and widths are parallel arrays of nine entries each; width i belongs to column
    // i. For example, luRecTp is fifth and gets 150.
    const std::pair<QString, QString> columns[] = {
        {u"DvcTpNm"_s, u"Тип"_s},        {u"Art"_s, u"Артикул"_s}, {u"UIN"_s, u"УИН/ИНП"_s}, {u"PrtQnt"_s, u"Кол-во"_s},
        {u"luRecTp"_s, u"Тип записи"_s}, {u"Dt"_s, u"Принят"_s},   {u"ODt"_s, u"Выдан"_s},   {u"N"_s, u"№"_s},
        {u"luSts"_s, u"Статус"_s},
    };
    const int widths[] = {110, 80, 110, 55, 150, 80, 80, 70, 110};
    for (size_t i = 0; i < std::size(columns); ++i)
        dbgDocRec->AddColumn(columns[i].first, columns[i].second, widths[i]);
    dbgDocRec->ColumnsChanged();
    dbgDocRec->SetDataSource(&DM().dsGrpDocRec);
    auto *rec = new QVBoxLayout(gbDocsRec);
    rec->addWidget(tlbDocRec);
    rec->addWidget(dbgDocRec, 1);

    auto *data = new QVBoxLayout(nbpDocsDtls_Data);
    data->setContentsMargins(0, 0, 0, 0);
    data->addWidget(gbDocsDtls);
    data->addWidget(gbDocsRec, 1);

    imgDocDtsl_Wait = new QLabel(nbpDocsDtls_Wait);
    imgDocDtsl_Wait->setObjectName(u"imgDocDtsl_Wait"_s);
    // The wait image stays hidden until ShowDocDtlsWaitImage shows it.
    imgDocDtsl_Wait->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    imgDocDtsl_Wait->hide();
    auto *wait = new QVBoxLayout(nbpDocsDtls_Wait);
    wait->addWidget(imgDocDtsl_Wait, 0, Qt::AlignCenter);
    // The details start on the wait page with the editors unbound. They first bind when the timer
    // fires.
    nbDocsDtls->setCurrentWidget(nbpDocsDtls_Wait);

    auto *split = new QSplitter(Qt::Horizontal, tsDocs);
    split->setObjectName(u"splDocs"_s);
    split->addWidget(pnlDocsLst);
    split->addWidget(nbDocsDtls);
    split->setStretchFactor(1, 1);
    // The initial sizes give the list 340 and the details 800. The stretch factor sends any extra
    // width to the details.
    split->setSizes({340, 800});
    auto *page = new QVBoxLayout(tsDocs);
    page->setContentsMargins(2, 2, 2, 2);
    page->addWidget(split);

    // The timer comes from gui::clock with a 500 ms interval. Its handler stops it, so each
    // StartDocDtlsTimer gives at most one switch to the data page.
    tmrDocDtls = gui::clock().createTimer(this);
    tmrDocDtls->setInterval(500);
    connect(tmrDocDtls, &gui::Timer::timeout, this, handlerAtBoundary(&TfrmMain::tmrDocDtlsTimer));

    tsDocs->onShow = [this] { gui::atBoundary(this, [&] { tsDocsShow(); }); };
    tsDocs->onHide = [this] { gui::atBoundary(this, [&] { tsDocsHide(); }); };
    connect(btAddDoc, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btAddDocClick));
    connect(btDelDoc, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btDelDocClick));
    connect(btAddDocRec, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btAddDocRecClick));
    // This button passes itself as Sender, so a click confirms and shows the busy window. A caller
    // passing null skips both.
    connect(btDelDocRec, &QToolButton::clicked, this,
            [this] { gui::atBoundary(this, [&] { btDelDocRecClick(btDelDocRec); }); });
    connect(btDocsDtls_Clnt, &QToolButton::clicked, this, handlerAtBoundary(&TfrmMain::btDocsDtls_ClntClick));
}

void TfrmMain::bindDocDtls(bool bind)
{
    TDM &dm = DM();
    // A null source detaches an editor, so it shows nothing while the wait page is up. The field
    // names are set on every call, whichever way the binding goes. The client lookup's source is
    // detached along with its data source.
    deDocsDtls_Dt->SetDataSource(bind ? &dm.dsGrpDoc : nullptr);
    deDocsDtls_Dt->SetDataField(u"Dt"_s);
    edDocsDtls_N->SetDataSource(bind ? &dm.dsGrpDoc : nullptr);
    edDocsDtls_N->SetDataField(u"N"_s);
    leDocsDtls_Clnt->SetLookupSource(bind ? &dm.dsClnt : nullptr);
    leDocsDtls_Clnt->SetDataSource(bind ? &dm.dsGrpDoc : nullptr);
    leDocsDtls_Clnt->SetDataField(u"ClntID"_s);
}

// Until the documents page is first shown there are no details to show: the page starts on its wait page
// and sets the rest when it shows.

void TfrmMain::StartDocDtlsTimer()
{
    // These overrides can be called by the data module before the page is built. A missing timer,
    // image or stack then makes them no-ops, and DocDtlsOnWaitPage reports true.
    if (tmrDocDtls)
        tmrDocDtls->start();
}

void TfrmMain::StopDocDtlsTimer()
{
    if (tmrDocDtls)
        tmrDocDtls->stop();
}

void TfrmMain::ShowDocDtlsWaitImage(bool visible)
{
    if (imgDocDtsl_Wait)
        imgDocDtsl_Wait->setVisible(visible);
}

bool TfrmMain::DocDtlsOnWaitPage() const
{
    // Before the stack exists this counts as being on the wait page.
    return !nbDocsDtls || nbDocsDtls->currentWidget() == nbpDocsDtls_Wait;
}

void TfrmMain::ShowDocDtlsWaitPage()
{
    if (!nbDocsDtls)
        return;
    nbDocsDtls->setCurrentWidget(nbpDocsDtls_Wait);
    // Going back to the wait page also unbinds the editors. They stay unbound until the timer
    // binds them again.
    bindDocDtls(false);
}

void TfrmMain::tmrDocDtlsTimer()
{
    // The timer is stopped first so it fires once per start. Then the data page is shown and the
    // editors bind to the current document.
    tmrDocDtls->stop();
    nbDocsDtls->setCurrentWidget(nbpDocsDtls_Data);
    bindDocDtls(true);
}

void TfrmMain::tsDocsShow()
{
    TDM &dm = DM();
    // The list's pending edit is posted before the documents are opened.
    TDM::PostIfEdit(dm.qrLst);
    // The data module's before-scroll handler runs with no dataset before the two queries open,
    // and with qrGrpDoc once both are open.
    dm.qrGrpDocBeforeScroll(nullptr);
    dm.qrGrpDoc.Open();
    dm.qrGrpDocRec.Open();
    dm.qrGrpDocBeforeScroll(&dm.qrGrpDoc);
}

void TfrmMain::tsDocsHide()
{
    TDM &dm = DM();
    // Hiding reverses showing: the handler runs with no dataset, pending edits of documents and
    // lines are posted, then the lines close before the documents.
    dm.qrGrpDocBeforeScroll(nullptr);
    TDM::PostIfEdit(dm.qrGrpDoc);
    TDM::PostIfEdit(dm.qrGrpDocRec);
    dm.qrGrpDocRec.Close();
    dm.qrGrpDoc.Close();
}

void TfrmMain::btAddDocClick()
{
    dataset::TDataSet &doc = DM().qrGrpDoc;
    // The document is inserted and posted at once so that it gets its GrpDocID. If the post fails,
    // nothing more is done.
    doc.Insert();
    if (!doc.Post())
        return;
    doc.Edit();
    // The number defaults to the id; for example, GrpDocID 57 gives N "57". The record is left in
    // edit for the user to change.
    doc.FieldByName(u"N"_s).SetAsString(doc.FieldByName(u"GrpDocID"_s).AsString());
}

void TfrmMain::btDelDocClick()
{
    TDM &dm = DM();
    // An empty list or a refused confirmation leaves everything as it is.
    if (dm.qrGrpDoc.IsEmpty() || !gui::boxes().confirm(this, u"Удалить строку?"_s))
        return;
    // The busy window lives only inside the block, so it is gone before the warning box appears.
    TDocRecResult result;
    {
        const BusyScope wait(u"Обработка...."_s);
        result = DelGrpDoc(dm);
    }
    if (result == TDocRecResult::NotInList)
        gui::boxes().warning(this, kNotInList);
}

void TfrmMain::btAddDocRecClick()
{
    TDM &dm = DM();
    // The command needs a current document and a registered FindPrtDlg. The document's pending
    // edit is posted before a line is added to it.
    if (dm.qrGrpDoc.IsEmpty() || !Windows().FindPrtDlg)
        return;
    TDM::PostIfEdit(dm.qrGrpDoc);
    QString id;
    int sts = 0;
    // In fmGrpDoc mode the dialog returns the item id as a string plus a status. Cancel or an
    // empty id stops here. The id is turned into a number with toInt.
    if (Windows().FindPrtDlg(TfrmFindPrt::fmGrpDoc, id, &sts) != QDialog::Accepted || id.isEmpty())
        return;
    TDocRecResult result;
    {
        const BusyScope wait(u"Обработка...."_s);
        result = AddDocRec(dm, id.toInt(), sts);
    }
    if (result == TDocRecResult::NotInList)
        gui::boxes().warning(this, kNotInList);
}

void TfrmMain::btDelDocRecClick(QObject *Sender)
{
    TDM &dm = DM();
    if (!dm.qrGrpDocRec.Active() || dm.qrGrpDocRec.IsEmpty())
        return;
    if (Sender && !gui::boxes().confirm(this, u"Удалить строку?"_s))
        return;
    // The busy window is made only when Sender is set. It is reset before the warning so the box
    // does not appear under it.
    std::optional<BusyScope> wait;
    if (Sender)
        wait.emplace(u"Обработка...."_s);
    if (DelDocRec(dm) == TDocRecResult::NotInList) {
        wait.reset();
        gui::boxes().warning(this, kNotInList);
    }
}

void TfrmMain::btDocsDtls_ClntClick()
{
    // With no PickClnt handler registered the command does nothing. An id of 0 means no client was
    // picked.
    if (!Windows().PickClnt)
        return;
    const int id = Windows().PickClnt();
    if (id == 0)
        return;
    dataset::TDataSet &doc = DM().qrGrpDoc;
    // The record is put into edit and left there. It is posted later, for example by PostIfEdit
    // when the page hides.
    doc.Edit();
    doc.FieldByName(u"ClntID"_s).SetAsInteger(id);
}

bool TfrmMain::FillFromPrt(const QString *PrtID)
{
    // With an id given, the count is 1 and nothing is asked. With a null id, the user picks a
    // batch in fmPrt mode and types a count that defaults to "1".
    int count = 1;
    QString id;
    if (PrtID) {
        id = *PrtID;
    } else {
        if (!Windows().FindPrtDlg || Windows().FindPrtDlg(TfrmFindPrt::fmPrt, id, nullptr) != QDialog::Accepted
            || id.isEmpty())
            return false;
        const std::optional<QString> text = gui::inputs().text(this, u"Списание из партии"_s,
                                                               u"Введите количество изделий"_s, u"1"_s);
        if (!text)
            return false;
        // An empty result from parsePrtCount means the text was not a whole number in range. The
        // warning names the range from 1 up to the largest int.
        const std::optional<int> typed = parsePrtCount(*text);
        // Fewer than one piece would hand pieces back to the batch.
        if (!typed) {
            gui::boxes().warning(this, u"Количество изделий должно быть целым числом от 1 до %1."_s.arg(
                                           std::numeric_limits<int>::max()));
            return false;
        }
        count = *typed;
    }
    // The global FillFromPrt does the writing against the data module. Its result is returned as
    // this method's result.
    return ::FillFromPrt(DM(), id.toInt(), count);
}
