#pragma once
// The main window's link to the sensor without any widget: serial settings, the port list, the
// connect and disconnect sequences and the teardown of the one shared device handle.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <memory>

#include "Korvel_DataProcess.h"
#include "ParameterSet.h"
#include "SensorSession.h"

// Reads a root attribute of the settings document: none when absent (an empty text when empty).
using SettingReader = std::function<std::optional<std::string>(const char* name)>;
using IntegerSettingWriter = std::function<void(const char* name, int64_t value)>;

// Serial settings and "DataType" from the settings; a missing or empty value keeps the default.
void LoadSerialSettings(const SettingReader& read, SerialSettings& serial, ParameterSet& params);
// Only the baud rate is written back.
void WriteSerialSettings(const IntegerSettingWriter& write, const SerialSettings& serial);

struct PortEntry {
    std::string text;  // "COM3 /dev/ttyUSB0 ..."
    int number = kNoPort;
};
std::vector<PortEntry> EnumeratePorts();

// A baud edit's text as a signed decimal; text that is no number gives 0.
uint32_t BaudFromText(const std::string& text);

// What the pages do around the sequences.
class IConnectionPages {
public:
    virtual ~IConnectionPages() = default;
    // Between reading the parameters and switching the sensor's mode.
    virtual void OnParameterSetRead() = 0;
    // Before the disconnect sequence: workers that use the link stop, so the sequence has it alone.
    virtual void OnDisconnecting() = 0;
};

struct ConnectOutcome {
    enum class Kind {
        Disconnected,  // it was connected: the disconnect sequence ran
        Connected,
        NoPort,
        OpenFailed,
        PortInUse,  // another program (or window) holds the port
    };
    Kind kind = Kind::OpenFailed;
    bool functionModeFailed = false;      // Disconnected: function mode or the closing of command mode failed
    bool dataTransferModeFailed = false;  // Connected: that mode or the closing of command mode failed;
                                          // the link stays open all the same
    std::string version;                  // Connected: firmware version read at the open
};

class CRadarConnection {
public:
    explicit CRadarConnection(ParameterSet& params) : m_params(params) {}
    ~CRadarConnection();
    CRadarConnection(const CRadarConnection&) = delete;
    CRadarConnection& operator=(const CRadarConnection&) = delete;

    // Creates the device handle and registers listener (may be null).
    bool Create(IRadarDeviceListener* listener);
    KORVEL_RADAR_DEVICE Device() const { return m_session ? m_session->Device() : nullptr; }
    // The session itself, for a reconnect run off the interface thread; null before Create.
    SensorSession* Session() const { return m_session.get(); }
    bool IsConnected() const;

    SerialSettings& Serial() { return m_serial; }
    const SerialSettings& Serial() const { return m_serial; }

    // Connect/Disconnect: disconnects when connected, else opens the selected port, reads the
    // parameters, lets the pages take them over and puts the sensor into data-transfer mode.
    ConnectOutcome ConnectOrDisconnect(IConnectionPages& pages);
    // Back to function mode, then the port is closed whatever the sensor answered. Nonzero when
    // the sensor accepted the mode.
    int Disconnect();
    // Listener removed, disconnected when connected, handle closed and destroyed.
    void Teardown();

private:
    ParameterSet& m_params;
    SerialSettings m_serial;
    std::unique_ptr<SensorSession> m_session;
};
