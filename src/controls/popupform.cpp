/*
 * Implements the drop-down list of a lookup edit: a frameless tool window that is never activated,
 * stacking a read-only row-select grid over an hourglass picture shown while searching. ShowPopup
 * places it under the edit, or above when it would pass the screen's bottom. While filtering is
 * on, it swaps the list dataset's filter for its own and starts a program-wide mouse watch;
 * ClosePopup undoes both. The own filter chains the edit's accept-record handler, the dataset's
 * earlier handler and a text match on the display field. Clicks and Enter or Escape reach the
 * owner through the handler as peAccept or peCancel. A press outside popup and edit makes the
 * owner run its leave check.
 */
#include "controls/popupform.h"

#include "controls/vemradblookupedit.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStackedLayout>
#include <QStyleOptionViewItem>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {

/// The popup that watches the mouse now: one for the whole program.
QPointer<TPopUpForm> g_watching;

// Only string-like field types take part in text search, and a null field never does.
bool isTextField(const dataset::TField *field)
{
    if (!field)
        return false;
    switch (field->DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar:
    case TFieldType::ftWideMemo: return true;
    default: return false;
    }
}

/// Letter case folded in every alphabet, as the database compares.
bool textMatches(const QString &fieldText, const QString &search, bool fromBegin)
{
    // fromBegin chooses prefix matching: "ab" matches "Abc" either way, but matches "cab" only
    // when fromBegin is false.
    return fromBegin ? fieldText.startsWith(search, Qt::CaseInsensitive)
                     : fieldText.contains(search, Qt::CaseInsensitive);
}

QPixmap hourGlassPicture()
{
    // Drawn at the application's pixel ratio so the 32 by 32 picture stays sharp; without an
    // application object the ratio is 1.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(32, 32) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor frame(0x5a, 0x4a, 0x2a);
    p.setPen(QPen(frame, 2));
    // The top and bottom bars of the frame.
    p.drawLine(QPointF(7, 4), QPointF(25, 4));
    p.drawLine(QPointF(7, 28), QPointF(25, 28));
    // The glass outline, narrowing to a neck at y 16.
    QPainterPath glass;
    glass.moveTo(9, 5);
    glass.lineTo(23, 5);
    glass.cubicTo(23, 12, 17, 14, 17, 16);
    glass.cubicTo(17, 18, 23, 20, 23, 27);
    glass.lineTo(9, 27);
    glass.cubicTo(9, 20, 15, 18, 15, 16);
    glass.cubicTo(15, 14, 9, 12, 9, 5);
    p.setPen(QPen(frame, 1.4));
    p.setBrush(QColor(0xee, 0xf4, 0xfb));
    p.drawPath(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd8, 0xa8, 0x3c));
    // Sand left in the upper bulb.
    QPainterPath sand;
    sand.moveTo(11.5, 10);
    sand.lineTo(20.5, 10);
    sand.cubicTo(19, 13, 16.5, 14, 16, 16);
    sand.cubicTo(15.5, 14, 13, 13, 11.5, 10);
    p.drawPath(sand);
    // The heap in the lower bulb; the thin rectangle drawn after it is the stream joining the two
    // bulbs.
    QPainterPath heap;
    heap.moveTo(10, 26.5);
    heap.cubicTo(12, 22, 14.5, 21, 16, 20.5);
    heap.cubicTo(17.5, 21, 20, 22, 22, 26.5);
    heap.closeSubpath();
    p.drawPath(heap);
    p.drawRect(QRectF(15.6, 16, 0.8, 5));
    return pm;
}

} // namespace

// ---- columns and options ----

void TPopUpColumn::SetFieldName(const QString &name)
{
    // The caption follows the field name while it is empty or still equal to the old name; a
    // caption set by hand is kept. With caption "Id" and name "Id", renaming to "Code" gives
    // caption "Code".
    if (Title.Caption.isEmpty() || Title.Caption == m_fieldName)
        Title.Caption = name;
    m_fieldName = name;
}

QString TPopUpColumn::DisplayName() const
{
    // Caption "Name" for field "FNAME" reads "Name -> FNAME"; with no caption, only the field name
    // is shown.
    return Title.Caption.isEmpty() ? m_fieldName : Title.Caption + u" -> "_s + m_fieldName;
}

// Copies the listed settings; Columns, AutoFillColumns and OnGetCellProps are left as they are.
void TPopUpFormOptions::Assign(const TPopUpFormOptions &other)
{
    AutoSort = other.AutoSort;
    DropDownCount = other.DropDownCount;
    DropDownWidth = other.DropDownWidth;
    Options = other.Options;
    ShowTitles = other.ShowTitles;
    TitleButtons = other.TitleButtons;
    TitleStyle = other.TitleStyle;
    BorderStyle = other.BorderStyle;
    Color = other.Color;
    AlternateColor = other.AlternateColor;
}

// ---- grid ----

TPopUpGrid::TPopUpGrid(QWidget *parent) : controls::RxDBGrid(parent)
{
    SetReadOnly(true);
    // The grid starts with no titles, no indicator and no editing, and selects whole rows;
    // ApplyOptions may turn titles back on.
    SetOptions((Options() & ~controls::DBGridOptions(controls::dgEditing | controls::dgTitles | controls::dgIndicator))
               | controls::dgRowSelect | controls::dgThumbTracking | controls::dgAlwaysShowSelection);
    // The edit keeps the keyboard: the grid is only clicked and scrolled.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
}

void TPopUpGrid::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape go to OnKeyDown and then stop here, so the base grid does not act on them
    // as well; other keys reach both.
    const bool enterOrEscape = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                               || event->key() == Qt::Key_Escape;
    if (OnKeyDown)
        OnKeyDown(event);
    if (enterOrEscape) {
        event->accept();
        return;
    }
    RxDBGrid::keyPressEvent(event);
}

void TPopUpGrid::mouseReleaseEvent(QMouseEvent *event)
{
    RxDBGrid::mouseReleaseEvent(event);
    // Only a left-button release over a cell counts as a pick; a release over empty space or with
    // another button does nothing more.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() && OnCellClick)
        OnCellClick();
}

void TPopUpGrid::PrepareCell(QStyleOptionViewItem &option, const QModelIndex &index) const
{
    RxDBGrid::PrepareCell(option, index);
    // Odd row indexes (the second row, the fourth, and so on) take the alternate colour when one
    // is set.
    if (AlternateColor.isValid() && index.row() % 2 == 1)
        option.backgroundBrush = AlternateColor;
    if (OnGetCellProps && index.column() < ColumnCount()) {
        // The callback starts from the cell's current background, or the palette's base colour
        // when none is set, and its choice always becomes the brush.
        QColor background = option.backgroundBrush.style() == Qt::NoBrush ? palette().color(QPalette::Base)
                                                                          : option.backgroundBrush.color();
        OnGetCellProps(const_cast<TPopUpGrid *>(this), Column(index.column()).Field, option.font, background);
        option.backgroundBrush = background;
    }
}

// ---- popup ----

TPopUpForm::TPopUpForm(TvemraCustomDBLookupEdit *owner, std::function<void(int)> handler, int extraWidth)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_owner(owner), m_handler(std::move(handler)), m_extraWidth(extraWidth)
{
    setObjectName(u"PopUp"_s);
    setWindowTitle(u"PopUp"_s);
    // The window is shown without activation, so the edit keeps the keyboard while the list is
    // open.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_grid = new TPopUpGrid(this);
    m_grid->setObjectName(u"grid"_s);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A click or Enter accepts and Escape cancels; the owner's handler decides what each means.
    m_grid->OnCellClick = [this] { m_handler(peAccept); };
    m_grid->OnKeyDown = [this](QKeyEvent *event) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            m_handler(peAccept);
        else if (event->key() == Qt::Key_Escape)
            m_handler(peCancel);
    };
    m_hourGlass = new QLabel(this);
    m_hourGlass->setObjectName(u"HourGlass"_s);
    m_hourGlass->setAlignment(Qt::AlignCenter);
    m_hourGlass->setPixmap(hourGlassPicture());
    m_hourGlass->setAutoFillBackground(true);
    m_hourGlass->setBackgroundRole(QPalette::Base);
    // Page 0 is the grid and page 1 the hourglass; SetSearching switches between them.
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_hourGlass);
    m_stack->setCurrentWidget(m_grid);
    // This is the handler ShowPopup installs on the list dataset and later recognises as the
    // popup's own.
    m_ownFilter = [this](dataset::TDataSet &dataSet, bool &accept) { filterRecord(dataSet, accept); };
    hide();
}

TPopUpForm::~TPopUpForm()
{
    // Stops watching the mouse and unlinks the grid from its source before the child widgets are
    // destroyed.
    removeMouseWatch();
    m_grid->SetDataSource(nullptr);
}

bool TPopUpForm::filtering(const TvemraCustomDBLookupEdit &owner)
{
    // Filtering is on when the edit filters by typed text or has its own accept-record handler.
    return owner.UseFilterFeature() || owner.LookupAcceptRecord();
}

void TPopUpForm::ShowPopup()
{
    // The search text is cleared even when the popup is already shown, so the text filter passes
    // all rows until the next Search.
    m_searchText.clear();
    if (isVisible())
        return;
    if (dataset::TDataSet *ds = m_grid->DataSet(); ds && filtering()) {
        // The handler is already this popup's own, so nothing earlier is saved, and closing leaves
        // the dataset unfiltered with no handler.
        if (ds->OnFilterRecord == m_ownFilter) {
            m_savedFilterRecord = nullptr;
            m_savedFiltered = false;
            m_savedFilter.clear();
        } else {
            // Leaves edit or insert state before touching the filter, then saves the handler, flag
            // and expression for ClosePopup. Filtered turns on at once only with an accept-record
            // handler; text filtering turns it on at the first search.
            ds->CheckBrowseMode();
            m_savedFilterRecord = ds->OnFilterRecord;
            m_savedFiltered = ds->Filtered();
            m_savedFilter = ds->Filter();
            ds->OnFilterRecord = m_ownFilter;
            ds->SetFilter(QString());
            ds->SetFiltered(bool(m_owner->LookupAcceptRecord()));
        }
    }
    // The edit's leave check stays off while the window shows and activation is handed back, then
    // comes back on.
    m_owner->setLeaveCheck(false);
    QWidget *active = QApplication::activeWindow();

    QPoint at = m_owner->mapToGlobal(QPoint(0, m_owner->height()));
    // The height fits RowCount rows of the default row height plus the frame on both sides: 22 px
    // rows, 11 rows and a 1 px frame give 244.
    const int h = m_grid->verticalHeader()->defaultSectionSize() * RowCount() + 2 * frameWidth();
    const QScreen *screen = m_owner->screen();
    // If the list would pass the screen's bottom, it opens above the edit, moved up by its own
    // height plus the edit's.
    if (screen && at.y() + h > screen->geometry().bottom() + 1)
        at.setY(at.y() - h - m_owner->height());
    setGeometry(QRect(at, QSize(m_owner->width(), h)));
    show();
    // If showing the popup took activation, the window that was active before gets it back.
    if (active && active != QApplication::activeWindow())
        active->activateWindow();

    m_owner->setLeaveCheck(true);
    // The handler hears peShown before the mouse watch starts.
    m_handler(peShown);
    installMouseWatch();
}

void TPopUpForm::ClosePopup()
{
    if (!isVisible())
        return;
    removeMouseWatch();
    // Puts back the handler, expression and flag saved when the popup opened.
    if (dataset::TDataSet *ds = m_grid->DataSet(); ds && filtering()) {
        ds->OnFilterRecord = m_savedFilterRecord;
        ds->SetFilter(m_savedFilter);
        ds->SetFiltered(m_savedFiltered);
        m_savedFilterRecord = nullptr;
        m_searchText.clear();
    }
    hide();
    m_handler(peClosed);
}

int TPopUpForm::RowCount() const
{
    // Without options, 8 rows are asked for.
    const int count = m_options ? m_options->DropDownCount : 8;
    const bool titles = m_options && m_options->ShowTitles;
    // Two rows more than asked, 10 when fewer than one is asked, and one more for titles:
    // DropDownCount 8 with titles gives 11.
    return (count >= 1 ? count + 2 : 10) + (titles ? 1 : 0);
}

bool TPopUpForm::Search(const QString &text, bool &exact)
{
    m_searchText = text;
    // The text is stored first because the own filter reads it while the list is refiltered.
    return SearchList(*m_owner, m_grid->DataSet(), text, exact);
}

bool TPopUpForm::SearchList(const TvemraCustomDBLookupEdit &owner, dataset::TDataSet *list, const QString &text,
                            bool &exact)
{
    exact = false;
    if (!list)
        return false;
    // Refiltering leaves only rows matching the new text before the cursor is placed.
    if (filtering(owner)) {
        if (list->Filtered())
            list->Refilter();
        else
            list->SetFiltered(true);
    }
    return locateText(owner, *list, text, exact);
}

bool TPopUpForm::locateText(const TvemraCustomDBLookupEdit &owner, dataset::TDataSet &list, const QString &text,
                            bool &exact)
{
    exact = false;
    dataset::TDataSet *ds = &list;
    const QString name = owner.DisplayFieldName();
    dataset::TField *field = !name.isEmpty() ? ds->FindField(name) : nullptr;
    // Only a text display field in a list with rows is searched.
    if (!isTextField(field) || ds->RowsInView() == 0)
        return false;
    const QString &search = text;
    const auto isExact = [&](const QString &value) { return value.compare(search, Qt::CaseInsensitive) == 0; };

    // A text field holds a text or Null: its value is read as it is stored.
    if (isExact(field->Value().toString())) {
        // The current row already equals the text ignoring case, so the cursor stays.
        exact = true;
        return true;
    }
    // Rows are read in place; the cursor moves once, to the exact row, else to the first that matches.
    int firstMatch = 0;
    int exactRow = 0;
    const int count = ds->RowsInView();
    // Rows are numbered from 1 and 0 means none found; the loop stops at the first exact row.
    // Searching "ab" over "Abc", "ab", "abd" gives first match 1 and exact row 2, so the cursor
    // goes to 2.
    for (int rec = 1; rec <= count && exactRow == 0; ++rec) {
        const dataset::TDataSet::TRecordScope row(*ds, rec);
        const QString value = field->Value().toString();
        if (!textMatches(value, search, owner.SearchOnlyFromBegin()))
            continue;
        if (firstMatch == 0)
            firstMatch = rec;
        if (isExact(value))
            exactRow = rec;
    }
    const int target = exactRow ? exactRow : firstMatch;
    if (target == 0)
        return false;
    if (ds->RecNo() != target) {
        // The dataset's controls are disabled for the scope of the move.
        const dataset::DisableControlsScope quiet(*ds);
        ds->SetRecNo(target);
    }
    exact = exactRow != 0;
    return true;
}

void TPopUpForm::SetSearching(bool searching)
{
    m_stack->setCurrentWidget(searching ? static_cast<QWidget *>(m_hourGlass) : m_grid);
}

bool TPopUpForm::Searching() const
{
    return m_stack->currentWidget() == m_hourGlass;
}

void TPopUpForm::ApplyOptions(const TPopUpFormOptions *options)
{
    m_options = options;
    if (!options)
        return;
    // A zero DropDownWidth makes the popup the edit's width plus the extra width given at
    // construction.
    resize(options->DropDownWidth ? options->DropDownWidth : m_owner->width() + m_extraWidth, height());
    using namespace controls;
    DBGridOptions o = m_grid->Options();
    // Each pfg flag that is off removes its grid option; a grid option already off stays off, so
    // these flags only ever remove.
    if (!(options->Options & pfgIndicator))
        o &= ~DBGridOptions(dgIndicator);
    if (!(options->Options & pfgColLines))
        o &= ~DBGridOptions(dgColLines);
    if (!(options->Options & pfgRowLines))
        o &= ~DBGridOptions(dgRowLines);
    if (!(options->Options & pfgColumnResize))
        o &= ~DBGridOptions(dgColumnResize);
    if (!(options->Options & pfgColumnMove))
        o &= ~DBGridOptions(dgColumnMove);
    // Titles follow ShowTitles both ways.
    o.setFlag(dgTitles, options->ShowTitles);
    m_grid->SetOptions(o);
    m_grid->setFrameShape(options->BorderStyle ? QFrame::StyledPanel : QFrame::NoFrame);
    m_grid->OnGetCellProps = options->OnGetCellProps;
    m_grid->horizontalHeader()->setSectionResizeMode(options->AutoFillColumns ? QHeaderView::Stretch
                                                                              : QHeaderView::Interactive);
    QPalette pal = m_grid->palette();
    pal.setColor(QPalette::Base, options->Color);
    m_grid->setPalette(pal);
    // An alternate colour equal to the base colour is dropped, so every row gets the plain base
    // colour.
    m_grid->AlternateColor = options->AlternateColor != options->Color ? options->AlternateColor : QColor();
    // Explicit columns replace the grid's columns, each 64 wide when no width is given. The field
    // list is forgotten, so a later SetFieldList with the same text is not skipped as unchanged.
    if (!options->Columns.empty()) {
        m_grid->ClearColumns();
        for (const TPopUpColumn &c : options->Columns) {
            DBGridColumn &column = m_grid->AddColumn(c.FieldName(), c.Title.Caption, c.Width ? c.Width : 64);
            column.Alignment = c.Alignment;
            column.Color = c.Color;
            column.TitleAlignment = c.Title.Alignment;
        }
        m_grid->ColumnsChanged();
        m_fieldList.clear();
    }
}

void TPopUpForm::SetFieldList(const QString &text)
{
    // The same text keeps the columns as they are.
    if (text == m_fieldList)
        return;
    // Columns given in the options take precedence, and the field list is ignored.
    if (m_options && !m_options->Columns.empty()) {
        m_fieldList.clear();
    } else {
        m_fieldList = text;
        m_grid->ClearColumns();
        // One column per name split from the display list.
        for (const QString &name : TvemraCustomDBLookupEdit::SplitDisplay(text))
            m_grid->AddColumn(name);
        m_grid->ColumnsChanged();
    }
}

dataset::TDataSource *TPopUpForm::DataSource() const
{
    return m_grid->DataSource();
}

void TPopUpForm::SetDataSource(dataset::TDataSource *source)
{
    if (m_grid->DataSource() != source)
        m_grid->SetDataSource(source);
}

void TPopUpForm::filterRecord(dataset::TDataSet &dataSet, bool &accept)
{
    // A row passes the edit's accept-record handler, then the dataset's saved handler, then the
    // text match; each later test runs only while the row is still accepted.
    accept = true;
    if (const TFilterRecordEvent &own = m_owner->LookupAcceptRecord())
        own(dataSet, accept);
    if (accept && m_savedFilterRecord)
        m_savedFilterRecord(dataSet, accept);
    // Text filtering needs the feature on, a display field index of zero or more, and a search
    // text; otherwise the handlers' verdict stands.
    if (!accept || !m_owner->UseFilterFeature() || m_owner->LookupDisplayIndex() < 0 || m_searchText.isEmpty())
        return;
    const dataset::TField *field = dataSet.FindField(m_owner->DisplayFieldName());
    // A row without the display field, or with it Null, never matches a search text.
    if (!field || field->IsNull()) {
        accept = false;
        return;
    }
    accept = textMatches(field->AsString(), m_searchText, m_owner->FilterOnlyFromBegin());
}

void TPopUpForm::installMouseWatch()
{
    // Only one popup watches at a time: another watching popup stops first.
    if (g_watching && g_watching != this)
        g_watching->removeMouseWatch();
    g_watching = this;
    m_watching = true;
    // An application-wide filter sees mouse presses in every window.
    qApp->installEventFilter(this);
}

void TPopUpForm::removeMouseWatch()
{
    // Calling this again when not watching does nothing.
    if (!m_watching)
        return;
    m_watching = false;
    qApp->removeEventFilter(this);
    if (g_watching == this)
        g_watching = nullptr;
}

void TPopUpForm::MousePressedAt(const QPoint &globalPos)
{
    // A press inside the popup or on the edit keeps the popup open.
    if (frameGeometry().contains(globalPos))
        return;
    if (QRect(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size()).contains(globalPos))
        return;
    // The leave check is queued so it runs after the press is delivered. The guarded pointer skips
    // it if the owner is destroyed by then.
    removeMouseWatch();
    QMetaObject::invokeMethod(
        m_owner,
        [owner = QPointer(m_owner)] {
            if (owner)
                owner->LeaveCheck(0);
        },
        Qt::QueuedConnection);
}

void TPopUpForm::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A platform that activates the popup on a click: the activation goes back to the edit's window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_owner->window()->activateWindow();
}

bool TPopUpForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses on widgets count, made with the left, right or middle button, and only while
    // watching.
    if (m_watching && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))
            MousePressedAt(press->globalPosition().toPoint());
    }
    // The event is never consumed, so the press still reaches its widget.
    return QFrame::eventFilter(watched, event);
}
