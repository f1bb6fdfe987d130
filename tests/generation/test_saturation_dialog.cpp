// The saturation detection dialog on a simulated sensor: both steps with the power cycle between
// them, the owner disabled while the worker runs, the end texts and hiding.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "CColorStatic.h"
#include "SaturateCalibrationDlg.h"
#include "generation_link.h"

using namespace generation_test;
using Dlg = CSaturateCalibrationDlg;

namespace {

// One dialog object is shown, hidden and shown again during a test, and its state has to survive
// or reset accordingly. Prepare acts within the click, while Start hands over to a worker whose
// end arrives as detectionEnded and is collected in results.
class SaturationDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(link.Open());
        owner.resize(300, 200);
        owner.show();
        dlg = qobject_cast<Dlg*>(CreateSaturateCalibrationDlg(&owner, link.Device()));
        ASSERT_NE(dlg, nullptr);
        dlg->SetTiming({200, 5, 2000});
        QObject::connect(dlg, &Dlg::detectionEnded, [this](int result) { results.push_back(result); });
    }
    // Deleted here, while the link, the owner and results all still exist. A deleted QObject also
    // takes itself off its parent's list, so the owner cannot delete it a second time.
    void TearDown() override { delete dlg; }
    void Click(int id) { QTest::mouseClick(dlg->Control(id), Qt::LeftButton); }
    QString Text() const { return dlg->StateText()->WindowText(); }
    // The order is Prepare, then Start; the expected pairs in the tests rely on it.
    std::pair<bool, bool> Buttons() const {
        return {dlg->Control(Dlg::IDC_PREPARE)->isEnabled(), dlg->Control(Dlg::IDC_START)->isEnabled()};
    }
    void ShowAndWait() {
        dlg->ShowDialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    }

    SimulatedLink link;
    QWidget owner;
    Dlg* dlg = nullptr;
    std::vector<int> results;
};

const QString kClickPrepare = "Click the Prepare Calibration button.";

}  // namespace

TEST_F(SaturationDialog, PreparePowerCycleStartAndHide) {
    quenta_sim::SaturationScript script;
    script.requirePowerCycle = true;
    quenta_sim::setSaturationScript(link.Sensor(), script);
    EXPECT_FALSE(dlg->isVisible());
    ShowAndWait();
    EXPECT_EQ(Text(), kClickPrepare);
    EXPECT_EQ(Buttons(), std::make_pair(true, false));

    // The answer to the prepare command is there when the click returns, so state, text and
    // buttons are checked without waiting.
    Click(Dlg::IDC_PREPARE);
    EXPECT_EQ(dlg->State(), kSaturationPrepared);
    EXPECT_TRUE(Text().startsWith("Send prepare saturation detection command successfully.")) << Text().toStdString();
    EXPECT_EQ(Buttons(), std::make_pair(false, true));

    // The user closes the dialog, power-cycles the sensor and comes back.
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    quenta_sim::powerCycle(link.Sensor());
    ShowAndWait();
    // Hiding in the prepared state keeps it, because the power cycle takes place while the dialog
    // is closed. Falling back to idle would lock Start and force another prepare.
    EXPECT_EQ(dlg->State(), kSaturationPrepared);
    EXPECT_TRUE(Text().startsWith("Send prepare saturation detection command successfully."));
    EXPECT_EQ(Buttons(), std::make_pair(false, true));

    Click(Dlg::IDC_START);
    EXPECT_EQ(dlg->State(), kSaturationRunning);
    EXPECT_EQ(Buttons(), std::make_pair(false, false));
    EXPECT_FALSE(owner.isEnabled());
    // Qt passes a disabled state down to child widgets, so the dialog's own state is checked apart
    // from the owner's.
    EXPECT_TRUE(dlg->isEnabled());
    // Both requests are ignored while the worker runs; the dialog has to be there for its result.
    dlg->close();
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());

    ASSERT_TRUE(WaitUntil([this] { return !results.empty(); }));
    // Comparing the whole vector also shows that the end was signalled exactly once.
    EXPECT_EQ(results, std::vector<int>{kSaturationSucceeded});
    EXPECT_EQ(Text(), "Saturation detection function executed successfully; please adjust the threshold before use.");
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(dlg->State(), kSaturationFinished);
    // A finished run offers neither step again. Closing is what leads back to idle, in contrast to
    // closing in the prepared state.
    EXPECT_EQ(Buttons(), std::make_pair(false, false));
    EXPECT_FALSE(link.Sensor().inCommandMode());

    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->State(), kSaturationIdle);
    ShowAndWait();
    EXPECT_EQ(Text(), kClickPrepare);
    EXPECT_EQ(Buttons(), std::make_pair(true, false));
}

TEST_F(SaturationDialog, EveryFailureEndsInItsText) {
    quenta_sim::SaturationScript found, silent;
    found.outcome = 0;
    silent.silent = true;
    struct Case {
        const char* name;
        quenta_sim::SaturationScript script;
        const char* text;
    } const cases[] = {
        {"saturation", found, "Saturation detection function execution failed; please adjust the casing or replace the casing."},
        {"silent sensor", silent, "Saturation detection command interaction failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quenta_sim::setSaturationScript(link.Sensor(), c.script);
        // Without this the wait below would end at once on the result of the previous case.
        results.clear();
        ShowAndWait();
        Click(Dlg::IDC_PREPARE);
        Click(Dlg::IDC_START);
        ASSERT_TRUE(WaitUntil([this] { return !results.empty(); }));
        EXPECT_EQ(Text(), c.text);
        EXPECT_TRUE(owner.isEnabled());
        // Returns the finished dialog to idle, so that Prepare is enabled again for the next
        // round.
        dlg->close();
    }

    quenta_sim::Faults refusePrepare;
    // 0x00EF is the prepare command. Its refusal starts no worker, so the text is checked right
    // after the click, and the dialog stays idle with Prepare enabled for another try.
    refusePrepare.refusedWords = {0x00EF};
    link.Sensor().setFaults(refusePrepare);
    ShowAndWait();
    Click(Dlg::IDC_PREPARE);
    EXPECT_EQ(Text(), "Send prepare saturation detection command failed.");
    EXPECT_EQ(dlg->State(), kSaturationIdle);
    EXPECT_EQ(Buttons(), std::make_pair(true, false));
}

TEST_F(SaturationDialog, EnterAndEscapeLeaveItOpen) {
    ShowAndWait();
    QTest::keyClick(dlg, Qt::Key_Escape);
    QTest::keyClick(dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->State(), kSaturationIdle);
    // Return must not press a default button either: the sensor has received no prepare command.
    EXPECT_EQ(quenta_sim::saturationRecord(link.Sensor()).prepares, 0);
}
