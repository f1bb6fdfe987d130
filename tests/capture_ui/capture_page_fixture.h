#pragma once
// A capture page in a temporary program folder, optionally on a simulated sensor, with its
// boxes and choices recorded and answered instead of shown.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DataProcessDlg.h"
#include "RadarReport.h"
#include "SimulatedSensor.h"
#include "TestWaits.h"

namespace capture_ui_test {

using quenta_test::WaitUntil;

class CTestPage : public CDataProcessDlg {
public:
    QStringList boxes;    // "caption: text"
    QStringList notices;  // storage notices, "caption: text"
    QStringList waiting;  // "show: text" / "hide"
    QString chosenFile;   // answer of the file dialog
    QString chosenFolder;
    QString offeredFile;  // what the file dialog was opened with
    QString chosenCsv;    // answer of the CSV export's file dialog
    QString offeredCsv;

protected:
    void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon) override {
        boxes << caption + ": " + text;
    }
    void ShowStorageNotice(const QString& text, const QString& caption) override { notices << caption + ": " + text; }
    QString ChooseCaptureFolder(const QString&) override { return chosenFolder; }
    QString ChooseCaptureFile(const QString& initialPath) override {
        offeredFile = initialPath;
        return chosenFile;
    }
    QString ChooseCsvFile(const QString& suggestedPath) override {
        offeredCsv = suggestedPath;
        return chosenCsv;
    }
    void ShowWaitingDialog(const QString& text) override { waiting << "show: " + text; }
    void HideWaitingDialog() override { waiting << "hide"; }
};

// Frames whose gate g carries motion dB motionDb(frame, g) and motionless dB 10 + g.
std::vector<uint8_t> MakeFrames(int count, const std::function<double(int frame, int gate)>& motionDb);
int32_t EnergyOfDb(double db);

class CapturePageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A page with these "DataProcess" attributes, sized like the main window's page area.
    CTestPage& MakePage(const std::map<std::string, std::string>& settings = {});
    // Opens a simulated sensor sending reportRate frames per second and hands it to the page.
    bool Connect(double reportRate = 200.0);
    // The same with a sensor of this configuration (a replay, say).
    bool Connect(quenta_sim::SimConfig config);
    std::string WriteCapture(const char* name, const std::vector<uint8_t>& bytes);
    // Loads path through the Load Data button and waits for the worker's end.
    bool LoadFile(const std::string& path);

    QTemporaryDir home;
    ParameterSet params;
    std::unique_ptr<quenta_sim::SimulatedSensor> sensor;
    KORVEL_RADAR_DEVICE device = nullptr;
    std::unique_ptr<CTestPage> page;
    int ended = 0;
};

}  // namespace capture_ui_test
