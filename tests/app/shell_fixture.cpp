/*
 * Gives each window test its own temporary program folder and a record of its message boxes. A
 * test writes the config and starts the sensor first, then calls Open, which begins the tool
 * session and shows the window. TearDown closes the window while the sensor still runs, and
 * removes the hook because it captures the fixture.
 */
#include "shell_fixture.h"

#include <QFile>

void ShellWindowTest::SetUpTestSuite() {
    // The agreement appears once per user; accept it so it stays out of the window tests.
    QWidget owner;
    KORVEL_EULA_DLG eula = Korvel_EULADlg_Create(&owner, "Tamsen-Pradix_TOOL", nullptr);
    if (Korvel_EULADlg_CheckShowEULA(eula))
        QTest::mouseClick(owner.findChild<QPushButton*>("EULAAgree"), Qt::LeftButton);
    Korvel_EULADlg_Destroy(eula);
}

void ShellWindowTest::SetUp() {
    ASSERT_TRUE(home.isValid());
    SetProgramPathOverride(home.path().toStdString());
    SetMessageBoxHook([this](const MessageBoxRecord& box) {
        boxes.push_back(box);
        return true;
    });
}

void ShellWindowTest::TearDown() {
    Close();
    sensor.reset();
    SetMessageBoxHook({});
    SetUiLanguage("en-US");
}

void ShellWindowTest::WriteConfig(const QByteArray& xml) {
    QFile file(HomeFile("appConfig.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
}

QByteArray ShellWindowTest::ReadConfig() const {
    QFile file(HomeFile("appConfig.xml"));
    // A config that cannot be opened reads as empty, the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ShellWindowTest::StartSensor(const quenta_sim::SimConfig& config) {
    sensor = std::make_unique<CSimulatedSensorHost>(config);
    ASSERT_TRUE(sensor->Start()) << sensor->Error();
}

void ShellWindowTest::Open() {
    StartToolSession();
    window = std::make_unique<CKorvel_Quenta_ToolDlg>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void ShellWindowTest::Close() {
    if (!window)
        return;
    // The window goes before the session it was opened in. After a test's own Close the pointer is
    // null, so TearDown's call returns early.
    window.reset();
    EndToolSession();
}

bool ShellWindowTest::Boxed(const QString& text) const {
    for (const MessageBoxRecord& box : boxes)
        if (box.text == text)
            return true;
    return false;
}
