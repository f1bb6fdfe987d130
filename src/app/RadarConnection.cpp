/*
 * Drives the sensor session on behalf of the window and turns its results into a ConnectOutcome.
 * Create must come first, because the session it makes carries every later connect and disconnect;
 * without one, connecting reports OpenFailed. One entry point serves both directions and picks by
 * the session's present state. Settings pass through caller-supplied reader and writer functions,
 * so the settings document itself is not touched here.
 */
#include "RadarConnection.h"

#include "Korvel_Common.h"

namespace {

template <class T>
void ReadSetting(const SettingReader& read, const char* name, int type, T& into) {
    const std::optional<std::string> text = read(name);
    if (!text || text->empty())
        return;
    DigtalStringToValueA(text->c_str(), int(text->size()), &into, type);
}

}  // namespace

void LoadSerialSettings(const SettingReader& read, SerialSettings& serial, ParameterSet& params) {
    ReadSetting(read, "BaudRate", 5, serial.baud);
    ReadSetting(read, "ByteSize", 5, serial.byteSize);
    ReadSetting(read, "ParityMode", 5, serial.parity);
    ReadSetting(read, "StopBits", 5, serial.stopBits);
    ReadSetting(read, "DataType", 6, params.DataType);
}

void WriteSerialSettings(const IntegerSettingWriter& write, const SerialSettings& serial) {
    write("BaudRate", int64_t(serial.baud));
}

std::vector<PortEntry> EnumeratePorts() {
    CPtrListCtrl names;
    EnumSerialPortNameW(names);
    std::vector<PortEntry> ports;
    ports.reserve(names.size());
    // Each entry holds its own copy of the text, so the names can be released after the loop.
    for (const std::string& name : names)
        ports.push_back({name, ParseSerialPortNumber(name)});
    FreeSerialPortNameA(names);
    return ports;
}

uint32_t BaudFromText(const std::string& text) {
    int64_t value = 0;
    DigtalStringToValueA(text.c_str(), int(text.size()), &value, 5);
    // The narrowing wraps instead of clamping: a parsed -1 becomes 4294967295.
    return uint32_t(value);
}

// Teardown may already have run; resetting an empty pointer does nothing.
CRadarConnection::~CRadarConnection() { Teardown(); }

bool CRadarConnection::Create(IRadarDeviceListener* listener) {
    // A repeated call keeps the existing session, and the listener passed with it is ignored.
    if (m_session)
        return true;
    m_session = std::make_unique<SensorSession>();
    m_session->SetListener(listener);
    return true;
}

bool CRadarConnection::IsConnected() const { return m_session && m_session->IsConnected(); }

ConnectOutcome CRadarConnection::ConnectOrDisconnect(IConnectionPages& pages) {
    ConnectOutcome outcome;
    if (IsConnected()) {
        outcome.kind = ConnectOutcome::Kind::Disconnected;
        pages.OnDisconnecting();
        outcome.functionModeFailed = Disconnect() == 0;
        return outcome;
    }
    if (m_serial.port == kNoPort) {
        outcome.kind = ConnectOutcome::Kind::NoPort;
        return outcome;
    }
    if (!m_session) {
        outcome.kind = ConnectOutcome::Kind::OpenFailed;
        return outcome;
    }
    // The callback holds pages by reference, so it may be used only while this call lasts.
    const ConnectResult connected = m_session->Connect(m_serial, m_params, [&pages] { pages.OnParameterSetRead(); });
    if (!connected.Connected()) {
        // The failed attempt's cause is asked of the device; whatever is not "in use" counts as
        // OpenFailed.
        outcome.kind = Korvel_Interface_RadarDevice_Serial_GetOpenError(m_session->Device()) == RADAR_OPEN_IN_USE
                           ? ConnectOutcome::Kind::PortInUse
                           : ConnectOutcome::Kind::OpenFailed;
        return outcome;
    }
    outcome.kind = ConnectOutcome::Kind::Connected;
    // A refused closing leaves the sensor in command mode: as much a failure as the mode itself.
    outcome.dataTransferModeFailed = !connected.dataTransferMode || !connected.leaveCommandMode;
    outcome.version = connected.identity.version;
    return outcome;
}

int CRadarConnection::Disconnect() {
    // Without a session the answer is 0, the same as a refused function mode.
    if (!m_session)
        return 0;
    return m_session->Disconnect().First() ? 1 : 0;
}

// The session removes the listener before the sequence, so no disconnect event reaches a window
// that is going away.
void CRadarConnection::Teardown() { m_session.reset(); }
