/*
 * Tests the settings window table-first: kRows names each control, its page, where its value is
 * stored, the value shown by default, the input to give and the value expected afterwards. shown
 * turns a control's state into its store's text, and stored reads the store back through the
 * test's own connection or the ini file on disk, so a check passes only when the window wrote the
 * value. Closing with Escape is what writes the stores, while LiveCfg is expected to follow the
 * controls at once. Further tests cover reloading shared settings, refused digit counts, a check
 * box enabling its edit, printing hooks, and settings read before the window exists.
 */
#include "ui/frmcfg.h"

#include "controls/dbedit.h"
#include "core/dmfixture.h"
#include "core/mainlink.h"
#include "core/printhooks.h"
#include "core/settings.h"
#include "platform/ini/inistore.h"
#include "support/widgettest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where a row's value lives, as stored reads it: Shared is ini text kept in the Cfg table's Data
// column, Local the local ini file, Db the DocCntr column of Cfg.
enum class Store { Shared, Local, Db };
enum class Kind { Edit, Check, Combo, Spin };

struct CfgRow
{
    const char *control;
    Kind kind;
    int page;
    Store store;
    const char *section;
    const char *key;
    QString shownByDefault;
    QString typed; ///< for edits and spin boxes; check boxes are clicked, lists moved one down
    // Both what the control shows after the input and what its store holds once the window closes.
    QString stored;
};

// Order matters: each check box comes before the edit it enables, and kRows[10], lcbTaxSysDflt, is
// later used by index.
const CfgRow kRows[] = {
    {"edNextDocN", Kind::Edit, 0, Store::Db, "Cfg", "DocCntr", u""_s, u"25"_s, u"25"_s},
    {"edDocNFmt", Kind::Edit, 0, Store::Shared, "AutoNum", "Fmt", u"[YY]-[N]"_s, u"[N]/[YY]"_s, u"[N]/[YY]"_s},
    {"edDocNCharCnt", Kind::Edit, 0, Store::Shared, "AutoNum", "NumCharCnt", u"4"_s, u"6"_s, u"6"_s},
    {"cbNotShowZeroWrk", Kind::Check, 0, Store::Shared, "Other", "NotShowZeroWrk", u"1"_s, {}, u"0"_s},
    {"cbWrkPrcOnWgh", Kind::Check, 0, Store::Shared, "WrkPrcOnWgh", "Enable", u"0"_s, {}, u"1"_s},
    {"edWrkPrcOnWgh", Kind::Spin, 0, Store::Shared, "WrkPrcOnWgh", "Prc", u"0"_s, u"12.5"_s, u"12.5"_s},
    {"cbUseFR", Kind::Check, 1, Store::Local, "FR", "Enable", u"0"_s, {}, u"1"_s},
    {"lcbFRMdl", Kind::Combo, 1, Store::Local, "FR", "Mdl", u"0"_s, {}, u"1"_s},
    {"seFRPort", Kind::Spin, 1, Store::Local, "FR", "Port", u"4"_s, u"7"_s, u"7"_s},
    {"lcbFRPSpd", Kind::Combo, 1, Store::Local, "FR", "PortSpeed", u"0"_s, {}, u"1"_s},
    {"lcbTaxSysDflt", Kind::Combo, 1, Store::Shared, "FR", "TaxSys", u"0"_s, {}, u"1"_s},
    {"lcbTaxTpDflt", Kind::Combo, 1, Store::Shared, "FR", "TaxType", u"0"_s, {}, u"1"_s},
    {"cbUseDMDK", Kind::Check, 2, Store::Local, "DMDKTM", "Enabled", u"0"_s, {}, u"1"_s},
    {"edTMDMDK_Adr", Kind::Edit, 2, Store::Local, "DMDKTM", "Adr", u"localhost"_s, u"10.0.0.5"_s, u"10.0.0.5"_s},
    {"seTMDMDK_Port", Kind::Spin, 2, Store::Local, "DMDKTM", "Port", u"15243"_s, u"15300"_s, u"15300"_s},
};

/// What a control shows, in the form its store keeps.
QString shown(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->isChecked() ? u"1"_s : u"0"_s;
    if (auto *b = qobject_cast<QComboBox *>(w))
        return b->currentData().isValid() ? b->currentData().toString() : QString::number(b->currentIndex());
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return QString::number(s->value());
    if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
        return QString::number(d->value());
    // Any other control type yields ?, which matches no expected value.
    return u"?"_s;
}

class FrmCfgTest : public DmFixture
{
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        installDM(&dm);
        LocalIni().setLines({});
        SharedIni().setLines({});
        PrintHooks() = TPrintHooks();
        ASSERT_TRUE(dm.OpenDB());
        frm = std::make_unique<TfrmCfg>();
    }
    void TearDown() override
    {
        frm.reset();
        PrintHooks() = TPrintHooks();
        DmFixture::TearDown();
        installDM(nullptr);
    }

    void page(int index)
    {
        auto *list = test::findByName<QListWidget>(frm.get(), u"lbCfgPage"_s);
        // Clicks the item's centre so the page switch goes through the list's own handling.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
        // An ASSERT in a void helper ends only the helper; the calling test goes on.
        ASSERT_EQ(frm->nb->currentIndex(), index);
    }

    /// The value a row's store holds, read from the database through another connection or from the file.
    QString stored(const CfgRow &row)
    {
        const QString section = QString::fromLatin1(row.section);
        const QString key = QString::fromLatin1(row.key);
        if (row.store == Store::Db) {
            // Read through db rather than the window's connection; a DocCntr of 25 comes back as a
            // number and prints as 25.
            const OleVariant v = db.scalar(u"SELECT DocCntr FROM Cfg"_s);
            return v.isEmptyOrNull() ? QString() : QString::number(v.toDouble());
        }
        if (row.store == Store::Local)
            return ini::IniFile(LocalIni().fileName()).readString(section, key, u"<none>"_s);
        ini::MemIniFile shared;
        // Shared settings are stored as ini lines joined by \r\n in Cfg.Data.
        shared.setLines(db.scalar(u"SELECT Data FROM Cfg"_s).toString().split(u"\r\n"_s));
        return shared.readString(section, key, u"<none>"_s);
    }

    // Escape closes the window, and closing is what writes the stores.
    void close() { QTest::keyClick(frm.get(), Qt::Key_Escape); }

    std::unique_ptr<TfrmCfg> frm;
};

} // namespace

TEST_F(FrmCfgTest, EveryControlShowsItsDefaultAndIsWrittenToItsStoreOnClose)
{
    frm->show();
    EXPECT_EQ(frm->lbCfgPage->currentRow(), 0);
    EXPECT_EQ(frm->nb->currentWidget(), frm->nbpOther);
    for (const CfgRow &row : kRows) {
        SCOPED_TRACE(row.control);
        // Each control is read before its page is opened, so its default must already be loaded
        // when the window is made.
        QWidget *w = test::findByName(frm.get(), QString::fromLatin1(row.control));
        EXPECT_EQ(shown(w), row.shownByDefault);
        page(row.page);
        switch (row.kind) {
        // x = 8 hits the check indicator; a list is moved one item down with the Down key.
        case Kind::Check: QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); break;
        case Kind::Combo:
            test::focusTo(w);
            QTest::keyClick(w, Qt::Key_Down);
            break;
        default: test::enterText(w, row.typed); break;
        }
        EXPECT_EQ(shown(w), row.stored);
    }
    // Readers see the controls at once, before anything is stored.
    EXPECT_TRUE(LiveCfg().WrkPrcOnWgh);
    EXPECT_DOUBLE_EQ(LiveCfg().WrkPrcOnWghPrc, 12.5);
    EXPECT_TRUE(LiveCfg().UseFR);
    EXPECT_EQ(LiveCfg().TMDMDK_Port, 15300);
    EXPECT_EQ(LiveCfg().TaxTpDflt, 1);

    close();
    ASSERT_FALSE(frm->isVisible());
    // The stores are compared only after closing, the moment the writing happens.
    for (const CfgRow &row : kRows) {
        SCOPED_TRACE(row.control);
        EXPECT_EQ(stored(row), row.stored);
    }

    // Another computer changes the shared settings: the next opening shows them, tax defaults included.
    db.exec(u"UPDATE Cfg SET Data = :pData"_s,
            {{u"pData"_s, u"[AutoNum]\r\nFmt=N-[N]\r\nNumCharCnt=3\r\n[FR]\r\nTaxSys=2\r\nTaxType=4\r\n"_s}});
    frm->show();
    // Reopening starts on the first page again.
    EXPECT_EQ(frm->nb->currentWidget(), frm->nbpOther);
    EXPECT_EQ(frm->edDocNFmt->text(), u"N-[N]"_s);
    EXPECT_EQ(frm->edDocNCharCnt->text(), u"3"_s);
    EXPECT_EQ(shown(frm->lcbTaxSysDflt), u"2"_s);
    EXPECT_EQ(shown(frm->lcbTaxTpDflt), u"4"_s);
    EXPECT_TRUE(frm->cbNotShowZeroWrk->isChecked()); // missing now: its default again
    close();
    // Closing writes the reloaded tax system back as loaded: the 2 set from the other computer,
    // not the 1 chosen earlier.
    EXPECT_EQ(stored(kRows[10]), u"2"_s);
}

TEST_F(FrmCfgTest, DigitCountThatIsNoNumberKeepsTheStoredOne)
{
    // Reads only the shared digit count, with an empty default so a missing key fails the
    // comparison.
    const auto storedCount = [this] {
        ini::MemIniFile shared;
        shared.setLines(db.scalar(u"SELECT Data FROM Cfg"_s).toString().split(u"\r\n"_s));
        return shared.readString(u"AutoNum"_s, u"NumCharCnt"_s, {});
    };
    frm->show();
    test::enterText(frm->edDocNCharCnt, u"5"_s);
    close();
    // No number, or more digits than the number's column holds: the stored count stays.
    for (const QString &typed : {u"abc"_s, u"2000000000"_s, u"256"_s, u"-1"_s}) {
        SCOPED_TRACE(typed.toStdString());
        frm->show();
        test::enterText(frm->edDocNCharCnt, typed);
        close();
        EXPECT_EQ(storedCount(), u"5"_s);
    }
    // The edit reloads the last accepted count, 5; then 255 is accepted, one below the refused
    // 256.
    frm->show();
    EXPECT_EQ(frm->edDocNCharCnt->text(), u"5"_s);
    test::enterText(frm->edDocNCharCnt, u"255"_s);
    close();
    EXPECT_EQ(storedCount(), u"255"_s);
}

TEST_F(FrmCfgTest, UntickingTheWeightPriceDisablesItsEditAtOnce)
{
    frm->show();
    QCheckBox *cb = frm->cbWrkPrcOnWgh;
    const auto click = [cb] { QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2)); };
    // The edit starts disabled because the check box's default is off.
    EXPECT_FALSE(frm->edWrkPrcOnWgh->isEnabled());
    click();
    EXPECT_TRUE(frm->edWrkPrcOnWgh->isEnabled());
    EXPECT_TRUE(frm->lbWrkPrcOnWgh->isEnabled());
    click();
    EXPECT_FALSE(frm->edWrkPrcOnWgh->isEnabled());
    EXPECT_FALSE(frm->lbWrkPrcOnWgh->isEnabled());
    EXPECT_FALSE(frm->lbWrkPrcOnWgh2->isEnabled());
    // LiveCfg follows the box before any close.
    EXPECT_FALSE(LiveCfg().WrkPrcOnWgh);
}

TEST_F(FrmCfgTest, PrintingButtonsCallThePrintingPartOrSayItIsMissing)
{
    frm->show();
    // With no hooks installed, each printing button shows a message box and leaves the check label
    // empty; the FR switch shows nothing.
    page(1);
    QTest::mouseClick(frm->btFRChkCon, Qt::LeftButton);
    QTest::mouseClick(frm->cbUseFR, Qt::LeftButton, {}, QPoint(8, frm->cbUseFR->height() / 2)); // silent no-op
    page(0);
    QTest::mouseClick(frm->btDesignReport, Qt::LeftButton);
    EXPECT_EQ(gui.boxes.texts(),
              (QStringList{u"Работа с фискальным регистратором в этой версии программы ещё не подключена."_s,
                           u"Редактор печатных форм в этой версии программы ещё не подключён."_s}));
    EXPECT_TRUE(frm->lbFRChkCon->text().isEmpty());

    QStringList calls;
    QString answer;
    // Each hook records its call; UpdateFRControls records UseFR as it is when the hook runs.
    PrintHooks().UpdateFRControls = [&] { calls.append(u"UpdateFRControls %1"_s.arg(LiveCfg().UseFR)); };
    PrintHooks().ConnectFR = [&] {
        calls.append(u"ConnectFR"_s);
        return answer;
    };
    PrintHooks().DesignReport = [&](QWidget *parent) { calls.append(parent == frm.get() ? u"design"_s : u"?"_s); };
    page(1);
    QTest::mouseClick(frm->btFRChkCon, Qt::LeftButton);
    // An empty answer from ConnectFR reads as OK; any other text is appended directly after ERROR.
    EXPECT_EQ(frm->lbFRChkCon->text(), u"OK"_s);
    answer = u"Нет связи"_s;
    QTest::mouseClick(frm->btFRChkCon, Qt::LeftButton);
    EXPECT_EQ(frm->lbFRChkCon->text(), u"ERRORНет связи"_s);
    QTest::mouseClick(frm->cbUseFR, Qt::LeftButton, {}, QPoint(8, frm->cbUseFR->height() / 2));
    page(0);
    QTest::mouseClick(frm->btDesignReport, Qt::LeftButton);
    // Only one UpdateFRControls appears: the earlier switch click came before the hooks, and this
    // one turned UseFR from 1 back to 0.
    EXPECT_EQ(calls, (QStringList{u"ConnectFR"_s, u"ConnectFR"_s, u"UpdateFRControls 0"_s, u"design"_s}));
}

// Before the window is first opened its readers take the settings from the stores, as the window's controls
// would hold them: what the window shows once made is what they had.
TEST_F(FrmCfgTest, SettingsReadBeforeTheWindowIsMadeAreWhatItsControlsHold)
{
    struct Stored
    {
        const char *name;
        bool local;
        const char *section;
        const char *key;
        QString value;
    };
    // Each case stores a single value, several outside what the controls accept, such as ports 0
    // and 999 or tax system 99.
    const Stored kCases[] = {
        {"price to the cent", false, "WrkPrcOnWgh", "Prc", u"12.3456"_s},
        {"negative price", false, "WrkPrcOnWgh", "Prc", u"-5"_s},
        {"tax system not in the list", false, "FR", "TaxSys", u"99"_s},
        {"tax rate in the list", false, "FR", "TaxType", u"1"_s},
        {"model past the list", true, "FR", "Mdl", u"7"_s},
        {"negative speed", true, "FR", "PortSpeed", u"-2"_s},
        {"port below its range", true, "FR", "Port", u"0"_s},
        {"port above its range", true, "FR", "Port", u"999"_s},
        {"state-register port above its range", true, "DMDKTM", "Port", u"70000"_s},
        {"fiscal register on", true, "FR", "Enable", u"1"_s},
    };
    for (const Stored &c : kCases) {
        SCOPED_TRACE(c.name);
        LocalIni().setLines({});
        SharedIni().setLines({});
        // The cast gives both branches of the conditional one type.
        ini::IniStore &store = c.local ? static_cast<ini::IniStore &>(LocalIni()) : SharedIni();
        store.writeString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), c.value);
        dm.SaveCfg();
        // The window is freed and LiveCfg reset before loading, so the values come from the stores
        // alone and not from a window or an earlier case.
        frm.reset();
        LiveCfg() = TLiveCfg();
        LoadLiveCfg(nullptr);
        const TCfgValues before = LiveCfg();
        frm = std::make_unique<TfrmCfg>();
        // Values reads the new window's controls; each field must match what loading produced,
        // out-of-range inputs included.
        const TCfgValues shown = frm->Values();
        EXPECT_EQ(before.WrkPrcOnWghPrc, shown.WrkPrcOnWghPrc);
        EXPECT_EQ(before.TaxSysDflt, shown.TaxSysDflt);
        EXPECT_EQ(before.TaxTpDflt, shown.TaxTpDflt);
        EXPECT_EQ(before.FRMdl, shown.FRMdl);
        EXPECT_EQ(before.FRPSpd, shown.FRPSpd);
        EXPECT_EQ(before.FRPort, shown.FRPort);
        EXPECT_EQ(before.TMDMDK_Port, shown.TMDMDK_Port);
        EXPECT_EQ(before.UseFR, shown.UseFR);
        EXPECT_EQ(before.DocNFmt, shown.DocNFmt);
        EXPECT_EQ(before.TMDMDK_Adr, shown.TMDMDK_Adr);
    }
}
