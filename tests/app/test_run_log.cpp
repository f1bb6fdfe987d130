// What the debug log records about a run: the start-up facts, each connect and disconnect, every
// message box shown, and old logs pruned.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <filesystem>
#include <fstream>

#include "DebugLogFile.h"
#include "MessageBoxes.h"
#include "RunLog.h"
#include "shell_fixture.h"

namespace {

using Dlg = CKorvel_Quenta_ToolDlg;
namespace fs = std::filesystem;

// Reads the log while the window still has it in use. A file that does not open gives an empty
// text, and the caller's contains checks then fail.
QString LogText(const Dlg& window) {
    QFile log(QString::fromStdString(window.LogFilePath()));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

class RunLogTest : public ShellWindowTest {
protected:
    void TearDown() override {
        // This note is kept outside the fixture and would otherwise reach the log of the next
        // test.
        SetSimulatedSensorForLog("", 0);
        ShellWindowTest::TearDown();
    }
    QString PortText() const {
        // The form in which the log names a port, "COM" with the number and then the device path.
        // The sensor must have been started.
        return QString("COM%1 %2").arg(sensor->PortNumber()).arg(QString::fromStdString(sensor->DevicePath()));
    }
};

TEST_F(RunLogTest, StartRecordsVersionsSystemFoldersLanguageAndPorts) {
    QCoreApplication::setApplicationVersion("3.2.1");
    WriteConfig(R"(<?xml version="1.0"?><AppConfig Language="CHS"/>)");
    StartSensor();
    // Version, config and sensor are all set before Open, since the log takes down these facts at
    // start-up.
    SetSimulatedSensorForLog(sensor->DevicePath(), sensor->PortNumber());
    Open();
    const QString log = LogText(*window);
    // This local hides the fixture's folder of the same name, hence the this-> in its initializer.
    const QString home = QDir(this->home.path()).absolutePath();
    for (const QString& line :
         {QString("Program: %1 3.2.1").arg(QCoreApplication::applicationName()),
          QString("Qt: %1 (built with %2)").arg(qVersion(), QT_VERSION_STR),
          QString("Program folder: %1").arg(home),
          QString("Settings file: %1/appConfig.xml").arg(home),
          QString("Language: setting \"CHS\", zh-cn, Chinese texts"),
          QString("Serial port: %1 Simulated sensor").arg(PortText()),
          QString("Simulated sensor: %1").arg(PortText())})
        EXPECT_TRUE(log.contains(line + "\r\n")) << line.toStdString() << "\n" << log.toStdString();
    EXPECT_TRUE(log.contains("System: " + QSysInfo::prettyProductName())) << log.toStdString();
    // These folders depend on where the test runs, so only the start of an absolute path is
    // checked.
    EXPECT_TRUE(log.contains("Executable folder: /")) << log.toStdString();
    EXPECT_TRUE(log.contains("Run-time files: /")) << log.toStdString();
}

TEST_F(RunLogTest, ConnectRecordsPortBaudVersionAndSerialNumberAndDisconnectItsPort) {
    quenta_sim::SimConfig config;
    config.version = "v7.7.7";
    config.serialNumber = "SN-LOG-42";
    StartSensor(config);
    const QString port = PortText();
    Open();
    ClickConnect();
    // Waits for the button text as well as the link, so that the second click comes after the
    // window has handled the connect and acts as a disconnect.
    ASSERT_TRUE(WaitUntil([&] { return ShowsConnected(); }));
    ClickConnect();
    ASSERT_TRUE(WaitUntil([&] { return ShowsDisconnected(); }));

    auto* baud = static_cast<QLineEdit*>(window->Control(Dlg::IDC_BAUD_EDIT));
    // A different baud rate tells the log line of the failing connect from that of the first one.
    baud->setText("9600");
    // Unplugged with its port still listed. A stopped sensor would free its terminal's number for
    // another test's sensor to take; an unplugged one keeps it until it stops.
    Sensor().vanish();
    ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(QString::fromStdString(sensor->DevicePath())); }));
    ClickConnect();
    ASSERT_FALSE(Connected());
    const QString log = LogText(*window);
    EXPECT_TRUE(log.contains(
        QString("Connect %1 at 115200 baud: connected, version v7.7.7, serial number SN-LOG-42\r\n").arg(port)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QString("Disconnect %1: done\r\n").arg(port))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString("Connect %1 at 9600 baud: the port did not open\r\n").arg(port)))
        << log.toStdString();
}

TEST_F(RunLogTest, EveryMessageBoxShownIsLoggedOnOneLine) {
    Open();
    SetMessageBoxHook({});  // real boxes this time
    // The line break in this text must come out as one blank, which keeps the entry on a single
    // line.
    ShowToolMessageBox(window.get(), {"Open failed.\nCheck the cable.", "Error", MessageIcon::Error, false});
    QMessageBox* box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = window->findChild<QMessageBox*>();
        return box && box->isVisible();
    }));
    box->close();
    // This box is made directly with Qt and not through ShowToolMessageBox, and must be logged all
    // the same. It deletes itself after closing, so it is not used again below.
    auto* other = new QMessageBox(QMessageBox::Information, "Note", "Saved.", QMessageBox::Ok, window.get());
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    other->close();
    const QString log = LogText(*window);
    EXPECT_TRUE(log.contains("Message box (error) \"Error\": Open failed. Check the cable.\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Message box (note) \"Note\": Saved.\r\n")) << log.toStdString();
}

// Logs named by their start time; index 0 is the oldest.
void MakeLogs(const fs::path& folder, int count, size_t bytes) {
    for (int i = 0; i < count; ++i) {
        char name[64];
        // The zero-padded index makes the order of the names the order of age.
        std::snprintf(name, sizeof name, "Quenta_TOOL_20260101_%06d.log", i);
        std::ofstream(folder / name) << std::string(bytes, 'x');
    }
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, and the callers compare whole lists or take
    // the first name.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DebugLogPruning, KeepsTheNewestRunsWithinTheByteLimitAndNothingElseIsTouched) {
    struct Case {
        const char* what;
        int logs;
        size_t bytesEach;
        int keptRuns;
        uint64_t keptBytes;
        int expectKept;  // the newest ones
    };
    // With 35 logs and a limit of 30 runs, one place stays free for the log about to be opened, so
    // 29 remain and 6 go. Of five logs of 100 bytes, two fit into 250 bytes and a third would make
    // 300. A log of 500 bytes is over the limit by itself, so even the newest goes.
    const Case cases[] = {
        {"fewer than the limits", 5, 10, 30, 1000, 5},
        {"too many runs: room is left for the new one", 35, 10, 30, 1 << 20, 29},
        {"too many bytes", 5, 100, 30, 250, 2},
        {"the newest alone is over the byte limit", 3, 500, 30, 250, 0},
        {"an empty folder", 0, 0, 30, 100, 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const fs::path folder = dir.path().toStdString();
        MakeLogs(folder, c.logs, c.bytesEach);
        // Three things that must survive: a file with another name, one with a log's name but
        // another extension, and a folder named exactly like a log.
        std::ofstream(folder / "notes.txt") << "mine";
        std::ofstream(folder / "Quenta_TOOL_20000101_000000.txt") << "not a log";
        fs::create_directory(folder / "Quenta_TOOL_19990101_000000.log");

        // The return value is the number of logs deleted, 35 - 29 = 6 in the second case.
        EXPECT_EQ(PruneDebugLogs(folder.string(), c.keptRuns, c.keptBytes), c.logs - c.expectKept) << c.what;
        std::vector<std::string> expected = {"Quenta_TOOL_19990101_000000.log", "Quenta_TOOL_20000101_000000.txt"};
        // The newest logs have the highest indexes, so in that case 6 to 34 are expected to
        // remain.
        for (int i = c.logs - c.expectKept; i < c.logs; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Quenta_TOOL_20260101_%06d.log", i);
            expected.push_back(name);
        }
        expected.push_back("notes.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(folder), expected) << c.what;
    }
    // A folder that does not exist counts as nothing deleted and is no error.
    EXPECT_EQ(PruneDebugLogs("/nonexistent/quenta-log-folder"), 0);
}

TEST(DebugLogPruning, OpeningTheRunLogPrunesToThirtyRuns) {
    QTemporaryDir home;
    const fs::path logs = fs::path(home.path().toStdString()) / "Log";
    fs::create_directories(logs);
    MakeLogs(logs, 40, 10);
    CDebugLogFile log;
    ASSERT_TRUE(log.Open(home.path().toStdString()));
    const std::vector<std::string> names = Names(logs);
    // Of 40 old logs 29 stay and the new one makes 30, so the oldest left has index 40 - 29 = 11.
    EXPECT_EQ(names.size(), size_t(kKeptLogRuns));
    EXPECT_EQ(names.front(), "Quenta_TOOL_20260101_000011.log");  // the 29 newest old ones are kept
    // Pruning must not take the log that was just opened.
    EXPECT_NE(std::find(names.begin(), names.end(), fs::path(log.Path()).filename().string()), names.end());
}

}  // namespace
