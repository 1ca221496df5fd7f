/*
 * Turns a supplier's .xlsx sheet of finished items into item cards in two phases. btLoadClick has
 * a worker read the sheet under a busy window. ReadSheet checks the header, copies up to kMaxRows
 * rows into the in-memory table tbData and sums their weight and price, and the user must confirm
 * those totals. WriteItems then walks tbData and, for each row, writes a card into the data
 * module's list with a material document holding one gold line, a work line, and colour and size
 * attributes, finding or making reference rows through the FindOrAdd helpers. Any failure throws
 * std::runtime_error carrying the window's text; tbData and qr are closed after either outcome.
 */
#include "ui/frmloadfromfile.h"

#include "core/busy.h"
#include "core/dm.h"
#include "core/formats.h"
#include "core/rectypes.h"
#include "platform/dataset/event.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"
#include "platform/xlsx/xlsxreader.h"
#include "ui/filenameedit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TFieldType;
using dataset::TLocateOption;

namespace {

// Gold is filed under the metals' class.
constexpr int kMetalCls = 3;
// The one busy-window text, used by both busy scopes in btLoadClick and repeated for each card by
// WriteItems.
const QString kLoading = u"Загрузка файла..."_s;

/// An error of the import with the window's text.
[[noreturn]] void fail(const QString &text)
{
    // The message crosses the exception as UTF-8 through toStdString, so the Cyrillic text
    // survives in what().
    throw std::runtime_error(text.toStdString());
}

// The codes of a sheet row the import cannot take; 2 is not used for anything else.
constexpr int kBadWeight = 1; ///< not a number, or more than money holds
constexpr int kBadPrice = 2;  ///< more than money holds
constexpr int kBadFineness = 3;

// The message is the common text followed by the code and the sheet row, e.g. failRow(kBadWeight,
// 5) appends " 1 (row:5)".
[[noreturn]] void failRow(int code, int row)
{
    fail(u"Ошибка загрузки данных"_s + u" %1 (row:%2)"_s.arg(code).arg(row));
}

/// `value` added to a running total of the confirmation; a total past what money holds stops the
/// reading at `row` with `code`.
void addToTotal(Money &total, Money value, int code, int row)
{
    // The sum is done on the raw 64-bit values, so an overflow is detected rather than wrapped; on
    // overflow the row fails and `total` keeps its earlier value.
    qint64 sum = 0;
    if (__builtin_add_overflow(total.raw(), value.raw(), &sum))
        failRow(code, row);
    total = Money::fromRaw(sum);
}

// Takes the date from gui::clock() and sets the time to 00:00, so the card's and the document's Dt
// carry no time of day.
QDateTime todayMidnight()
{
    return QDateTime(gui::clock().now().date(), QTime(0, 0));
}

/// A cell as the automation interface would have delivered it: empty (Null), a number, a Boolean or text.
QVariant cellValue(const xlsx::Cell &cell)
{
    // Empty cells become a Null QVariant, Booleans are any non-zero stored number, and text falls
    // out of the switch to the cell's literal.
    switch (cell.type) {
    case xlsx::CellType::Empty: return {};
    case xlsx::CellType::Number: return cell.number;
    case xlsx::CellType::Boolean: return cell.number != 0;
    case xlsx::CellType::Text: break;
    }
    return cell.literal;
}

/// Posts a row the import wrote; a refused post (reported by the dataset) ends the import here.
void postOrStop(TDataSet &ds, int sheetRow)
{
    // Cancel drops the half-written row so the dataset is not left in insert mode; rows posted
    // before this one stay written, as the message tells the user.
    if (!ds.Post()) {
        ds.Cancel();
        fail(u"Загрузка остановлена: строка %1 файла не записана. Строки до неё загружены."_s.arg(sheetRow));
    }
}

/// The key field's value of the current row as an id.
int keyOf(const TDataSet &ds, const QString &keyField)
{
    // The key comes from whatever row the dataset is positioned on, so callers call it right after
    // a Locate or a Post.
    return TDM::VarToID(ds.FieldByName(keyField).Value());
}

// QPointer becomes null when the window is destroyed, so ShowLoadFromFile then builds a new one
// instead of using a dangling pointer.
QPointer<TfrmLoadFromFile> g_window;

} // namespace

// Column n of row 1 must equal element n-1. ReadSheet takes its data by these positions: 1 TOVAR,
// 3 TIP, 6 RAZMER, 7 PROBA, 11 VSEGO (the price), 13 VES_METALL (the weight), 20 CVET, 21
// PRODUCER, 25 UIN.
const QStringList TfrmLoadFromFile::XlsHdrNames = {
    u"TOVAR"_s,   u"SH_KOD"_s,   u"TIP"_s,      u"KOL"_s,     u"VES"_s,       u"RAZMER"_s,     u"PROBA"_s,
    u"CENA"_s,    u"SUMMA"_s,    u"NDS"_s,      u"VSEGO"_s,   u"KAMNI"_s,     u"VES_METALL"_s, u"KOL_KAM"_s,
    u"KOD_KAM"_s, u"KVES"_s,     u"ED_IZM"_s,   u"OGRANKA"_s, u"CHARACTER"_s, u"CVET"_s,       u"PRODUCER"_s,
    u"FULL"_s,    u"ADRES_PR"_s, u"POKRITIE"_s, u"UIN"_s,     u"INP"_s,       u"WEIGHT"_s,
};

TfrmLoadFromFile::TfrmLoadFromFile(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"frmLoadFromFile"_s);
    setWindowTitle(u"Загрузка из файла"_s);
    // Together with SetFixedSize on the layout, the dialog cannot be resized; the context-help
    // button is removed from the title bar.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    gbFileType = new QGroupBox(u"Тип файла"_s, this);
    gbFileType->setObjectName(u"gbFileType"_s);
    cbFileType = new QComboBox(gbFileType);
    cbFileType->setObjectName(u"cbFileType"_s);
    cbFileType->addItem(u"ООО \"Бронницкий ювелирный завод\", Excel, Карточки изделий"_s);
    cbFileType->setCurrentIndex(0);
    auto *typeLayout = new QVBoxLayout(gbFileType);
    typeLayout->addWidget(cbFileType);

    lbFileName = new QLabel(u"Имя файла:"_s, this);
    lbFileName->setObjectName(u"lbFileName"_s);
    fneFileName = newFileNameEdit(this, u"fneFileName"_s, u"Excel files|*.xlsx"_s, false);
    fneFileName->setMinimumWidth(360);
    lbFileName->setBuddy(fneFileName);
    btLoad = new QPushButton(u"Загрузить"_s, this);
    btLoad->setObjectName(u"btLoad"_s);
    btLoad->setAutoDefault(false); // Return in the file name does not start a load

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(lbFileName);
    fileRow->addWidget(fneFileName, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(btLoad);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbFileType);
    layout->addLayout(fileRow);
    layout->addLayout(buttonRow);
    // SetFixedSize makes the dialog take exactly its layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btLoad, &QPushButton::clicked, this, [this] { btLoadClick(); });
    // The fields of tbData are defined here, once; ReadSheet only recreates the table and relies
    // on them existing.
    FormCreate();
}

TfrmLoadFromFile::~TfrmLoadFromFile() = default;

void TfrmLoadFromFile::FormCreate()
{
    // SheetRow keeps the source row of each record so that WriteItems can name it when a post is
    // refused.
    const std::pair<QString, TFieldType> fields[] = {
        {u"Nm"_s, TFieldType::ftString},        {u"UIN"_s, TFieldType::ftString},
        {u"PrcIn"_s, TFieldType::ftCurrency},   {u"TpNm"_s, TFieldType::ftString},
        {u"BrndNm"_s, TFieldType::ftString},    {u"UntNm"_s, TFieldType::ftString},
        {u"PartCls"_s, TFieldType::ftInteger},  {u"PartFolderNm"_s, TFieldType::ftString},
        {u"PartNm"_s, TFieldType::ftString},    {u"PartRatio"_s, TFieldType::ftFloat},
        {u"PartQnt"_s, TFieldType::ftFloat},    {u"WrkFolderNm"_s, TFieldType::ftString},
        {u"WrkNm"_s, TFieldType::ftString},     {u"WrkArt"_s, TFieldType::ftString},
        {u"ColorNm"_s, TFieldType::ftString},   {u"SizeNm"_s, TFieldType::ftString},
        {u"SheetRow"_s, TFieldType::ftInteger},
    };
    for (const auto &[name, type] : fields)
        tbData.AddField(name, type, type == TFieldType::ftString ? 255 : 0);
    // CreateDataSet must follow the AddField calls; ReadSheet later closes and recreates the table
    // to empty it.
    tbData.CreateDataSet();
}

int TfrmLoadFromFile::FindOrAddByNm(const QString &KeyFld, const QStringList &Flds, const QVariantList &Vls,
                                    TDataSet &DS, bool NoAdd)
{
    // One field is located by a plain value, several by a list matched field by field, e.g.
    // {"DvcTpNm"} and {"Ring"} become Locate("DvcTpNm", "Ring").
    const QVariant values = Vls.size() == 1 ? Vls.first() : QVariant(Vls);
    // No locate options are passed, so the match is exact and case-sensitive, unlike the lookups
    // in FindOrAddTMC and FindOrAddWrk.
    if (DS.Locate(Flds.join(u';'), values))
        return keyOf(DS, KeyFld);
    if (NoAdd)
        return 0;
    DS.Insert();
    // Fields are filled by position; Vls.value(i) yields a Null QVariant when Vls is shorter than
    // Flds.
    for (int i = 0; i < Flds.size(); ++i)
        DS.FieldByName(Flds.at(i)).SetValue(Vls.value(i));
    if (!DS.Post()) {
        DS.Cancel();
        fail(u"Не удалось добавить запись \"%1\" в справочник."_s.arg(Vls.value(0).toString()));
    }
    // The key is read from the row just posted, which stays current.
    return keyOf(DS, KeyFld);
}

int TfrmLoadFromFile::FindOrAddTMC(int Cls, const QString &FldNm, const QString &ItmNm, bool NoAdd, TDataSet &tbTMC,
                                   double Ratio, int Unt)
{
    // A class's root is the row whose ClsID is the class negated, e.g. class 3 has its root at
    // ClsID -3. Without a root the result is 0 even when NoAdd is false.
    if (!tbTMC.Locate(u"ClsID"_s, -Cls))
        return 0;
    const int root = keyOf(tbTMC, u"TMCID"_s);
    int folder = 0;
    // The folder is matched by class, folder flag and name, ignoring case; a new one is put under
    // the root with IsFld 1.
    if (tbTMC.Locate(u"ClsID;IsFld;TMCNm"_s, QVariantList{Cls, 1, FldNm}, TLocateOption::loCaseInsensitive)) {
        folder = keyOf(tbTMC, u"TMCID"_s);
    } else {
        if (NoAdd)
            return 0;
        // FindOrAddByNm repeats the search with an exact match, which cannot succeed after the
        // case-insensitive one failed, so in practice it inserts.
        folder = FindOrAddByNm(u"TMCID"_s, {u"TMCNm"_s, u"UpID"_s, u"IsFld"_s, u"ClsID"_s}, {FldNm, root, 1, Cls},
                               tbTMC, false);
    }
    // The item is matched on ratio, unit, folder and name together, e.g. for 585 gold: Ratio
    // 0.585, the id of the unit "гр.", the gold folder and name "585". A different ratio or unit
    // gives a separate item.
    if (tbTMC.Locate(u"Ratio;Unt;UpID;TMCNm;IsFld"_s, QVariantList{Ratio, Unt, folder, ItmNm, 0},
                     TLocateOption::loCaseInsensitive))
        return keyOf(tbTMC, u"TMCID"_s);
    if (NoAdd)
        return 0;
    return FindOrAddByNm(u"TMCID"_s, {u"Ratio"_s, u"Unt"_s, u"UpID"_s, u"TMCNm"_s, u"IsFld"_s},
                         {Ratio, Unt, folder, ItmNm, 0}, tbTMC, false);
}

int TfrmLoadFromFile::FindOrAddWrk(const QString &FldNm, const QString &WrkNm, const QString &Art, bool NoAdd,
                                   TDataSet &tbWrk)
{
    // A work with the same article is returned whatever its folder or name, so rows sharing an
    // article share one work.
    if (tbWrk.Locate(u"WrkArt"_s, Art, TLocateOption::loCaseInsensitive))
        return keyOf(tbWrk, u"WrkID"_s);
    int folder = 0;
    // An empty folder name leaves folder at 0, so the work is searched for and made with UpID 0.
    if (!FldNm.isEmpty()) {
        if (tbWrk.Locate(u"WrkNm;IsFld"_s, QVariantList{FldNm, 1}, TLocateOption::loCaseInsensitive)) {
            folder = keyOf(tbWrk, u"WrkID"_s);
        } else {
            if (NoAdd)
                return 0;
            folder = FindOrAddByNm(u"WrkID"_s, {u"WrkNm"_s, u"IsFld"_s, u"UpID"_s}, {FldNm, 1, 0}, tbWrk, false);
        }
    }
    // The work must be a non-folder (IsFld 0) directly under `folder`.
    if (tbWrk.Locate(u"WrkNm;IsFld;UpID"_s, QVariantList{WrkNm, 0, folder}, TLocateOption::loCaseInsensitive))
        return keyOf(tbWrk, u"WrkID"_s);
    if (NoAdd)
        return 0;
    return FindOrAddByNm(u"WrkID"_s, {u"WrkNm"_s, u"IsFld"_s, u"UpID"_s, u"WrkArt"_s}, {WrkNm, 0, folder, Art}, tbWrk,
                         false);
}

int TfrmLoadFromFile::ReadSheet(const xlsx::Sheet &sheet, Money &totalWeight, Money &totalPrice)
{
    // All 27 header cells must be text equal to XlsHdrNames; columns after the 27th are not
    // checked.
    for (int column = 1; column <= XlsHdrNames.size(); ++column) {
        const xlsx::Cell cell = sheet.cell(1, column);
        if (cell.type != xlsx::CellType::Text || cell.literal != XlsHdrNames.at(column - 1))
            fail(u"Неверный формат файла."_s);
    }
    int count = 0;
    // Counting stops at the first empty cell in column 1 or at kMaxRows. E.g. with names in rows 2
    // to 4 and row 5 empty, count is 3 and a filled row 6 is ignored.
    while (count < kMaxRows && !sheet.cell(count + 2, 1).isEmpty())
        ++count;

    // Recreating the table drops the rows of an earlier read; the totals start again from zero.
    tbData.Close();
    tbData.CreateDataSet();
    totalWeight = Money();
    totalPrice = Money();
    const auto text = [&](int row, int column) { return sheet.cell(row, column).text(); };
    const auto field = [&](const QString &name) -> dataset::TField & { return tbData.FieldByName(name); };
    for (int row = 2; row <= count + 1; ++row) {
        tbData.Append();
        field(u"SheetRow"_s).SetAsInteger(row);
        field(u"Nm"_s).SetAsString(text(row, 1));
        field(u"UIN"_s).SetAsString(text(row, 25));
        const xlsx::Cell priceCell = sheet.cell(row, 11);
        // A numeric price outside Money's range fails with code 2 before it is summed or stored.
        if (priceCell.isNumeric() && !Money::inRange(priceCell.number))
            failRow(kBadPrice, row);
        const QVariant price = cellValue(priceCell);
        // The price is added to the total before it is written to the row, so an overflowing total
        // stops the read at this row.
        addToTotal(totalPrice, TDM::VarToCurr(price), kBadPrice, row);
        field(u"PrcIn"_s).SetValue(price);
        field(u"TpNm"_s).SetAsString(text(row, 3));
        field(u"BrndNm"_s).SetAsString(text(row, 21));
        field(u"UntNm"_s).SetAsString(u"гр."_s);
        const xlsx::Cell weight = sheet.cell(row, 13);
        // The weight must be a number; an empty or text cell fails with code 1, as does a value
        // outside Money's range.
        if (!weight.isNumeric() || !Money::inRange(weight.number))
            failRow(kBadWeight, row);
        addToTotal(totalWeight, Money::fromDouble(weight.number), kBadWeight, row);
        field(u"PartQnt"_s).SetAsFloat(weight.number);
        // The fineness is compared after upper-casing, so "au585" is accepted; only AU585 and
        // AU750 are recognised, and any other value fails with code 3.
        const QString probe = text(row, 7).toUpper();
        field(u"PartCls"_s).SetAsInteger(kMetalCls);
        field(u"PartFolderNm"_s).SetAsString(u"Золото"_s);
        if (probe == u"AU585"_s) {
            field(u"PartNm"_s).SetAsString(u"585"_s);
            field(u"PartRatio"_s).SetAsFloat(0.585);
        } else if (probe == u"AU750"_s) {
            field(u"PartNm"_s).SetAsString(u"750"_s);
            field(u"PartRatio"_s).SetAsFloat(0.75);
        } else {
            failRow(kBadFineness, row);
        }
        field(u"WrkFolderNm"_s).SetAsString(QString());
        // The work's name is built from type and article, e.g. type "Кольцо" and article "K12"
        // give Изд. типа: "Кольцо" (арт.K12).
        field(u"WrkNm"_s).SetAsString(u"Изд. типа: \"%1\" (арт.%2)"_s.arg(text(row, 3), text(row, 1)));
        field(u"WrkArt"_s).SetAsString(text(row, 1));
        field(u"ColorNm"_s).SetAsString(text(row, 20));
        field(u"SizeNm"_s).SetAsString(text(row, 6));
        tbData.Post();
    }
    // Every counted row has been appended by now, so the count equals the number of rows in
    // tbData.
    return count;
}

void TfrmLoadFromFile::WriteItems()
{
    TDM &dm = DM();
    // qr works on the data module's database connection.
    qr.SetConnection(&dm.DB);
    const auto data = [&](const QString &name) { return tbData.FieldByName(name).Value(); };
    const auto dataText = [&](const QString &name) { return tbData.FieldByName(name).AsString(); };
    // The scope lasts for the whole loop and ends when WriteItems returns or throws.
    const dataset::DisableControlsScope quiet(dm.qrLst);
    for (tbData.First(); !tbData.Eof(); tbData.Next()) {
        busy().DoText(kLoading); // the windows repaint between cards
        const int sheetRow = tbData.FieldByName(u"SheetRow"_s).AsInteger();
        // The date is computed for each card.
        const QDateTime today = todayMidnight();

        // The card.
        dm.qrLst.Insert();
        dm.qrLst.FieldByName(u"Dt"_s).SetAsDateTime(today);
        // A new card gets no ODt and status 1.
        dm.qrLst.FieldByName(u"ODt"_s).Clear();
        dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(1);
        dm.qrLst.FieldByName(u"RecTp"_s).SetAsInteger(rtCard);
        dm.qrLst.FieldByName(u"DvcNm"_s).SetValue(data(u"Nm"_s));
        dm.qrLst.FieldByName(u"UIN"_s).SetValue(data(u"UIN"_s));
        dm.qrLst.FieldByName(u"PrcIn"_s).SetValue(data(u"PrcIn"_s));
        // The item type and the brand are found by exact name and added to their reference books
        // when missing.
        dm.qrLst.FieldByName(u"DvcTp"_s)
            .SetAsInteger(FindOrAddByNm(u"DvcTpID"_s, {u"DvcTpNm"_s}, {data(u"TpNm"_s)}, dm.tbDvcTp, false));
        dm.qrLst.FieldByName(u"Brnd"_s).SetAsInteger(
            FindOrAddByNm(u"BrndID"_s, {u"BrndNm"_s}, {data(u"BrndNm"_s)}, dm.tbBrnd, false));
        // The card is posted before any line, because the lines below need its DvcID.
        postOrStop(dm.qrLst, sheetRow);
        const int id = keyOf(dm.qrLst, u"DvcID"_s);
        // The card's item type is kept for both price lookups below.
        const QVariant dvcTp = dm.qrLst.FieldByName(u"DvcTp"_s).Value();

        // The gold line, in a material document of its own.
        const int unit = FindOrAddByNm(u"UntID"_s, {u"UntNm"_s}, {data(u"UntNm"_s)}, dm.tbUnt, false);
        const int material = FindOrAddTMC(tbData.FieldByName(u"PartCls"_s).AsInteger(), dataText(u"PartFolderNm"_s),
                                          dataText(u"PartNm"_s), false, dm.tbTMC,
                                          tbData.FieldByName(u"PartRatio"_s).AsFloat(), unit);
        qr.Close();
        // Reopening qr on TMCDoc for this card lets Insert add a document row; `id` is an int, so
        // only digits go into the SQL.
        qr.SQL = QStringList{u"SELECT * FROM TMCDoc WHERE Dvc=%1"_s.arg(id)};
        qr.Open();
        qr.Insert();
        qr.FieldByName(u"Dt"_s).SetAsDateTime(today);
        // The document number is "L-" plus the card's number; VarToStrDef is used to turn the
        // card's N into text even when it is Null.
        qr.FieldByName(u"N"_s).SetAsString(u"L-"_s + TDM::VarToStrDef(dm.qrLst.FieldByName(u"N"_s).Value()));
        qr.FieldByName(u"Dvc"_s).SetAsInteger(id);
        postOrStop(qr, sheetRow);
        const int doc = keyOf(qr, u"TMCDocID"_s);
        qr.Close();
        Money prcIn, prcOut;
        // The material's in and out prices for this item type come from the data module and are
        // written to the gold line.
        dm.GetTMCPrc(material, dvcTp, prcIn, prcOut);
        // The document query is opened before the movement query and closed after it.
        dm.qrDvc_TMCDoc.Open();
        dm.qrDvc_TMCMv.Open();
        dm.qrDvc_TMCMv.Insert();
        dm.qrDvc_TMCMv.FieldByName(u"TMCDoc"_s).SetAsInteger(doc);
        dm.qrDvc_TMCMv.FieldByName(u"TMC"_s).SetAsInteger(material);
        dm.qrDvc_TMCMv.FieldByName(u"IBQnt"_s).SetValue(data(u"PartQnt"_s));
        dm.qrDvc_TMCMv.FieldByName(u"PrcIn"_s).SetAsCurrency(prcIn);
        dm.qrDvc_TMCMv.FieldByName(u"PrcOut"_s).SetAsCurrency(prcOut);
        postOrStop(dm.qrDvc_TMCMv, sheetRow);
        dm.qrDvc_TMCMv.Close();
        dm.qrDvc_TMCDoc.Close();

        // The work line carrying the article; its picture is the item's sketch.
        const int work = FindOrAddWrk(dataText(u"WrkFolderNm"_s), dataText(u"WrkNm"_s), dataText(u"WrkArt"_s), false,
                                      dm.tbWrk);
        const Money price = dm.GetWrkPrc(work, TDM::VarToID(dvcTp));
        dm.qrDvc_Wrk.Open();
        dm.qrDvc_Wrk.Insert();
        dm.qrDvc_Wrk.FieldByName(u"Dvc"_s).SetAsInteger(id);
        dm.qrDvc_Wrk.FieldByName(u"Wrk"_s).SetAsInteger(work);
        dm.qrDvc_Wrk.FieldByName(u"Prc"_s).SetAsCurrency(price);
        {
            dataset::TField &foto = dm.qrDvc_Wrk.FieldByName(u"Foto"_s);
            // The DetachEvent scope keeps Foto's OnChange handler from running while the flag is
            // set, and gives the handler back when the block ends.
            const dataset::DetachEvent quietFoto(foto.OnChange);
            foto.SetAsBoolean(true);
        }
        postOrStop(dm.qrDvc_Wrk, sheetRow);
        dm.qrDvc_Wrk.Close();

        // Colour and size.
        dm.qrDvc_ADt.Open();
        // Each pair is an attribute kind's name and the tbData field holding its value; a missing
        // kind is added to tbADt.
        const std::pair<QString, QString> other[] = {{u"Цвет"_s, u"ColorNm"_s}, {u"Размер"_s, u"SizeNm"_s}};
        for (const auto &[kindName, valueField] : other) {
            const int kind = FindOrAddByNm(u"ADtID"_s, {u"ADtNm"_s}, {kindName}, dm.tbADt, false);
            // A kind whose key reads as 0 is skipped, so no attribute row is written for it.
            if (kind == 0)
                continue;
            dm.qrDvc_ADt.Insert();
            dm.qrDvc_ADt.FieldByName(u"DocID"_s).SetAsInteger(id);
            dm.qrDvc_ADt.FieldByName(u"ADtID"_s).SetAsInteger(kind);
            dm.qrDvc_ADt.FieldByName(u"Vle"_s).SetValue(data(valueField));
            postOrStop(dm.qrDvc_ADt, sheetRow);
        }
        dm.qrDvc_ADt.Close();
    }
}

void TfrmLoadFromFile::btLoadClick()
{
    TDM &dm = DM();
    // The card's totals, sketch and weight-price bookkeeping stay out of the import.
    const dataset::DetachEvent keepMv(dm.qrDvc_TMCMv.AfterPost);
    const dataset::DetachEvent keepWrk(dm.qrDvc_Wrk.AfterPost);
    const dataset::DetachEvent keepADt(dm.qrDvc_ADt.AfterPost);
    gui::atBoundary(this, [&] {
        int count = 0;
        Money totalWeight, totalPrice;
        {
            // This busy window ends with the block, before the confirmation box is shown.
            BusyScope busyScope(kLoading);
            busy().ChkShow();
            xlsx::Limits limits;
            // 101 rows: the header plus kMaxRows items.
            limits.readRows = kMaxRows + 1; // the header row and the items
            limits.readColumns = int(XlsHdrNames.size());
            // Reading a workbook may take seconds: a worker reads it while the busy window repaints.
            const QString path = fneFileName->text();
            // The sheet is returned by value out of the worker step, and ReadSheet then runs on
            // this thread.
            const xlsx::Sheet sheet = busyStepResult([&] { return xlsx::Sheet::read(path, limits); });
            count = ReadSheet(sheet, totalWeight, totalPrice);
        }
        // The box shows the row count, the summed weight as a quantity and the summed price as
        // currency.
        const QString question = u"Прочитано из файла %1 позиций."_s.arg(count) + u'\n'
                                 + u" Вес: %1."_s.arg(FmtQnt(totalWeight.toDouble())) + u'\n'
                                 + u" Сумма: %1."_s.arg(FmtCurr(totalPrice)) + u'\n' + u" Продолжить?"_s;
        // Declining writes nothing; tbData keeps its rows until it is closed below.
        if (!gui::boxes().confirm(this, question, gui::Button::Yes, gui::BoxKind::Information))
            return;
        {
            // The cards are written on this thread: the busy window shows now, over a screen without the box.
            BusyScope busyScope(kLoading);
            busy().ChkShow();
            WriteItems();
        }
        gui::boxes().information(this, u"Загрузка завершена успешно."_s);
    });
    // Closing after either outcome frees the read rows and the query, whether the import finished,
    // was declined or threw.
    tbData.Close();
    qr.Close();
}

void ShowLoadFromFile(QWidget *parent)
{
    // Made once, parented to the top-level window of `parent`, and kept for later calls.
    if (!g_window)
        g_window = new TfrmLoadFromFile(parent ? parent->window() : nullptr);
    // exec runs the window modally and returns when it closes.
    g_window->exec();
}
