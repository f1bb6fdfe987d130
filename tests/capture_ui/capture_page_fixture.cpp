/*
 * Builds what a capture page needs around it, namely a config, a device handle and on request a
 * simulated sensor on a registered port, and drives the page through its own controls. SetUp
 * creates the device that Connect opens and MakePage hands to the page. MakePage must come before
 * LoadFile, which waits on the counter raised by the page's runEnded signal.
 */
#include "capture_page_fixture.h"

#include <QApplication>
#include <QPushButton>

#include <cmath>
#include <fstream>

#include "AppConfig.h"
#include "Korvel_Common.h"
#include "Korvel_DataProcess.h"
#include "SensorOpen.h"

namespace capture_ui_test {

// 20 dB gives 100; 25 dB gives 316, which reads back as 24.997 dB, so comparisons need a
// tolerance. 0 dB and below give 0, and above about 93.3 dB the result no longer fits int32_t.
int32_t EnergyOfDb(double db) { return db > 0 ? int32_t(std::lround(std::pow(10.0, db / 10.0))) : 0; }

std::vector<uint8_t> MakeFrames(int count, const std::function<double(int, int)>& motionDb) {
    std::vector<uint8_t> bytes(size_t(count) * kReportFrameSize);
    RadarReport report;
    for (int i = 0; i < count; ++i) {
        for (int g = 0; g < kRadarGateCount; ++g) {
            report.motionEnergy[g] = EnergyOfDb(motionDb(i, g));
            report.motionlessEnergy[g] = EnergyOfDb(10 + g);
        }
        EncodeReportFrame(report, bytes.data() + size_t(i) * kReportFrameSize);
    }
    return bytes;
}

void CapturePageTest::SetUp() {
    SetProgramPathOverride(home.path().toStdString());
    const char empty[] = "<AppConfig/>";
    GetAppConfig().LoadBuffer(empty, sizeof(empty) - 1);
    device = Korvel_Interface_RadarDevice_Serial_Create();
}

void CapturePageTest::TearDown() {
    // The page was given the device's handle, so it is destroyed before the device. The sensor is
    // null in tests that never connect.
    page.reset();
    Korvel_Interface_RadarDevice_Serial_Destroy(device);
    if (sensor) {
        UnregisterSerialPortPath(sensor->devicePath());
        sensor->stop();
    }
    SetProgramPathOverride("");
}

CTestPage& CapturePageTest::MakePage(const std::map<std::string, std::string>& settings) {
    XMLNode section = GetAppConfigSection("DataProcess");
    // The attributes are set before the page is constructed, so it can start out with them.
    for (const auto& [key, text] : settings)
        section.SetAttributeString(key.c_str(), text);
    page = std::make_unique<CTestPage>();
    page->SetDevice(device);
    page->SetParameterSet(&params);
    page->resize(1000, 600);
    QObject::connect(page.get(), &CDataProcessDlg::runEnded, [this] { ++ended; });
    return *page;
}

bool CapturePageTest::Connect(double reportRate) {
    quenta_sim::SimConfig config;
    config.reportRate = reportRate;
    return Connect(std::move(config));
}

bool CapturePageTest::Connect(quenta_sim::SimConfig config) {
    sensor = std::make_unique<quenta_sim::SimulatedSensor>(config);
    if (!sensor->start())
        return false;
    const int port = RegisterSerialPortPath(sensor->devicePath(), "simulated sensor");
    return port > 0 && OpenSensorPort(device, SerialSettings{port}, OpenHandshake::LeaveCommandMode, kImmediateOpen);
}

std::string CapturePageTest::WriteCapture(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = home.filePath(name).toStdString();
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

bool CapturePageTest::LoadFile(const std::string& path) {
    // Taken before the click, so that a run ending during the click still counts.
    const int target = ended + 1;
    page->chosenFile = QString::fromStdString(path);
    qobject_cast<QPushButton*>(page->Control(CDataProcessDlg::IDC_LOAD))->click();
    return WaitUntil([&] { return ended >= target; });
}

}  // namespace capture_ui_test
