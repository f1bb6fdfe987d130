#pragma once
// A main window in a temporary program folder, optionally with a simulated sensor listed first,
// and every message box recorded instead of shown.
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "Korvel_Common.h"
#include "Korvel_DlgResource.h"
#include "Korvel_Quenta_ToolApp.h"
#include "Korvel_Quenta_ToolDlg.h"
#include "MessageBoxes.h"
#include "SimulatedSensor.h"
#include "SimulatedSensorHost.h"
#include "StringTable.h"
#include "TestWaits.h"

using quenta_test::WaitUntil;

class ShellWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    QString HomeFile(const QString& name) const { return home.filePath(name); }
    void WriteConfig(const QByteArray& xml);
    QByteArray ReadConfig() const;
    void StartSensor(const quenta_sim::SimConfig& config = {});
    quenta_sim::SimulatedSensor& Sensor() { return sensor->Sensor(); }
    void Open();
    void Close();

    QPushButton* Button(int id) const { return static_cast<QPushButton*>(window->Control(id)); }
    QPushButton* ConnectButton() const { return Button(CKorvel_Quenta_ToolDlg::IDC_CONNECT); }
    void ClickConnect() { QTest::mouseClick(ConnectButton(), Qt::LeftButton); }
    bool Connected() const { return Korvel_Interface_RadarDevice_IsConnected(window->Device()) != 0; }
    // Connected as the window shows it: the link open and the link event handled.
    bool ShowsConnected() const { return Connected() && ConnectButton()->text() == "Disconn."; }
    bool ShowsDisconnected() const { return !Connected() && ConnectButton()->text() == "Connect"; }
    bool Boxed(const QString& text) const;

    QTemporaryDir home;
    std::unique_ptr<CSimulatedSensorHost> sensor;
    std::vector<MessageBoxRecord> boxes;
    std::unique_ptr<CKorvel_Quenta_ToolDlg> window;
};
