#include "RadarConnection.h"

#include "Korvel_Common.h"

namespace {

constexpr int kProtocolVersion = 2;
constexpr int kCmdTimeoutMs = 500;
constexpr int kCmdRetryMs = 150;
constexpr int kRequestTimeoutMs = 2000;
constexpr uint16_t kSetModeWord = 0x0012;
constexpr uint32_t kFunctionMode = 100;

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
    for (const std::string& name : names)
        ports.push_back({name, ParseSerialPortNumber(name)});
    FreeSerialPortNameA(names);
    return ports;
}

uint32_t BaudFromText(const std::string& text) {
    int64_t value = 0;
    DigtalStringToValueA(text.c_str(), int(text.size()), &value, 5);
    return uint32_t(value);
}

CRadarConnection::~CRadarConnection() { Teardown(); }

bool CRadarConnection::Create(IRadarDeviceListener* listener) {
    if (m_device)
        return true;
    m_device = Korvel_Interface_RadarDevice_Serial_Create();
    if (!m_device)
        return false;
    m_listener = listener;
    if (listener)
        Korvel_Interface_RadarDevice_Serial_AddRadarDeviceListener(m_device, listener, 0);
    return true;
}

bool CRadarConnection::IsConnected() const {
    return m_device && Korvel_Interface_RadarDevice_IsConnected(m_device);
}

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
    if (!m_device ||
        !Korvel_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_serial.port, int(m_serial.baud),
                                                           m_serial.byteSize, m_serial.parity, m_serial.stopBits,
                                                           kProtocolVersion, 1, 1, 1, kCmdTimeoutMs, kCmdRetryMs)) {
        outcome.kind = ConnectOutcome::Kind::OpenFailed;
        return outcome;
    }
    outcome.kind = ConnectOutcome::Kind::Connected;
    // The open left the sensor in command mode, ready for the parameter reads.
    ReadSetting_RadarOperatorConfig(m_device, m_params);
    pages.OnParameterSetRead();
    outcome.dataTransferModeFailed = Korvel_Interface_RadarDevice_Protocol_SetDataTransferMode(m_device) == 0;
    Korvel_Interface_RadarDevice_StopCmdMode(m_device, kCmdTimeoutMs);
    Korvel_Interface_RadarDevice_GetVersion(m_device, outcome.version);
    return outcome;
}

int CRadarConnection::Disconnect() {
    if (!m_device)
        return 0;
    Korvel_Interface_RadarDevice_StartCmdMode(m_device, kProtocolVersion, kCmdTimeoutMs, kCmdRetryMs);
    const uint16_t ids[] = {0};
    const uint32_t values[] = {kFunctionMode};
    const int result =
        Korvel_Interface_RadarDevice_Protocol_SetParameter(m_device, kSetModeWord, 1, ids, values, kRequestTimeoutMs);
    Korvel_Interface_RadarDevice_StopCmdMode(m_device, kCmdTimeoutMs);
    Korvel_Interface_RadarDevice_Serial_Close(m_device);
    return result;
}

void CRadarConnection::Teardown() {
    if (!m_device)
        return;
    if (m_listener)
        Korvel_Interface_RadarDevice_Serial_DelRadarDeviceListener(m_device, m_listener);
    m_listener = nullptr;
    if (IsConnected())
        Disconnect();
    Korvel_Interface_RadarDevice_Serial_Close(m_device);
    Korvel_Interface_RadarDevice_Serial_Destroy(m_device);
    m_device = nullptr;
}
