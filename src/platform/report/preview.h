#pragma once

#include "platform/report/prepared.h"

#include <QDialog>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace report {

class TfrReport;

/// The prepared pages one under another; only the visible ones are painted.
class TfrPagesView final : public QWidget
{
    Q_OBJECT
public:
    TfrPagesView(const std::vector<TfrPreparedPage> &pages, QWidget *parent);

    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    /// Top of page `index` in widget pixels.
    int pageTop(int index) const;
    int pageAt(int y) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double pxPerMm() const;

    const std::vector<TfrPreparedPage> &m_pages;
    double m_zoom = 1.0;
};

/// The preview window of a prepared report: pages, zoom, print, save as PDF, close. Its title is the
/// report's title.
class TfrmPreview final : public QDialog
{
    Q_OBJECT
public:
    TfrmPreview(const TfrReport &report, QWidget *parent = nullptr);

    QComboBox *cbZoom;
    QPushButton *btPrint;
    QPushButton *btSavePdf;
    QPushButton *btClose;
    QLabel *lbPages;
    QScrollArea *sbPages;
    TfrPagesView *pvPages;

    void btPrintClick();
    void btSavePdfClick();

private:
    void updatePageLabel();

    const TfrReport &m_report;
};

/// The default preview: the window, modal.
void showPreview(TfrReport &report);

} // namespace report
