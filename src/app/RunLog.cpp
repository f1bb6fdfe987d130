/*
 * Writes what happens in a run to the debug output as single lines. At start-up,
 * CollectStartupFacts gathers the facts, StartupLogLines turns them into text and WriteStartupLog
 * sends them out. The simulated sensor's port is kept in a shared note, so it has to be set before
 * the facts are collected to appear among them. Later, LogConnectOutcome is handed each result,
 * while CMessageBoxLog listens to the application's events by itself.
 */
#include "RunLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QSerialPortInfo>
#include <QSysInfo>
#include <mutex>

#include "AppConfig.h"
#include "Korvel_Common.h"
#include "StringTable.h"

namespace {

// Written by SetSimulatedSensorForLog and read by CollectStartupFacts, both holding the mutex.
struct SimulatedSensorNote {
    std::mutex mutex;
    std::string text;
};

SimulatedSensorNote& SimulatedSensor() {
    static SimulatedSensorNote note;
    return note;
}

// Message texts may span lines; the log keeps one line per event.
std::string OneLine(QString text) {
    // The pair goes first, or "a\r\nb" would end up with two spaces instead of one.
    text.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
    return text.toStdString();
}

const char* IconName(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Critical: return "error";
    case QMessageBox::Warning: return "warning";
    case QMessageBox::Question: return "question";
    default: return "note";
    }
}

// Port 3 on /dev/ttyUSB0 gives "COM3 /dev/ttyUSB0"; a number with no known device gives just
// "COM3".
std::string PortText(const SerialSettings& serial) {
    if (serial.port == kNoPort)
        return "no port";
    const std::string device = GetSerialPortDeviceByNumber(serial.port);
    return "COM" + std::to_string(serial.port) + (device.empty() ? "" : " " + device);
}

}  // namespace

void SetSimulatedSensorForLog(const std::string& devicePath, int portNumber) {
    std::lock_guard<std::mutex> lock(SimulatedSensor().mutex);
    // An empty path clears the note, and StartupLogLines then leaves the line out.
    SimulatedSensor().text = devicePath.empty() ? "" : "COM" + std::to_string(portNumber) + " " + devicePath;
}

std::string DescribePortForLog(const PortEntry& port) {
    const std::string device = GetSerialPortDeviceByNumber(port.number);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // The adapter is found by its exact device path. A port without a known device, or an
        // adapter without a vendor id, falls through to the plain entry text.
        if (device.empty() || info.systemLocation().toStdString() != device || !info.hasVendorIdentifier())
            continue;
        // The ids are padded to four hex digits: a vendor id of 1027 prints as 0403.
        std::string usb = QString::asprintf("USB %04x:%04x", info.vendorIdentifier(), info.productIdentifier())
                              .toStdString();
        if (!info.serialNumber().isEmpty())
            usb += ", serial " + info.serialNumber().toStdString();
        if (!info.manufacturer().isEmpty())
            usb += ", " + info.manufacturer().toStdString();
        return port.text + " (" + usb + ")";
    }
    return port.text;
}

StartupFacts CollectStartupFacts() {
    StartupFacts facts;
    const std::string name = QCoreApplication::applicationName().isEmpty()
                                 ? std::string("quenta-tool")
                                 : QCoreApplication::applicationName().toStdString();
    facts.program = name + " " + QCoreApplication::applicationVersion().toStdString();
    // qVersion() is the library loaded at run time, QT_VERSION_STR the headers compiled against;
    // the two can differ.
    facts.qt = std::string(qVersion()) + " (built with " QT_VERSION_STR ")";
    facts.system = (QSysInfo::prettyProductName() + ", kernel " + QSysInfo::kernelVersion() + ", " +
                    QSysInfo::currentCpuArchitecture())
                       .toStdString();
    facts.executableFolder = GetExecutableFolder();
    facts.runtimeFiles = GetRuntimeFilesFolder();
    CBaseStringW programFolder;
    GetProgramPathW(0, programFolder);
    facts.programFolder = programFolder;
    facts.settingsFile = GetAppConfigPath();
    const std::string setting = GetAppConfigRoot().GetAttributeValue("Language").value_or("");
    // The raw setting stands beside the language it resolves to and the texts in use, so a
    // disagreement between them shows in the log.
    facts.language = "setting \"" + setting + "\", " + ResolveUiLanguage(setting) + ", " +
                     (IsChineseUi() ? "Chinese" : "English") + " texts";
    for (const PortEntry& port : EnumeratePorts())
        facts.ports.push_back(DescribePortForLog(port));
    // Taken only now, so the port listing above runs without holding the mutex.
    std::lock_guard<std::mutex> lock(SimulatedSensor().mutex);
    facts.simulatedSensor = SimulatedSensor().text;
    return facts;
}

// Works from the facts alone and asks nothing of the system, so made-up facts give predictable
// lines.
std::vector<std::string> StartupLogLines(const StartupFacts& facts) {
    std::vector<std::string> lines = {
        "Program: " + facts.program,
        "Qt: " + facts.qt,
        "System: " + facts.system,
        "Executable folder: " + facts.executableFolder,
        "Run-time files: " + facts.runtimeFiles,
        "Program folder: " + facts.programFolder,
        "Settings file: " + facts.settingsFile,
        "Language: " + facts.language,
    };
    if (facts.ports.empty())
        lines.push_back("Serial ports: none found");
    for (const std::string& port : facts.ports)
        lines.push_back("Serial port: " + port);
    if (!facts.simulatedSensor.empty())
        lines.push_back("Simulated sensor: " + facts.simulatedSensor);
    return lines;
}

void WriteStartupLog() {
    // The line is passed as an argument, not as the format, so a percent sign in a path is printed
    // as it is.
    for (const std::string& line : StartupLogLines(CollectStartupFacts()))
        DbgOutputA(2, "%s\r\n", line.c_str());
}

// Uses device only for the Connected kind; the other kinds return from the switch before it is
// read.
void LogConnectOutcome(const ConnectOutcome& outcome, const SerialSettings& serial, KORVEL_RADAR_DEVICE device) {
    const std::string port = PortText(serial);
    const unsigned baud = serial.baud;
    switch (outcome.kind) {
    case ConnectOutcome::Kind::Disconnected:
        DbgOutputA(2, "Disconnect %s: %s\r\n", port.c_str(),
                   outcome.functionModeFailed ? "the sensor refused function mode" : "done");
        return;
    case ConnectOutcome::Kind::NoPort: DbgOutputA(2, "Connect: no port chosen\r\n"); return;
    case ConnectOutcome::Kind::OpenFailed:
        DbgOutputA(2, "Connect %s at %u baud: the port did not open\r\n", port.c_str(), baud);
        return;
    case ConnectOutcome::Kind::PortInUse:
        DbgOutputA(2, "Connect %s: the port is in use by another program\r\n", port.c_str());
        return;
    case ConnectOutcome::Kind::Connected: break;
    }
    // The version was read at the open, but the serial number is read from the device here, so the
    // link must still be up. The temporary identity lives until the call ends, which keeps its
    // c_str() valid.
    DbgOutputA(2, "Connect %s at %u baud: connected, version %s, serial number %s%s\r\n", port.c_str(), baud,
               outcome.version.c_str(), ReadSensorIdentity(device).serialNumber.c_str(),
               outcome.dataTransferModeFailed ? ", data-transfer mode refused" : "");
}

CMessageBoxLog::CMessageBoxLog(QObject* parent) : QObject(parent) {
    // A filter on the application object sees events before the objects they are meant for, so
    // boxes need no registration.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

CMessageBoxLog::~CMessageBoxLog() {
    // The application object may be gone before this one.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool CMessageBoxLog::eventFilter(QObject* watched, QEvent* event) {
    // The event type is checked first because every event passes through here. A box that is
    // hidden and shown again is logged again.
    if (event->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && box->isWindow())
            DbgOutputA(2, "Message box (%s) \"%s\": %s\r\n", IconName(box->icon()),
                       OneLine(box->windowTitle()).c_str(), OneLine(box->text()).c_str());
    }
    // The base class returns false, so the event still reaches the box.
    return QObject::eventFilter(watched, event);
}
