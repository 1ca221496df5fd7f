/*
 * Edits a report template in a dialog. On the left are a toolbar, a page picker, a design view and
 * an XML tab; on the right is a stacked property panel. m_template holds the data. The selection
 * is a band plus an optional object in it: loadProps copies the selection into the editors and
 * applyProps copies edits back. Changes go through BeginChange, which pushes a snapshot of the
 * template onto the undo stack, then Changed, which marks the file modified and relays out the
 * view. m_loading stops editor and combo signals raised while the code itself fills the widgets.
 */
#include "platform/report/designer.h"

#include "platform/base/dberror.h"
#include "platform/gui/boundary.h"
#include "platform/gui/filedialogs.h"
#include "platform/gui/messageboxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

// Tries Memo1, Memo2, and so on, returning the first name the template does not yet use, so a name
// freed by a delete is taken again.
QString uniqueName(const TfrTemplate &t, const QString &prefix)
{
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!t.FindObject(name))
            return name;
    }
}

// Millimetre editors span minus to plus kMaxMm with one decimal and half-millimetre steps; callers
// raise the minimum where negatives make no sense.
QDoubleSpinBox *mmSpin(QWidget *parent, const QString &name)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(name);
    s->setRange(-kMaxMm, kMaxMm);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setSuffix(u" мм"_s);
    return s;
}

/// Two boxes in one form row, each after its short label ("X" and "Y").
QHBoxLayout *labelledPair(QWidget *parent, const QString &first, QWidget *a, const QString &second, QWidget *b)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(first, parent));
    row->addWidget(a);
    row->addWidget(new QLabel(second, parent));
    row->addWidget(b);
    return row;
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

} // namespace

// ---- designer ----

TfrDesigner::TfrDesigner(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"frmDesigner"_s);
    setWindowTitle(u"Дизайнер отчетов"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    root->addLayout(bar);
    // Buttons are not auto-default, so Enter in an editor of the dialog does not click one of
    // them.
    const auto button = [&](QPushButton *&b, const QString &name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        bar->addWidget(b);
    };
    button(btOpen, u"btOpen"_s, u"Открыть..."_s);
    button(btSave, u"btSave"_s, u"Сохранить"_s);
    bar->addSpacing(10);
    button(btUndo, u"btUndo"_s, u"Отменить"_s);
    bar->addSpacing(10);
    button(btAddMemo, u"btAddMemo"_s, u"Надпись"_s);
    button(btAddPicture, u"btAddPicture"_s, u"Рисунок"_s);
    button(btAddLine, u"btAddLine"_s, u"Линия"_s);
    button(btDelete, u"btDelete"_s, u"Удалить"_s);
    bar->addSpacing(10);
    button(btCheck, u"btCheck"_s, u"Проверить"_s);
    bar->addSpacing(10);
    auto *lbPage = new QLabel(u"Страница:"_s, this);
    bar->addWidget(lbPage);
    cbPage = new QComboBox(this);
    cbPage->setObjectName(u"cbPage"_s);
    bar->addWidget(cbPage);
    bar->addStretch(1);

    auto *split = new QSplitter(this);
    root->addWidget(split, 1);
    tabs = new QTabWidget(split);
    tabs->setObjectName(u"tabs"_s);
    sbDesign = new QScrollArea(tabs);
    sbDesign->setObjectName(u"sbDesign"_s);
    // The design view gets the dialog itself, through which it reads the template and selection.
    dvPage = new TfrDesignView(*this, sbDesign);
    sbDesign->setWidget(dvPage);
    tabs->addTab(sbDesign, u"Дизайн"_s);
    edXml = new QPlainTextEdit(tabs);
    edXml->setObjectName(u"edXml"_s);
    edXml->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(u"DejaVu Sans Mono"_s);
    mono.setPointSize(9);
    edXml->setFont(mono);
    tabs->addTab(edXml, u"XML"_s);
    auto *propsHost = new QWidget(split);
    buildProps(propsHost);
    // The design tabs take all the extra width when the splitter grows.
    split->setStretchFactor(0, 1);
    split->setSizes({900, 330});

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(u"lbStatus"_s);
    lbStatus->setWordWrap(true);
    root->addWidget(lbStatus);

    // Each click runs its handler inside gui::atBoundary; several handlers throw dbc::DbError
    // rather than reporting an error themselves.
    const auto wire = [this](QPushButton *b, void (TfrDesigner::*fn)()) {
        connect(b, &QPushButton::clicked, this, [this, fn] { gui::atBoundary(this, [&] { (this->*fn)(); }); });
    };
    wire(btOpen, &TfrDesigner::btOpenClick);
    wire(btSave, &TfrDesigner::btSaveClick);
    wire(btUndo, &TfrDesigner::Undo);
    wire(btAddMemo, &TfrDesigner::btAddMemoClick);
    wire(btAddPicture, &TfrDesigner::btAddPictureClick);
    wire(btAddLine, &TfrDesigner::btAddLineClick);
    wire(btDelete, &TfrDesigner::btDeleteClick);
    wire(btCheck, &TfrDesigner::btCheckClick);
    auto *undoKey = new QShortcut(QKeySequence::Undo, this);
    // Undo is left to the text editors while they have focus, so it undoes typing there instead of
    // a template change.
    connect(undoKey, &QShortcut::activated, this, [this] {
        if (!edText->hasFocus() && !edXml->hasFocus())
            Undo();
    });
    connect(cbPage, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Ignored while reloadPages refills the combo: clear() emits -1 and the first addItem
        // emits 0, which would otherwise reset m_page and the selection mid-load.
        if (m_loading || i < 0)
            return;
        m_page = i;
        Select(nullptr, nullptr);
        dvPage->relayout();
    });
    // Entering the XML tab (index 1) prints the template. Leaving it parses the text back, and a
    // parse failure puts the user back on the XML tab. The blocker keeps that switch from
    // re-entering this handler.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1) {
            syncXml();
        } else if (!takeXml()) {
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(1);
        }
    });
    // Within a 1366×768 screen, the smallest the workshop's computers have.
    resize(1250, 700);
    // Fills the page combo and the view for the empty template the dialog starts with.
    reloadPages();
}

TfrDesigner::~TfrDesigner() = default;

// The stack's page 0 is the placeholder, page 1 holds the object editors and page 2 the band
// editors; loadProps switches by these indexes.
void TfrDesigner::buildProps(QWidget *host)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlProps = new QStackedWidget(host);
    pnlProps->setObjectName(u"pnlProps"_s);
    layout->addWidget(pnlProps);

    auto *none = new QLabel(u"Выберите объект или полосу"_s, pnlProps);
    none->setAlignment(Qt::AlignCenter);
    pnlProps->addWidget(none);

    auto *obj = new QWidget(pnlProps);
    auto *f = new QFormLayout(obj);
    edName = new QLineEdit(obj);
    edName->setObjectName(u"edName"_s);
    f->addRow(u"Имя:"_s, edName);
    edText = new QPlainTextEdit(obj);
    edText->setObjectName(u"edText"_s);
    edText->setMinimumHeight(90);
    f->addRow(u"Текст:"_s, edText);
    cbFont = new QComboBox(obj);
    cbFont->setObjectName(u"cbFont"_s);
    cbFont->setEditable(true);
    cbFont->addItems({u"DejaVu Sans"_s, u"DejaVu Serif"_s, u"DejaVu Sans Mono"_s, u"DejaVu Sans Condensed"_s});
    f->addRow(u"Шрифт:"_s, cbFont);
    auto *fontRow = new QHBoxLayout;
    seFontSize = new QDoubleSpinBox(obj);
    seFontSize->setObjectName(u"seFontSize"_s);
    seFontSize->setRange(4, 72);
    seFontSize->setDecimals(1);
    cbBold = check(obj, u"cbBold"_s, u"Жирный"_s);
    cbItalic = check(obj, u"cbItalic"_s, u"Курсив"_s);
    fontRow->addWidget(seFontSize);
    fontRow->addWidget(cbBold);
    fontRow->addWidget(cbItalic);
    f->addRow(u"Размер:"_s, fontRow);
    auto *frameRow = new QHBoxLayout;
    cbFrameL = check(obj, u"cbFrameL"_s, u"Слева"_s);
    cbFrameT = check(obj, u"cbFrameT"_s, u"Сверху"_s);
    cbFrameR = check(obj, u"cbFrameR"_s, u"Справа"_s);
    cbFrameB = check(obj, u"cbFrameB"_s, u"Снизу"_s);
    for (auto *c : {cbFrameL, cbFrameT, cbFrameR, cbFrameB})
        frameRow->addWidget(c);
    f->addRow(u"Рамка:"_s, frameRow);
    cbAlign = new QComboBox(obj);
    cbAlign->setObjectName(u"cbAlign"_s);
    cbAlign->addItem(u"по левому краю"_s, int(Qt::AlignLeft));
    cbAlign->addItem(u"по центру"_s, int(Qt::AlignHCenter));
    cbAlign->addItem(u"по правому краю"_s, int(Qt::AlignRight));
    cbAlign->addItem(u"по ширине"_s, int(Qt::AlignJustify));
    f->addRow(u"По горизонтали:"_s, cbAlign);
    cbVAlign = new QComboBox(obj);
    cbVAlign->setObjectName(u"cbVAlign"_s);
    cbVAlign->addItem(u"сверху"_s, int(Qt::AlignTop));
    cbVAlign->addItem(u"по центру"_s, int(Qt::AlignVCenter));
    cbVAlign->addItem(u"снизу"_s, int(Qt::AlignBottom));
    f->addRow(u"По вертикали:"_s, cbVAlign);
    auto *flagRow = new QHBoxLayout;
    cbWrap = check(obj, u"cbWrap"_s, u"Перенос слов"_s);
    cbStretch = check(obj, u"cbStretch"_s, u"Растягивать"_s);
    flagRow->addWidget(cbWrap);
    flagRow->addWidget(cbStretch);
    f->addRow(QString(), flagRow);
    edTag = new QLineEdit(obj);
    edTag->setObjectName(u"edTag"_s);
    edTag->setMaxLength(2);
    f->addRow(u"Признак (Tag):"_s, edTag);
    edFormat = new QLineEdit(obj);
    edFormat->setObjectName(u"edFormat"_s);
    f->addRow(u"Формат:"_s, edFormat);
    seX = mmSpin(obj, u"seX"_s);
    seY = mmSpin(obj, u"seY"_s);
    f->addRow(u"Положение:"_s, labelledPair(obj, u"X"_s, seX, u"Y"_s, seY));
    seW = mmSpin(obj, u"seW"_s);
    seH = mmSpin(obj, u"seH"_s);
    f->addRow(u"Размеры:"_s, labelledPair(obj, u"Ш"_s, seW, u"В"_s, seH));
    pnlProps->addWidget(obj);

    auto *band = new QWidget(pnlProps);
    auto *bf = new QFormLayout(band);
    edBandName = new QLineEdit(band);
    edBandName->setObjectName(u"edBandName"_s);
    bf->addRow(u"Имя полосы:"_s, edBandName);
    seBandHeight = mmSpin(band, u"seBandHeight"_s);
    seBandHeight->setMinimum(0);
    bf->addRow(u"Высота:"_s, seBandHeight);
    edBandDataSet = new QLineEdit(band);
    edBandDataSet->setObjectName(u"edBandDataSet"_s);
    bf->addRow(u"Набор данных:"_s, edBandDataSet);
    cbForceNewPage = check(band, u"cbForceNewPage"_s, u"С новой страницы"_s);
    cbReprint = check(band, u"cbReprint"_s, u"Повторять на каждой странице"_s);
    bf->addRow(QString(), cbForceNewPage);
    bf->addRow(QString(), cbReprint);
    pnlProps->addWidget(band);

    // Each editor passes its object name as the change key. Consecutive edits in one field of one
    // object thus merge into one undo step (see BeginChange).
    const auto onEdit = [this](QObject *w) { return [this, w] { applyProps(w->objectName()); }; };
    // textEdited fires only on user input. The other signals below also fire when loadProps fills
    // the widgets, which applyProps ignores through m_loading.
    for (QLineEdit *e : {edName, edTag, edFormat, edBandName, edBandDataSet})
        connect(e, &QLineEdit::textEdited, this, onEdit(e));
    connect(edText, &QPlainTextEdit::textChanged, this, onEdit(edText));
    connect(cbFont, &QComboBox::currentTextChanged, this, onEdit(cbFont));
    for (QComboBox *c : {cbAlign, cbVAlign})
        connect(c, &QComboBox::currentIndexChanged, this, onEdit(c));
    for (QDoubleSpinBox *s : {seFontSize, seX, seY, seW, seH, seBandHeight})
        connect(s, &QDoubleSpinBox::valueChanged, this, onEdit(s));
    for (QCheckBox *c :
         {cbBold, cbItalic, cbFrameL, cbFrameT, cbFrameR, cbFrameB, cbWrap, cbStretch, cbForceNewPage, cbReprint})
        connect(c, &QCheckBox::toggled, this, onEdit(c));
}

TfrPage *TfrDesigner::CurrentPage() const
{
    // An out-of-range m_page, as with a template without pages, gives null, which addObject
    // reports.
    return m_page >= 0 && m_page < int(m_template.Pages.size()) ? m_template.Pages[size_t(m_page)].get() : nullptr;
}

void TfrDesigner::LoadFromFile(const QString &path)
{
    m_template = TfrTemplate::LoadFromFile(path);
    m_fileName = path;
    // The undo snapshots belong to the previous template, so they are dropped with it.
    m_undo.clear();
    m_lastChangeKey.clear();
    m_modified = false;
    m_page = 0;
    reloadPages();
    setStatus(path);
}

void TfrDesigner::SaveToFile(const QString &path)
{
    // Unparsed edits in the XML tab are taken first. If parsing fails, the save is aborted with
    // the message already shown in the status line.
    if (tabs->currentIndex() == 1 && !takeXml())
        throw dbc::DbError(lbStatus->text());
    // An existing file is first copied to path.bak; the old backup is removed because QFile::copy
    // does not overwrite.
    if (QFile::exists(path)) {
        const QString bak = path + u".bak"_s;
        QFile::remove(bak);
        if (!QFile::copy(path, bak))
            throw dbc::DbError(u"Не удается записать файл %1"_s.arg(bak));
    }
    m_template.SaveToFile(path);
    m_fileName = path;
    m_modified = false;
    setStatus(u"Сохранено: %1"_s.arg(path));
}

void TfrDesigner::reloadPages()
{
    m_loading = true;
    cbPage->clear();
    for (size_t i = 0; i < m_template.Pages.size(); ++i)
        cbPage->addItem(QString::number(i + 1));
    // Example: with page 3 selected and a new template of two pages, m_page falls back to 0.
    if (m_page >= int(m_template.Pages.size()))
        m_page = 0;
    cbPage->setCurrentIndex(m_page);
    m_loading = false;
    Select(nullptr, nullptr);
    dvPage->relayout();
    // While the XML tab is showing, its text must follow the replaced template.
    if (tabs->currentIndex() == 1)
        syncXml();
}

void TfrDesigner::Select(TfrBand *band, TfrView *obj)
{
    m_selBand = band;
    m_selObject = obj;
    // A new selection always starts a new undo step, even when the same field is edited next.
    m_lastChangeKey.clear();
    loadProps();
    btDelete->setEnabled(obj != nullptr);
    dvPage->update();
}

bool TfrDesigner::SelectByName(const QString &name)
{
    for (size_t p = 0; p < m_template.Pages.size(); ++p)
        for (const auto &b : m_template.Pages[p]->Bands)
            for (const auto &o : b->Objects)
                if (o->Name == name) {
                    // Switching the combo runs its handler, which clears the selection and
                    // relayouts, so Select must come after it.
                    if (int(p) != m_page)
                        cbPage->setCurrentIndex(int(p));
                    Select(b.get(), o.get());
                    return true;
                }
    return false;
}

void TfrDesigner::loadProps()
{
    m_loading = true;
    if (m_selObject) {
        pnlProps->setCurrentIndex(1);
        const TfrView &o = *m_selObject;
        edName->setText(o.Name);
        // A line may run in any direction; a box has no negative size.
        for (QDoubleSpinBox *s : {seW, seH})
            s->setMinimum(o.Kind == TfrObjectKind::Line ? -kMaxMm : 0);
        seX->setValue(o.Rect.x());
        seY->setValue(o.Rect.y());
        seW->setValue(o.Rect.width());
        seH->setValue(o.Rect.height());
        const bool memo = o.Kind == TfrObjectKind::Memo;
        // Text, font, alignment, wrap, stretch, tag and format apply only to memos and stay
        // disabled for other kinds.
        for (QWidget *w : std::initializer_list<QWidget *>{edText, cbFont, seFontSize, cbBold, cbItalic, cbAlign,
                                                           cbVAlign, cbWrap, cbStretch, edTag, edFormat})
            w->setEnabled(memo);
        int frame = 0;
        if (memo) {
            const auto &m = static_cast<const TfrMemoView &>(o);
            edText->setPlainText(m.Text);
            cbFont->setCurrentText(m.FontName);
            seFontSize->setValue(m.FontSize);
            cbBold->setChecked(m.Bold);
            cbItalic->setChecked(m.Italic);
            // Align holds both directions. Each combo matches its masked half, and a value not in
            // the list shows the first entry instead of none.
            cbAlign->setCurrentIndex(std::max(0, cbAlign->findData(int(m.Align & Qt::AlignHorizontal_Mask))));
            cbVAlign->setCurrentIndex(std::max(0, cbVAlign->findData(int(m.Align & Qt::AlignVertical_Mask))));
            cbWrap->setChecked(m.WordWrap);
            cbStretch->setChecked(m.Stretch);
            edTag->setText(m.Tag);
            edFormat->setText(m.Format);
            frame = m.Frame;
        } else {
            // With m_loading set, this clearing does not reach applyProps, and non-memo objects
            // never take the text anyway.
            edText->clear();
            if (o.Kind == TfrObjectKind::Picture)
                frame = static_cast<const TfrPictureView &>(o).Frame;
        }
        for (auto [c, bit] :
             {std::pair{cbFrameL, frbLeft}, {cbFrameT, frbTop}, {cbFrameR, frbRight}, {cbFrameB, frbBottom}}) {
            c->setChecked(frame & bit);
            // Lines have no frame, so their frame boxes stay unchecked and disabled.
            c->setEnabled(o.Kind != TfrObjectKind::Line);
        }
    } else if (m_selBand) {
        pnlProps->setCurrentIndex(2);
        edBandName->setText(m_selBand->Name);
        seBandHeight->setValue(m_selBand->Height);
        edBandDataSet->setText(m_selBand->DataSet);
        // Only master-data bands take a data set.
        edBandDataSet->setEnabled(m_selBand->Type == TfrBandType::MasterData);
        cbForceNewPage->setChecked(m_selBand->ForceNewPage);
        cbReprint->setChecked(m_selBand->ReprintOnNewPage);
    } else {
        pnlProps->setCurrentIndex(0);
    }
    m_loading = false;
}

void TfrDesigner::applyProps(const QString &key)
{
    // Signals caused by loadProps arrive here with m_loading set and change nothing.
    if (m_loading)
        return;
    if (m_selObject) {
        // The key joins the object's name and the field, so typing in one field of one object
        // makes a single undo step.
        BeginChange(m_selObject->Name + u'.' + key);
        TfrView &o = *m_selObject;
        o.Name = edName->text();
        // Every editor is written back, not just the one that changed; this is why loadProps must
        // fill them all for the current selection.
        o.Rect = QRectF(seX->value(), seY->value(), seW->value(), seH->value());
        int frame = 0;
        for (auto [c, bit] :
             {std::pair{cbFrameL, frbLeft}, {cbFrameT, frbTop}, {cbFrameR, frbRight}, {cbFrameB, frbBottom}})
            if (c->isChecked())
                frame |= bit;
        if (o.Kind == TfrObjectKind::Memo) {
            auto &m = static_cast<TfrMemoView &>(o);
            m.Text = edText->toPlainText();
            m.FontName = cbFont->currentText();
            m.FontSize = seFontSize->value();
            // Example: with MinFontSize 8 and a new size of 6, MinFontSize becomes 6; raising the
            // size leaves it alone.
            m.MinFontSize = std::min(m.MinFontSize, m.FontSize);
            m.Bold = cbBold->isChecked();
            m.Italic = cbItalic->isChecked();
            // The two combos hold disjoint flag groups, so OR-ing them rebuilds the full
            // alignment.
            m.Align = cbAlign->currentData().toInt() | cbVAlign->currentData().toInt();
            m.WordWrap = cbWrap->isChecked();
            m.Stretch = cbStretch->isChecked();
            m.Tag = edTag->text();
            m.Format = edFormat->text();
            m.Frame = frame;
        } else if (o.Kind == TfrObjectKind::Picture) {
            static_cast<TfrPictureView &>(o).Frame = frame;
        }
    } else if (m_selBand) {
        BeginChange(u"band."_s + key);
        m_selBand->Name = edBandName->text();
        m_selBand->Height = seBandHeight->value();
        m_selBand->DataSet = edBandDataSet->text();
        m_selBand->ForceNewPage = cbForceNewPage->isChecked();
        m_selBand->ReprintOnNewPage = cbReprint->isChecked();
    } else {
        return;
    }
    Changed(false); // the field being typed in keeps its cursor
    // Recomputed after the edit because the name field may have just renamed the object; the next
    // keystroke there then matches this key and merges.
    m_lastChangeKey = m_selObject ? m_selObject->Name + u'.' + key : u"band."_s + key;
}

void TfrDesigner::BeginChange(const QString &key)
{
    // An empty key never merges, so each add, delete or XML apply gets its own undo step.
    if (!key.isEmpty() && key == m_lastChangeKey)
        return;
    // The snapshot is of the template before the change, which Undo restores wholesale.
    m_undo.push_back(m_template);
    m_lastChangeKey = key;
}

void TfrDesigner::Changed(bool reloadProps)
{
    m_modified = true;
    btUndo->setEnabled(!m_undo.empty());
    dvPage->relayout();
    // Structural changes refill the panel so it matches the new selection and values.
    if (reloadProps && !m_loading)
        loadProps();
}

void TfrDesigner::Undo()
{
    if (m_undo.empty())
        return;
    // The selection is remembered by name because the restore replaces every band and object;
    // reloadPages clears it and SelectByName finds it again.
    const QString selName = m_selObject ? m_selObject->Name : QString();
    m_template = std::move(m_undo.back());
    m_undo.pop_back();
    m_lastChangeKey.clear();
    // An undo still differs from the saved file, so the template stays modified.
    m_modified = true;
    reloadPages();
    if (!selName.isEmpty())
        SelectByName(selName);
    btUndo->setEnabled(!m_undo.empty());
}

void TfrDesigner::addObject(std::unique_ptr<TfrView> obj)
{
    TfrPage *page = CurrentPage();
    if (!page || page->Bands.empty())
        throw dbc::DbError(u"На странице нет полос"_s);
    // New objects go into the selected band, or into the page's first band when none is selected.
    TfrBand *band = m_selBand ? m_selBand : page->Bands.front().get();
    BeginChange();
    // The raw pointer is taken before the move so the new object can be selected afterwards.
    TfrView *raw = obj.get();
    band->Objects.push_back(std::move(obj));
    Changed();
    Select(band, raw);
}

void TfrDesigner::btAddMemoClick()
{
    auto m = std::make_unique<TfrMemoView>();
    m->Name = uniqueName(m_template, u"Memo"_s);
    // Rects are in millimetres, as the position and size editors show.
    m->Rect = QRectF(0, 0, 40, 5);
    m->Text = u"Текст"_s;
    addObject(std::move(m));
}

void TfrDesigner::btAddPictureClick()
{
    auto p = std::make_unique<TfrPictureView>();
    p->Name = uniqueName(m_template, u"Picture"_s);
    p->Rect = QRectF(0, 0, 30, 20);
    addObject(std::move(p));
}

void TfrDesigner::btAddLineClick()
{
    auto l = std::make_unique<TfrLineView>();
    l->Name = uniqueName(m_template, u"Line"_s);
    l->Rect = QRectF(0, 0, 50, 0);
    addObject(std::move(l));
}

void TfrDesigner::btDeleteClick()
{
    if (!m_selObject || !m_selBand)
        return;
    BeginChange();
    auto &objs = m_selBand->Objects;
    objs.erase(std::remove_if(objs.begin(), objs.end(), [&](const auto &o) { return o.get() == m_selObject; }),
               objs.end());
    // Select clears the pointer to the removed object before Changed relayouts the view and
    // reloads the panel.
    Select(m_selBand, nullptr);
    Changed();
}

void TfrDesigner::btOpenClick()
{
    gui::FileDialog d;
    d.title = u"Открыть шаблон"_s;
    d.filter = u"Шаблоны отчетов|*.lrf"_s;
    // The dialog opens in the current file's folder, or in InitialDir before any file was opened.
    d.directory = m_fileName.isEmpty() ? InitialDir : QFileInfo(m_fileName).absolutePath();
    if (const auto path = gui::files().openFile(this, d))
        LoadFromFile(*path);
}

void TfrDesigner::btSaveClick()
{
    // Save writes over the current file; only an unnamed template asks for a path.
    QString path = m_fileName;
    if (path.isEmpty()) {
        gui::FileDialog d;
        d.directory = InitialDir;
        d.title = u"Сохранить шаблон"_s;
        d.filter = u"Шаблоны отчетов|*.lrf"_s;
        d.defaultSuffix = u"lrf"_s;
        const auto chosen = gui::files().saveFile(this, d);
        if (!chosen)
            return;
        path = *chosen;
    }
    SaveToFile(path);
}

void TfrDesigner::btCheckClick()
{
    // Pending XML edits are taken first; on failure the parse error is already shown.
    if (tabs->currentIndex() == 1 && !takeXml())
        return;
    // Without an OnCheck handler, reaching this point only means the template parsed.
    if (!OnCheck) {
        setStatus(u"Шаблон разобран без ошибок"_s);
        return;
    }
    try {
        // OnCheck gets both the file name and the in-memory template, which may hold unsaved
        // changes.
        const int pages = OnCheck(m_fileName, m_template);
        setStatus(u"Ошибок нет. Страниц: %1"_s.arg(pages));
    } catch (const dbc::DbError &e) {
        setStatus(u"Ошибка: "_s + e.message());
        gui::boxes().error(this, e.message());
    }
}

void TfrDesigner::syncXml()
{
    edXml->setPlainText(m_template.ToXml());
}

bool TfrDesigner::takeXml()
{
    const QString xml = edXml->toPlainText();
    // Unchanged text is not parsed again, so leaving the XML tab without edits adds no undo step.
    if (xml == m_template.ToXml())
        return true;
    try {
        // Parsing comes before BeginChange, so a failed parse leaves both the template and the
        // undo stack untouched.
        TfrTemplate parsed = TfrTemplate::FromXml(xml);
        BeginChange();
        m_template = std::move(parsed);
        // The new template may have fewer pages, and reloadPages clamps m_page and clears the
        // selection before Changed relayouts.
        reloadPages();
        Changed();
        return true;
    } catch (const dbc::DbError &e) {
        setStatus(e.message());
        gui::boxes().error(this, e.message());
        return false;
    }
}

void TfrDesigner::setStatus(const QString &text)
{
    lbStatus->setText(text);
}

} // namespace report
