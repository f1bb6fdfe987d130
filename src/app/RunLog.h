#pragma once
// What the debug log records about the run beyond the pages' own lines: the facts a problem
// report needs first (once the log is open), each connect and disconnect, and every message box
// the user is shown.
#include <QObject>
#include <string>
#include <vector>

#include "RadarConnection.h"

struct StartupFacts {
    std::string program;           // "quenta-tool 1.0.0"
    std::string qt;                // the Qt it runs on and the one it was built with
    std::string system;            // operating system, kernel, processor
    std::string executableFolder;
    std::string runtimeFiles;      // where the skins are looked up
    std::string programFolder;     // settings, logs and data
    std::string settingsFile;
    std::string language;          // the setting, the language it names and the texts chosen
    std::vector<std::string> ports;
    std::string simulatedSensor;   // empty without --simulate
};

StartupFacts CollectStartupFacts();
std::vector<std::string> StartupLogLines(const StartupFacts& facts);
// Collects the facts and writes their lines to the debug output.
void WriteStartupLog();

// Told by main() which port its simulated sensor serves, for the start-up lines.
void SetSimulatedSensorForLog(const std::string& devicePath, int portNumber);

// A port as the log shows it: its entry text, and the adapter's USB identity when it has one
// ("COM3 /dev/ttyUSB0 CP2102 (USB 10c4:ea60, serial 0001, Silicon Labs)").
std::string DescribePortForLog(const PortEntry& port);

// One line per connect or disconnect: port, baud and, once connected, the sensor's firmware
// version and serial number (read from device).
void LogConnectOutcome(const ConnectOutcome& outcome, const SerialSettings& serial, KORVEL_RADAR_DEVICE device);

// While it lives, every message box the application shows is also written to the debug output
// with its caption and text.
class CMessageBoxLog : public QObject {
public:
    explicit CMessageBoxLog(QObject* parent = nullptr);
    ~CMessageBoxLog() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
