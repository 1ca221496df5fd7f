#pragma once

#include "core/usrprm.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/event.h"
#include "platform/dataset/memtable.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace controls {
class DBGrid;
}
namespace dataset {
class TDataSet;
class TField;
}

/// The users and rights window "Пользователи и права доступа": the users, their passwords (never shown)
/// and their rights, every change stored at once. Created once at start-up and shown modally.
class TfrmUsrs final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmUsrs(QWidget *parent = nullptr);
    ~TfrmUsrs() override;

    /// Shows the window over the users dataset; does nothing when `prmFieldName` is not a memo field.
    void ShowUsrs(dataset::TDataSet &usrs, const QString &prmFieldName);

    void btAddUsrClick();
    void btDelUsrClick();
    void cgPrmItemClick(int index);
    void bdsSthPrmAfterPost(dataset::TDataSet &DataSet);

    /// Texts of the rights check list; item i is rights bit i.
    static const QStringList &PrmCaptions();
    /// The text the password column shows for a stored value.
    static QString PwdMask(const QString &stored);

private:
    class Showing;
    class RowFollower;
    void FormCreate();
    void UsrsAfterScroll(dataset::TDataSet &DataSet);
    /// Reloads the rights list when the users' current row is no longer the one it shows.
    void followRow();
    void UsrsAfterInsert(dataset::TDataSet &DataSet);
    void setGroupEnabled(QGroupBox *group, bool enabled);
    static QString PrmColNm(int bit);

    QGroupBox *gbUsrs;
    QGroupBox *gbPrm;
    QGroupBox *gbSthPrm;
    QToolButton *btAddUsr;
    QToolButton *btDelUsr;
    controls::DBGrid *dbgUsrs;
    QListWidget *cgPrm;
    controls::DBGrid *dbgSthPrm;
    QPushButton *btOk;

    dataset::TDataSource dsUsrs;
    std::unique_ptr<RowFollower> m_rowFollower;
    dataset::TMemTable bdsSthPrm{QStringLiteral("bdsSthPrm")};
    dataset::TDataSource dsSthPrm{&bdsSthPrm};

    // State of one showing.
    dataset::TDataSet *m_usrs = nullptr;
    dataset::TField *m_prmField = nullptr;
    std::unique_ptr<TUsrPrm> m_editPrm;
    dataset::TBookmark m_shownRow; ///< the row the rights list was loaded from
    QString m_prmCaption;
    QString m_sthPrmCaption;
    dataset::Event<dataset::TDataSet &> m_savedAfterInsert;
    bool m_loading = false;
};
