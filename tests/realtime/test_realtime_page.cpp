// The realtime page against the simulated sensor: acquisition following page choice, Start and
// Pause, saving, the target text and pictures, a lost link, resizing and the two dialogs.
#include <QAccessible>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>

#include "CBalloonWnd.h"
#include "Korvel_Common.h"
#include "RealtimeCharts.h"
#include "SleepInhibitor.h"
#include "WaveWnd.h"
#include "page_fixture.h"
#include "../capture/file_size_limit.h"

namespace {

using realtime_test::MakeReport;
using quenta_test::WaitUntil;
using realtime_test::RealtimePageTest;

// The cast gives null for a control that is not a push button, and the callers use the result
// unchecked, so pass only ids of push buttons.
QPushButton* Button(CObjectInfoDlg& page, int id) { return qobject_cast<QPushButton*>(page.Control(id)); }

// Follows Qt's rules for mouse events: a move names no causing button, and the held buttons are
// those after the event, so a release has none. The position is in the target's own coordinates.
// sendEvent delivers at once, so the effects can be checked on return.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

TEST_F(RealtimePageTest, ChoosingThePageStartsAcquisitionAndChoosingAnotherStopsIt) {
    CObjectInfoDlg& p = MakePage();
    EXPECT_FALSE(p.IsRunning());
    p.show();
    // Checked without a wait: showing the page must start the run before show() returns.
    EXPECT_TRUE(p.IsRunning());
    EXPECT_EQ(Button(p, CObjectInfoDlg::IDC_START)->text(), "Pause");
    ASSERT_TRUE(WaitReports(3));
    EXPECT_EQ(FirstLine(), "Target Range: 1.20 m");
    EXPECT_EQ(p.StatePictureId(), 192);
    EXPECT_EQ(link.Sensor().mode(), quenta_sim::kModeEngineering);
    // The range must also be readable through accessibility, as the name of the text and as the
    // description of the picture.
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(p.TargetText());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(QAccessible::Name), "Target Range: 1.20 m");
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(p.Control(CObjectInfoDlg::IDC_STATE_PICTURE));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->text(QAccessible::Description), "Target Range: 1.20 m");

    // Nothing below waits, so hiding must end the worker, restore the sensor's mode and clear
    // text, picture and history before it returns.
    p.hide();
    EXPECT_FALSE(p.IsRunning());
    EXPECT_FALSE(p.Acquisition().IsWorkerRunning());
    EXPECT_EQ(link.Sensor().mode(), quenta_sim::kModeDataTransfer);
    EXPECT_EQ(Button(p, CObjectInfoDlg::IDC_START)->text(), "Start");
    EXPECT_EQ(FirstLine(), "Target Range: 0.00 m");
    EXPECT_EQ(p.StatePictureId(), 191);
    EXPECT_EQ(p.History().FillCount(), 0);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(RealtimePageTest, PauseEndsTheWorkerAndStartOpensANewSaveFileWithTheStorageEstimate) {
    CObjectInfoDlg& p = MakePage();
    p.show();
    ASSERT_TRUE(WaitReports(2));
    const std::string first = p.Acquisition().SaveFilePath();
    EXPECT_EQ(QFileInfo(QString::fromStdString(first)).dir().absolutePath(),
              QDir(QString::fromStdString(link.Home())).absoluteFilePath("SaveData"));

    // click() runs the handler before it returns, so the worker's end and the sensor's mode can be
    // checked straight away.
    Button(p, CObjectInfoDlg::IDC_START)->click();
    EXPECT_FALSE(p.IsRunning());
    EXPECT_FALSE(p.Acquisition().IsWorkerRunning());
    EXPECT_EQ(link.Sensor().mode(), quenta_sim::kModeDataTransfer);
    // The request to keep the system awake lasts as long as the run: dropped on pause, made again
    // on start.
    EXPECT_FALSE(p.SleepInhibitor().IsRequested());

    Button(p, CObjectInfoDlg::IDC_START)->click();
    EXPECT_TRUE(p.IsRunning());
    EXPECT_TRUE(p.SleepInhibitor().IsRequested());
    CBaseStringW size;
    // 141 bytes a report, 7 reports a second and 3600 seconds make 3,553,200 bytes.
    // FormatFileSizeW turns that into text, so the test does not fix the unit.
    FormatFileSizeW(141ull * 7 * 3600, size);
    // One message is up although the page has started twice, once by being shown and once by the
    // button.
    ASSERT_EQ(p.Balloon()->Messages().size(), 1u);
    // Key 2 marks the storage estimate; the explanation of an abnormal supply uses key 1.
    EXPECT_EQ(p.Balloon()->Messages()[0].key, 2);
    EXPECT_NE(p.Balloon()->Messages()[0].text.find("speed is " + size + " per hour."), std::string::npos);

    // Reports the first run posted before the pause may still be handled after the start; the
    // new worker names its file when it begins.
    ASSERT_TRUE(WaitReports(2));
    EXPECT_TRUE(WaitUntil([&] { return p.Acquisition().SaveFilePath() != first; }));
}

TEST_F(RealtimePageTest, WithSavingOffNoFolderIsCreatedAndNoEstimateShown) {
    // The map overrides stored settings for this page, here switching saving off.
    CObjectInfoDlg& p = MakePage({{"SaveRadarData", "0"}});
    p.show();
    ASSERT_TRUE(WaitReports(3));
    p.hide();
    EXPECT_TRUE(p.Acquisition().SaveFilePath().empty());
    EXPECT_FALSE(QDir(QString::fromStdString(link.Home())).exists("SaveData"));
    EXPECT_TRUE(p.Balloon()->Messages().empty());
}

TEST_F(RealtimePageTest, WithoutAConnectionStartAndThresholdGenerationReportIt) {
    int generations = 0;
    // The first hook, for the saturation dialog, stays empty. The second stands in for the
    // threshold dialog and counts its calls.
    CObjectInfoDlg::SetDialogHooks({{}, [&](QWidget*, KORVEL_RADAR_DEVICE, double, double, double) {
                                        ++generations;
                                        return 1;
                                    }});
    // Closed before the page is made, so the page finds no connection from the start.
    Korvel_Interface_RadarDevice_Serial_Close(link.Device());
    CObjectInfoDlg& p = MakePage();
    p.show();  // not connected: stays idle, silently
    EXPECT_FALSE(p.IsRunning());
    EXPECT_TRUE(boxes.isEmpty());
    Button(p, CObjectInfoDlg::IDC_START)->click();
    Button(p, CObjectInfoDlg::IDC_GENERATE)->click();
    // One box for each button. The count of 0 below shows that the connection is checked before
    // the threshold dialog is opened.
    EXPECT_EQ(boxes, QStringList({"Error: Device Not Connected", "Error: Device Not Connected"}));
    EXPECT_FALSE(p.IsRunning());
    EXPECT_EQ(generations, 0);
}

TEST_F(RealtimePageTest, AReportWithAnUnknownStateChangesNothing) {
    CObjectInfoDlg& p = MakePage();
    p.show();
    ASSERT_TRUE(WaitReports(2));
    ASSERT_EQ(FirstLine(), "Target Range: 1.20 m");
    // Both values differ from what is shown: had the report been taken over, the text would read
    // 4.80 m.
    link.Sensor().setReport(MakeReport(0x03, 480));
    const int before = p.History().FillCount();
    // Every report's state enters the history, so a 3 arriving there means the page saw it.
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<uint8_t> ring;
        p.History().Snapshot(ring);
        // The fill count can rise only while the history has room, which it has here after a few
        // reports. Together the two conditions mean that a report with state 3 came in after the
        // count was taken.
        return ring.back() == 3 && p.History().FillCount() > before;
    }));
    // Further reports give the page the chance to show the unknown state before text and picture
    // are checked.
    ASSERT_TRUE(WaitReports(2));
    EXPECT_EQ(FirstLine(), "Target Range: 1.20 m");
    EXPECT_EQ(p.StatePictureId(), 192);
}

TEST_F(RealtimePageTest, AbnormalPowerSupplyShowsItsPicturesRedLineAndHoverBalloon) {
    CObjectInfoDlg& p = MakePage();
    link.Sensor().setReport(MakeReport(0x00, 0));
    p.show();
    ASSERT_TRUE(WaitReports(1));
    // The mouse events go to the page itself, so the point must be in the page's coordinates;
    // geometry() gives a child's place in its parent.
    const QPoint centre = p.Control(CObjectInfoDlg::IDC_STATE_PICTURE)->geometry().center();
    SendMouse(&p, QEvent::MouseMove, centre);
    EXPECT_TRUE(p.Balloon()->Messages().empty());  // a normal supply has nothing to explain
    EXPECT_FALSE(p.Control(CObjectInfoDlg::IDC_WARNING_BUTTON)->isVisible());

    // The upper 16 bits hold the frequency, 60, which the text quotes in kHz. The 2 in the lower
    // half makes the supply count as abnormal.
    params.PowerInterference = (60u << 16) | 2;
    // The fixture changes the parameters behind the page's back, so it has to be told. The text
    // and the warning button follow in this call; the picture and the target lines are checked
    // after a further report.
    p.OnParametersChanged();
    EXPECT_TRUE(p.InterferenceText().startsWith("Interference frequency [60] kHz."));
    EXPECT_TRUE(p.Control(CObjectInfoDlg::IDC_WARNING_BUTTON)->isVisible());
    ASSERT_TRUE(WaitReports(1));
    // An abnormal supply has its own pictures: 193 in place of 191 without a target, and 194 in
    // place of 192 for a moving one.
    EXPECT_EQ(p.StatePictureId(), 193);
    const auto& lines = p.TargetText()->TextLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Target Range: 0.00 m");
    EXPECT_EQ(lines[0].colorRef, 0xFFFFFFu);
    EXPECT_EQ(lines[0].weight, 400);
    EXPECT_EQ(lines[1].text, "Detected abnormal power supply");
    // Colours are in COLORREF order, with red in the lowest byte, so 0x0000FF is red and not blue.
    // Weight 700 is bold, 400 normal.
    EXPECT_EQ(lines[1].colorRef, 0x0000FFu);
    EXPECT_EQ(lines[1].weight, 700);

    link.Sensor().setReport(MakeReport(0x01, 75));
    ASSERT_TRUE(WaitUntil([&] { return p.StatePictureId() == 194; }));
    EXPECT_EQ(p.TargetText()->TextLines().at(0).text, "Target Range: 0.75 m");

    // Hidden first, so the message found below comes from this move. The point is one pixel aside
    // to make it a real change of position.
    p.Balloon()->Hide();
    SendMouse(&p, QEvent::MouseMove, centre + QPoint(1, 0));
    ASSERT_EQ(p.Balloon()->Messages().size(), 1u);
    EXPECT_EQ(p.Balloon()->Messages()[0].key, 1);
    EXPECT_EQ(p.Balloon()->Messages()[0].textLineGap, 5);
    EXPECT_EQ(QString::fromStdString(p.Balloon()->Messages()[0].text), p.InterferenceText());
}

// The state picture is set only when the state's picture changes; what it shows must still follow
// the state there and back.
TEST_F(RealtimePageTest, TheStatePictureFollowsTheStateThereAndBack) {
    CObjectInfoDlg& p = MakePage();
    p.show();
    QWidget* picture = p.Control(CObjectInfoDlg::IDC_STATE_PICTURE);
    // The sensor's first reports hold a moving target. Until one is shown the page shows "no
    // target" already, so waiting for that picture first would pass on reports still in flight.
    ASSERT_TRUE(WaitUntil([&] { return p.StatePictureId() == 192; }));
    // Sets the state, waits for its picture and returns what the widget really draws, since the id
    // alone could be right over an old image. EXPECT is used because gtest's ASSERT macros need a
    // function returning void.
    auto showing = [&](uint8_t state, int pictureId) {
        link.Sensor().setReport(MakeReport(state, 120));
        EXPECT_TRUE(WaitUntil([&] { return p.StatePictureId() == pictureId; }));
        EXPECT_TRUE(WaitReports(2));  // more reports of the same state change nothing
        return picture->grab().toImage();
    };
    const QImage none = showing(0x00, 191);
    const QImage moving = showing(0x01, 192);
    const QImage noneAgain = showing(0x00, 191);
    EXPECT_NE(none, moving);
    // Compared pixel by pixel, so anything left over from the moving picture would fail here.
    EXPECT_EQ(none, noneAgain);
}

TEST_F(RealtimePageTest, AVanishedLinkStopsThePageCleanly) {
    CObjectInfoDlg& p = MakePage();
    p.show();
    ASSERT_TRUE(WaitReports(2));
    link.Sensor().vanish();
    // The page has to notice the loss by itself; the test calls no stop before this point.
    ASSERT_TRUE(WaitUntil([&] { return !p.IsRunning(); }));
    EXPECT_FALSE(p.Acquisition().IsWorkerRunning());
    EXPECT_EQ(Button(p, CObjectInfoDlg::IDC_START)->text(), "Start");
    EXPECT_EQ(FirstLine(), "Target Range: 0.00 m");
    EXPECT_FALSE(p.SleepInhibitor().IsRequested());
    p.StopAcquisition();  // the main window's stop on its disconnected event comes on top
    // The page opens no box for a lost link, neither when it notices the loss nor on the extra
    // stop.
    EXPECT_TRUE(boxes.isEmpty());
}

// A full disk under the save file: the page stops and says so once.
TEST_F(RealtimePageTest, AFailedWriteOfTheSaveFileStopsThePageWithOneErrorBox) {
    CObjectInfoDlg& p = MakePage();
    {
        // Set before show(), which starts the run and so the writing, and lifted when the page has
        // stopped, before the checks below.
        const CScopedFileSizeLimit limit(3000);
        ASSERT_TRUE(limit.Active());
        p.show();
        ASSERT_TRUE(WaitUntil([&] { return !p.IsRunning(); }));
    }
    EXPECT_FALSE(p.Acquisition().IsWorkerRunning());
    EXPECT_EQ(Button(p, CObjectInfoDlg::IDC_START)->text(), "Start");
    EXPECT_FALSE(p.SleepInhibitor().IsRequested());
    EXPECT_EQ(link.Sensor().mode(), quenta_sim::kModeDataTransfer);
    // The box is awaited apart from the stop, because the page may already be idle when it comes.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.isEmpty(); }));
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith("Error: Writing " + QString::fromStdString(p.Acquisition().SaveFilePath())))
        << boxes[0].toStdString();
    // The number in the message must be what is really on disk, which the file size below
    // confirms.
    EXPECT_TRUE(boxes[0].contains("keeps the 3000 bytes")) << boxes[0].toStdString();
    EXPECT_EQ(QFileInfo(QString::fromStdString(p.Acquisition().SaveFilePath())).size(), 3000);
}

TEST_F(RealtimePageTest, ARefusedEngineeringModeStopsThePageWithOneErrorBox) {
    quenta_sim::Faults refuse;
    // The sensor refuses this one command, the one the expected message names for the switch to
    // engineering mode.
    refuse.refusedWords = {0x0012};
    link.Sensor().setFaults(refuse);
    CObjectInfoDlg& p = MakePage();
    p.show();
    // Both are awaited together, so the test does not depend on whether the box or the stop comes
    // first.
    ASSERT_TRUE(WaitUntil([&] { return !p.IsRunning() && !boxes.isEmpty(); }));
    EXPECT_FALSE(p.Acquisition().IsWorkerRunning());
    EXPECT_EQ(Button(p, CObjectInfoDlg::IDC_START)->text(), "Start");
    EXPECT_FALSE(p.SleepInhibitor().IsRequested());
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_EQ(boxes[0], "Error: The sensor did not switch to engineering mode (refused 0x0012 with status 0x0001), "
                        "so nothing can be shown or recorded.");
}

TEST_F(RealtimePageTest, AResizeRerunsTheChartConfiguration) {
    // Set before the page is made, so its charts are first configured with these values. Gates 3
    // and 15 lie apart, so a threshold put at the wrong gate would show.
    params.TriggerThreshold[3] = 41.5;
    params.MotionlessHoldThreshold[15] = 12.0;
    // An odd width makes the rounding visible once it is scaled by 1.5.
    CObjectInfoDlg& p = MakePage({{"MotionWaveWnd_WaveLineWidth", "3"}});
    p.show();
    ASSERT_TRUE(WaitReports(2));
    CWaveWnd* motion = p.Chart(CObjectInfoDlg::IDC_MOTION_CHART);
    CWaveWnd* motionless = p.Chart(CObjectInfoDlg::IDC_MOTIONLESS_CHART);
    CWaveWnd* range = p.Chart(CObjectInfoDlg::IDC_RANGE_CHART);
    EXPECT_EQ(motion->LeftBandWidth, 50);
    EXPECT_EQ(motion->GetWaveLineWidth(0), 3);
    // Stopped before the resize, so no report can put energies into the charts between the new
    // configuration and the checks.
    p.StopAcquisition();

    p.SetScaleFactor(1.5);
    EXPECT_EQ(motion->LeftBandWidth, 75);
    EXPECT_EQ(motion->BottomBandHeight, 36);
    EXPECT_EQ(motion->GetWaveLineWidth(0), 4);  // 3 x 1.5 truncated
    // 5 x 1.5 is 7.5, which is truncated to 7.
    EXPECT_EQ(motionless->GetWaveLineWidth(1), 7);
    EXPECT_EQ(range->GetWaveLineWidth(0), 7);
    EXPECT_EQ(range->BottomBandHeight, 36);
    EXPECT_EQ(motion->BottomAxis.FontPointSize, 12);
    // Wave 0 holds the measured energies, 16 zeros while idle. Wave 1 holds the thresholds, which
    // must be filled in again by the new configuration.
    EXPECT_EQ(motion->GetWaveBuffer(0)->GetSamples(), std::vector<double>(16, 0.0));
    const std::vector<double> trigger = motion->GetWaveBuffer(1)->GetSamples();
    EXPECT_EQ(trigger, std::vector<double>(std::begin(params.TriggerThreshold), std::end(params.TriggerThreshold)));
    EXPECT_DOUBLE_EQ(motionless->GetWaveBuffer(1)->GetSamples().at(15), 12.0);
    // A minute at 7 reports a second makes 420 samples; scaling changes sizes, not the length of
    // the history.
    EXPECT_EQ(range->GetSampleCount(), 420);
    EXPECT_DOUBLE_EQ(p.Charts().TextFont().pointSizeF(), 12.0);
}

TEST_F(RealtimePageTest, ResizingWhileReportsArriveKeepsTheRunGoing) {
    CObjectInfoDlg& p = MakePage();
    p.show();
    ASSERT_TRUE(WaitReports(1));
    // The scale goes down as well as up, and each step waits for reports, so new data reaches the
    // charts after every change of configuration.
    for (double scale : {0.8, 1.25, 1.0, 1.6}) {
        p.SetScaleFactor(scale);
        p.resize(int(900 * scale), int(600 * scale));
        ASSERT_TRUE(WaitReports(2));
    }
    EXPECT_TRUE(p.IsRunning());
    EXPECT_EQ(p.Chart(CObjectInfoDlg::IDC_RANGE_CHART)->GetSampleCount(), 420);
    EXPECT_EQ(FirstLine(), "Target Range: 1.20 m");
}

TEST_F(RealtimePageTest, ThresholdGenerationPausesRereadsTheThresholdsAndResumes) {
    // Starts as true, so the test also fails if the dialog hook is not called at all.
    bool runningDuringDialog = true;
    CObjectInfoDlg::SetDialogHooks(
        {{}, [&](QWidget*, KORVEL_RADAR_DEVICE device, double resolution, double motion, double motionless) {
             // page is read when the hook runs, by which time MakePage has set it. Run and worker
             // must both have ended, leaving the device to the dialog.
             runningDuringDialog = page->IsRunning() || page->Acquisition().IsWorkerRunning();
             EXPECT_EQ(device, link.Device());
             EXPECT_DOUBLE_EQ(resolution, 0.7);
             EXPECT_DOUBLE_EQ(motion, 2.0);
             EXPECT_DOUBLE_EQ(motionless, 2.0);
             // 10 x log10(10000) is 40. The checks below find this parameter as the trigger
             // threshold of gate 0.
             link.Sensor().setParameter(0x0010, 10000);  // what the sensor generated: 40 dB
             return 1;
         }});
    CObjectInfoDlg& p = MakePage();
    p.show();
    ASSERT_TRUE(WaitReports(1));
    Button(p, CObjectInfoDlg::IDC_GENERATE)->click();
    // The click returns after the hook has run and the page has resumed, so nothing has to be
    // awaited here.
    EXPECT_FALSE(runningDuringDialog);
    EXPECT_DOUBLE_EQ(params.TriggerThreshold[0], 40.0);
    // The new threshold must reach the drawn line as well as the parameters.
    EXPECT_DOUBLE_EQ(p.Chart(CObjectInfoDlg::IDC_MOTION_CHART)->GetWaveBuffer(1)->GetSamples().at(0), 40.0);
    EXPECT_TRUE(p.IsRunning());
    ASSERT_TRUE(WaitReports(1));
}

TEST_F(RealtimePageTest, CtrlTripleClickOnThePictureShowsTheSaturationDialogOnlyWhilePaused) {
    QWidget* created = nullptr;
    CObjectInfoDlg::SetDialogHooks({[&](QWidget* parent, KORVEL_RADAR_DEVICE) {
                                        // Qt::Window makes it a window of its own, yet it stays a
                                        // child of its parent and is deleted with it.
                                        created = new QWidget(parent, Qt::Window);
                                        created->show();  // the page hides it
                                        return created;
                                    },
                                    {}});
    CObjectInfoDlg& p = MakePage();
    // The hook runs while the page is being made, so it must be set before MakePage.
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(p.SaturationDialog(), created);
    EXPECT_FALSE(created->isVisible());
    p.show();
    const QPoint centre = p.Control(CObjectInfoDlg::IDC_STATE_PICTURE)->geometry().center();
    const auto tripleClick = [&](Qt::KeyboardModifiers modifiers) {
        for (int i = 0; i < 3; ++i) {
            SendMouse(&p, QEvent::MouseButtonPress, centre, modifiers);
            SendMouse(&p, QEvent::MouseButtonRelease, centre, modifiers);
        }
    };
    tripleClick(Qt::ControlModifier);  // while acquiring: nothing
    EXPECT_FALSE(created->isVisible());
    // Ends the run but leaves the page visible, the state in which the clicks may open the dialog.
    p.StopAcquisition();
    // Three clicks without Ctrl must not open it, even while paused.
    tripleClick(Qt::NoModifier);
    EXPECT_FALSE(created->isVisible());
    // A click outside the picture restarts the count.
    SendMouse(&p, QEvent::MouseButtonPress, centre, Qt::ControlModifier);
    SendMouse(&p, QEvent::MouseButtonRelease, centre, Qt::ControlModifier);
    SendMouse(&p, QEvent::MouseButtonRelease, QPoint(p.width() - 2, p.height() - 2), Qt::ControlModifier);
    SendMouse(&p, QEvent::MouseButtonPress, centre, Qt::ControlModifier);
    SendMouse(&p, QEvent::MouseButtonRelease, centre, Qt::ControlModifier);
    EXPECT_FALSE(created->isVisible());
    tripleClick(Qt::ControlModifier);
    EXPECT_TRUE(created->isVisible());
}

TEST_F(RealtimePageTest, SettingsAreWrittenBackWhenThePageGoes) {
    MakePage({{"RadarDataFPS", "10"}, {"MotionWaveWnd_InactiveColor", "0x80112233"}});
    // The history covers a minute: 10 reports a second x 60 make 600 entries.
    EXPECT_EQ(page->History().Length(), 600);
    // Destroying the page writes the settings, so the section is read after this.
    page.reset();
    const XMLNode section = GetAppConfigSection("ObjectInfo");
    // The rate is kept as a floating-point number and comes back with six decimals, while the
    // colour below keeps its hexadecimal form.
    EXPECT_EQ(section.GetAttributeValue("RadarDataFPS"), "10.000000");
    EXPECT_EQ(section.GetAttributeValue("MotionWaveWnd_InactiveColor"), "0x80112233");
    // Not given to MakePage, so this is the default, written out along with the settings that were
    // given.
    EXPECT_EQ(section.GetAttributeValue("DistanceWaveWnd_WaveLineWidth"), "5");
}

}  // namespace
