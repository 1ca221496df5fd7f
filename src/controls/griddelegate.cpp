#include "controls/griddelegate.h"

#include "controls/dbgrid.h"
#include "controls/textinput.h"
#include "platform/dataset/field.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QtMath>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace controls {

namespace {

/// A line edit with an ellipsis button, for columns whose values are picked elsewhere.
class ButtonEdit final : public QWidget
{
public:
    explicit ButtonEdit(QWidget *parent) : QWidget(parent), edit(new QLineEdit(this)), button(new QToolButton(this))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        edit->setFrame(false);
        button->setText(u"..."_s);
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(edit, 1);
        row->addWidget(button);
        setFocusProxy(edit);
    }

    QLineEdit *edit;
    QToolButton *button;
};

/// A cell whose text the delegate draws itself: the text alone in the cell, on one line, not wrapped, not
/// centred, not being edited in place.
bool drawsOneLine(const QStyleOptionViewItem &opt)
{
    const auto others = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator
                        | QStyleOptionViewItem::HasDecoration;
    if (opt.text.isEmpty() || (opt.features & others) || (opt.state & QStyle::State_Editing)
        || (opt.displayAlignment & Qt::AlignHCenter)) // the style rounds a centred line its own way
        return false;
    return std::none_of(opt.text.cbegin(), opt.text.cend(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\t';
    });
}

/// Draws the cell's one-line text where the style places its laid-out line: the line's height aligned in the
/// text rectangle, the text aligned along the line and elided when it is wider, in the style's colour.
void drawOneLine(QPainter &painter, const QStyle &style, const QStyleOptionViewItem &opt)
{
    // With nothing else in the cell, the text has the cell's rectangle less the focus frame's margins.
    const int margin = style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QFontMetricsF metrics(opt.font);
    const qreal width = metrics.horizontalAdvance(opt.text);
    const QString shown = width > textRect.width() ? metrics.elidedText(opt.text, opt.textElideMode, textRect.width())
                                                   : opt.text;
    const qreal shownWidth = shown.size() == opt.text.size() ? width : metrics.horizontalAdvance(shown);
    const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    const QRect line = QStyle::alignedRect(opt.direction, align & Qt::AlignVertical_Mask,
                                           QSize(textRect.width(), qCeil(metrics.ascent() + metrics.descent())),
                                           textRect);
    qreal x = textRect.x();
    if (align & Qt::AlignRight)
        x += textRect.width() - shownWidth;
    painter.save();
    painter.setFont(opt.font);
    painter.setPen(
        opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(QPointF(x, line.top() + metrics.ascent()), shown);
    painter.restore();
}

/// The focus frame the style draws over a focused cell.
void drawFocusFrame(QPainter &painter, const QStyle &style, const QStyleOptionViewItem &opt)
{
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(opt);
    frame.rect = style.subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, opt.widget);
    frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    frame.backgroundColor = opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight
                                                                                        : QPalette::Window);
    style.drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, opt.widget);
}

} // namespace

namespace griddetail {

bool isEditingState(const dataset::TDataSet *ds)
{
    return ds && (ds->State() == dataset::TDataSetState::dsEdit || ds->State() == dataset::TDataSetState::dsInsert);
}

QString editorText(const QWidget *editor)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(editor))
        return e->text();
    if (const auto *c = qobject_cast<const QComboBox *>(editor))
        return c->currentText();
    if (const auto *b = dynamic_cast<const ButtonEdit *>(editor))
        return b->edit->text();
    return {};
}

void setEditorText(QWidget *editor, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(editor)) {
        c->setCurrentIndex(c->findText(text));
        if (c->isEditable())
            c->setCurrentText(text); // a pick list also takes values it does not offer
    } else if (auto *b = dynamic_cast<ButtonEdit *>(editor))
        b->edit->setText(text);
}

void paintViewItem(QPainter &painter, const QStyleOptionViewItem &opt)
{
    const QWidget *w = opt.widget;
    const QStyle &style = w ? *w->style() : *QApplication::style();
    if (!drawsOneLine(opt)) {
        style.drawControl(QStyle::CE_ItemViewItem, &opt, &painter, w);
        return;
    }
    // What the style draws of such a cell: its background, the text, the focus frame.
    painter.save();
    painter.setClipRect(opt.rect);
    style.drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, &painter, w);
    drawOneLine(painter, style, opt);
    if (opt.state & QStyle::State_HasFocus)
        drawFocusFrame(painter, style, opt);
    painter.restore();
}

} // namespace griddetail

using namespace griddetail;

GridDelegate::GridDelegate(DBGrid &grid, CellEdit &edit) : QStyledItemDelegate(&grid), m_grid(grid), m_edit(edit) {}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    (void)option;
    const DBGridColumn &c = m_grid.Column(index.column());
    const dataset::TField *f = c.Field;
    if (!f)
        return nullptr;
    QWidget *editor = nullptr;
    if (f->FieldKind() == dataset::TFieldKind::fkLookup && c.ButtonStyle == ColumnButtonStyle::cbsAuto) {
        auto *combo = new QComboBox(parent);
        if (dataset::TDataSet *list = f->LookupDataSet; list && list->Active()) {
            if (const dataset::TField *shown = list->FindField(f->LookupResultField)) {
                for (int rec = 1, n = list->RowsInView(); rec <= n; ++rec) {
                    const dataset::TDataSet::TRecordScope row(*list, rec);
                    combo->addItem(shown->DisplayText());
                }
            }
        }
        QObject::connect(combo, &QComboBox::activated, &m_grid, [this, combo] { m_edit.Edited(combo); });
        editor = combo;
    } else if (!c.PickList.isEmpty() && c.ButtonStyle == ColumnButtonStyle::cbsAuto) {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(c.PickList);
        QObject::connect(combo, &QComboBox::activated, &m_grid, [this, combo] { m_edit.Edited(combo); });
        QObject::connect(combo, &QComboBox::editTextChanged, &m_grid, [this, combo] {
            if (combo->lineEdit() && combo->lineEdit()->isModified())
                m_edit.Edited(combo);
        });
        editor = combo;
    } else if (c.ButtonStyle == ColumnButtonStyle::cbsEllipsis) {
        auto *b = new ButtonEdit(parent);
        b->edit->setReadOnly(!m_grid.Model().CanEditCell(index));
        QObject::connect(b->edit, &QLineEdit::textEdited, &m_grid, [this, b] { m_edit.Edited(b); });
        QObject::connect(b->button, &QToolButton::clicked, &m_grid, [this] { m_grid.editButtonClick(); });
        b->edit->installEventFilter(const_cast<GridDelegate *>(this));
        editor = b;
    } else {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        LimitInput(*e, f);
        QObject::connect(e, &QLineEdit::textEdited, &m_grid, [this, e] { m_edit.Edited(e); });
        editor = e;
    }
    m_edit.Made(editor, index);
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (editor == m_edit.Editor() && m_edit.Dirty())
        return; // the user's typing outlives a refresh of the row
    // An untouched editor shows the cell's value whole and selected, as when it opened, so that keys
    // replace it; a refresh that leaves the value as it was leaves the editor alone.
    const QString text = index.data(Qt::EditRole).toString();
    if (editorText(editor) == text)
        return;
    setEditorText(editor, text);
    if (auto *edit = qobject_cast<QLineEdit *>(editor->focusProxy() ? editor->focusProxy() : editor))
        edit->selectAll();
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    (void)model;
    (void)index;
    if (editor == m_edit.Editor())
        m_edit.Commit();
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool viewSelected = opt.state & QStyle::State_Selected;
    m_grid.PrepareCell(opt, index);
    // The view has already painted its own selection under the cell: a cell the grid shows as not
    // selected (an unticked row of a multi-select grid) paints its plain background over it.
    if (viewSelected && !(opt.state & QStyle::State_Selected) && opt.backgroundBrush.style() == Qt::NoBrush) {
        const auto role = (opt.features & QStyleOptionViewItem::Alternate) ? QPalette::AlternateBase : QPalette::Base;
        painter->fillRect(opt.rect, opt.palette.brush(role));
    }
    griddetail::paintViewItem(*painter, opt);
    m_grid.DrawColumnCell(*painter, opt, index);
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool combo = qobject_cast<QComboBox *>(m_grid.InplaceEditor()) != nullptr;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (key->modifiers() & Qt::ControlModifier) {
                m_grid.editButtonClick();
                return true;
            }
            [[fallthrough]];
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return m_grid.TakeKey(key);
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: return !combo && m_grid.TakeKey(key); // a combo box steps through its list
        default: return false;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // Focus leaving for a box or another window keeps the editor; the grid writes it when the
        // row is left, the dataset posts, or the editor is closed. Focus passing through the grid, which
        // hands it straight back to its open editor, is no leave: the editor keeps its selection.
        const QWidget *editor = m_grid.InplaceEditor();
        const auto *leaving = qobject_cast<QWidget *>(object);
        return QApplication::focusWidget() == &m_grid && editor && leaving
               && (leaving == editor || editor->isAncestorOf(leaving)) && editor->isEnabled() && editor->isVisible();
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace controls
