// A sensor unplugged while connected: the notice, the wait, the reconnect and the pages resumed.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>

#include "DataProcessDlg.h"
#include "ObjectInfoDlg.h"
#include "RealtimeAcquisition.h"
#include "shell_fixture.h"

namespace {

using Dlg = CKorvel_Quenta_ToolDlg;
constexpr int kReplugMs = 2000;
constexpr int kNeverMs = 60 * 60 * 1000;
constexpr int kReportFrameSize = 141;

QByteArray LogText(const Dlg& window) {
    QFile log(QString::fromStdString(window.LogFilePath()));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whole report frames from the start of the file on, and what follows the last of them.
struct FrameCut {
    int frames = 0;
    qsizetype tail = 0;
};
FrameCut CutIntoFrames(const QByteArray& bytes) {
    static const QByteArray header("\xF4\xF3\xF2\xF1", 4), tailer("\xF8\xF7\xF6\xF5", 4);
    FrameCut cut;
    qsizetype at = bytes.indexOf(header);
    if (at < 0)
        return {0, bytes.size()};
    while (at + kReportFrameSize <= bytes.size() && bytes.mid(at, 4) == header &&
           bytes.mid(at + kReportFrameSize - 4, 4) == tailer) {
        ++cut.frames;
        at += kReportFrameSize;
    }
    cut.tail = bytes.size() - at;
    return cut;
}

QStringList CaptureFiles(const QString& folder) {
    return QDir(folder).entryList({"RadarData_*.dat"}, QDir::Files, QDir::Name);
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class LinkRecoveryWindowTest : public ShellWindowTest {
protected:
    void ConnectSensor(const quenta_sim::SimConfig& config = {}) {
        StartSensor(config);
        Open();
        window->SetPortWatchInterval(200);
        ClickConnect();
        ASSERT_TRUE(WaitUntil([&] { return ShowsConnected(); }));
    }
    QLabel* VersionText() const { return static_cast<QLabel*>(window->Control(Dlg::IDC_VERSION)); }
    bool ShowsLost() const {
        return window->WaitingForSensor() && VersionText()->isVisible() &&
               VersionText()->text() == "Sensor lost — waiting for it to return" &&
               ConnectButton()->text() == "Disconn.";
    }
    int LostNotices() const { return int(LogText(*window).count("Sensor lost on ")); }
    CObjectInfoDlg* Realtime() const { return window->RealtimePage(); }
    QString RealtimeFile() const { return QString::fromStdString(Realtime()->Acquisition().SaveFilePath()); }
};

TEST_F(LinkRecoveryWindowTest, RealtimeRunResumesIntoANewSaveFileAfterAReplug) {
    ConnectSensor();
    QTest::mouseClick(Button(Dlg::IDC_PAGE_REALTIME), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Realtime()->IsRunning() && FileBytes(RealtimeFile()).size() >= 3 * kReportFrameSize; }));
    const QString firstFile = RealtimeFile();

    sensor->Unplug(kReplugMs);
    ASSERT_TRUE(WaitUntil([&] { return ShowsLost(); }));
    EXPECT_FALSE(Realtime()->IsRunning());
    // The first file ends where the link did: whole reports, at most one cut short.
    const QByteArray written = FileBytes(firstFile);
    const FrameCut cut = CutIntoFrames(written);
    EXPECT_GE(cut.frames, 3);
    EXPECT_LT(cut.tail, kReportFrameSize);

    ASSERT_TRUE(WaitUntil([&] { return ShowsConnected() && Realtime()->IsRunning(); }, 60000));
    EXPECT_FALSE(window->WaitingForSensor());
    // The identity is shown by the link's own connect event, which may come after the resume.
    EXPECT_TRUE(WaitUntil([&] { return VersionText()->text() == "Ver: v1.0.2\r\nSN: QS2412000001"; }))
        << VersionText()->text().toStdString();
    // The new run's worker names its file once it has started.
    ASSERT_TRUE(WaitUntil([&] { return !RealtimeFile().isEmpty() && RealtimeFile() != firstFile; }))
        << RealtimeFile().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return CutIntoFrames(FileBytes(RealtimeFile())).frames >= 2; }));
    EXPECT_EQ(FileBytes(firstFile), written);  // left alone by the new run
    EXPECT_EQ(LostNotices(), 1);
    EXPECT_EQ(window->Serial().port, sensor->PortNumber());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LinkRecoveryWindowTest, CaptureContinuesInANewSliceFileAfterAReplug) {
    ConnectSensor();
    QTest::mouseClick(Button(Dlg::IDC_PAGE_CAPTURE), Qt::LeftButton);
    CDataProcessDlg* capture = window->CapturePage();
    const QString folder = capture->findChild<QLineEdit*>("savePathEdit")->text();
    QTest::mouseClick(static_cast<QPushButton*>(capture->Control(CDataProcessDlg::IDC_CAPTURE)), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList files = CaptureFiles(folder);
        return capture->IsRunning() && files.size() == 1 &&
               FileBytes(QDir(folder).filePath(files[0])).size() >= 2 * kReportFrameSize;
    }));
    const QString firstSlice = QDir(folder).filePath(CaptureFiles(folder)[0]);

    sensor->Unplug(kReplugMs);
    ASSERT_TRUE(WaitUntil([&] { return ShowsLost(); }));
    ASSERT_TRUE(WaitUntil([&] { return !capture->IsRunning(); }));
    const QByteArray written = FileBytes(firstSlice);
    const FrameCut cut = CutIntoFrames(written);
    EXPECT_GE(cut.frames, 2);
    EXPECT_LT(cut.tail, kReportFrameSize);

    ASSERT_TRUE(WaitUntil([&] { return ShowsConnected() && capture->IsRunning(); }, 60000));
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList files = CaptureFiles(folder);
        return files.size() == 2 && CutIntoFrames(FileBytes(QDir(folder).filePath(files[1]))).frames >= 1;
    }));
    EXPECT_EQ(FileBytes(firstSlice), written);
    EXPECT_EQ(LostNotices(), 1);
}

TEST_F(LinkRecoveryWindowTest, ADifferentSensorIsConnectedButAnnouncedAndNothingResumes) {
    ConnectSensor();
    QTest::mouseClick(Button(Dlg::IDC_PAGE_REALTIME), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Realtime()->IsRunning(); }));
    Sensor().setSerialNumber("QS2412999999");
    sensor->Unplug(kReplugMs);
    ASSERT_TRUE(WaitUntil([&] { return ShowsLost(); }));
    ASSERT_TRUE(WaitUntil([&] { return ShowsConnected() && !window->WaitingForSensor(); }, 60000));
    ASSERT_TRUE(WaitUntil([&] { return VersionText()->text() == "Ver: v1.0.2\r\nSN: QS2412999999"; }));
    EXPECT_TRUE(Boxed("A different sensor was connected: SN QS2412999999 in place of SN QS2412000001."));
    EXPECT_FALSE(Realtime()->IsRunning());
}

TEST_F(LinkRecoveryWindowTest, DisconnectWhileWaitingCancelsTheWait) {
    ConnectSensor();
    sensor->Unplug(kReplugMs);
    ASSERT_TRUE(WaitUntil([&] { return ShowsLost(); }));
    ClickConnect();
    EXPECT_TRUE(ShowsDisconnected());
    EXPECT_FALSE(window->WaitingForSensor());
    EXPECT_FALSE(VersionText()->isVisible());
    // The port returns, but nobody is waiting for it any more.
    ASSERT_TRUE(WaitUntil([&] { return Sensor().replugCount() == 1; }, 60000));
    auto* ports = static_cast<QComboBox*>(window->Control(Dlg::IDC_PORT_LIST));
    ASSERT_TRUE(WaitUntil([&] { return ports->findData(sensor->PortNumber()) >= 0; }));
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(ShowsDisconnected());
}

// Cancelling while an attempt is under way waits it out, so nothing else opens the handle at the
// same time, and leaves the port closed.
TEST_F(LinkRecoveryWindowTest, DisconnectDuringAnAttemptLeavesThePortClosed) {
    ConnectSensor();
    quenta_sim::Faults silent;
    silent.silent = true;  // the returned sensor does not answer: every attempt runs its time-outs
    Sensor().setFaults(silent);
    sensor->Unplug(500);
    ASSERT_TRUE(WaitUntil([&] { return ShowsLost(); }));
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).contains("Trying the sensor on"); }, 60000));
    ClickConnect();
    EXPECT_TRUE(ShowsDisconnected());
    EXPECT_FALSE(window->WaitingForSensor());
    Sensor().setFaults({});
    const int triesBefore = int(LogText(*window).count("Trying the sensor on"));
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(ShowsDisconnected());
    EXPECT_EQ(LogText(*window).count("Trying the sensor on"), triesBefore);
}

TEST_F(LinkRecoveryWindowTest, APortThatNeverReturnsCostsNoCpuAndTheWindowClosesAtOnce) {
    ConnectSensor();
    sensor->Unplug(kNeverMs);
    ASSERT_TRUE(WaitUntil([&] { return ShowsLost(); }));
    // Measured at the window's own pace of port polls, not the quick one the other tests use: on
    // a loaded machine five polls a second alone came near the bound.
    window->SetPortWatchInterval(1000);
    // A spinning waiter would take a whole core; the bound is loose on purpose.
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    QTest::qWait(3000);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    EXPECT_LT((ProcessCpuSeconds() - cpuBefore) / wall, 0.10);
    EXPECT_TRUE(ShowsLost());
    EXPECT_EQ(LostNotices(), 1);
    Close();  // must not wait for the sensor
}

// A terminal appearing and disappearing at a listed path while the window runs.
TEST_F(ShellWindowTest, PortListFollowsAPortThatComesAndGoes) {
    const std::filesystem::path dir = std::filesystem::path(home.path().toStdString()) / "ports";
    std::filesystem::create_directories(dir);
    const std::string link = (dir / "adapter").string();
    qputenv("QUENTA_EXTRA_PORTS", QByteArray::fromStdString(link));
    StartSensor();
    Open();
    window->SetPortWatchInterval(200);
    auto* ports = static_cast<QComboBox*>(window->Control(Dlg::IDC_PORT_LIST));
    const int simulated = sensor->PortNumber();
    ASSERT_EQ(ports->currentData().toInt(), simulated);
    EXPECT_EQ(ports->findText(QString::fromStdString(link), Qt::MatchContains), -1);

    quenta_sim::SimConfig config;
    config.linkPath = link;
    auto adapter = std::make_unique<quenta_sim::SimulatedSensor>(config);
    ASSERT_TRUE(adapter->start());
    ASSERT_TRUE(WaitUntil([&] { return ports->findText(QString::fromStdString(link), Qt::MatchContains) >= 0; }));
    const int adapterNumber = ports->itemData(ports->findText(QString::fromStdString(link), Qt::MatchContains)).toInt();
    EXPECT_NE(adapterNumber, simulated);
    EXPECT_EQ(ports->currentData().toInt(), simulated);  // the selection stays
    EXPECT_EQ(ports->findData(simulated), 0);            // and keeps its number

    ports->setCurrentIndex(ports->findData(adapterNumber));
    EXPECT_EQ(window->Serial().port, adapterNumber);
    adapter->stop();
    ASSERT_TRUE(WaitUntil([&] { return ports->findData(adapterNumber) < 0; }));
    EXPECT_EQ(window->Serial().port, simulated);  // the first entry once the selected one is gone

    ASSERT_TRUE(adapter->start());  // back under its old number
    ASSERT_TRUE(WaitUntil([&] { return ports->findData(adapterNumber) >= 0; }));
    EXPECT_EQ(ports->findData(simulated), 0);
    adapter.reset();

    Button(Dlg::IDC_REFRESH)->click();  // Refresh still works and selects the first entry
    EXPECT_EQ(ports->currentIndex(), 0);
    qunsetenv("QUENTA_EXTRA_PORTS");
}

}  // namespace
