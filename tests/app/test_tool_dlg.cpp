/*
 * Drives the main window through its own controls and checks what the user, the settings file, the
 * log and a simulated serial sensor get to see. A test opens the window through the fixture,
 * clicks, types or resizes, and then looks at the widgets, at the sensor's mode and at the message
 * boxes collected in boxes. The sensor is started before the window opens, or Refresh is clicked
 * afterwards, so that its port is in the list. What the window shows about the connection follows
 * later through the event loop, which is why those checks wait. Settings are read from the file
 * only after Close.
 */
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QContextMenuEvent>

#include "AboutDlg.h"
#include "DataProcessDlg.h"
#include "DownloadDlg.h"
#include "ObjectInfoDlg.h"
#include "ParamSettingDlg.h"
#include "shell_fixture.h"

namespace {

using Dlg = CKorvel_Quenta_ToolDlg;

// Opens the file anew on each call, so it returns what has been written so far; a log that can't
// be opened reads as empty.
QByteArray LogText(const Dlg& window) {
    QFile log(QString::fromStdString(window.LogFilePath()));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

std::vector<QWidget*> Pages(const Dlg& window) {
    return {window.ParamPage(), window.RealtimePage(), window.CapturePage(), window.FirmwareWindow()};
}

// Each visible page adds one. Qt counts a widget as visible only when its parents are shown too,
// so a window not yet shown gives 0.
int VisiblePageCount(const Dlg& window) {
    int visible = 0;
    for (QWidget* page : Pages(window))
        visible += page->isVisible();
    return visible;
}

TEST_F(ShellWindowTest, FirstRunLeavesSettingsFileTitleAndLog) {
    // The title takes its version from the application object, so this must be set before the
    // window opens.
    QCoreApplication::setApplicationVersion("3.2.1");
    // Without this the defaults checked below could come from an older file.
    ASSERT_FALSE(QFile::exists(HomeFile("appConfig.xml")));
    Open();
    EXPECT_EQ(window->windowTitle(), "Tamsen-Pradix_TOOL(v3.2.1)");
    EXPECT_EQ(static_cast<QLineEdit*>(window->Control(Dlg::IDC_BAUD_EDIT))->text(), "115200");
    EXPECT_FALSE(window->Control(Dlg::IDC_VERSION)->isVisible());
    EXPECT_FALSE(window->Control(Dlg::IDC_PAGE_AREA)->isVisible());
    EXPECT_TRUE(window->ParamPage()->isVisible());
    EXPECT_EQ(VisiblePageCount(*window), 1);
    const QString log = QString::fromStdString(window->LogFilePath());
    EXPECT_TRUE(QFileInfo(log).fileName().startsWith("Quenta_TOOL_")) << log.toStdString();
    EXPECT_EQ(QFileInfo(log).absolutePath(), QDir(home.path()).filePath("Log"));
    EXPECT_TRUE(QFile::exists(log));
    Close();

    const QByteArray config = ReadConfig();
    EXPECT_TRUE(config.contains("<AppConfig")) << config.toStdString();
    EXPECT_TRUE(config.contains("BaudRate=\"115200\"")) << config.toStdString();
    // The tags are left open in the search text because attributes may follow the name.
    for (const char* section : {"<ObjectInfo", "<ParamSetting", "<Download"})
        EXPECT_TRUE(config.contains(section)) << section;
}

TEST_F(ShellWindowTest, ConnectReadsParametersAndDisconnectRestoresFunctionMode) {
    StartSensor();
    // Set before connecting, so the value can reach the window only by being read from the sensor.
    // The raw 63 shows up below as 6.3, a tenth of it.
    Sensor().setParameter(kParamIdDetectRangeMax, 63);
    Open();
    auto* ports = static_cast<QComboBox*>(window->Control(Dlg::IDC_PORT_LIST));
    ASSERT_GT(ports->count(), 0);
    EXPECT_EQ(ports->currentData().toInt(), sensor->PortNumber());  // the simulated sensor comes first
    EXPECT_EQ(window->Serial().port, sensor->PortNumber());

    ClickConnect();
    ASSERT_TRUE(WaitUntil([&] { return ShowsConnected(); }));
    auto* version = static_cast<QLabel*>(window->Control(Dlg::IDC_VERSION));
    EXPECT_TRUE(version->isVisible());
    EXPECT_EQ(version->text(), "Ver: v1.0.2\r\nSN: QS2412000001");
    EXPECT_DOUBLE_EQ(window->Parameters().DetectRangeMax, 6.3);
    // Reading the parameters needs command mode; a finished connect has left it again and put the
    // sensor into data transfer.
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeDataTransfer);
    EXPECT_FALSE(Sensor().inCommandMode());
    EXPECT_TRUE(LogText(*window).contains("ReadSetting_RadarOperatorConfig, result: Success"));
    EXPECT_TRUE(boxes.empty());

    // The same button now disconnects, and the sensor must be back in function mode afterwards.
    ClickConnect();
    ASSERT_TRUE(WaitUntil([&] { return ShowsDisconnected(); }));
    EXPECT_FALSE(version->isVisible());
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeFunction);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellWindowTest, ConnectReportsARefusedDataModeAndANewerLocalImageButStaysConnected) {
    ASSERT_TRUE(QDir(home.path()).mkpath("Firmware"));
    // The version is in the file name: v1.1.0 is newer than the v1.0.2 the simulated sensor
    // reports, and the content is mere filler.
    QFile image(HomeFile("Firmware/Sensor_v1.1.0.bin"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(64, '\x5a'));
    image.close();
    quenta_sim::SimConfig config;
    // Refusing this command word makes the change to data mode fail, while the rest of the connect
    // goes through.
    config.faults.refusedWords = {0x0012};
    StartSensor(config);
    Open();

    ClickConnect();
    ASSERT_TRUE(WaitUntil([&] { return ShowsConnected(); }));
    // The order is checked too: first the refused mode, then the note on the newer image. Stopping
    // here on a wrong count keeps the indexes below in range.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Failed to set data transfer mode ");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[1].text, "New version (v1.1.0) is available, please click [Update Firmware] to download");
    EXPECT_EQ(boxes[1].caption, "Note");
    EXPECT_EQ(boxes[1].icon, MessageIcon::Information);
}

TEST_F(ShellWindowTest, DisconnectWhileTheRealtimePageStreamsEndsInFunctionMode) {
    StartSensor();
    Open();
    QTest::mouseClick(Button(Dlg::IDC_PAGE_REALTIME), Qt::LeftButton);
    ClickConnect();
    ASSERT_TRUE(WaitUntil([&] { return ShowsConnected(); }));
    window->RealtimePage()->StartAcquisition();
    // The sensor has to be streaming already, or the disconnect would not meet a running
    // acquisition.
    ASSERT_TRUE(WaitUntil([&] { return Sensor().mode() == quenta_sim::kModeEngineering; }));

    // The acquisition, the port and the sensor's mode are checked without waiting: all three must
    // be settled when the click returns. Only the display may lag behind.
    ClickConnect();
    EXPECT_FALSE(window->RealtimePage()->IsRunning());
    EXPECT_FALSE(Connected());
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeFunction);
    EXPECT_TRUE(WaitUntil([&] { return ShowsDisconnected(); }));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellWindowTest, RefusedFunctionModeStillClosesThePort) {
    StartSensor();
    Open();
    ClickConnect();
    ASSERT_TRUE(WaitUntil([&] { return ShowsConnected(); }));
    quenta_sim::Faults refuse;
    refuse.refusedWords = {0x0012};
    // Set only now, so that the connect succeeds and the refusal hits the disconnect alone.
    Sensor().setFaults(refuse);

    ClickConnect();
    EXPECT_FALSE(Connected());
    EXPECT_TRUE(WaitUntil([&] { return ShowsDisconnected(); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to set function mode");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
}

TEST_F(ShellWindowTest, NoPortAndUnopenablePortAreReportedAndBaudRateIsWrittenBack) {
    Open();
    auto* ports = static_cast<QComboBox*>(window->Control(Dlg::IDC_PORT_LIST));
    ports->clear();  // whatever serial ports this machine has: none is selected now
    // Emptying the list must also reset the chosen port; a number left over from the old selection
    // would be tried on connect.
    EXPECT_EQ(window->Serial().port, kNoPort);
    ClickConnect();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No Device Detected");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_TRUE(boxes[0].topmost);

    StartSensor();
    // The sensor was started after the window opened, so its port is picked up here by Refresh.
    QTest::mouseClick(Button(Dlg::IDC_REFRESH), Qt::LeftButton);
    ASSERT_EQ(window->Serial().port, sensor->PortNumber());
    auto* baud = static_cast<QLineEdit*>(window->Control(Dlg::IDC_BAUD_EDIT));
    // With the old text selected, typing replaces it instead of adding to it.
    baud->selectAll();
    QTest::keyClicks(baud, "fast");
    // Text that is no number counts as 0.
    EXPECT_EQ(window->Serial().baud, 0u);
    // The firmware page holds serial settings of its own, which must follow each change made in
    // the main window.
    const FirmwareSerialSettings copied = window->FirmwareWindow()->Session().GetSerialSettings();
    EXPECT_EQ(copied.port, sensor->PortNumber());
    EXPECT_EQ(copied.baud, 0u);
    EXPECT_EQ(copied.byteSize, 8);
    ClickConnect();
    EXPECT_FALSE(Connected());
    // The list of boxes keeps growing over the test: the first is still the missing device from
    // above.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Failed to open device");
    EXPECT_TRUE(boxes[1].topmost);
    Close();
    // The 0 is saved as typed in, not replaced by the default of 115200.
    EXPECT_TRUE(ReadConfig().contains("BaudRate=\"0\"")) << ReadConfig().toStdString();
}

TEST_F(ShellWindowTest, PageButtonsShowExactlyOnePageAndFirmwarePageDisconnects) {
    StartSensor();
    Open();
    // The parameter page is the one shown at the start, so it comes last; that way each click
    // really changes the page.
    const std::pair<int, QWidget*> choices[] = {{Dlg::IDC_PAGE_REALTIME, window->RealtimePage()},
                                                {Dlg::IDC_PAGE_CAPTURE, window->CapturePage()},
                                                {Dlg::IDC_PAGE_PARAM, window->ParamPage()}};
    for (const auto& [id, page] : choices) {
        QTest::mouseClick(Button(id), Qt::LeftButton);
        EXPECT_TRUE(page->isVisible()) << id;
        EXPECT_TRUE(Button(id)->isChecked()) << id;
        EXPECT_EQ(VisiblePageCount(*window), 1) << id;
        EXPECT_TRUE(ConnectButton()->isEnabled()) << id;
    }

    ClickConnect();
    ASSERT_TRUE(WaitUntil([&] { return ShowsConnected(); }));
    // Choosing the firmware page ends the connection by itself, with the sensor back in function
    // mode, and locks the Connect button.
    QTest::mouseClick(Button(Dlg::IDC_PAGE_FIRMWARE), Qt::LeftButton);
    EXPECT_TRUE(window->FirmwareWindow()->isVisible());
    EXPECT_EQ(VisiblePageCount(*window), 1);
    EXPECT_FALSE(ConnectButton()->isEnabled());
    EXPECT_FALSE(Connected());
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeFunction);
    EXPECT_TRUE(WaitUntil([&] { return ShowsDisconnected(); }));

    // Leaving the firmware page unlocks the button, and a second connect shows that the port was
    // released.
    QTest::mouseClick(Button(Dlg::IDC_PAGE_REALTIME), Qt::LeftButton);
    EXPECT_TRUE(ConnectButton()->isEnabled());
    ClickConnect();
    EXPECT_TRUE(WaitUntil([&] { return ShowsConnected(); }));
}

TEST_F(ShellWindowTest, PageButtonsReadAsPageTabsWhoseActionShowsThePage) {
    Open();
    const std::pair<int, QWidget*> choices[] = {{Dlg::IDC_PAGE_REALTIME, window->RealtimePage()},
                                                {Dlg::IDC_PAGE_CAPTURE, window->CapturePage()},
                                                {Dlg::IDC_PAGE_FIRMWARE, window->FirmwareWindow()},
                                                {Dlg::IDC_PAGE_PARAM, window->ParamPage()}};
    for (const auto& [id, page] : choices) {
        QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(Button(id));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab) << id;
        EXPECT_EQ(tab->text(QAccessible::Name), Button(id)->text()) << id;
        QAccessibleActionInterface* actions = tab->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()}) << id;
        // Triggers the button the way assistive software does, without a mouse event.
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(page->isVisible()) << id;
        EXPECT_EQ(VisiblePageCount(*window), 1) << id;
        // All four tabs are looked at after each press: the chosen one must read as checked and
        // the other three as unchecked.
        for (const auto& [other, unused] : choices) {
            const QAccessible::State state = QAccessible::queryAccessibleInterface(Button(other))->state();
            EXPECT_TRUE(state.checkable);
            EXPECT_EQ(state.checked, other == id) << id << " " << other;
        }
    }
}

TEST_F(ShellWindowTest, EnterAndEscapeLeaveTheWindowOpenAndAboutShowsTheAgreement) {
    Open();
    // In a Qt dialog Escape closes and Enter presses the default button. The keys also go to the
    // baud field, because a key that a child ignores is passed on to its parent.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(window.get(), key);
        QTest::keyClick(window->Control(Dlg::IDC_BAUD_EDIT), key);
        EXPECT_TRUE(window->isVisible()) << key;
    }
    EXPECT_TRUE(boxes.empty());  // Enter did not press Connect either

    QContextMenuEvent menuRequest(QContextMenuEvent::Mouse, QPoint(600, 400), window->mapToGlobal(QPoint(600, 400)));
    // Delivered directly, so the menu exists when the call returns; a menu that blocked until
    // closed would hang the test here.
    QCoreApplication::sendEvent(window.get(), &menuRequest);
    auto* menu = window->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "About(&A)...");
    menu->actions()[0]->trigger();
    ASSERT_NE(window->AboutWindow(), nullptr);
    EXPECT_TRUE(window->AboutWindow()->isVisible());
}

// About is in plain sight too, and tells the version, the Qt it runs on and the program folder;
// the licence agreement is one click further.
TEST_F(ShellWindowTest, AboutButtonShowsVersionQtAndFolderAndLeadsToTheAgreement) {
    QCoreApplication::setApplicationVersion("3.2.1");
    Open();
    auto* button = window->findChild<QPushButton*>("AboutButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), "About(&A)...");
    QTest::mouseClick(button, Qt::LeftButton);
    CAboutDlg* about = window->AboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    const QStringList facts = about->Facts().split('\n');
    // Guards the three indexed lines below.
    ASSERT_EQ(facts.size(), 3);
    EXPECT_EQ(facts[0], "Tamsen-Pradix_TOOL v3.2.1");
    EXPECT_EQ(facts[1], QString("Qt version: %1").arg(qVersion()));
    EXPECT_EQ(facts[2], "Program folder: " + QDir::toNativeSeparators(home.path()));
    QTest::mouseClick(about->findChild<QPushButton*>("AboutLicence"), Qt::LeftButton);
    auto* agreement = window->findChild<QDialog*>("EULADlg");
    ASSERT_NE(agreement, nullptr);
    EXPECT_TRUE(agreement->isVisible());
}

// The start size is larger than this test screen: the window opens inside its available area and
// may not be made smaller than the layout reads well at, or than the screen where that is less.
TEST_F(ShellWindowTest, WindowOpensInsideTheScreenWithASensibleMinimum) {
    Open();
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->geometry())) << available.width() << "x" << available.height();
    const QSize minimum = window->minimumSize();
    // The smaller value wins in each direction. An available area of 800 x 600 leaves 784 x 552,
    // which becomes the minimum; 1920 x 1080 leaves 1904 x 1032, so 1024 x 640 stands.
    EXPECT_EQ(minimum, QSize(1024, 640).boundedTo(available.size() - QSize(16, 48)));
    window->resize(300, 200);
    // A size below the minimum is raised to it, width and height each on their own.
    EXPECT_EQ(window->size(), minimum.expandedTo(QSize(300, 200)));
}

TEST_F(ShellWindowTest, ResizeScalesControlsAndReturnGivesScaleOne) {
    Open();
    // The scaling arithmetic against the start size (larger than this test screen), at half the width.
    window->setMinimumSize(0, 0);
    // At this size the scale is 1, so the geometry taken next is the reference for everything
    // below.
    window->resize(1240, 660);
    ASSERT_TRUE(WaitUntil([&] { return window->size() == QSize(1240, 660); }));
    const QSize start = window->size();
    const QRect connectAtStart = ConnectButton()->geometry();
    const QRect pageAtStart = window->ParamPage()->geometry();

    window->resize(start.width() / 2, start.height());
    ASSERT_TRUE(WaitUntil([&] { return window->size() == QSize(start.width() / 2, start.height()); }));
    // The factor follows the width: 620 of 1240 gives 0.5. Heights stay as they are because the
    // height did not change.
    EXPECT_DOUBLE_EQ(window->ScaleFactor(), 0.5);
    EXPECT_DOUBLE_EQ(window->RealtimePage()->ScaleFactor(), 0.5);
    EXPECT_EQ(ConnectButton()->geometry().x(), connectAtStart.x() / 2);
    EXPECT_EQ(ConnectButton()->geometry().width(), connectAtStart.width() / 2);
    EXPECT_EQ(ConnectButton()->geometry().height(), connectAtStart.height());
    EXPECT_EQ(window->ParamPage()->width(), pageAtStart.width() / 2);

    window->resize(start);
    ASSERT_TRUE(WaitUntil([&] { return window->size() == start; }));
    EXPECT_DOUBLE_EQ(window->ScaleFactor(), 1.0);
    EXPECT_DOUBLE_EQ(window->RealtimePage()->ScaleFactor(), 1.0);
    // Exact equality rules out rounding that adds up: an x of 15 halved to 7 and then doubled
    // would come back as 14.
    EXPECT_EQ(ConnectButton()->geometry(), connectAtStart);
    EXPECT_EQ(window->ParamPage()->geometry(), pageAtStart);
}

TEST_F(ShellWindowTest, LanguageSettingChoosesTheTexts) {
    WriteConfig("<?xml version=\"1.0\"?>\n<AppConfig language=\"chs\" BaudRate=\"9600\"/>\n");
    Open();
    EXPECT_EQ(ConnectButton()->text(), QString::fromUtf8("连接"));
    EXPECT_EQ(Button(Dlg::IDC_REFRESH)->text(), QString::fromUtf8("刷新"));
    EXPECT_EQ(Button(Dlg::IDC_PAGE_REALTIME)->text(), QString::fromUtf8("实时数据"));
    EXPECT_EQ(window->Serial().baud, 9600u);
    // The window is closed before the file is replaced, so that its own saving can't overwrite the
    // new text.
    Close();

    // Here the attribute name and its value are written with other capitals than above, and there
    // is no baud rate.
    WriteConfig("<?xml version=\"1.0\"?>\n<AppConfig Language=\"ENG\"/>\n");
    Open();
    EXPECT_EQ(ConnectButton()->text(), "Connect");
}

}  // namespace
