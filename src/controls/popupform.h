#pragma once

#include "controls/rxdbgrid.h"
#include "platform/dataset/event.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QStackedLayout;

namespace dataset {
class TDataSet;
class TDataSource;
class TField;
}

class TvemraCustomDBLookupEdit;

/// (DataSet, var Accept): whether a row of the lookup dataset may show in the popup.
using TFilterRecordEvent = std::function<void(dataset::TDataSet &, bool &)>;
/// (Sender, Field, Font, var Background): how a cell of the popup grid looks.
using TGetCellPropsEvent = std::function<void(QObject *, dataset::TField *, QFont &, QColor &)>;

enum TPopUpGridOption : unsigned {
    pfgIndicator = 1u << 0,
    pfgColLines = 1u << 1,
    pfgRowLines = 1u << 2,
    pfgColumnResize = 1u << 3,
    pfgColumnMove = 1u << 4,
};
Q_DECLARE_FLAGS(TPopUpGridOptions, TPopUpGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPopUpGridOptions)

enum class TTitleStyle { tsLazarus, tsStandard, tsNative };

struct TPopUpColumnTitle
{
    QString Caption;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment Layout = Qt::AlignVCenter;
    int Orientation = 0; ///< degrees
    QColor Color = QColor(0xf0, 0xf0, 0xf0);
};

/// One column the popup grid is built from.
class TPopUpColumn
{
public:
    const QString &FieldName() const { return m_fieldName; }
    /// Also takes the title caption when that is empty or was the old field name.
    void SetFieldName(const QString &name);
    /// As the columns editor lists it: "caption -> field", or the field alone.
    QString DisplayName() const;

    TPopUpColumnTitle Title;
    int Width = 65;
    int SizePriority = 1;
    Qt::Alignment Alignment = {};
    QColor Color = Qt::white;
    QString DisplayFormat;
    QFont Font; ///< kept; the grid uses its own font
    QString ValueChecked, ValueUnchecked;

private:
    QString m_fieldName;
};

/// The popup's settings, owned by the lookup edit.
class TPopUpFormOptions
{
public:
    /// Copies what a window assigns as a whole; not AutoFillColumns, Columns or OnGetCellProps.
    void Assign(const TPopUpFormOptions &other);

    QColor Color = Qt::white;
    QColor AlternateColor = Qt::white;
    bool AutoFillColumns = false;
    bool AutoSort = false;
    bool BorderStyle = false; ///< a border around the grid
    std::vector<TPopUpColumn> Columns;
    int DropDownCount = 8;
    int DropDownWidth = 0;
    TPopUpGridOptions Options = pfgColLines | pfgRowLines;
    bool ShowTitles = false;
    bool TitleButtons = false;
    TTitleStyle TitleStyle = TTitleStyle::tsLazarus;
    TGetCellPropsEvent OnGetCellProps;
};

/// The read-only grid of the popup: whole rows, no editing; its clicks and keys belong to the popup.
class TPopUpGrid final : public controls::RxDBGrid
{
    Q_OBJECT

public:
    explicit TPopUpGrid(QWidget *parent = nullptr);

    std::function<void()> OnCellClick;
    std::function<void(QKeyEvent *)> OnKeyDown;
    TGetCellPropsEvent OnGetCellProps;
    QColor AlternateColor;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void PrepareCell(QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

/// The drop-down of the lookup edit: a frameless window that never takes the focus or the activation,
/// with a read-only grid over the lookup dataset and an hourglass in its place while a typed search waits.
/// While it is open it may filter the lookup dataset (putting the dataset's own filter back when it
/// closes) and watches mouse presses anywhere in the program: one outside it and its edit closes it.
class TPopUpForm final : public QFrame
{
    Q_OBJECT

public:
    enum Event { peAccept = 1, peClosed = 2, peCancel = 3, peShown = 4 };

    /// `owner` gets the events through `handler`; the popup is a window of its own, owned by `owner`.
    TPopUpForm(TvemraCustomDBLookupEdit *owner, std::function<void(int)> handler, int extraWidth = 0);
    ~TPopUpForm() override;

    void ShowPopup();
    void ClosePopup();
    /// Positions the lookup dataset on the first row showing `text` in the owner's display column (see its
    /// `SearchOnlyFromBegin`); returns whether one matched, and through `exact` whether it equals the text
    /// (letter case ignored).
    bool Search(const QString &text, bool &exact);
    /// The same search over `list` for an edit that has no popup yet; false without a list.
    static bool SearchList(const TvemraCustomDBLookupEdit &owner, dataset::TDataSet *list, const QString &text,
                           bool &exact);
    void SetSearching(bool searching);
    bool Searching() const;
    void ApplyOptions(const TPopUpFormOptions *options);
    void SetFieldList(const QString &text);
    dataset::TDataSource *DataSource() const;
    void SetDataSource(dataset::TDataSource *source);

    TPopUpGrid &Grid() const { return *m_grid; }
    /// The popup's height in rows by the options (titles included).
    int RowCount() const;
    /// A mouse press at `globalPos` closes the popup unless it falls on the popup or its edit.
    void MousePressedAt(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    /// Whether the owner filters its list while searching.
    static bool filtering(const TvemraCustomDBLookupEdit &owner);
    bool filtering() const { return filtering(*m_owner); }
    void filterRecord(dataset::TDataSet &dataSet, bool &accept);
    /// Finds `text` in the owner's display column of `list`: the current row when it matches exactly, else
    /// the first exact row, else the first matching one.
    static bool locateText(const TvemraCustomDBLookupEdit &owner, dataset::TDataSet &list, const QString &text,
                           bool &exact);
    void installMouseWatch();
    void removeMouseWatch();

    TvemraCustomDBLookupEdit *m_owner;
    std::function<void(int)> m_handler;
    int m_extraWidth;
    QStackedLayout *m_stack;
    TPopUpGrid *m_grid;
    QLabel *m_hourGlass;
    const TPopUpFormOptions *m_options = nullptr;
    QString m_fieldList;
    QString m_searchText;
    // The lookup dataset's filter while the popup's is on it.
    dataset::Event<dataset::TDataSet &, bool &> m_savedFilterRecord;
    dataset::Event<dataset::TDataSet &, bool &> m_ownFilter;
    bool m_savedFiltered = false;
    QString m_savedFilter;
    bool m_watching = false;
};
