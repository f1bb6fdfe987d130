// The capture page's runs against the simulated sensor and recorded files: slicing, loading,
// the controls while running, hiding, refusals, and the settings section across runs.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "AppConfig.h"
#include "CXEdit.h"
#include "WaveWnd.h"
#include "CaptureReader.h"
#include "Korvel_Common.h"
#include "SleepInhibitor.h"
#include "capture_page_fixture.h"
#include "../capture/file_size_limit.h"

namespace {

using capture_ui_test::MakeFrames;
using capture_ui_test::CTestPage;
using capture_ui_test::CapturePageTest;
using quenta_test::WaitUntil;

// A control that is not a QPushButton comes back as null, and the tests below use the result
// unchecked, so pass only the ids of push buttons.
QPushButton* Button(CDataProcessDlg& page, int id) { return qobject_cast<QPushButton*>(page.Control(id)); }

// Reads a capture file back with the page's file format reader and returns the number of reports
// the reader counted. The callback only has to accept each report; the total comes from Load's
// result.
uint64_t DecodedFrames(const std::string& path) {
    CRadarReportFunction count([](const RadarReport&) { return true; });
    CCaptureFileReader reader;
    return reader.Load(path, count).reports;
}

TEST_F(CapturePageTest, CaptureSlicesEvery140FramesAndHidingThePageStopsIt) {
    ASSERT_TRUE(Connect(280.0));
    CDataProcessDlg& p = MakePage();
    p.show();
    ASSERT_EQ(p.Scan().SliceLength(), 140);  // 20 s at 7 frames per second
    Button(p, CDataProcessDlg::IDC_CAPTURE)->click();
    ASSERT_TRUE(p.IsRunning());
    EXPECT_EQ(Button(p, CDataProcessDlg::IDC_CAPTURE)->text(), "Stop Capture");
    EXPECT_TRUE(Button(p, CDataProcessDlg::IDC_CAPTURE)->isEnabled());
    EXPECT_FALSE(Button(p, CDataProcessDlg::IDC_LOAD)->isEnabled());
    EXPECT_FALSE(p.Control(CDataProcessDlg::IDC_SCAN_TIME)->isEnabled());
    EXPECT_FALSE(p.Control(CDataProcessDlg::IDC_SAVE_PATH)->isEnabled());
    EXPECT_FALSE(p.Control(CDataProcessDlg::IDC_BROWSE)->isEnabled());
    EXPECT_TRUE(p.SleepInhibitor().IsRequested());
    CBaseStringW size;
    // The expected speed is one hour of frames at the default rate: 141 bytes a frame * 7 frames a
    // second * 3600 seconds = 3553200 bytes.
    FormatFileSizeW(3553200, size);
    ASSERT_EQ(page->notices.size(), 1);
    EXPECT_TRUE(page->notices[0].startsWith("Data Storage: Data storage is enabled."));
    EXPECT_TRUE(page->notices[0].contains(QString::fromStdString("speed is " + size + " per hour.")));

    // With three files started, at least two slices are complete, so the length check at the end
    // has something to look at.
    ASSERT_TRUE(WaitUntil([&] { return p.Run().Files().size() >= 3; }));
    p.hide();
    // The checks follow hide() without a wait in between: hiding has to stop the worker, release
    // the sleep inhibitor and switch the sensor's mode back before it returns.
    EXPECT_FALSE(p.IsRunning());
    EXPECT_FALSE(p.Run().IsWorkerRunning());
    EXPECT_FALSE(p.SleepInhibitor().IsRequested());
    EXPECT_EQ(sensor->mode(), quenta_sim::kModeDataTransfer);
    EXPECT_EQ(Button(p, CDataProcessDlg::IDC_CAPTURE)->text(), "Capture Data");
    EXPECT_TRUE(Button(p, CDataProcessDlg::IDC_LOAD)->isEnabled());
    EXPECT_TRUE(p.Control(CDataProcessDlg::IDC_SCAN_TIME)->isEnabled());

    // Taken after the stop, when no worker can add another file to the list.
    const std::vector<std::string> files = p.Run().Files();
    const QString folder = QDir(home.path()).absoluteFilePath("CaptureData");
    for (const std::string& file : files)
        EXPECT_EQ(QFileInfo(QString::fromStdString(file)).absolutePath(), folder);
    // A full slice holds its 140 counted frames and at most the rest of the block that ended it.
    for (size_t i = 0; i + 1 < files.size(); ++i) {
        // The loop leaves out the last file: hiding the page cut that slice short, so it may hold
        // fewer than 140 frames.
        const uint64_t frames = DecodedFrames(files[i]);
        EXPECT_GE(frames, 140u) << files[i];
        EXPECT_LT(frames, 200u) << files[i];
    }
}

// A full disk under the capture file: the page stops and says so once; the file stays readable.
TEST_F(CapturePageTest, AFailedWriteStopsTheCaptureWithOneErrorBox) {
    ASSERT_TRUE(Connect(280.0));
    CDataProcessDlg& p = MakePage();
    p.show();
    {
        // The limit lives only in this block. The wait for the run's end is inside it, so the
        // write fails while the limit holds, and the checks after the block run without it.
        const CScopedFileSizeLimit limit(4000);
        // Without a working limit no write would fail, and the wait below would run into its
        // timeout instead of showing the real cause.
        ASSERT_TRUE(limit.Active());
        Button(p, CDataProcessDlg::IDC_CAPTURE)->click();
        ASSERT_TRUE(WaitUntil([&] { return ended > 0; }));
    }
    EXPECT_FALSE(p.IsRunning());
    EXPECT_FALSE(p.Run().IsWorkerRunning());
    EXPECT_FALSE(p.SleepInhibitor().IsRequested());
    EXPECT_EQ(Button(p, CDataProcessDlg::IDC_CAPTURE)->text(), "Capture Data");
    EXPECT_EQ(sensor->mode(), quenta_sim::kModeDataTransfer);
    const std::vector<std::string> files = p.Run().Files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(page->boxes.size(), 1) << page->boxes.join('\n').toStdString();
    EXPECT_TRUE(page->boxes[0].startsWith("Error: Writing " + QString::fromStdString(files[0])))
        << page->boxes[0].toStdString();
    // The write that crosses the limit still stores the bytes that fit, so the file ends at
    // exactly 4000 bytes, usually in the middle of a frame.
    EXPECT_EQ(QFileInfo(QString::fromStdString(files[0])).size(), 4000);
    // 4000 / 141 gives 28 whole frames (3948 bytes). The 52 bytes left over are the start of a
    // frame, which the reader must not count.
    EXPECT_EQ(DecodedFrames(files[0]), 4000u / 141);
}

TEST_F(CapturePageTest, ARefusedEngineeringModeEndsTheCaptureWithOneErrorBox) {
    ASSERT_TRUE(Connect(280.0));
    CDataProcessDlg& p = MakePage();
    p.show();
    quenta_sim::Faults refuse;
    // The command word the simulated sensor turns down; the same word must appear in the error
    // box. The fault is set before the click so that the run meets it as it starts.
    refuse.refusedWords = {0x0012};
    sensor->setFaults(refuse);
    Button(p, CDataProcessDlg::IDC_CAPTURE)->click();
    ASSERT_TRUE(WaitUntil([&] { return ended > 0; }));
    EXPECT_FALSE(p.IsRunning());
    EXPECT_FALSE(p.SleepInhibitor().IsRequested());
    EXPECT_EQ(Button(p, CDataProcessDlg::IDC_CAPTURE)->text(), "Capture Data");
    ASSERT_EQ(page->boxes.size(), 1) << page->boxes.join('\n').toStdString();
    EXPECT_EQ(page->boxes[0], "Error: The sensor did not switch to engineering mode (refused 0x0012 with status "
                              "0x0001), so nothing can be shown or recorded.");
}

TEST_F(CapturePageTest, LoadingAnalysesAtMost140FramesWithCaptureDisabledMeanwhile) {
    CTestPage& p = MakePage();
    const std::string path = WriteCapture("long.dat", MakeFrames(300, [](int frame, int) { return frame % 60; }));
    // Nothing loaded yet: the dialog offers RadarData.dat in the save folder.
    p.chosenFile.clear();
    Button(p, CDataProcessDlg::IDC_LOAD)->click();
    EXPECT_EQ(QDir::cleanPath(p.offeredFile), QDir(home.path()).absoluteFilePath("CaptureData/RadarData.dat"));
    EXPECT_FALSE(p.IsRunning());

    p.chosenFile = QString::fromStdString(path);
    Button(p, CDataProcessDlg::IDC_LOAD)->click();
    // The end is handled by the event loop, so the running state can be seen here.
    ASSERT_TRUE(p.IsLoading());
    EXPECT_FALSE(Button(p, CDataProcessDlg::IDC_CAPTURE)->isEnabled());
    EXPECT_TRUE(Button(p, CDataProcessDlg::IDC_LOAD)->isEnabled());
    EXPECT_EQ(p.waiting, QStringList({"show: Loading Capture Data..."}));
    ASSERT_TRUE(WaitUntil([&] { return ended == 1; }));
    EXPECT_FALSE(p.IsRunning());
    EXPECT_EQ(p.waiting.last(), "hide");
    EXPECT_EQ(p.Scan().FrameCount(), 140);
    // Frame 139 is the last one of the slice and was made with 139 % 60 = 19 dB. The tolerance
    // covers the rounding of a dB value stored as an energy.
    EXPECT_NEAR(p.Scan().Motion(4)[139], 139 % 60, 0.05);
    EXPECT_TRUE(Button(p, CDataProcessDlg::IDC_CAPTURE)->isEnabled());
    EXPECT_EQ(p.LoadPath(), path);
    EXPECT_TRUE(p.boxes.isEmpty());
    EXPECT_TRUE(p.notices.isEmpty());
}

TEST_F(CapturePageTest, TheEndOfARunStoppedJustBeforeNeverEndsTheNextRun) {
    ASSERT_TRUE(Connect());
    CTestPage& p = MakePage();
    QPushButton* capture = Button(p, CDataProcessDlg::IDC_CAPTURE);
    // Start, stop and start again without returning to the event loop, so the first run's end can
    // only be delivered once the second run is under way.
    capture->click();
    capture->click();  // stopped: its end is still waiting in the event queue
    capture->click();
    ASSERT_TRUE(p.IsRunning());
    const int frames = p.Scan().FrameCount();
    // Waiting processes events, which delivers the stale end; 20 further frames show that the
    // second run lived through it.
    ASSERT_TRUE(WaitUntil([&] { return p.Scan().FrameCount() > frames + 20; }));
    EXPECT_TRUE(p.IsRunning());
    EXPECT_TRUE(p.Run().IsWorkerRunning());
    // The stale end must not be reported either. Only the last stop below counts, which brings the
    // number to exactly one.
    EXPECT_EQ(ended, 0);
    capture->click();
    ASSERT_TRUE(WaitUntil([&] { return ended == 1; }));
    EXPECT_FALSE(p.IsRunning());
}

TEST_F(CapturePageTest, CaptureWithoutASensorShowsDeviceNotConnected) {
    CTestPage& p = MakePage();
    Button(p, CDataProcessDlg::IDC_CAPTURE)->click();
    EXPECT_EQ(p.boxes, QStringList({"Error: Device Not Connected"}));
    EXPECT_FALSE(p.IsRunning());
    EXPECT_FALSE(p.SleepInhibitor().IsRequested());
    EXPECT_TRUE(p.notices.isEmpty());
    // The save folder may only appear once a capture really starts, so a refused one leaves no
    // trace on disk.
    EXPECT_FALSE(QDir(home.path()).exists("CaptureData"));
}

// The slice length is scan time times frame rate, so a zero in either setting gives 0 frames. Both
// are tried, and capture and load must each refuse with the same text.
TEST_F(CapturePageTest, ASliceOfZeroFramesIsRefusedWithAMessageAndStartsNothing) {
    for (const auto& settings : {std::map<std::string, std::string>{{"ScanTime", "0"}},
                                 std::map<std::string, std::string>{{"RadarDataFPS", "0"}}}) {
        ASSERT_TRUE(Connect());
        CTestPage& p = MakePage(settings);
        EXPECT_EQ(p.Scan().SliceLength(), 0);
        Button(p, CDataProcessDlg::IDC_CAPTURE)->click();
        p.chosenFile = QString::fromStdString(WriteCapture("some.dat", MakeFrames(5, [](int, int) { return 40; })));
        Button(p, CDataProcessDlg::IDC_LOAD)->click();
        ASSERT_EQ(p.boxes.size(), 2);
        EXPECT_TRUE(p.boxes[0].startsWith("Error: The slice length is 0 frames"));
        EXPECT_EQ(p.boxes[1], p.boxes[0]);
        EXPECT_FALSE(p.IsRunning());
        EXPECT_FALSE(p.Run().IsWorkerRunning());
        EXPECT_FALSE(QDir(home.path()).exists("CaptureData"));
        // Each pass connects anew, so the first one's objects are taken down here: the page before
        // the device it works with, and the sensor last, because its devicePath() is still needed
        // to unregister the port.
        page.reset();
        UnregisterSerialPortPath(sensor->devicePath());
        Korvel_Interface_RadarDevice_Serial_Close(device);
        sensor.reset();
    }
}

TEST_F(CapturePageTest, SettingsAreReadAtStartAndWrittenBackWhenThePageGoes) {
    CTestPage& p = MakePage({{"ScanTime", "30"},
                             {"RadarDataFPS", "10"},
                             {"SaveFilePath", "Elsewhere/Captures"},
                             {"MotionWaveWnd_ValueDisplayMax", "80"},
                             {"DistanceWaveWnd_ActiveColor", "0xff102030"}});
    // 30 s * 10 frames a second = 300 frames.
    EXPECT_EQ(p.Scan().SliceLength(), 300);
    EXPECT_EQ(qobject_cast<QLineEdit*>(p.Control(CDataProcessDlg::IDC_SCAN_TIME))->text(), "30");
    const QString folder = QDir(home.path()).absoluteFilePath("Elsewhere/Captures");
    EXPECT_EQ(QDir::cleanPath(qobject_cast<QLineEdit*>(p.Control(CDataProcessDlg::IDC_SAVE_PATH))->text()), folder);
    EXPECT_EQ(p.Chart(CDataProcessDlg::IDC_MOTION_CHART)->GetConfiguredMax(), 80);
    EXPECT_EQ(p.Chart(CDataProcessDlg::IDC_RANGE_CHART)->PlotBackColor, 0xff102030u);

    p.chosenFolder = QDir(home.path()).absoluteFilePath("Chosen");
    Button(p, CDataProcessDlg::IDC_BROWSE)->click();
    auto* scanTime = qobject_cast<QLineEdit*>(p.Control(CDataProcessDlg::IDC_SCAN_TIME));
    scanTime->setText("45");
    // Emitted by hand to stand for a finished edit in the field; the page then works out 45 s * 10
    // = 450 frames.
    emit qobject_cast<CXEdit*>(scanTime)->changeReported();
    EXPECT_EQ(p.Scan().SliceLength(), 450);
    // Destroying the page writes the settings back, so the section must not be read before this.
    page.reset();

    const XMLNode section = GetAppConfigSection("DataProcess");
    EXPECT_EQ(section.GetAttributeValue("ScanTime"), "45");
    // The chosen folder lies below the home folder and is stored relative to it, though the page
    // was given the absolute path.
    EXPECT_EQ(section.GetAttributeValue("SaveFilePath"), "Chosen");
    // The rate is written with six decimals, whatever form it was read in.
    EXPECT_EQ(section.GetAttributeValue("RadarDataFPS"), "10.000000");
    EXPECT_EQ(section.GetAttributeValue("MotionWaveWnd_ValueDisplayMax"), "80");
    EXPECT_EQ(section.GetAttributeValue("DistanceWaveWnd_ActiveColor"), "0xff102030");
    // This key was not among the settings given above: the page also writes the values it filled
    // in itself.
    EXPECT_EQ(section.GetAttributeValue("MotionlessWaveWnd_InactiveColor"), "0xffc3c3c3");
}

}  // namespace
