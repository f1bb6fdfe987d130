/*
 * Drives the download window through its real controls, with the simulated sensor at one end and,
 * for the online tests, a small web server or a folder of firmware packages at the other. A test
 * loads its settings, calls MakeWindow, clicks buttons by object name and reads the labels, bars
 * and log back. Flashing and reading information run on a worker, so those tests call WaitForTask
 * before looking at results. The application settings are shared by the whole process, which is
 * why SetUp loads them afresh for each test. The first tests check the language choice and the
 * skin files alone, without a window or a sensor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QUiLoader>

#include <filesystem>

#include "AppConfig.h"
#include "DownloadDlg.h"
#include "SkinFolder.h"
#include "firmware_test_support.h"
#include "upgrade_test_support.h"

namespace fs = std::filesystem;
using namespace fwtest;
using namespace testsupport;

namespace {

class WidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps a reference to argc and uses argv for its whole life, so both must
        // outlive this function; static storage does that.
        static int argc = 1;
        static char name[] = "firmware_ui_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    // The application is destroyed here, after the last test and while main is still running, not
    // during static destruction.
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
// Registration happens during static initialization, before the tests run. gtest takes ownership
// of the environment and deletes it, so the pointer is not freed here.
[[maybe_unused]] const auto* g_environment = ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

// Qt's complaints about objects used from a thread they do not belong to, as a widget touched
// by the worker causes (timers, children, posted paint events).
std::vector<std::string> g_threadWarnings;
// qInstallMessageHandler takes a plain function pointer, which cannot carry state, so the warnings
// are gathered in a global. Debug messages are left out; the rest count when they contain "thread"
// in any letter case.
void CollectThreadWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && message.contains("thread", Qt::CaseInsensitive))
        g_threadWarnings.push_back(message.toStdString());
}

using quenta_test::WaitUntil;

// The first process language decides, and the user list counts when the process list is empty:
// {"de-DE", "zh-CN"} gives ENG, while an empty process list with user "zh-HK" gives CHS. The dash
// is part of the match, so "zh" and "zh_CN" give ENG, but letter case is not, so "ZH-CN" gives
// CHS.
TEST(SkinFolderTest, ChineseOnlyForZhDashLanguages) {
    struct Case {
        std::vector<std::string> process, user;
        const char* folder;
    } cases[] = {
        {{"zh-TW"}, {}, "Skin/CHS"},  {{"ZH-CN"}, {}, "Skin/CHS"}, {{"en-US"}, {"zh-CN"}, "Skin/ENG"},
        {{}, {"zh-HK"}, "Skin/CHS"},  {{}, {}, "Skin/ENG"},        {{"zh"}, {}, "Skin/ENG"},
        {{"zh_CN"}, {}, "Skin/ENG"},  {{"de-DE", "zh-CN"}, {}, "Skin/ENG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkinFolderForLanguages(c.process, c.user), c.folder) << (c.process.empty() ? "" : c.process[0]);
}

// Every control the window relies on, of the kind it relies on, in both skins; the ones without
// a visible text carry an accessible name.
TEST(SkinFileTest, BothSkinsHoldEveryControl) {
    for (const char* language : {"ENG", "CHS"}) {
        QFile file(QString("%1/Skin/%2/Download/Download_FW.xml").arg(QUENTA_SKIN_SOURCE_DIR, language));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language;
        QUiLoader loader;
        // QUiLoader::load returns a widget without a parent, so the test owns it, and its children
        // go with it.
        std::unique_ptr<QWidget> skin(loader.load(&file));
        ASSERT_TRUE(skin) << language;
        for (const char* name : {"RunningMode", "DeviceId", "DownloadingInfoLable", "FileSize", "FileVerifyNum",
                                 "DownloadProgressText", "GetVersionProgressText"})
            EXPECT_TRUE(skin->findChild<QLabel*>(name)) << language << " " << name;
        for (const char* name : {"CheckVersionButton", "GetFWButton", "GetFWAndDownloadButton", "UpdateFWInfoButton",
                                 "PathButton", "DownloadButton", "ClearEditButton"}) {
            auto* button = skin->findChild<QPushButton*>(name);
            ASSERT_TRUE(button) << language << " " << name;
            EXPECT_FALSE(button->text().isEmpty()) << language << " " << name;
        }
        // The lookups may yield null here; the loop below asserts each pointer before using it,
        // and the read-only check after the loop relies on that for DownloadInfoEdit.
        std::vector<QWidget*> unlabelled{skin->findChild<QComboBox*>("DownLoadAppCombo"),
                                         skin->findChild<QComboBox*>("VersionCombo"),
                                         skin->findChild<QProgressBar*>("DownloadProgress"),
                                         skin->findChild<QProgressBar*>("GetVersionProgress"),
                                         skin->findChild<QTextEdit*>("DownloadInfoEdit"),
                                         skin->findChild<QLineEdit*>("DownloadFilePath")};
        for (QWidget* widget : unlabelled) {
            ASSERT_TRUE(widget) << language;
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << language << " " << widget->objectName().toStdString();
        }
        EXPECT_TRUE(skin->findChild<QTextEdit*>("DownloadInfoEdit")->isReadOnly());
    }
}

// Replaces the two modal steps of the window. Message boxes are recorded with their icon and
// return at once, and the file dialog answers with chosenFile, where an empty string stands for a
// cancelled dialog. Without this a click would block on a dialog that nobody closes.
class TestDownloadDlg : public CDownloadDlg {
public:
    using CDownloadDlg::CDownloadDlg;
    std::vector<QString> messages;
    std::vector<QMessageBox::Icon> icons;
    QString chosenFile;

protected:
    void ShowMessageBox(const QString& text, const QString&, QMessageBox::Icon icon) override {
        messages.push_back(text);
        icons.push_back(icon);
    }
    QString ChooseImageFile(const QString&) override { return chosenFile; }
};

class DownloadDlgTest : public SensorFixture {
protected:
    void SetUp() override {
        SensorFixture::SetUp();
        LoadSettings("<AppConfig Language=\"en-US\"/>");
    }
    // The window holds a pointer to its owner, set through SetOwner, so it is destroyed first.
    // Both go before the base class stops the sensor they talk to.
    void TearDown() override {
        dlg.reset();
        owner.reset();
        Korvel_Upgrade_SetServiceUrl("");
        SensorFixture::TearDown();
    }
    // Replaces the whole shared configuration. It must run before MakeWindow, because the window
    // picks its skin and its stored path from these settings as it is set up.
    void LoadSettings(const std::string& xml) { ASSERT_TRUE(GetAppConfig().LoadBuffer(xml.data(), xml.size())); }
    void MakeWindow() {
        owner = std::make_unique<QWidget>();
        dlg = std::make_unique<TestDownloadDlg>(nullptr);
        dlg->SetOwner(owner.get());
        const FirmwareSerialSettings s = session->GetSerialSettings();
        // The window gets the port settings of the fixture's session but runs a session of its
        // own, the one that dlg->Session() returns.
        dlg->SetSerialSettings(s.port, int(s.baud), s.byteSize, s.parity, s.stopBits);
        dlg->show();
    }
    template <class T>
    T* Find(const char* name) const {
        // Controls are found by object name and type, so a control of another kind under the same
        // name also yields null. The expectation does not stop the test, and callers use the
        // pointer directly.
        T* control = dlg->findChild<T*>(name);
        EXPECT_TRUE(control) << name;
        return control;
    }
    // The click is delivered synchronously: the button's handler has run by the time this returns.
    // Tests rely on that when they check a result without waiting. A disabled button ignores the
    // click.
    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
    bool WaitForTask() {
        // The end of the task alone is not enough, since the window and its owner are enabled
        // again as a separate step. Waiting for the three conditions keeps the next click from
        // hitting a disabled window.
        return WaitUntil([this] { return !dlg->IsTaskRunning() && dlg->isEnabled() && owner->isEnabled(); });
    }
    QString Log() const { return Find<QTextEdit>("DownloadInfoEdit")->toPlainText(); }

    std::unique_ptr<QWidget> owner;
    std::unique_ptr<TestDownloadDlg> dlg;
};

TEST_F(DownloadDlgTest, StartsWithTheProgramFolderAndAnEmptyDownloadSection) {
    MakeWindow();
    EXPECT_TRUE(dlg->SkinFile().endsWith("Skin/ENG/Download/Download_FW.xml"));
    EXPECT_EQ(Find<QLineEdit>("DownloadFilePath")->text(), home.path());
    EXPECT_EQ(Find<QLineEdit>("DownloadFilePath")->toolTip(), home.path());
    // The settings loaded in SetUp have no Download section, so finding one shows that the window
    // added it, which also marks the configuration as modified.
    EXPECT_FALSE(GetAppConfigRoot().FindChildElement("Download").IsEmpty());
    EXPECT_TRUE(GetAppConfig().IsModified());
    for (const char* name : {"GetFWButton", "GetFWAndDownloadButton"})
        EXPECT_FALSE(Find<QPushButton>(name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QComboBox>("VersionCombo")->isEnabled());
    EXPECT_FALSE(Find<QLabel>("DownloadingInfoLable")->isVisible());
}

TEST_F(DownloadDlgTest, ChineseLanguageLoadsTheChineseSkinAndKeepsTheStoredPath) {
    LoadSettings("<AppConfig Language=\"CHS\"><Download DownloadFilePath=\"/fw/image.bin\"/></AppConfig>");
    MakeWindow();
    EXPECT_TRUE(dlg->SkinFile().endsWith("Skin/CHS/Download/Download_FW.xml"));
    EXPECT_EQ(Find<QPushButton>("DownloadButton")->text(), QString::fromUtf8("下载"));
    EXPECT_EQ(dlg->DownloadPath(), "/fw/image.bin");
    // The Download section was already there with a path, so opening the window has nothing to
    // write.
    EXPECT_FALSE(GetAppConfig().IsModified());
}

TEST_F(DownloadDlgTest, TypedPathIsUsedAtOnceButStoredOnlyThroughTheFileDialog) {
    MakeWindow();
    auto* path = Find<QLineEdit>("DownloadFilePath");
    // Clearing the field leaves no path at all, and it also lets the typed text further down
    // become the complete path instead of being added to the program folder.
    path->clear();
    EXPECT_EQ(dlg->DownloadPath(), "");
    Click("DownloadButton");
    // The assertion on the size guards the two element accesses that follow.
    ASSERT_EQ(dlg->messages.size(), 1u);
    EXPECT_EQ(dlg->messages[0], "Failed to open the bin file, please check the directory!");
    EXPECT_EQ(dlg->icons[0], QMessageBox::Critical);
    EXPECT_FALSE(dlg->IsTaskRunning());

    QTest::keyClicks(path, "/typed/image.bin");
    EXPECT_EQ(dlg->DownloadPath(), "/typed/image.bin");
    EXPECT_EQ(path->toolTip(), "/typed/image.bin");
    // This node is fetched before the file dialog is used and read again afterwards, so the second
    // read sees the stored path through the same handle.
    XMLNode section = GetAppConfigRoot().FindChildElement("Download");
    EXPECT_FALSE(section.GetAttributeValue("DownloadFilePath"));

    dlg->chosenFile = "/chosen/app.bin";
    Click("PathButton");
    EXPECT_EQ(path->text(), "/chosen/app.bin");
    EXPECT_EQ(section.GetAttributeValue("DownloadFilePath").value_or(""), "/chosen/app.bin");
    // An empty answer must leave both the field and the stored path alone.
    dlg->chosenFile.clear();  // cancelled
    Click("PathButton");
    EXPECT_EQ(path->text(), "/chosen/app.bin");
}

// Information task, then the partition chosen in the list, then the download task.
TEST_F(DownloadDlgTest, TasksRunOnTheWorkerWithBothWindowsDisabled) {
    g_threadWarnings.clear();
    // The handler is installed before the window is built, so warnings from its construction count
    // too. The earlier handler is kept and put back before the result is judged.
    const QtMessageHandler previous = qInstallMessageHandler(CollectThreadWarnings);
    MakeWindow();
    Click("UpdateFWInfoButton");
    // Both windows are disabled within the click itself, so this is checked before any waiting.
    EXPECT_FALSE(owner->isEnabled());
    EXPECT_FALSE(dlg->isEnabled());
    ASSERT_TRUE(WaitForTask());
    auto* apps = Find<QComboBox>("DownLoadAppCombo");
    ASSERT_EQ(apps->count(), 2);
    EXPECT_EQ(apps->itemText(0), "App0");
    EXPECT_EQ(apps->itemText(1), "App1");
    EXPECT_EQ(Find<QLabel>("RunningMode")->text(), "Current Firmware: App0");
    EXPECT_EQ(Find<QLabel>("DeviceId")->text(), "Device ID: 0x4b510001");
    EXPECT_TRUE(Log().contains("Device ID: 0x4b510001"));

    apps->setCurrentIndex(1);
    // Choosing a list entry must reach the session at once, since the next download takes its
    // partition from there. Entry 1 is partition 1, which the bootloader later records as mask 1
    // << 1 = 2.
    EXPECT_EQ(dlg->Session().Partition(), 1);
    const std::vector<uint8_t> image = PatternImage(1001);
    auto* path = Find<QLineEdit>("DownloadFilePath");
    path->setText(QString::fromStdString(WriteImage("image.bin", image)));
    Click("DownloadButton");
    ASSERT_TRUE(WaitForTask());
    const auto record = quenta_sim::bootloaderRecord(*sensor);
    EXPECT_EQ(record.lastFlashedMask, 2u);
    EXPECT_EQ(record.lastFlashedImage, image);
    EXPECT_EQ(Find<QLabel>("DownloadProgressText")->text(), "Download Progress: 100.00%");
    EXPECT_EQ(Find<QLabel>("FileSize")->text(), "Size of bin file: 1001 byte");
    auto* progress = Find<QProgressBar>("DownloadProgress");
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_EQ(progress->text(), "100.00%");
    EXPECT_FALSE(Find<QLabel>("DownloadingInfoLable")->isVisible());
    EXPECT_TRUE(Log().contains("Download successful!"));

    Click("ClearEditButton");
    EXPECT_TRUE(Log().isEmpty());
    qInstallMessageHandler(previous);
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty vector. The mismatch and message checks in later tests use the same form.
    EXPECT_TRUE(g_threadWarnings.empty()) << g_threadWarnings.front();
}

// Each progress step shows the same figure in the text and on the bar; a second download starts
// from nothing, not from the first one's size and 100 %.
TEST_F(DownloadDlgTest, ProgressBarMatchesItsTextAndANewDownloadStartsBlank) {
    MakeWindow();
    Click("UpdateFWInfoButton");
    ASSERT_TRUE(WaitForTask());
    auto* text = Find<QLabel>("DownloadProgressText");
    auto* bar = Find<QProgressBar>("DownloadProgress");
    std::vector<std::string> mismatches;
    int steps = 0;
    // valueChanged fires while the bar is being set, so this compares the two controls at each
    // step and not merely at the end. For them to agree, the label must already carry the new
    // figure when the bar changes.
    QObject::connect(bar, &QProgressBar::valueChanged, [&] {
        ++steps;
        // Takes the last part after a space: "Download Progress: 100.00%" gives "100.00%", the
        // form the bar shows as its own text.
        const QString figure = text->text().section(' ', -1);
        if (bar->text() != figure)
            mismatches.push_back(bar->text().toStdString() + " against " + figure.toStdString());
    });
    auto* path = Find<QLineEdit>("DownloadFilePath");
    path->setText(QString::fromStdString(WriteImage("first.bin", PatternImage(3001))));
    Click("DownloadButton");
    ASSERT_TRUE(WaitForTask());
    // Acknowledgements that arrive while the progress is still being shown make one step, so how
    // many steps appear is up to the scheduler; every one of them must agree.
    EXPECT_GE(steps, 1);
    EXPECT_TRUE(mismatches.empty()) << mismatches.front();
    // The first download must really have ended at 100 %, or the zeros checked after the next
    // click would prove nothing.
    ASSERT_EQ(text->text(), "Download Progress: 100.00%");

    path->setText(QString::fromStdString(WriteImage("second.bin", PatternImage(500))));
    Click("DownloadButton");
    // Read straight after the click and before waiting, so these are the values the window resets
    // itself, not results of the new task.
    EXPECT_EQ(Find<QLabel>("FileSize")->text(), "Size of bin file: 0 byte");
    EXPECT_EQ(Find<QLabel>("FileVerifyNum")->text(), "Checksum: 0x00000000");
    EXPECT_EQ(text->text(), "Download Progress: 0.00%");
    EXPECT_EQ(bar->value(), 0);
    ASSERT_TRUE(WaitForTask());
    EXPECT_EQ(Find<QLabel>("FileSize")->text(), "Size of bin file: 500 byte");
}

TEST_F(DownloadDlgTest, GetAndDownloadWithASilentSensorStartsNoTask) {
    quenta_sim::Faults faults;
    faults.silent = true;
    sensor->setFaults(faults);
    MakeWindow();
    // The button starts out disabled until versions have been found, and a disabled button would
    // swallow the click.
    Find<QPushButton>("GetFWAndDownloadButton")->setEnabled(true);
    Click("GetFWAndDownloadButton");
    // The operation mode is asked for before a task is started. With no answer the click ends
    // there, so the window stays enabled and the reason is in the log.
    EXPECT_FALSE(dlg->IsTaskRunning());
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_TRUE(Log().contains("Failed to obtain operation mode!"));
}

class OnlineDlgTest : public DownloadDlgTest {
protected:
    // Builds a package service in a temporary folder: one zip per version under p/, an index that
    // maps each version to its relative path, and a web server on top. The server must be started
    // before its address goes into the settings, and the settings must be loaded before the window
    // is made.
    void Serve(const std::vector<std::string>& versions) {
        const std::string service = m_serviceDir.path().toStdString();
        fs::create_directories(service + "/p");
        std::vector<std::pair<std::string, std::string>> index;
        for (const std::string& version : versions) {
            // APP1.bin is packed before APP0.bin, so a choice by name and a choice by order in the
            // archive give different images. The contents differ as well, which shows which one
            // was flashed.
            ASSERT_TRUE(WriteZip(service + "/p/" + version + ".zip",
                                 {{"APP1.bin", Bytes("one")}, {"APP0.bin", Bytes("zero")}}));
            index.push_back({version, "p/" + version + ".zip"});
        }
        ASSERT_TRUE(WriteServiceIndex(service, index));
        ASSERT_TRUE(m_server.Start(m_serviceDir.path()));
        LoadSettings("<AppConfig><Download FirmwareServiceUrl=\"" + m_server.BaseUrl().toStdString() +
                     "\"/></AppConfig>");
    }
    QTemporaryDir m_serviceDir;
    StaticWebServer m_server;
};

TEST_F(OnlineDlgTest, OffersNewerVersionsAndFetchesTheChosenImage) {
    Serve({"v1.0.1", "v1.0.3", "v1.1.0"});
    MakeWindow();
    Click("CheckVersionButton");
    auto* versions = Find<QComboBox>("VersionCombo");
    // v1.0.1 is left out because it is not newer than what the sensor runs. The test with nothing
    // newer shows that v1.0.2 does not count either, so the offer starts at v1.0.3.
    ASSERT_EQ(versions->count(), 2);
    EXPECT_EQ(versions->itemText(0), "v1.0.3");
    EXPECT_EQ(versions->itemText(1), "v1.1.0");
    EXPECT_TRUE(versions->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("GetFWButton")->isEnabled());
    EXPECT_TRUE(dlg->messages.empty());

    // No partition known yet: the first image of the package by name.
    versions->setCurrentIndex(1);
    Click("GetFWButton");
    const QString folder = home.filePath("FW_Image/v1.1.0");
    // The fetch has finished when the click returns, so no wait is needed here, unlike for tasks
    // on the worker.
    EXPECT_EQ(Find<QLineEdit>("DownloadFilePath")->text(), folder + "/APP0.bin");
    EXPECT_EQ(Find<QProgressBar>("GetVersionProgress")->value(), 100);
    EXPECT_TRUE(Find<QLabel>("GetVersionProgressText")->text().startsWith("Download Progress: 100, Speed: "));
    // With partition 1 known, the same package yields APP1.bin instead of the first name.
    dlg->Session().SetPartition(1);
    Click("GetFWButton");
    EXPECT_EQ(Find<QLineEdit>("DownloadFilePath")->text(), folder + "/APP1.bin");
    // A fetched path is shown and used but not stored, just like a typed one.
    EXPECT_FALSE(GetAppConfigRoot().FindChildElement("Download").GetAttributeValue("DownloadFilePath"));
}

TEST_F(OnlineDlgTest, GetAndDownloadShowsTheFlashedImageAndAFinishedFetch) {
    Serve({"v1.1.0"});
    MakeWindow();
    auto* path = Find<QLineEdit>("DownloadFilePath");
    // The field starts with a real image of 64 bytes. If the window flashed the old path instead
    // of the fetched one, the download would still run and the recorded bytes would give it away.
    path->setText(QString::fromStdString(WriteImage("old.bin", PatternImage(64))));
    Click("CheckVersionButton");
    Click("GetFWAndDownloadButton");
    // The fetch is over when the click returns; this waits for the flashing that follows it.
    ASSERT_TRUE(WaitForTask());
    EXPECT_TRUE(dlg->messages.empty()) << dlg->messages.front().toStdString();
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).lastFlashedImage, Bytes("zero"));
    EXPECT_EQ(path->text(), home.filePath("FW_Image/v1.1.0/APP0.bin"));
    EXPECT_EQ(path->toolTip(), path->text());
    EXPECT_EQ(Find<QProgressBar>("GetVersionProgress")->value(), 100);
    EXPECT_TRUE(Find<QLabel>("GetVersionProgressText")->text().startsWith("Download Progress: 100, Speed: "));
    EXPECT_EQ(Find<QLabel>("DownloadProgressText")->text(), "Download Progress: 100.00%");
}

// A package read from a folder announces no length while it arrives; the line still ends at 100 %.
TEST_F(OnlineDlgTest, FetchFromAFolderEndsAtOneHundredPerCent) {
    Serve({"v1.1.0"});
    // These settings replace the web address that Serve stored with a file URL of the same folder.
    // The folder's path ends without a slash, so one is added.
    LoadSettings("<AppConfig><Download FirmwareServiceUrl=\"" +
                 QUrl::fromLocalFile(m_serviceDir.path()).toString().toStdString() + "/\"/></AppConfig>");
    MakeWindow();
    Click("CheckVersionButton");
    ASSERT_EQ(Find<QComboBox>("VersionCombo")->count(), 1) << (dlg->messages.empty() ? "" : dlg->messages[0].toStdString());
    Click("GetFWButton");
    EXPECT_EQ(Find<QProgressBar>("GetVersionProgress")->value(), 100);
    const QString line = Find<QLabel>("GetVersionProgressText")->text();
    EXPECT_TRUE(line.startsWith("Download Progress: 100, Speed: ")) << line.toStdString();
    // The final line must report a real speed, so the bytes received have to be counted even
    // though no total was known.
    EXPECT_NE(line, "Download Progress: 100, Speed: 0.00KBps");
}

TEST_F(OnlineDlgTest, NothingNewerLeavesTheListEmptyWithoutAMessage) {
    Serve({"v1.0.1", "v1.0.2"});
    MakeWindow();
    Click("CheckVersionButton");
    // The list stays empty and both fetch buttons stay disabled, since there is no version they
    // could act on.
    EXPECT_EQ(Find<QComboBox>("VersionCombo")->count(), 0);
    EXPECT_FALSE(Find<QPushButton>("GetFWButton")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("GetFWAndDownloadButton")->isEnabled());
    EXPECT_TRUE(dlg->messages.empty());
}

TEST_F(DownloadDlgTest, NewerLocalImageBecomesTheDownloadPath) {
    fs::create_directories(home.filePath("Firmware").toStdString());
    // The version is taken from the file name: radar_v1.0.4.bin yields "v1.0.4", which is newer
    // than the "v1.0.2" passed in below.
    WriteAll(home.filePath("Firmware/radar_v1.0.4.bin").toStdString(), Bytes("image"));
    MakeWindow();
    std::string newer;
    ASSERT_TRUE(dlg->CheckLocalFirmware("v1.0.2", newer));
    EXPECT_EQ(newer, "v1.0.4");
    EXPECT_EQ(Find<QLineEdit>("DownloadFilePath")->text(), home.filePath("Firmware/radar_v1.0.4.bin"));
}

}  // namespace
