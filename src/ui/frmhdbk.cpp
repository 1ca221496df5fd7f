/*
 * Shows any dataset as an editable reference-book grid with the fields and captions the caller
 * gives, and lets the user add and delete rows, quick-find by a column chosen from a menu, export
 * the grid to a semicolon-separated file, and store 16x16 icons in a blob column. `ShowHdBk` sets
 * up the columns, find menu and data source, runs the dialog modally, and returns the picked key
 * or 0, detaching both data sources afterwards. The window and grid layout are loaded from the
 * given ini section when shown and saved in `done`, which also posts a pending edit. Double clicks
 * and the find caption reach their handlers through `eventFilter`.
 */
#include "ui/frmhdbk.h"

#include "controls/dbgrid.h"
#include "controls/vemradblookupedit.h"
#include "core/blobpad.h"
#include "core/frmstate.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/gui/boundary.h"
#include "platform/gui/filedialogs.h"
#include "platform/gui/imagelist.h"
#include "platform/gui/messageboxes.h"
#include "ui/refbookgrid.h"
#include "ui/refbookicons.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;

namespace {

constexpr int kFindBoxWidth = 280;
constexpr int kFindBoxMinWidth = 120; // a few letters of a name and the button
constexpr int kIconColumnWidth = 50;
constexpr int kIconSize = 16;

// A toolbar button from the reference-book icon set, with its text shown beside the icon.
QToolButton *textButton(QWidget *parent, const QString &name, const QString &text, const QIcon &icon)
{
    QToolButton *b = refbookicons::ToolButton(parent, name, icon, text);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

// A sunken vertical line that separates groups of toolbar buttons.
QFrame *divider(QWidget *parent, const QString &name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

/// The hourglass for a scope, with the screen brought up to date on both ends.
class WaitCursor final
{
public:
    // `processEvents` lets the hourglass appear before the long work starts on this same thread.
    WaitCursor()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents();
    }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Quotes a value only when it holds the separator, a quote or a line break, doubling inner quotes.
// Example: a"b;c becomes "a""b;c".
QString csvValue(QString text)
{
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        return u'"' + text.replace(u'"', u"\"\""_s) + u'"';
    return text;
}

} // namespace

// `DtSourc` feeds the grid and `ds_lcb` feeds the quick-find box. Both are owned by the dialog.
TfrmHdBk::TfrmHdBk(QWidget *parent)
    : QDialog(parent), DtSourc(std::make_unique<dataset::TDataSource>()),
      ds_lcb(std::make_unique<dataset::TDataSource>())
{
    setObjectName(u"frmHdBk"_s);
    setWindowTitle(u"Справочник"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(691, 537);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    btAdd = textButton(ToolBar1, u"btAdd"_s, u"Добавить запись"_s, QIcon(refbookicons::TreeImages().pixmap(0)));
    tbSpr1 = divider(ToolBar1, u"tbSpr1"_s);
    btDel = textButton(ToolBar1, u"btDel"_s, u"Удалить запись"_s, QIcon(refbookicons::TreeImages().pixmap(2)));
    tbSpr2 = divider(ToolBar1, u"tbSpr2"_s);
    btExport = textButton(ToolBar1, u"btExport"_s, QString(), refbookicons::ExportIcon());
    btExport->setToolTip(u"Выгрузка данных в файл..."_s);
    btExport->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbSpr3 = divider(ToolBar1, u"tbSpr3"_s);
    // Hidden until `ShowHdBk` is asked for export.
    btExport->hide();
    tbSpr3->hide();

    const TQuickFindPanel find = MakeQuickFindPanel(ToolBar1, u"lcbHdBkFind"_s, this);
    pnlFind = find.pnlFind;
    lbFind = find.lbFind;
    lbFind1 = find.lbFind1;
    lcbHdBkFind = find.box;
    // The box gives up width to a long caption («Дата добавления») before anything runs off the window.
    lcbHdBkFind->setMinimumWidth(kFindBoxMinWidth);
    lcbHdBkFind->setMaximumWidth(kFindBoxWidth);

    auto *tools = new QHBoxLayout(ToolBar1);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(4);
    for (QWidget *w :
         {static_cast<QWidget *>(btAdd), static_cast<QWidget *>(tbSpr1), static_cast<QWidget *>(btDel),
          static_cast<QWidget *>(tbSpr2), static_cast<QWidget *>(btExport), static_cast<QWidget *>(tbSpr3)})
        tools->addWidget(w);
    tools->addWidget(pnlFind, 1);

    dbg = new controls::DBGrid(this);
    dbg->setObjectName(u"dbg"_s);
    dbg->SetOptions(controls::dgEditing | controls::dgTitles | controls::dgIndicator | controls::dgColumnResize
                    | controls::dgColumnMove | controls::dgColLines | controls::dgRowLines | controls::dgTabs
                    | controls::dgAlwaysShowSelection | controls::dgConfirmDelete | controls::dgCancelOnExit
                    | controls::dgThumbTracking);
    dbg->SetDataSource(DtSourc.get());
    // Every cell goes through `drawIconCell`, which paints only in the icon column.
    dbg->OnDrawColumnCell = [this](controls::DBGrid &, QPainter &painter, const QRect &rect, int column, bool) {
        drawIconCell(painter, rect, column);
    };

    pnlBtn = new QWidget(this);
    pnlBtn->setObjectName(u"pnlBtn"_s);
    btOk = new QPushButton(u"OK"_s, pnlBtn);
    btOk->setObjectName(u"btOk"_s);
    btCancel = new QPushButton(u"Отмена"_s, pnlBtn);
    btCancel->setObjectName(u"btCancel"_s);
    auto *buttons = new QHBoxLayout(pnlBtn);
    buttons->setContentsMargins(6, 4, 6, 6);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);

    pmFind = new QMenu(this);
    pmFind->setObjectName(u"pmFind"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(dbg, 1);
    layout->addWidget(pnlBtn);

    connect(btAdd, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btAddClick(); }); });
    connect(btDel, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btDelClick(); }); });
    connect(btExport, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btExportClick(); }); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { close(); });
    // Double clicks on the grid cells reach `eventFilter` from here.
    dbg->viewport()->installEventFilter(this);
    lcbHdBkFind->OnClosePopup = [this](QObject *) { lcbHdBkFindClosePopup(); };
}

// Members are destroyed before the `QDialog` base deletes its child grid. Detaching first keeps
// the grid from holding a pointer to the `TDataSource` that `DtSourc` is about to free.
TfrmHdBk::~TfrmHdBk()
{
    dbg->SetDataSource(nullptr);
}

QVariant TfrmHdBk::ShowHdBk(TDataSet *DataSet, const QStringList &FieldNames, const QStringList &Captions,
                            const QString &Caption, const QString &KeyField, const QString &PickKeyField,
                            ini::IniStore *IniFile, const QString &IniSection, const QString &IconField,
                            bool ShowExport)
{
    // The ini file and section stay empty while the columns are built. They are filled in just
    // before `exec`, whose show event loads the saved layout.
    m_info = THdBkShowInfo{.FieldNames = FieldNames,
                           .PickKeyField = PickKeyField,
                           .KeyField = KeyField,
                           .IniFile = nullptr,
                           .IniSection = {},
                           .IconField = IconField};
    dbg->ClearColumns();
    pmFind->clear();
    lbFind->hide();
    lbFind1->hide();
    lcbHdBkFind->hide();
    // OK and Cancel appear only in pick mode, that is, when a key field to return is given.
    pnlBtn->setVisible(!PickKeyField.isEmpty());

    // Extra field names or captions beyond the shorter list are ignored.
    const int columns = int(std::min(FieldNames.size(), Captions.size()));
    for (int i = 0; i < columns; ++i) {
        controls::DBGridColumn &column = dbg->AddColumn(FieldNames[i], Captions[i]);
        column.TitleAlignment = Qt::AlignCenter;
        QAction *item = pmFind->addAction(Captions[i]);
        // Each menu item carries its column index, which `pmFindItemClick` uses as the index into
        // `FieldNames`.
        connect(item, &QAction::triggered, this, [this, i] { gui::atBoundary(this, [&] { pmFindItemClick(i); }); });
    }
    DtSourc->SetDataSet(DataSet);
    if (!pmFind->actions().isEmpty()) {
        lbFind->show();
        lbFind1->show();
        lcbHdBkFind->show();
        // Quick find starts on the first column. With no columns the find controls stay hidden.
        gui::atBoundary(this, [&] { pmFindItemClick(0); });
    }
    if (!IconField.isEmpty()) {
        // Added after the find menu, so the icon column has no find entry and no field. `IconCol`
        // stays as set in `m_info` unless this branch runs.
        controls::DBGridColumn &icon = dbg->AddColumn(QString(), u" "_s, kIconColumnWidth);
        icon.ReadOnly = true;
        m_info.IconCol = dbg->ColumnCount() - 1;
    }
    FitColumnWidths(*dbg);
    setWindowTitle(Caption);
    m_info.IniFile = IniFile;
    m_info.IniSection = IniSection;
    btExport->setVisible(ShowExport);
    tbSpr3->setVisible(ShowExport);

    // The callback hears stage 0 before the modal run and stage 1 after it, while the dataset is
    // still attached.
    if (OnShowStage)
        OnShowStage(*this, 0);
    exec();
    if (OnShowStage)
        OnShowStage(*this, 1);

    // The result stays 0 unless the dialog is in pick mode, the dataset is active, and OK or a
    // double click set `Picked`. A key that is not a valid value also gives 0. The key comes from
    // the dataset's current row.
    QVariant result = 0;
    if (!PickKeyField.isEmpty() && DataSet && DataSet->Active() && m_info.Picked) {
        gui::atBoundary(this, [&] {
            const QVariant key = DataSet->FieldByName(PickKeyField).Value();
            if (key.isValid())
                result = key;
        });
    }
    // Both sources are detached so the dialog keeps no link to the caller's dataset after
    // returning.
    ds_lcb->SetDataSet(nullptr);
    DtSourc->SetDataSet(nullptr);
    return result;
}

// Writes only columns that are not hidden and have a field, with their shown titles as the header
// line, then one line per record visited by number. The text is UTF-8 with a byte-order mark, CRLF
// line ends and a final CRLF. `QSaveFile` replaces the target only after everything is written and
// committed; on any failure it throws with the native path and the error text.
void TfrmHdBk::ExportGrid(const controls::DBGrid &grid, const QString &fileName)
{
    QStringList lines;
    QStringList titles;
    std::vector<int> shown;
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        if (grid.isColumnHidden(c) || !grid.Column(c).Field)
            continue;
        shown.push_back(c);
        titles << csvValue(grid.Column(c).ShownTitle());
    }
    lines << titles.join(u';');
    if (TDataSet *ds = grid.DataSet()) {
        for (int row = 1, n = ds->FetchAllAndCount(); row <= n; ++row) {
            const TDataSet::TRecordScope scope(*ds, row);
            QStringList values;
            for (const int c : shown)
                values << csvValue(grid.Column(c).Field->DisplayText());
            lines << values.join(u';');
        }
    }
    QSaveFile file(fileName);
    const QByteArray data = "\xEF\xBB\xBF" + lines.join(u"\r\n"_s).toUtf8() + "\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw std::runtime_error(
            u"Не удалось сохранить файл %1: %2"_s.arg(QDir::toNativeSeparators(fileName), file.errorString())
                .toStdString());
}

void TfrmHdBk::showEvent(QShowEvent *event)
{
    // The layout is loaded on every showing, after the base class has shown the window.
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmHdBk::done(int result)
{
    // Every way of closing ends in `done`, so the layout is saved and any pending edit posted
    // before `exec` returns.
    FormClose();
    QDialog::done(result);
}

bool TfrmHdBk::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the find caption opens the column menu at the cursor.
    if (watched == lbFind && event->type() == QEvent::MouseButtonRelease) {
        pmFind->popup(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    }
    // In pick mode a double click picks (and the icon column takes an icon); otherwise it edits the cell.
    if (watched == dbg->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *click = static_cast<QMouseEvent *>(event);
        const QModelIndex at = dbg->indexAt(click->position().toPoint());
        const bool icon = at.isValid() && at.column() == m_info.IconCol;
        // Only left double clicks on a cell are taken. All others fall through to the grid's own
        // handling.
        if (click->button() == Qt::LeftButton && at.isValid() && (icon || !m_info.PickKeyField.isEmpty())) {
            dbgDblClick(at);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Resets the previous target, then aims the find box at the chosen field. Lookups return
// `PickKeyField` in pick mode and `KeyField` otherwise. `ApplyQuickFindTarget` runs even when the
// target stays empty, such as with no dataset or an index out of range.
void TfrmHdBk::pmFindItemClick(int tag)
{
    const QString caption = pmFind->actions().value(tag) ? pmFind->actions().value(tag)->text() : QString();
    lbFind->setText(u"Быстрый поиск по "_s + u" <"_s + caption + u">"_s);
    m_find = {};
    m_findField.clear();
    lcbHdBkFind->setProperty("tag", tag);
    TDataSet *ds = DtSourc->DataSet();
    if (ds && tag >= 0 && tag < m_info.FieldNames.size()) {
        m_findField = m_info.FieldNames[tag];
        const QString key = m_info.PickKeyField.isEmpty() ? m_info.KeyField : m_info.PickKeyField;
        m_find = QuickFindTarget(*ds, m_findField, key);
    }
    ApplyQuickFindTarget(*lcbHdBkFind, *ds_lcb, m_find);
    if (isVisible())
        lcbHdBkFind->setFocus();
}

void TfrmHdBk::lcbHdBkFindClosePopup()
{
    // A lookup column searches its own table: the grid follows to a row with the key picked there.
    if (TDataSet *ds = DtSourc->DataSet(); ds && m_find.DataSet != ds && lcbHdBkFind->KeyValue().isValid()) {
        // The grid is moved by `LocatePicked` using the find field and the key chosen in the
        // lookup, then gets focus.
        LocatePicked(*ds, m_findField, m_find);
        dbg->setFocus();
    }
}

void TfrmHdBk::btAddClick()
{
    TDataSet *ds = DtSourc->DataSet();
    if (!ds)
        return;
    // Editor mode is turned off before `Insert`, so the new row starts in navigation rather than
    // inside a cell editor.
    dbg->SetEditorMode(false);
    ds->Insert();
    dbg->setFocus();
}

void TfrmHdBk::btDelClick()
{
    TDataSet *ds = DtSourc->DataSet();
    if (!ds)
        return;
    // The question comes before the empty check, so on an empty dataset the user is asked and then
    // nothing happens.
    if (!gui::boxes().confirm(this, u"Удалить запись ?"_s, gui::Button::Yes, gui::BoxKind::Warning))
        return;
    if (ds->IsEmpty())
        return;
    try {
        ds->Delete(); // a data-module dataset reports its own failure and returns false
    } catch (const dbc::DbError &e) {
        // The driver's text on a line of its own (the window's message shows it once).
        gui::boxes().error(this, u"Невозможно удалить запись.\n\rДрайвер БД сообщает:\n\r %1"_s.arg(e.message()));
    }
}

void TfrmHdBk::btExportClick()
{
    const auto fileName = gui::files().saveFile(this, {.filter = u"CSV text file|*.csv"_s, .defaultSuffix = u".csv"_s});
    // The button can be hidden while the file dialog is open, so visibility is checked again after
    // a name is chosen.
    if (!fileName || !btExport->isEnabled() || !btExport->isVisible())
        return;
    {
        // Scoped so the cursor is restored before the message box, including when `ExportGrid`
        // throws to the `atBoundary` wrapper of the click.
        const WaitCursor wait;
        ExportGrid(*dbg, *fileName);
    }
    QApplication::processEvents();
    gui::boxes().information(this, u"Выгрузка завершена."_s);
}

// Reached only from `eventFilter`. The icon column edits the icon; any other cell acts as OK.
void TfrmHdBk::dbgDblClick(const QModelIndex &index)
{
    if (m_info.IconCol >= 0 && index.column() == m_info.IconCol) {
        gui::atBoundary(this, [&] { iconColumnEdit(); });
        return;
    }
    btOkClick();
}

void TfrmHdBk::btOkClick()
{
    // `Picked` is set in every mode but is read only in pick mode, and the dialog closes only in
    // pick mode.
    m_info.Picked = true;
    if (!m_info.PickKeyField.isEmpty())
        close();
}

void TfrmHdBk::iconColumnEdit()
{
    TDataSet *ds = DtSourc->DataSet();
    if (!ds || m_info.IconField.isEmpty())
        return;
    dataset::TField &field = ds->FieldByName(m_info.IconField);
    if (!field.IsBlob())
        return;
    // The icon field must be a blob, or nothing is asked.
    const auto chosen = gui::files().openFile(
        this, {.title = u"Select icon file (16x16)"_s, .filter = u"Icon(16x16)|*.ico"_s});
    if (!chosen)
        return;
    QFile file(*chosen);
    // An unreadable file gives empty data. The reader then fails, its image size is not 16x16, and
    // the warning is shown.
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    // Only the first image of the file must decode as a 16x16 ICO; the whole file is stored
    // unchanged.
    if (reader.read().size() != QSize(kIconSize, kIconSize)) {
        gui::boxes().warning(this, u"Поддерживаются только иконки размером 16x16 пикселей."_s);
        return;
    }
    ds->Edit();
    SaveBlob(field, data);
    ds->Post();
}

// Draws the stored image at its own size, one pixel inside the cell, without scaling. Empty or
// undecodable blobs leave the cell as drawn.
void TfrmHdBk::drawIconCell(QPainter &painter, const QRect &rect, int column)
{
    TDataSet *ds = DtSourc->DataSet();
    if (column != m_info.IconCol || !ds)
        return;
    const dataset::TField &field = ds->FieldByName(m_info.IconField);
    if (!field.IsBlob())
        return;
    const QByteArray data = LoadBlob(field);
    if (data.isEmpty())
        return;
    const QImage icon = QImage::fromData(data);
    if (!icon.isNull())
        painter.drawImage(rect.left() + 1, rect.top() + 1, icon);
}

void TfrmHdBk::FormActivate()
{
    // The window and the grid keep their layouts under separate keys, "frm" and "dbg", in the
    // caller's section.
    LoadFrmState(this, m_info.IniFile, m_info.IniSection, u"frm"_s);
    LoadFrmState(dbg, m_info.IniFile, m_info.IniSection, u"dbg"_s);
}

void TfrmHdBk::FormClose()
{
    SaveFrmState(dbg, m_info.IniFile, m_info.IniSection, u"dbg"_s);
    SaveFrmState(this, m_info.IniFile, m_info.IniSection, u"frm"_s);
    TDataSet *ds = DtSourc->DataSet();
    // A record still being inserted or edited is posted inside `atBoundary` before the window
    // closes.
    if (ds && ds->Active() && ds->State() != dataset::TDataSetState::dsBrowse)
        gui::atBoundary(this, [&] { ds->Post(); });
}
