// The settings window's fiscal part wired to the fiscal register: the connection check and the switch.
#include "ui/frmcfg.h"

#include "core/dmfixture.h"
#include "core/printhooks.h"
#include "core/settings.h"
#include "platform/dataset/memtable.h"
#include "platform/fiscal/emulator.h"
#include "printing/atolfrdrv.h"
#include "printing/frmfprn.h"
#include "printing/rpt9.h"
#include "support/widgettest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Wires the settings window and the receipt print window to an emulated register through a
// swapped-in driver factory; the FR section of the local ini switches the register on at port 7,
// which start-up is expected to open as COM7.
class CfgFiscal : public DmFixture
{
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        installDM(&dm);
        LocalIni().setLines({u"[FR]"_s, u"Enable=1"_s, u"Port=7"_s});
        PrintHooks() = TPrintHooks();
        // Every driver the factory makes shares device, so tests read one journal; the previous
        // factory is put back in TearDown.
        previous = SetFRDriverFactory([this] { return std::make_unique<fiscal::Emulator>(device); });
        ASSERT_TRUE(dm.OpenDB());
        frm = std::make_unique<TfrmCfg>();
        DefineRpt9Fields(qrRpt9);
        fprn = std::make_unique<TfrmFPrn>(qrRpt9);
    }
    void TearDown() override
    {
        fprn.reset();
        frm.reset();
        FreeFR();
        SetFRInUse(false);
        SetFRDriverFactory(previous);
        PrintHooks() = TPrintHooks();
        DmFixture::TearDown();
        installDM(nullptr);
    }

    std::shared_ptr<fiscal::EmulatedRegister> device = std::make_shared<fiscal::EmulatedRegister>();
    FRDriverFactory previous;
    std::unique_ptr<TfrmCfg> frm;
    dataset::TMemTable qrRpt9{u"qrRpt9"_s};
    std::unique_ptr<TfrmFPrn> fprn;
};

TEST_F(CfgFiscal, StartUpConnectsAndTheCheckButtonUsesTheCurrentControls)
{
    StartFR();
    ASSERT_TRUE(FRDrv);
    EXPECT_TRUE(FRDrv->IsOpened()) << "switched on: connected at start-up";
    EXPECT_TRUE(device->journal.contains(u"setSingleSetting(LIBFPTR_SETTING_COM_FILE, \"COM7\")"_s));

    frm->lcbFRMdl->setCurrentIndex(1); // "Атол 77Ф" answers 69, the register says 61
    // The check must use the port in the box, not the stored 7: the journal has to show COM256.
    frm->seFRPort->setValue(256);
    QTest::mouseClick(frm->btFRChkCon, Qt::LeftButton);
    EXPECT_EQ(frm->lbFRChkCon->text(), u"ERROR(-1): FR model(61) not match."_s);
    EXPECT_TRUE(device->journal.contains(u"setSingleSetting(LIBFPTR_SETTING_COM_FILE, \"COM256\")"_s));

    frm->lcbFRMdl->setCurrentIndex(0);
    QTest::mouseClick(frm->btFRChkCon, Qt::LeftButton);
    EXPECT_EQ(frm->lbFRChkCon->text(), u"OK"_s);
}

TEST_F(CfgFiscal, TheSwitchEnablesThePrintButtonAtOnce)
{
    FillRpt9(qrRpt9, Rpt9Line(Money::fromUnits(100), u"1"_s));
    StartFR();
    fprn->UpdatePrnButton();
    EXPECT_TRUE(fprn->btPrn->isEnabled());
    // x = 6 lands on the check indicator, so the click toggles the switch.
    QTest::mouseClick(frm->cbUseFR, Qt::LeftButton, {}, QPoint(6, frm->cbUseFR->height() / 2));
    EXPECT_FALSE(frm->cbUseFR->isChecked());
    // The print button follows the switch without the print window being refreshed by hand.
    EXPECT_FALSE(fprn->btPrn->isEnabled());
}

} // namespace
