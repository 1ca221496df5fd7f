#pragma once

#include "core/hzquery.h"
#include "platform/base/money.h"
#include "platform/dataset/memtable.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dataset {
class TDataSet;
}
namespace xlsx {
class Sheet;
}

/// "Загрузка из файла": a supplier's spreadsheet of finished items (.xlsx, the sheet it opens on) becomes
/// item cards, one per row, each with a gold material line, a work line carrying the article, and the
/// colour and size. The rows are read, checked and summed first; nothing is written until the user agrees.
class TfrmLoadFromFile final : public QDialog
{
    Q_OBJECT

public:
    /// The 27 column names of row 1, compared exactly.
    static const QStringList XlsHdrNames;
    /// At most this many data rows are read (rows 2 to 101).
    static constexpr int kMaxRows = 100;

    explicit TfrmLoadFromFile(QWidget *parent = nullptr);
    ~TfrmLoadFromFile() override;

    /// Key of the row whose fields (names joined with ";") equal `values` exactly; not found: 0 with
    /// `NoAdd`, else a row with those values is inserted and posted. Throws when the row does not post.
    static int FindOrAddByNm(const QString &KeyFld, const QStringList &Flds, const QVariantList &Vls,
                             dataset::TDataSet &DS, bool NoAdd);
    /// The material `ItmNm` (ratio, unit) in the folder `FldNm` under the root of class `Cls`, made when
    /// missing; 0 when the class has no root (or, with `NoAdd`, when something is missing).
    static int FindOrAddTMC(int Cls, const QString &FldNm, const QString &ItmNm, bool NoAdd, dataset::TDataSet &tbTMC,
                            double Ratio, int Unt);
    /// The work with the article `Art`, else the work `WrkNm` in the folder `FldNm` (empty: the root),
    /// made when missing.
    static int FindOrAddWrk(const QString &FldNm, const QString &WrkNm, const QString &Art, bool NoAdd,
                            dataset::TDataSet &tbWrk);

    /// Reads the sheet's rows into `tbData`: checks the header, counts the rows and converts them.
    /// Throws with the window's texts on a wrong header or a bad row. Returns the number of rows.
    int ReadSheet(const xlsx::Sheet &sheet, Money &totalWeight, Money &totalPrice);
    /// Writes `tbData`'s rows as item cards. Throws on the first row whose card or lines do not post.
    void WriteItems();

    QGroupBox *gbFileType;
    QComboBox *cbFileType;
    QLabel *lbFileName;
    QLineEdit *fneFileName;
    QPushButton *btLoad;
    dataset::TMemTable tbData{QStringLiteral("tbData")};
    THZQuery qr{QStringLiteral("qr")};

private:
    void FormCreate();
    void btLoadClick();
};

/// Opens the import window modally over `parent` (the main window's menu command); the window is made
/// once and kept.
void ShowLoadFromFile(QWidget *parent);
