// The parameter page with real key presses and clicks, offscreen, in a temporary program folder.
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <deque>

#include "AppConfig.h"
#include "CBalloonWnd.h"
#include "CDigitalEdit.h"
#include "Korvel_Common.h"
#include "ParamFile.h"
#include "ParamSettingDlg.h"
#include "SensorOpen.h"
#include "SimulatedSensor.h"
#include "widget_fixture.h"

namespace {

// The page with its modal parts replaced: message boxes are recorded, file dialogs answered.
class TestPage : public CParamSettingDlg {
public:
    using CParamSettingDlg::CParamSettingDlg;
    std::vector<std::string> messages;         // "caption|text|icon"
    std::deque<QString> answers;               // chosen paths; an empty text cancels
    std::vector<QString> offered;              // initial paths the dialogs started with

protected:
    // Returns at once, where a real modal box would wait for a click that no test sends. The icon
    // is stored as its number so a whole message compares as one string.
    void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon) override {
        messages.push_back((caption + "|" + text + "|" + QString::number(int(icon))).toStdString());
    }
    // Saving and loading draw from the same queue, as the flag is ignored. A queue that has run
    // dry answers like a cancelled dialog, so a forgotten answer does not block the test.
    QString ChooseParameterFile(bool, const QString& initialPath) override {
        offered.push_back(initialPath);
        if (answers.empty())
            return {};
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

constexpr int kInformation = int(QMessageBox::Information);
constexpr int kCritical = int(QMessageBox::Critical);

// Drives one page through its widgets. A test calls Open first, since page is null until then;
// params is the record the page works on, so tests can compare it with the fields directly.
class ParamPage : public WidgetTest {
protected:
    // Must come before Open, so that the settings are looked for in the temporary folder.
    void SetUp() override { SetProgramPathOverride(home.path().toStdString()); }
    // The page goes while its parent window still exists. A Qt parent deletes its children, so
    // with the window gone first this pointer would be deleted twice. After CloseAndSaveSettings
    // it is null and the delete does nothing.
    void TearDown() override {
        delete page;
        WidgetTest::TearDown();
        SetProgramPathOverride("");
    }
    // A failed ASSERT here leaves just this helper; the calling test runs on.
    void WriteFile(const char* name, const char* content) {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Loads the settings as the program does at start, then creates and shows the page.
    void Open(const char* appConfig = nullptr) {
        // With null no settings file is written, so the page starts from a folder without one.
        if (appConfig)
            WriteFile("appConfig.xml", appConfig);
        // Loaded before the page exists, because the page takes its starting values from the
        // settings.
        LoadAppConfig();
        ShowWindow({900, 500});
        page = new TestPage(window.get());
        page->resize(900, 500);
        // Passes the address of the fixture's record, not a copy: an edit shows up in params as
        // soon as the field is left.
        page->SetParameterSet(&params);
        page->show();
    }
    // The page is deleted before saving, so what it stores on closing is part of the saved file.
    // Clearing the pointer keeps TearDown from deleting it again. The save must report success.
    void CloseAndSaveSettings() {
        delete page;
        page = nullptr;
        ASSERT_TRUE(SaveAppConfigIfModified());
    }
    QString Text(int id) const { return page->Edit(id)->text(); }
    // Types into a field and leaves it with Tab, as a user does.
    void Type(int id, const char* text) {
        // The text is taken over when the field loses focus, so both focus changes are waited for:
        // keys sent too early could miss the field, and checks made too early would see the old
        // value.
        CDigitalEdit* edit = page->Edit(id);
        edit->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
        // With everything selected, the first key replaces the old text instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_TRUE(WaitUntil([&] { return !edit->hasFocus(); }));
    }
    // Keys of the balloon messages of a field, newest first.
    std::vector<int> BalloonKeys(int id) const {
        // A balloon that is missing or hidden gives an empty list, so old messages in a hidden
        // balloon do not count.
        std::vector<int> keys;
        const CBalloonWnd* balloon = page->Edit(id)->Balloon();
        if (balloon && balloon->isVisible())
            for (const BalloonMessage& m : balloon->Messages())
                keys.push_back(m.key);
        return keys;
    }
    // The click is delivered before this returns, so tests look at messages and fields on the next
    // line without waiting.
    void Click(int id) { QTest::mouseClick(page->Button(id), Qt::LeftButton); }

    QTemporaryDir home;
    ParameterSet params;
    // Owned by both the fixture and its parent window, which is why it has to be deleted by hand
    // before the window.
    TestPage* page = nullptr;
};

TEST_F(ParamPage, WithoutASettingsSectionItStartsWithTheDefaultsAndStoresThem) {
    Open("<AppConfig BaudRate=\"115200\"/>");
    EXPECT_EQ(Text(CParamSettingDlg::kRangeEdit), "10.5");
    EXPECT_EQ(Text(CParamSettingDlg::kDelayEdit), "20");
    // Field ids of a group run on by gate number, so + 15 is the field of gate 15. One field of
    // each threshold group is sampled.
    for (int id : {int(CParamSettingDlg::kTriggerEdit0), CParamSettingDlg::kMotionlessEdit0 + 15,
                   CParamSettingDlg::kHoldEdit0 + 7})
        EXPECT_EQ(Text(id), "30") << id;
    // The hold fields exist and carry values although they are not shown.
    EXPECT_FALSE(page->Edit(CParamSettingDlg::kHoldEdit0)->isVisible());
    EXPECT_TRUE(page->Edit(CParamSettingDlg::kTriggerEdit0)->isVisible());
    CloseAndSaveSettings();

    // Loaded again from disk, so the checks see the saved file and not what was left in memory.
    ASSERT_TRUE(LoadAppConfig());
    const XMLNode section = GetAppConfigRoot().FindChildElement("ParamSetting");
    EXPECT_EQ(section.GetAttributeValue("DetectRangeMax"), "10.5");
    EXPECT_EQ(section.GetAttributeValue("ObjectDisappearDelayTime"), "20");
    // The file keeps two fixed decimals for a threshold, while the field shows the same value as
    // 30.
    EXPECT_EQ(section.GetAttributeValue("MotionlessHoldGate15Threshold"), "30.00");
}

TEST_F(ParamPage, TheSectionIsReadAtStartAndEditsReachItAtTheEnd) {
    // Names in lower case must be found too. 41.257 has one decimal more than the field shows and
    // appears rounded as 41.26.
    Open("<AppConfig><paramsetting detectrangemax=\"7.3\" TriggerGate3Threshold=\"41.257\" "
         "HoldGate0Threshold=\"12\"/></AppConfig>");
    EXPECT_EQ(Text(CParamSettingDlg::kRangeEdit), "7.3");
    EXPECT_EQ(Text(CParamSettingDlg::kTriggerEdit0 + 3), "41.26");
    EXPECT_EQ(Text(CParamSettingDlg::kHoldEdit0), "12");
    // Gate 2 is not named in the section, so its attribute has to be added on saving.
    Type(CParamSettingDlg::kMotionlessEdit0 + 2, "44.5");
    EXPECT_DOUBLE_EQ(params.MotionlessHoldThreshold[2], 44.5);  // the shared record, at once
    CloseAndSaveSettings();

    ASSERT_TRUE(LoadAppConfig());
    const XMLNode section = GetAppConfigRoot().FindChildElement("ParamSetting");
    EXPECT_EQ(section.GetAttributeValue("detectrangemax"), "7.3");  // the name keeps its spelling
    EXPECT_EQ(section.GetAttributeValue("MotionlessHoldGate2Threshold"), "44.50");
    EXPECT_EQ(section.GetAttributeValue("HoldGate0Threshold"), "12.00");
}

TEST_F(ParamPage, ValuesBeyondALimitBecomeTheLimit) {
    Open();
    struct Case {
        int id;
        const char* typed;
        const char* shown;
        // A pointer to member lets one loop check different fields. It cannot point at an array
        // element, so the threshold is checked separately after the loop.
        double ParameterSet::*field;
        double stored;
    };
    const Case cases[] = {
        {CParamSettingDlg::kRangeEdit, "15", "12", &ParameterSet::DetectRangeMax, 12.0},
        {CParamSettingDlg::kRangeEdit, "11.5", "11.5", &ParameterSet::DetectRangeMax, 11.5},
    };
    for (const Case& c : cases) {
        // The cases share one page: 15 is cut to the limit 12 first, then 11.5, which lies below
        // it, has to stay as typed.
        Type(c.id, c.typed);
        EXPECT_EQ(Text(c.id), c.shown) << c.typed;
        EXPECT_DOUBLE_EQ(params.*c.field, c.stored) << c.typed;
    }
    // The last trigger gate: 100 is cut to 96.32, in the field as well as in the record.
    Type(CParamSettingDlg::kTriggerEdit0 + 15, "100");
    EXPECT_EQ(Text(CParamSettingDlg::kTriggerEdit0 + 15), "96.32");
    EXPECT_DOUBLE_EQ(params.TriggerThreshold[15], 96.32);
}

TEST_F(ParamPage, AbsenceDelayRule) {
    Open();
    const int delay = CParamSettingDlg::kDelayEdit;
    // Too short: the field and the record both become 5, and an error with icon 3 says so.
    Type(delay, "3");
    EXPECT_EQ(BalloonKeys(delay), std::vector<int>{10154});
    const BalloonMessage& error = page->Edit(delay)->Balloon()->Messages().front();
    EXPECT_EQ(error.icon, 3);
    EXPECT_NE(error.text.find("must be greater than 5 seconds"), std::string::npos);
    EXPECT_EQ(Text(delay), "5");
    EXPECT_EQ(params.ObjectDisappearDelayTime, 5u);

    Type(delay, "12");
    // 12 is accepted as typed but draws a warning with icon 2. The earlier error is still listed
    // behind it, because messages add up while the balloon is open.
    EXPECT_EQ(BalloonKeys(delay), (std::vector<int>{10155, 10154}));
    EXPECT_EQ(page->Edit(delay)->Balloon()->Messages().front().icon, 2);
    EXPECT_EQ(params.ObjectDisappearDelayTime, 12u);

    Type(delay, "25");
    // A value without complaint takes the whole balloon away, older messages included.
    EXPECT_TRUE(BalloonKeys(delay).empty());
    EXPECT_EQ(Text(delay), "25");
    EXPECT_EQ(params.ObjectDisappearDelayTime, 25u);

    Type(delay, "99999999999");  // wider than the field: held as its largest value
    // The record holds 32 unsigned bits, so the value stops at 4294967295 and does not wrap
    // around.
    EXPECT_EQ(params.ObjectDisappearDelayTime, 4294967295u);
    EXPECT_EQ(Text(delay), "4294967295");
}

TEST_F(ParamPage, WithoutASensorReadAndSetSayNotConnected) {
    Open();
    Type(CParamSettingDlg::kRangeEdit, "6");
    Click(CParamSettingDlg::kReadButton);
    Click(CParamSettingDlg::kSetButton);
    // One message per click, so the first failure does not keep the second button from working.
    EXPECT_EQ(page->messages, (std::vector<std::string>{"Error|Device Not Connected|" + std::to_string(kCritical),
                                                        "Error|Device Not Connected|" + std::to_string(kCritical)}));
    // The typed value survives the failed read, and the button can be used again.
    EXPECT_EQ(Text(CParamSettingDlg::kRangeEdit), "6");
    EXPECT_TRUE(page->Button(CParamSettingDlg::kReadButton)->isEnabled());
}

TEST_F(ParamPage, FilesAreChosenInTheProgramFolderAndCancellingChangesNothing) {
    Open("<AppConfig/>");
    const QString folder = home.path();
    // A copy, since params itself is what the page would change.
    const ParameterSet before = params;

    // One empty text is one cancelled dialog; the queue is filled anew before each click.
    page->answers = {QString()};  // cancel
    Click(CParamSettingDlg::kSaveButton);
    page->answers = {QString()};
    Click(CParamSettingDlg::kLoadButton);
    // With no file name remembered yet, both dialogs start at the same default name in the program
    // folder.
    EXPECT_EQ(page->offered, (std::vector<QString>{folder + "/RadarParamConfig.xml", folder + "/RadarParamConfig.xml"}));
    // A cancelled dialog must neither remember a name nor create the file.
    EXPECT_FALSE(GetAppConfigRoot().GetAttributeValue("RadarConfigFile"));
    EXPECT_FALSE(QFile::exists(folder + "/RadarParamConfig.xml"));
    EXPECT_EQ(params.DetectRangeMax, before.DetectRangeMax);

    QTemporaryDir elsewhere;
    const QString saved = elsewhere.filePath("bench.xml");
    Type(CParamSettingDlg::kTriggerEdit0 + 1, "33.33");
    page->answers = {saved};
    Click(CParamSettingDlg::kSaveButton);
    ParameterSet fromFile;
    ASSERT_TRUE(LoadParameterFile(saved.toStdString(), fromFile));
    EXPECT_DOUBLE_EQ(fromFile.TriggerThreshold[1], 33.33);
    // Just the file name is remembered, not its folder. That is why the next dialog offers
    // bench.xml in the program folder although it was saved elsewhere.
    EXPECT_EQ(GetAppConfigRoot().GetAttributeValue("RadarConfigFile"), "bench.xml");

    // Loading a file that names only the range changes only the range, and the page shows it.
    const QString partial = elsewhere.filePath("range.xml");
    QFile file(partial);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<RadarParam DetectRangeMax=\"4.5\"/>");
    // Closed explicitly to flush the text, as the page reads the file while this object is still
    // alive.
    file.close();
    page->answers = {partial};
    Click(CParamSettingDlg::kLoadButton);
    EXPECT_EQ(page->offered.back(), folder + "/bench.xml");
    EXPECT_EQ(Text(CParamSettingDlg::kRangeEdit), "4.5");
    // Typed before the save and not named in the partial file, so it has to outlast the load.
    EXPECT_EQ(Text(CParamSettingDlg::kTriggerEdit0 + 1), "33.33");
    EXPECT_TRUE(page->messages.empty());  // files are silent
}

// Read and Set against the simulated sensor on a pty, through the real device library.
class ParamPageWithSensor : public ParamPage {
protected:
    // The order matters: the sensor must run before its path is registered, and the port must be
    // open before the page gets the device.
    void SetUp() override {
        ParamPage::SetUp();
        ASSERT_TRUE(sensor.start()) << sensor.lastError();
        // The serial settings take a port number, so the path of the pty is registered to get one.
        const int port = RegisterSerialPortPath(sensor.devicePath());
        device = Korvel_Interface_RadarDevice_Serial_Create();
        ASSERT_TRUE(OpenSensorPort(device, SerialSettings{port}, OpenHandshake::LeaveCommandMode));
        Open();
        page->SetDevice(device);
    }
    // The page is deleted first because it holds the device handle. Then the port is closed, the
    // device destroyed and the path given up.
    void TearDown() override {
        ParamPage::TearDown();
        Korvel_Interface_RadarDevice_Serial_Close(device);
        Korvel_Interface_RadarDevice_Serial_Destroy(device);
        UnregisterSerialPortPath(sensor.devicePath());
    }
    quenta_sim::SimulatedSensor sensor;
    KORVEL_RADAR_DEVICE device = nullptr;
};

TEST_F(ParamPageWithSensor, ReadShowsTheSensorSetWithAtMostTwoDecimals) {
    // Set behind the page's back, so these values can reach the fields through a read alone.
    sensor.setParameter(0x0001, 63);
    sensor.setParameter(0x0004, 7);
    sensor.setParameter(0x0013, 1234);   // 30.9132... dB
    sensor.setParameter(0x0031, 2);      // 3.0103 dB
    // Zero has no logarithm, so it is a case of its own and must show as 0. The id is hold gate
    // 15, at 0x0020 + 15.
    sensor.setParameter(0x002F, 0);
    Click(CParamSettingDlg::kReadButton);
    EXPECT_EQ(page->messages, std::vector<std::string>{"Success|Succeed reading parameters|" +
                                                        std::to_string(kInformation)});
    EXPECT_EQ(Text(CParamSettingDlg::kRangeEdit), "6.3");
    EXPECT_EQ(Text(CParamSettingDlg::kDelayEdit), "7");
    EXPECT_EQ(Text(CParamSettingDlg::kTriggerEdit0 + 3), "30.91");
    // Motionless gate 1, id 0x0030 + 1: a raw 2 is 3.0103 dB and is cut to two decimals.
    EXPECT_EQ(Text(CParamSettingDlg::kMotionlessEdit0 + 1), "3.01");
    EXPECT_EQ(Text(CParamSettingDlg::kHoldEdit0 + 15), "0");
    // Reading needs command mode; the page has to leave it again or the sensor would stay there.
    EXPECT_FALSE(sensor.inCommandMode());
}

TEST_F(ParamPageWithSensor, AFailedReadLeavesTheFieldsAsTheyWere) {
    Type(CParamSettingDlg::kRangeEdit, "8.8");
    // Differs from the 8.8 in the field, so a value taken over in spite of the failure would show
    // as 6.3.
    sensor.setParameter(0x0001, 63);
    quenta_sim::Faults faults;
    // The sensor refuses this command word, which makes the read fail although the connection
    // works.
    faults.refusedWords = {0x0008};
    sensor.setFaults(faults);
    Click(CParamSettingDlg::kReadButton);
    EXPECT_EQ(page->messages, std::vector<std::string>{"Error|Failed to read parameters|" + std::to_string(kCritical)});
    EXPECT_EQ(Text(CParamSettingDlg::kRangeEdit), "8.8");
    EXPECT_DOUBLE_EQ(params.DetectRangeMax, 8.8);
    // Command mode must be left on the failure path too.
    EXPECT_FALSE(sensor.inCommandMode());
}

TEST_F(ParamPageWithSensor, SetWritesTheRecordAsItStands) {
    Type(CParamSettingDlg::kRangeEdit, "6.3");
    Type(CParamSettingDlg::kTriggerEdit0 + 2, "40");
    Type(CParamSettingDlg::kDelayEdit, "3");  // corrected to 5 before it is sent
    Click(CParamSettingDlg::kSetButton);
    EXPECT_EQ(page->messages, std::vector<std::string>{"Success|Succeed setting parameters|" +
                                                        std::to_string(kInformation)});
    EXPECT_EQ(sensor.parameter(0x0001), 63u);
    // 40 dB goes out as a linear power: 10 to the power of 40 / 10 is 10000. The range 6.3
    // likewise goes out as 63 tenths.
    EXPECT_EQ(sensor.parameter(0x0012), 10000u);
    EXPECT_EQ(sensor.parameter(0x0004), 5u);
    // Hold gate 0 was never typed: its default of 30 dB is sent as 1000.
    EXPECT_EQ(sensor.parameter(0x0020), 1000u);  // the hidden hold thresholds go too
    EXPECT_FALSE(sensor.inCommandMode());

    quenta_sim::Faults faults;
    // Refuses the command word that writes parameters, so the same set that just worked now fails.
    faults.refusedWords = {0x0007};
    sensor.setFaults(faults);
    Click(CParamSettingDlg::kSetButton);
    // The earlier success is still in the list, so the last entry is compared.
    EXPECT_EQ(page->messages.back(), "Error|Failed to set parameters|" + std::to_string(kCritical));
}

}  // namespace
