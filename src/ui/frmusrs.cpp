/*
 * Edits the users of a dataset and their rights in one modal window: a grid over the users, a
 * check list for the rights bits that a memo field keeps as hex text, and a grid over an in-memory
 * table of per-stock rights. ShowUsrs binds the dataset and, through Showing, swaps in the form's
 * own dataset events and password-field handlers for the length of exec(). Afterwards it restores
 * them and drops all per-showing state. Whenever the current user row changes (a scroll, a cancel,
 * or a move the RowFollower link notices), UsrsAfterScroll reloads the check list from that row.
 * Each tick is written back and posted at once by cgPrmItemClick. FormCreate must run before any
 * showing, because ShowUsrs looks up the per-stock table's fields by name.
 */
#include "ui/frmusrs.h"

#include "controls/dbgrid.h"
#include "core/dm.h"
#include "core/login.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"
#include "ui/echostyle.h"
#include "ui/themeicons.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;

namespace {

// Name of the password column; the grid's editor hook and Showing both find the column or field by
// it.
const QString kPwdField = u"UsrPwd"_s;
// What the password column shows for a set password, in the cell and in its editor. The grid writes
// back only an editor the user typed in, so whatever reaches the field, the mask's text too, is typed.
const QString kPwdMask = u"********"_s;
// Bits of the per-stock rights buffer (its one byte).
constexpr int kSthPrmBits = 8;

/// The users grid: the password column's editor echoes "*".
class TUsrsGrid final : public controls::DBGrid
{
public:
    using controls::DBGrid::DBGrid;

protected:
    // Called with each cell editor the grid creates. Only a line edit opened on the password
    // column gets star echo; other editors show their text as typed.
    void EditorCreated(QWidget *editor) override
    {
        // A negative index means no column is selected, and it is filtered out before Column() is
        // called.
        const int col = SelectedIndex();
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (edit && col >= 0 && Column(col).FieldName == kPwdField)
            SetStarEcho(edit);
    }
};

} // namespace

/// What one showing replaces and puts back on every exit: the users dataset's four events and the
/// password field's text handlers.
class TfrmUsrs::Showing final
{
public:
    // The four events are saved by value before they are overwritten. The destructor can then put
    // back exactly what was there, including when exec() is left by an exception.
    Showing(TfrmUsrs &form, TDataSet &usrs)
        : m_usrs(usrs), m_beforeScroll(usrs.BeforeScroll), m_afterScroll(usrs.AfterScroll),
          m_afterCancel(usrs.AfterCancel), m_afterInsert(usrs.AfterInsert)
    {
        // The form also gets the saved after-insert handler, because UsrsAfterInsert calls it
        // after its own work.
        form.m_savedAfterInsert = m_afterInsert;
        // Before the users move, any pending edit of the per-stock table is posted. Its after-post
        // handler then still reads the user those rows were shown for.
        usrs.BeforeScroll = [&form](TDataSet &) { DM().PostIfEdit(form.bdsSthPrm); };
        usrs.AfterScroll = [&form](TDataSet &ds) { form.UsrsAfterScroll(ds); };
        // A cancel can leave a different row current or put the old rights text back, so it
        // reloads the list the same way a scroll does.
        usrs.AfterCancel = [&form](TDataSet &ds) { form.UsrsAfterScroll(ds); };
        usrs.AfterInsert = [&form](TDataSet &ds) { form.UsrsAfterInsert(ds); };
        // Without a password field the text handlers are left alone, and m_pwd stays null so the
        // destructor skips them too.
        if ((m_pwd = usrs.FindField(kPwdField))) {
            m_getText = m_pwd->OnGetText;
            m_setText = m_pwd->OnSetText;
            // Any non-empty stored value reads as the fixed mask and an empty one as empty. A user
            // without a password is therefore visible, but a stored value never is.
            m_pwd->OnGetText = [](TField &f, QString &text, bool) { text = PwdMask(f.AsString()); };
            // Typed text is stored as MakeUsrPwd returns it, not as typed.
            m_pwd->OnSetText = [](TField &f, const QString &text) { f.SetAsString(MakeUsrPwd(text)); };
        }
    }
    ~Showing()
    {
        m_usrs.BeforeScroll = m_beforeScroll;
        m_usrs.AfterScroll = m_afterScroll;
        m_usrs.AfterCancel = m_afterCancel;
        m_usrs.AfterInsert = m_afterInsert;
        if (m_pwd) {
            m_pwd->OnGetText = m_getText;
            m_pwd->OnSetText = m_setText;
        }
    }
    Showing(const Showing &) = delete;
    Showing &operator=(const Showing &) = delete;

private:
    TDataSet &m_usrs;
    dataset::Event<TDataSet &> m_beforeScroll, m_afterScroll, m_afterCancel, m_afterInsert;
    // Null when the dataset has no password field; it guards both the saving and the restoring of
    // the text handlers.
    TField *m_pwd = nullptr;
    dataset::Event<TField &, QString &, bool> m_getText;
    dataset::Event<TField &, const QString &> m_setText;
};

/// The rights list follows the users' current row through the data source as well: the after-scroll event
/// is detached around a tick's post, and a refresh after a failed save moves the row without firing it.
class TfrmUsrs::RowFollower final : public dataset::TDataLink
{
public:
    // Holds the form by reference; the form owns the follower through m_rowFollower, so the
    // follower never outlives it.
    explicit RowFollower(TfrmUsrs &form) : m_form(form) {}

protected:
    // Changes and scrolls both go through followRow, which reloads only when the current row
    // differs from the one shown. The list is therefore not reloaded twice when AfterScroll has
    // already done it.
    void DataSetChanged() override { m_form.followRow(); }
    // The distance is not needed, because followRow compares bookmarks instead.
    void DataSetScrolled(int distance) override
    {
        (void)distance;
        m_form.followRow();
    }

private:
    TfrmUsrs &m_form;
};

// Builds and wires the widgets, then attaches the row follower and prepares the per-stock table.
// No users dataset is bound until ShowUsrs.
TfrmUsrs::TfrmUsrs(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmUsrs"_s);
    setWindowTitle(u"Пользователи и права доступа"_s);

    gbUsrs = new QGroupBox(u" Пользователи "_s, this);
    gbUsrs->setObjectName(u"gbUsrs"_s);
    auto *tlbUsrs = new QToolBar(gbUsrs);
    tlbUsrs->setObjectName(u"tlbUsrs"_s);
    tlbUsrs->setIconSize(QSize(16, 16));
    btAddUsr = new QToolButton(tlbUsrs);
    btAddUsr->setObjectName(u"btAddUsr"_s);
    btAddUsr->setIcon(themeIcon(themeicons::kNew));
    btAddUsr->setToolTip(u"Добавить пользователя"_s);
    btDelUsr = new QToolButton(tlbUsrs);
    btDelUsr->setObjectName(u"btDelUsr"_s);
    btDelUsr->setIcon(themeIcon(themeicons::kDelete));
    btDelUsr->setToolTip(u"Удалить пользователя"_s);
    tlbUsrs->addWidget(btAddUsr);
    tlbUsrs->addWidget(btDelUsr);
    dbgUsrs = new TUsrsGrid(gbUsrs);
    dbgUsrs->setObjectName(u"dbgUsrs"_s);
    using namespace controls;
    // Cells can be edited, but the grid's own delete and insert are disabled. Users are added and
    // removed through btAddUsr and btDelUsr.
    dbgUsrs->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColumnMove | dgColLines | dgRowLines
                        | dgTabs | dgAlwaysShowSelection | dgConfirmDelete | dgDisableDelete | dgDisableInsert);
    dbgUsrs->AddColumn(u"UsrNm"_s, u"Пользователь"_s, 200);
    dbgUsrs->AddColumn(kPwdField, u"Пароль"_s, 100);
    // Both trailing columns exist but are hidden; Enabled is still filled in by UsrsAfterInsert.
    dbgUsrs->AddColumn(u"Enabled"_s, u"Включен"_s).Visible = false;
    dbgUsrs->AddColumn(u"luSubDiv"_s, u"Филиал"_s).Visible = false;
    // Applied once, after the last AddColumn, so the grid is set up for the whole column set.
    dbgUsrs->ColumnsChanged();
    dbgUsrs->setMinimumSize(330, 260);
    auto *usrsBox = new QVBoxLayout(gbUsrs);
    usrsBox->addWidget(tlbUsrs);
    usrsBox->addWidget(dbgUsrs, 1);

    gbPrm = new QGroupBox(u"Права"_s, this);
    gbPrm->setObjectName(u"gbPrm"_s);
    cgPrm = new QListWidget(gbPrm);
    cgPrm->setObjectName(u"cgPrm"_s);
    // One checkable item per caption, in order, so list row i stands for rights bit i in GetBitN
    // and SetBitN.
    for (const QString &caption : PrmCaptions()) {
        auto *item = new QListWidgetItem(caption, cgPrm);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    // Widest caption plus both frame edges plus a small margin, so no caption is cut off.
    cgPrm->setMinimumWidth(cgPrm->sizeHintForColumn(0) + 2 * cgPrm->frameWidth() + 8);
    auto *prmBox = new QVBoxLayout(gbPrm);
    prmBox->addWidget(cgPrm);

    gbSthPrm = new QGroupBox(u"Права на операции по складу"_s, this);
    gbSthPrm->setObjectName(u"gbSthPrm"_s);
    dbgSthPrm = new controls::DBGrid(gbSthPrm);
    dbgSthPrm->setObjectName(u"dbgSthPrm"_s);
    auto *sthBox = new QVBoxLayout(gbSthPrm);
    sthBox->addWidget(dbgSthPrm);
    // Hidden here, and nothing in this code shows it again. Its grid is still bound and its table
    // filled during a showing.
    gbSthPrm->setVisible(false);

    auto *rights = new QVBoxLayout;
    rights->addWidget(gbPrm, 1);
    rights->addWidget(gbSthPrm, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(gbUsrs, 1);
    top->addLayout(rights, 1);

    auto *note = new QLabel(u"Пользователь Admin имеет полные права не зависимо от установленных здесь разрешений. "
                            "Изменения своей учетной записи вступят в силу после следующего входа в программу."_s,
                            this);
    note->setObjectName(u"lbNote"_s);
    note->setWordWrap(true);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    btOk = new QPushButton(u"OK"_s, this);
    btOk->setObjectName(u"btOk"_s);
    btOk->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(btOk, 0, Qt::AlignVCenter);

    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(bottom);

    connect(btAddUsr, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btAddUsrClick(); }); });
    connect(btDelUsr, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btDelUsrClick(); }); });
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    // itemChanged also fires for check states and flags set in code. m_loading, held by
    // UsrsAfterScroll while loading, keeps those from being written back as user ticks.
    connect(cgPrm, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_loading)
            gui::atBoundary(this, [&] { cgPrmItemClick(cgPrm->row(item)); });
    });

    // Attached for the form's whole life. Until ShowUsrs sets a dataset, m_usrs is null and
    // followRow does nothing.
    m_rowFollower = std::make_unique<RowFollower>(*this);
    m_rowFollower->SetDataSource(&dsUsrs);
    FormCreate();
}

TfrmUsrs::~TfrmUsrs() = default;

const QStringList &TfrmUsrs::PrmCaptions()
{
    // A function-local static built on first call and shared by every form; its order fixes the
    // bit each item stands for.
    static const QStringList captions = {
        u"1. Доступ к справочнику пользователей (это окно)"_s,
        u"2. Запретить удаление квитанций."_s,
        u"3. Запретить редактирование даты приема и номера квитанции"_s,
        u"4. Запретить удаление записей из справочника \"Клиенты\""_s,
        u"5. Запретить редактирование записей справочника \"Клиенты\""_s,
    };
    return captions;
}

QString TfrmUsrs::PwdMask(const QString &stored)
{
    // Example: "" gives "", while any stored text, of whatever length, gives the same eight stars.
    return stored.isEmpty() ? QString() : kPwdMask;
}

QString TfrmUsrs::PrmColNm(int bit)
{
    // Example: bit 3 gives "prm3". FormCreate and bdsSthPrmAfterPost both depend on this naming.
    return u"prm"_s + QString::number(bit);
}

void TfrmUsrs::FormCreate()
{
    // The base titles are read once here, because UsrsAfterScroll later overwrites the titles with
    // the user's name appended.
    m_prmCaption = gbPrm->title();
    m_sthPrmCaption = gbSthPrm->title();
    // Table layout: stock id, stock name, then one boolean per bit, prm0 to prm7.
    bdsSthPrm.AddField(u"SthID"_s, TFieldType::ftInteger);
    bdsSthPrm.AddField(u"SthNm"_s, TFieldType::ftString, 255);
    for (int bit = 0; bit < kSthPrmBits; ++bit)
        bdsSthPrm.AddField(PrmColNm(bit), TFieldType::ftBoolean);
    // ShowUsrs closes the table on exit and creates it again whenever it is not active.
    bdsSthPrm.CreateDataSet();
    // No stock list exists yet, so there are no per-stock right columns besides the name.
    dbgSthPrm->AddColumn(u"SthNm"_s, u" "_s, 170);
    dbgSthPrm->ColumnsChanged();
}

void TfrmUsrs::ShowUsrs(TDataSet &usrs, const QString &prmFieldName)
{
    TField *prm = usrs.FindField(prmFieldName);
    // A missing field and a non-memo field both leave the window unshown and the form unchanged.
    if (!prm || prm->DataType() != TFieldType::ftMemo)
        return;
    dsUsrs.SetDataSet(&usrs);
    dbgUsrs->SetDataSource(&dsUsrs);
    m_usrs = &usrs;
    m_prmField = prm;
    // A fresh rights buffer for each showing, sized like the logged-in user's rights. Each shown
    // user's hex text is decoded into it.
    m_editPrm = std::make_unique<TUsrPrm>(CurrentUser().Rights.Size());

    // Cleared while the table is set up and bound; the handler is attached only inside the showing
    // scope below.
    bdsSthPrm.AfterPost = nullptr;
    if (!bdsSthPrm.Active())
        bdsSthPrm.CreateDataSet();
    dbgSthPrm->SetDataSource(&dsSthPrm);
    // Id and name are fixed while the window is shown, so only the right columns can be edited.
    // The flags are cleared again on exit.
    bdsSthPrm.FieldByName(u"SthNm"_s).SetReadOnly(true);
    bdsSthPrm.FieldByName(u"SthID"_s).SetReadOnly(true);

    // Loaded once before the events are replaced, so the list already matches the current row when
    // the window opens.
    UsrsAfterScroll(usrs);
    {
        // The replaced events last only for this block. Leaving it restores them before the final
        // posts below run.
        const Showing showing(*this, usrs);
        bdsSthPrm.AfterPost = [this](TDataSet &ds) { bdsSthPrmAfterPost(ds); };
        exec();
        // The grid is unbound before Showing's destructor restores the events, so it stops
        // following the dataset first.
        dbgUsrs->SetDataSource(nullptr);
    }
    // Pending edits are posted after the window has closed and with the original events back in
    // place.
    gui::atBoundary(this, [&] {
        DM().PostIfEdit(usrs);
        DM().PostIfEdit(bdsSthPrm);
    });
    // Everything tied to the showing is dropped, m_shownRow included. A later showing therefore
    // starts with no stale pointer or bookmark.
    m_editPrm.reset();
    dbgSthPrm->SetDataSource(nullptr);
    bdsSthPrm.FieldByName(u"SthNm"_s).SetReadOnly(false);
    bdsSthPrm.FieldByName(u"SthID"_s).SetReadOnly(false);
    bdsSthPrm.Close();
    dsUsrs.SetDataSet(nullptr);
    m_usrs = nullptr;
    m_prmField = nullptr;
    m_shownRow = {};
}

void TfrmUsrs::setGroupEnabled(QGroupBox *group, bool enabled)
{
    // Only the title text colour changes, taken from a default palette's active or disabled
    // WindowText. gbPrm itself stays enabled.
    QPalette palette = group->palette();
    palette.setColor(QPalette::WindowText, enabled ? QPalette().color(QPalette::WindowText)
                                                   : QPalette().color(QPalette::Disabled, QPalette::WindowText));
    group->setPalette(palette);
}

void TfrmUsrs::followRow()
{
    // Compares the records behind the two bookmarks, locking the weak references.
    if (m_usrs && m_usrs->GetBookmark().Record.lock() != m_shownRow.Record.lock())
        UsrsAfterScroll(*m_usrs);
}

void TfrmUsrs::UsrsAfterScroll(TDataSet &DataSet)
{
    // Skipped while the dataset's controls are disabled, and outside a showing, where the field or
    // buffer is missing.
    if (DataSet.ControlsDisabled() || !m_prmField || !m_editPrm)
        return;
    // Recorded first, so followRow treats this row as already shown.
    m_shownRow = DataSet.GetBookmark();
    const QString text = m_prmField->AsString();
    const QString name = DataSet.FieldByName(u"UsrNm"_s).AsString();
    // The admin account is shown with the SetAdm pattern and cannot be edited here.
    const bool editable = name != kAdminUsr;
    // Held for the whole function, so the flag and check-state changes below do not reach
    // cgPrmItemClick; it is restored on return.
    const QScopedValueRollback loading(m_loading, true);
    for (int i = 0; i < cgPrm->count(); ++i) {
        QListWidgetItem *item = cgPrm->item(i);
        // Without ItemIsEnabled, an item can still be checked from code but not by the user.
        item->setFlags(editable ? (Qt::ItemIsUserCheckable | Qt::ItemIsEnabled) : Qt::ItemIsUserCheckable);
    }
    setGroupEnabled(gbPrm, editable);
    gbSthPrm->setEnabled(editable);
    setGroupEnabled(gbSthPrm, editable);
    // A group box is at least as wide as its title: a long name is cut to keep the window on the screen.
    const QFontMetrics metrics(gbPrm->font());
    // Example: with an average character width of 7 pixels, a name longer than 280 pixels is cut
    // with a trailing ellipsis.
    const QString shown = metrics.elidedText(name, Qt::ElideRight, 40 * metrics.averageCharWidth());
    gbPrm->setTitle(m_prmCaption + u" - "_s + shown + u" "_s);
    gbSthPrm->setTitle(m_sthPrmCaption + u" - "_s + shown + u" "_s);
    if (editable)
        m_editPrm->FromHex(text);
    else
        m_editPrm->SetAdm();
    for (int i = 0; i < cgPrm->count(); ++i)
        cgPrm->item(i)->setCheckState(m_editPrm->GetBitN(i) ? Qt::Checked : Qt::Unchecked);
    // The per-stock rows come from the rights buffer; there is no stock list in this version.
    const dataset::DetachEvent quiet(bdsSthPrm.AfterPost);
    // AfterPost is detached while the table is emptied, so emptying it writes nothing into the
    // stock rights buffer.
    bdsSthPrm.EmptyTable();
}

// Runs after Append. The new row gets the SetAdm pattern as hex text and Enabled set to true, then
// the after-insert handler that Showing saved is called.
void TfrmUsrs::UsrsAfterInsert(TDataSet &DataSet)
{
    if (m_editPrm && m_prmField) {
        m_editPrm->SetAdm();
        m_prmField->SetAsString(m_editPrm->ToHex());
    }
    // A new user may log in, as the table's default says; the required field would refuse the post empty.
    if (TField *enabled = DataSet.FindField(u"Enabled"_s); enabled && enabled->IsNull())
        enabled->SetAsBoolean(true);
    // Called last, so the earlier handler sees the rights and Enabled already filled in.
    m_savedAfterInsert(DataSet);
}

void TfrmUsrs::cgPrmItemClick(int index)
{
    // The index only says which item changed. Every item is read below, so past the negative check
    // its value does not matter.
    if (!m_usrs || !m_editPrm || index < 0)
        return;
    // At most the five captioned bits are written, each taken from its item's check state.
    for (int i = 0; i < cgPrm->count() && i < 5; ++i)
        m_editPrm->SetBitN(i, cgPrm->item(i)->checkState() == Qt::Checked);
    // AfterScroll is detached around the post, so posting the tick does not run UsrsAfterScroll
    // and reload the list mid-change.
    const dataset::DetachEvent quiet(m_usrs->AfterScroll);
    m_usrs->Edit();
    m_prmField->SetAsString(m_editPrm->ToHex());
    m_usrs->Post();
}

void TfrmUsrs::btAddUsrClick()
{
    TDataSet *usrs = dbgUsrs->DataSet();
    if (!usrs)
        return;
    // Append fires AfterInsert, which is UsrsAfterInsert, before the editor opens on column 0, the
    // name.
    usrs->Append();
    dbgUsrs->SetSelectedIndex(0);
    dbgUsrs->setFocus();
    dbgUsrs->SetEditorMode(true);
}

void TfrmUsrs::btDelUsrClick()
{
    // Does nothing when the grid has no dataset, which is the case outside a showing.
    if (TDataSet *usrs = dbgUsrs->DataSet())
        usrs->Delete();
}

void TfrmUsrs::bdsSthPrmAfterPost(TDataSet &DataSet)
{
    if (!m_usrs)
        return;
    // The per-stock bits go into the logged-in user's StockRights buffer, not into the shown
    // user's row.
    TUsrPrm &buffer = CurrentUser().StockRights;
    if (m_usrs->FieldByName(u"UsrNm"_s).AsString() == kAdminUsr) {
        // For the admin row, byte 0 is set to 255, all eight bits on, whatever was ticked.
        buffer.SetByte(0, 255);
    } else {
        for (int bit = 0; bit < kSthPrmBits; ++bit)
            buffer.SetBitN(bit, DataSet.FieldByName(PrmColNm(bit)).AsBoolean());
    }
    // A pending edit of the current users row is posted as well.
    DM().PostIfEdit(*m_usrs);
    // Per-stock rights rows have no stock list to refer to in this version; nothing is stored.
}
