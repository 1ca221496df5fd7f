#pragma once

#include "platform/report/model.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;

namespace report {

class TfrDesigner;

/// The page of the template being edited: bands one under another, each under a title strip, with their
/// objects drawn as they print; objects are picked, moved and resized with the mouse.
class TfrDesignView final : public QWidget
{
    Q_OBJECT
public:
    TfrDesignView(TfrDesigner &designer, QWidget *parent);

    double pxPerMm() const;
    /// Where an object lies in widget pixels (empty when it is not on the page shown).
    QRect objectRect(const TfrView *obj) const;
    /// The body of a band in widget pixels.
    QRect bandRect(const TfrBand *band) const;
    QSize sizeHint() const override;
    void relayout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Drag { None, Move, ResizeRight, ResizeBottom, ResizeCorner };
    double bandTopMm(const TfrBand *band) const;
    double pageHeightMm() const;
    QPointF toMm(const QPoint &p) const;

    TfrDesigner &m_d;
    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    QRectF m_startRect;
    bool m_moved = false;
};

/// The template editor: design view and XML source, properties, add/delete, undo, check, save (the file
/// before is kept as ".bak").
class TfrDesigner final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrDesigner(QWidget *parent = nullptr);
    ~TfrDesigner() override;

    /// Throws dbc::DbError when the file cannot be read or parsed.
    void LoadFromFile(const QString &path);
    /// Throws dbc::DbError when the file cannot be written.
    void SaveToFile(const QString &path);
    const QString &FileName() const { return m_fileName; }
    TfrTemplate &Template() { return m_template; }
    bool Modified() const { return m_modified; }

    /// Prepares the template on the current data; throws dbc::DbError with what is wrong. Installed by
    /// the program (the builder of the report the file belongs to); without it the check only parses.
    std::function<int(const QString &fileName, const TfrTemplate &tmpl)> OnCheck;
    /// Where the open dialog starts while no file is loaded.
    QString InitialDir;

    TfrPage *CurrentPage() const;
    TfrView *Selected() const { return m_selObject; }
    TfrBand *SelectedBand() const { return m_selBand; }
    void Select(TfrBand *band, TfrView *obj);
    /// Selects an object by name on any page.
    bool SelectByName(const QString &name);

    /// Remembers the template before a change; successive edits of one property of one object make one step.
    void BeginChange(const QString &key = {});
    void Undo();
    /// After a change: marks the template modified and redraws; `reloadProps` refills the property panel.
    void Changed(bool reloadProps = true);

    void btOpenClick();
    void btSaveClick();
    void btAddMemoClick();
    void btAddPictureClick();
    void btAddLineClick();
    void btDeleteClick();
    void btCheckClick();

    QPushButton *btOpen, *btSave, *btUndo, *btAddMemo, *btAddPicture, *btAddLine, *btDelete, *btCheck;
    QComboBox *cbPage;
    QTabWidget *tabs;
    QScrollArea *sbDesign;
    TfrDesignView *dvPage;
    QPlainTextEdit *edXml;
    QLabel *lbStatus;
    // Properties.
    QStackedWidget *pnlProps;
    QLineEdit *edName;
    QPlainTextEdit *edText;
    QComboBox *cbFont;
    QDoubleSpinBox *seFontSize;
    QCheckBox *cbBold, *cbItalic, *cbFrameL, *cbFrameT, *cbFrameR, *cbFrameB, *cbWrap, *cbStretch;
    QComboBox *cbAlign, *cbVAlign;
    QLineEdit *edTag, *edFormat;
    QDoubleSpinBox *seX, *seY, *seW, *seH;
    QLineEdit *edBandName, *edBandDataSet;
    QDoubleSpinBox *seBandHeight;
    QCheckBox *cbForceNewPage, *cbReprint;

private:
    void buildProps(QWidget *host);
    void loadProps();
    void applyProps(const QString &key);
    void reloadPages();
    void syncXml();
    bool takeXml();
    void setStatus(const QString &text);
    void addObject(std::unique_ptr<TfrView> obj);

    TfrTemplate m_template;
    QString m_fileName;
    int m_page = 0;
    TfrBand *m_selBand = nullptr;
    TfrView *m_selObject = nullptr;
    std::vector<TfrTemplate> m_undo;
    QString m_lastChangeKey;
    bool m_modified = false;
    bool m_loading = false;
};

} // namespace report
