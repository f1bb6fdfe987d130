// The threshold generation dialog on a simulated sensor, with real clicks and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CColorStatic.h"
#include "CDigitalEdit.h"
#include "SensingGeneratorDlg.h"
#include "generation_link.h"

using namespace generation_test;
using Dlg = CSensingGeneratorDlg;

namespace {

// Each test gets an opened simulated link and a shown, active dialog working on that link's
// device. Clicks and keys go to the controls by id, the dialog reports the end of a run through
// generationEnded, and WaitEnded waits for the counter which that signal raises. The link is
// declared before the dialog, so members go in reverse order and the dialog is destroyed while its
// device still exists.
class GenerationDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(link.Open());
        MakeDialog();
    }
    // Also called in the middle of a test to replace the dialog. The counter goes back to 0 first,
    // otherwise WaitEnded would return at once on the end of the previous run. The new dialog is
    // built before the assignment destroys the old one.
    void MakeDialog() {
        ended = 0;
        dlg = std::make_unique<Dlg>(nullptr, link.Device(), 0.7);
        dlg->SetTiming({20, 2000, 1200});
        QObject::connect(dlg.get(), &Dlg::generationEnded, [this] { ++ended; });
        dlg->show();
        dlg->activateWindow();
        // Keyboard focus needs an active window, and the tests that type wait for hasFocus. A
        // failed assertion here leaves just this helper; after a fatal failure in SetUp, gtest
        // skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    QWidget* W(int id) const { return dlg->Control(id); }
    void Click(int id) { QTest::mouseClick(W(id), Qt::LeftButton); }
    bool WaitEnded() { return WaitUntil([this] { return ended > 0; }); }
    // The styled lines that carry text, as "text|points|colour|weight".
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        // Empty lines are left out, so a line break at the end of the outcome text adds no entry.
        // The colour is printed in hex without padding and has red in its low byte: 0x0000FF
        // becomes "ff", 0x008000 becomes "8000" and blue is "ff0000".
        for (const TextLine& line : dlg->StateText()->TextLines())
            if (!line.text.isEmpty())
                out.push_back(line.text.toStdString() + "|" + std::to_string(line.points) + "|" +
                              QString::number(line.colorRef, 16).toStdString() + "|" + std::to_string(line.weight));
        return out;
    }

    SimulatedLink link;
    std::unique_ptr<Dlg> dlg;
    int ended = 0;
};

}  // namespace

TEST_F(GenerationDialog, StartsCollapsedAndTheToggleShowsTheCoefficients) {
    // Kept as the reference for both later layouts: expanding may move the top edge alone, and
    // collapsing must restore exactly this rectangle.
    const QRect collapsed = W(Dlg::IDC_STATE_TEXT)->geometry();
    EXPECT_FALSE(dlg->IsExpanded());
    EXPECT_FALSE(W(Dlg::IDC_MOTION_COEFFICIENT)->isVisible());
    EXPECT_FALSE(W(Dlg::IDC_MOTIONLESS_HINT)->isVisible());
    EXPECT_EQ(collapsed.top(), W(Dlg::IDC_EXPAND)->geometry().top());
    EXPECT_EQ(static_cast<CDigitalEdit*>(W(Dlg::IDC_MOTION_COEFFICIENT))->text(), "2");
    // isVisible is false for every child of a hidden window, so this positive check also shows
    // that the hidden states above belong to the controls themselves.
    EXPECT_TRUE(W(Dlg::IDC_START)->isVisible());
    EXPECT_FALSE(W(Dlg::IDC_CLOSE)->isVisible());

    Click(Dlg::IDC_EXPAND);
    EXPECT_TRUE(dlg->IsExpanded());
    EXPECT_TRUE(static_cast<QPushButton*>(W(Dlg::IDC_EXPAND))->isChecked());
    for (int id : {Dlg::IDC_MOTION_LABEL, Dlg::IDC_MOTION_HINT, Dlg::IDC_MOTIONLESS_LABEL, Dlg::IDC_MOTIONLESS_HINT,
                   Dlg::IDC_MOTION_COEFFICIENT, Dlg::IDC_MOTIONLESS_COEFFICIENT})
        EXPECT_TRUE(W(id)->isVisible()) << id;
    const QRect expanded = W(Dlg::IDC_STATE_TEXT)->geometry();
    // The text gives up height to the coefficient rows: its top moves below the last hint while
    // its bottom and left edges stay where they were. QRect::bottom is the last row inside the
    // rectangle, so "greater than" already means no overlap.
    EXPECT_GT(expanded.top(), W(Dlg::IDC_MOTIONLESS_HINT)->geometry().bottom());
    EXPECT_EQ(expanded.bottom(), collapsed.bottom());
    EXPECT_EQ(expanded.left(), collapsed.left());

    Click(Dlg::IDC_EXPAND);
    EXPECT_FALSE(dlg->IsExpanded());
    EXPECT_FALSE(static_cast<QPushButton*>(W(Dlg::IDC_EXPAND))->isChecked());
    EXPECT_EQ(W(Dlg::IDC_STATE_TEXT)->geometry(), collapsed);
}

TEST_F(GenerationDialog, OutcomeLinesAndTheEndCodeFollowTheSensorsAnswer) {
    // The script holds the progress answers, the status of the progress acknowledgement, the
    // status of the result and the interference mask. In mask 0x0005 bits 0 and 2 are set, which
    // at 0.7 m per gate gives 0 x 0.7 = 0.0 and 2 x 0.7 = 1.4. Interference still counts as
    // success and ends in Accepted; a result status other than 0 ends in Rejected.
    struct Case {
        const char* name;
        quenta_sim::GenerationScript script;
        bool shortProgressAck;
        std::vector<std::string> lines;
        int result;
    } const cases[] = {
        {"clean", {{50, 100}, 0, 0, 0}, false, {"Successfully generated.|16|8000|700"}, QDialog::Accepted},
        {"interference at gates 0 and 2",
         {{100}, 0, 0, 0x0005},
         false,
         {"Successfully generated.|12|8000|700",
          "When generating thresholds, there is interference at a distance of 0.0,1.4 meters from the radar in the "
          "environment; it is recommended to investigate the interference source and regenerate the threshold|12|ff0000|400"},
         QDialog::Accepted},
        {"power interference", {{100}, 0, 0x0003, 0}, false,
         {"Power interference detected during generation, please regenerate.|16|ff|700"}, QDialog::Rejected},
        {"3-byte progress acknowledgement", {}, true, {"Generate failed.|16|241ced|700"}, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quenta_sim::Faults faults;
        if (c.shortProgressAck)
            faults.malformedAckWords = {0x000A};
        // Set in every round, even when empty, so that no fault is carried over from one case to
        // the next.
        link.Sensor().setFaults(faults);
        quenta_sim::setGenerationScript(link.Sensor(), c.script);
        // A finished dialog shows Close in place of Start, so each case needs a new one.
        MakeDialog();
        int lastProgress = -1;
        QObject::connect(dlg.get(), &Dlg::progressShown, [&](int p) { lastProgress = p; });
        Click(Dlg::IDC_START);
        // These checks come before the wait for the end: the click handler itself has to change
        // the text and lock the inputs.
        EXPECT_EQ(dlg->StateText()->WindowText(), "Threshold generation in progress...");
        EXPECT_FALSE(W(Dlg::IDC_START)->isEnabled());
        EXPECT_FALSE(W(Dlg::IDC_MOTION_COEFFICIENT)->isEnabled());
        ASSERT_TRUE(WaitEnded());
        EXPECT_EQ(Lines(), c.lines);
        // The value is still -1 when the run ended without reporting progress, and then there is
        // nothing to compare the bar with.
        if (lastProgress >= 0) {
            EXPECT_EQ(static_cast<QProgressBar*>(W(Dlg::IDC_PROGRESS))->value(), lastProgress);
        }
        EXPECT_FALSE(W(Dlg::IDC_START)->isVisible());
        EXPECT_TRUE(W(Dlg::IDC_CLOSE)->isVisible());
        EXPECT_TRUE(W(Dlg::IDC_MOTION_COEFFICIENT)->isEnabled());
        Click(Dlg::IDC_CLOSE);
        EXPECT_FALSE(dlg->isVisible());
        // The Close button passes the outcome on as the dialog result, unlike the close box, which
        // gives Rejected even after a success.
        EXPECT_EQ(dlg->result(), c.result);
        EXPECT_FALSE(link.Sensor().inCommandMode());
    }
}

TEST_F(GenerationDialog, CloseBoxAndEscapeWaitForTheWorker) {
    // Ten progress steps, together with a larger first timing value than the fixture's, keep the
    // worker busy while the close requests arrive.
    quenta_sim::setGenerationScript(link.Sensor(), {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 0, 0, 0});
    dlg->SetTiming({40, 2000, 1200});
    Click(Dlg::IDC_START);
    // Without a run in progress the close below would succeed and the test would say nothing about
    // waiting.
    ASSERT_TRUE(dlg->IsGenerating());
    dlg->close();
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_TRUE(WaitEnded());
    EXPECT_TRUE(dlg->Succeeded());
    // Escape is ignored after the end as well, so leaving the dialog takes the Close button or the
    // close box.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    dlg->close();  // the close box ends with IDCANCEL even after a success
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(GenerationDialog, EditedCoefficientsReachTheStartPayload) {
    Click(Dlg::IDC_EXPAND);
    auto* motion = static_cast<CDigitalEdit*>(W(Dlg::IDC_MOTION_COEFFICIENT));
    auto* motionless = static_cast<CDigitalEdit*>(W(Dlg::IDC_MOTIONLESS_COEFFICIENT));
    // Replaces the text as a user would and leaves the field with Tab; the limits are checked
    // after the focus has gone. The first wait matters for the second one: an edit that never got
    // the focus would satisfy "no focus" at once.
    const auto retype = [](CDigitalEdit* edit, const char* text) {
        edit->setFocus();
        ASSERT_TRUE(WaitUntil([edit] { return edit->hasFocus(); }));
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_TRUE(WaitUntil([edit] { return !edit->hasFocus(); }));
    };
    retype(motion, "3.5");
    retype(motionless, "25");  // beyond the upper limit: the edit puts the limit in place
    EXPECT_EQ(motionless->text(), "20.0");
    Click(Dlg::IDC_START);
    ASSERT_TRUE(WaitEnded());
    // Three 16-bit words, low byte first, in tenths: 3.5 becomes 35 = 0x23, the middle word is
    // fixed at 20 = 0x14, and the limited 20.0 becomes 200 = 0xC8. An unlimited 25 would have
    // given 250 = 0xFA.
    EXPECT_EQ(quenta_sim::generationRecord(link.Sensor()).lastStartPayload,
              (quenta_sim::Bytes{0x23, 0x00, 0x14, 0x00, 0xC8, 0x00}));
}

TEST_F(GenerationDialog, TheModalEntryReturnsOneAfterSuccess) {
    // The call under test creates its own dialog, so the fixture's one is removed from the device
    // first.
    dlg.reset();
    quenta_sim::setGenerationScript(link.Sensor(), {{100}, 0, 0, 0});
    bool stateTextShown = false;
    // Drives the modal dialog from inside its own event loop: Start, then Close once ended.
    QTimer::singleShot(0, [&] {
        // The zero timer cannot fire until an event loop runs, which here is the loop of the modal
        // dialog, so the active modal widget is the dialog under test.
        auto* modal = qobject_cast<Dlg*>(QApplication::activeModalWidget());
        ASSERT_NE(modal, nullptr);
        QObject::connect(modal, &Dlg::generationEnded, modal, [modal] {
            // A second zero timer puts the Close click after the handlers of generationEnded have
            // returned. With the dialog as context object, the timer's call is dropped if the
            // dialog is destroyed first.
            QTimer::singleShot(0, modal, [modal] { QTest::mouseClick(modal->Control(Dlg::IDC_CLOSE), Qt::LeftButton); });
        });
        QTest::mouseClick(modal->Control(Dlg::IDC_START), Qt::LeftButton);
        // Read inside the callback because the dialog is no longer reachable once the modal call
        // has returned.
        stateTextShown = modal->StateText()->WindowText() == "Threshold generation in progress...";
    });
    // Blocks until the timer chain above has clicked Close, and the success comes back as 1.
    EXPECT_EQ(RunSensingGeneratorDlg(nullptr, link.Device(), 0.7, 2.0, 2.0), 1);
    EXPECT_TRUE(stateTextShown);
    EXPECT_EQ(quenta_sim::generationRecord(link.Sensor()).resultQueries, 1);
}
