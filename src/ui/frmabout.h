#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>

class QPushButton;
class QWidget;

/// A label that acts as a link: it reports a left click.
class TLinkLabel final : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    /// Link look (underlined, highlight colour, hand cursor) or plain bold text.
    void setLinkLook(bool link);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

/// The texts the about box shows; the main window sets them before it opens the box.
struct TAboutTexts
{
    QString ProductName = QStringLiteral("Gildmore");
    QString Slogan = QStringLiteral("ПО для ювелирной мастерской");
    QString SiteURL;
    QString Copyright;
};
TAboutTexts &AboutTexts();

/// The about box "О программе": name, slogan, version, the site link, the update panel and the copyright
/// line. While it is open the update timer rests, and the panel follows every check that runs.
class TfrmAbout final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
    ~TfrmAbout() override;

    QLabel *imIcon;
    QLabel *lbAppNm;
    QLabel *lbSlogan;
    QLabel *lbVer;
    QWidget *pnlSite;
    TLinkLabel *lbURL;
    QWidget *pnlUpd;
    TLinkLabel *lbUpd;
    QLabel *lbChkDt;
    TLinkLabel *lbChkUpd;
    QLabel *lbCopyright;
    QPushButton *btOk;

    /// Shows a check's state on the update panel: 0 checking, 1 done, 2 failed.
    void UpdPanel(int state);

    void lbChkUpdClick();
    void lbUpdClick();
    void lbURLClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildWidgets();
    void layOutWidgets();
    void connectWidgets();
    void FormCreate();
    bool m_timerWasOn = false;
    bool m_shown = false;
};

/// Creates the about box with the texts of `AboutTexts`, shows it modally and frees it.
void ShowAbout(QWidget *parent = nullptr);
/// Opens the update page in the browser; a warning box when that fails.
void OpenUpdPage(QWidget *parent = nullptr);
