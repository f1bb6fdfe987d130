/*
 * Checks the serial link from its stored settings to recovery after a loss. The settings tests
 * pass attributes in and out through callbacks. The sequence tests run one link against a
 * simulated sensor, where ConnectOrDisconnect is a toggle: one call opens the port, reads the
 * parameters, hands them to the pages and starts data transfer, and the next one undoes this. The
 * recovery tests use no device: they feed port lists and time points to CLinkRecovery, whose
 * answers depend on the calls before.
 */
#include <gtest/gtest.h>
#include <map>

#include "LinkRecovery.h"
#include "RadarConnection.h"
#include "SimulatedSensor.h"
#include "SimulatedSensorHost.h"

namespace {

// One set of root attributes and the settings expected from it. A key left out of the map is a
// missing attribute, an empty string one that is present but blank.
struct SettingsCase {
    std::map<std::string, std::string> attributes;
    uint32_t baud;
    int byteSize, parity, stopBits;
    uint32_t dataType;
};

TEST(ShellConnectionSettings, ReadFromRootAttributesWithDefaultsForMissingOrEmpty) {
    // Defaults replace only missing or empty values. Text that is no number gives 0, as "fast"
    // does for the baud rate, "0x10" is read as hexadecimal 16, and 264 becomes 264 - 256 = 8.
    const SettingsCase cases[] = {
        {{}, 115200, 8, 0, 0, 0},
        {{{"BaudRate", ""}, {"ByteSize", ""}, {"DataType", ""}}, 115200, 8, 0, 0, 0},
        {{{"BaudRate", "9600"}, {"ByteSize", "7"}, {"ParityMode", "2"}, {"StopBits", "1"}, {"DataType", "0x10"}},
         9600, 7, 2, 1, 16},
        {{{"BaudRate", "fast"}, {"ByteSize", "264"}}, 0, 8, 0, 0, 0},  // byte size kept in 8 bits
    };
    for (const SettingsCase& c : cases) {
        SerialSettings serial;
        ParameterSet params;
        LoadSerialSettings(
            [&](const char* name) -> std::optional<std::string> {
                auto it = c.attributes.find(name);
                return it == c.attributes.end() ? std::nullopt : std::optional<std::string>(it->second);
            },
            serial, params);
        EXPECT_EQ(serial.baud, c.baud);
        EXPECT_EQ(serial.byteSize, c.byteSize);
        EXPECT_EQ(serial.parity, c.parity);
        EXPECT_EQ(serial.stopBits, c.stopBits);
        EXPECT_EQ(params.DataType, c.dataType);
        // The port is not among the stored attributes, so loading leaves it unset.
        EXPECT_EQ(serial.port, kNoPort);
    }
    std::map<std::string, int64_t> written;
    SerialSettings serial;
    serial.baud = 256000;
    WriteSerialSettings([&](const char* name, int64_t value) { written[name] = value; }, serial);
    // Comparing the whole map also fails if any attribute besides the baud rate is written.
    EXPECT_EQ(written, (std::map<std::string, int64_t>{{"BaudRate", 256000}}));
}

TEST(ShellConnectionSettings, BaudEditTextIsASignedDecimal) {
    // Reading skips leading blanks and stops at the first character that is no digit, so "96oo"
    // gives 96 and "abc" gives 0. A negative number wraps when stored unsigned: -1 becomes
    // 0xFFFFFFFF.
    const std::pair<const char*, uint32_t> cases[] = {
        {"115200", 115200}, {"", 0}, {"abc", 0}, {"96oo", 96}, {" 256000", 256000}, {"-1", 0xFFFFFFFFu}};
    for (const auto& [text, baud] : cases)
        EXPECT_EQ(BaudFromText(text), baud) << text;
}

// Stands in for the window's pages and counts the calls the link makes to them. It holds a
// reference to the sensor, which has to outlive it.
class CountingPages : public IConnectionPages {
public:
    explicit CountingPages(quenta_sim::SimulatedSensor& sensor) : m_sensor(sensor) {}
    void OnParameterSetRead() override {
        ++calls;
        // Sampled inside the callback, because command mode is closed again by the time
        // ConnectOrDisconnect returns.
        inCommandModeThen = m_sensor.inCommandMode();
    }
    void OnDisconnecting() override { ++disconnecting; }
    int calls = 0;
    int disconnecting = 0;
    bool inCommandModeThen = false;

private:
    quenta_sim::SimulatedSensor& m_sensor;
};

class ShellConnectionSequence : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Start()) << host.Error();
        ASSERT_TRUE(link.Create(nullptr));
        // The host is asked for its port number only after it has started.
        link.Serial().port = host.PortNumber();
    }
    quenta_sim::SimulatedSensor& Sensor() { return host.Sensor(); }

    // The order of these members matters: link is built from params and pages from the host's
    // sensor, and destruction runs in reverse, so both go before what they use.
    CSimulatedSensorHost host;
    ParameterSet params;
    CRadarConnection link{params};
    CountingPages pages{host.Sensor()};
};

TEST_F(ShellConnectionSequence, ConnectLeavesDataTransferModeAndDisconnectSwitchesBackBeforeClosing) {
    // Put into the sensor beforehand, so that finding 45 in params proves the value was read over
    // the link.
    Sensor().setParameter(kParamIdDisappearDelay, 45);
    const ConnectOutcome connected = link.ConnectOrDisconnect(pages);
    ASSERT_EQ(connected.kind, ConnectOutcome::Kind::Connected);
    EXPECT_FALSE(connected.dataTransferModeFailed);
    EXPECT_EQ(connected.version, "v1.0.2");
    EXPECT_EQ(params.ObjectDisappearDelayTime, 45u);
    EXPECT_EQ(pages.calls, 1);
    EXPECT_TRUE(pages.inCommandModeThen);  // the pages took the parameters before the mode switch
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeDataTransfer);
    EXPECT_FALSE(Sensor().inCommandMode());

    // Drops the requests of the connect, so the list below holds those of the disconnect alone.
    Sensor().clearReceived();
    const ConnectOutcome disconnected = link.ConnectOrDisconnect(pages);
    EXPECT_EQ(disconnected.kind, ConnectOutcome::Kind::Disconnected);
    EXPECT_FALSE(disconnected.functionModeFailed);
    EXPECT_EQ(pages.disconnecting, 1);
    EXPECT_FALSE(link.IsConnected());
    const std::vector<quenta_sim::Request> sent = Sensor().receivedRequests();
    // Three requests are expected: command mode is opened, the mode is set, and command mode is
    // closed. The assertion stops the test before a shorter list is indexed.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].word, 0x00FF);
    EXPECT_EQ(sent[1].word, 0x0012);
    // The first two bytes are the id and the other four the value with its low byte first, so 100,
    // 0, 0, 0 is 100.
    EXPECT_EQ(sent[1].payload, (quenta_sim::Bytes{0, 0, 100, 0, 0, 0}));  // id 0, function mode
    EXPECT_EQ(sent[2].word, 0x00FE);
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeFunction);
}

TEST_F(ShellConnectionSequence, RefusedModesAreReportedWithoutChangingTheLinkState) {
    quenta_sim::Faults refuse;
    // Refusing this one word fails the mode switch in both directions. The link still opens and
    // closes; only the flag in the outcome tells of the refusal.
    refuse.refusedWords = {0x0012};
    Sensor().setFaults(refuse);
    const ConnectOutcome connected = link.ConnectOrDisconnect(pages);
    ASSERT_EQ(connected.kind, ConnectOutcome::Kind::Connected);
    EXPECT_TRUE(connected.dataTransferModeFailed);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(connected.version, "v1.0.2");

    const ConnectOutcome disconnected = link.ConnectOrDisconnect(pages);
    EXPECT_EQ(disconnected.kind, ConnectOutcome::Kind::Disconnected);
    EXPECT_TRUE(disconnected.functionModeFailed);
    EXPECT_FALSE(link.IsConnected());
}

TEST_F(ShellConnectionSequence, ARefusedClosingOfCommandModeIsAFailureAtConnectAndDisconnect) {
    quenta_sim::Faults refuse;
    // The mode request gets through and only the closing of command mode is refused, so the
    // failure flags are set although the sensor has changed mode.
    refuse.refusedWords = {0x00FE};
    Sensor().setFaults(refuse);
    const ConnectOutcome connected = link.ConnectOrDisconnect(pages);
    ASSERT_EQ(connected.kind, ConnectOutcome::Kind::Connected);
    EXPECT_TRUE(connected.dataTransferModeFailed);
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeDataTransfer);  // the mode itself was taken
    const ConnectOutcome disconnected = link.ConnectOrDisconnect(pages);
    EXPECT_TRUE(disconnected.functionModeFailed);
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeFunction);
}

TEST_F(ShellConnectionSequence, APortHeldByAnotherProgramIsNamedAsInUse) {
    // A second device handle takes the port first, as another program would.
    KORVEL_RADAR_DEVICE other = Korvel_Interface_RadarDevice_Serial_Create();
    ASSERT_EQ(Korvel_Interface_RadarDevice_Serial_OpenByPortNum(other, host.PortNumber(), 115200, 8, 0, 0, 2, 0, 0, 0,
                                                                500, 0),
              1);
    EXPECT_EQ(link.ConnectOrDisconnect(pages).kind, ConnectOutcome::Kind::PortInUse);
    EXPECT_FALSE(link.IsConnected());
    // The link gave up before sending anything over the held port.
    EXPECT_TRUE(Sensor().receivedWords().empty());
    // Destroying the holder frees the port, and the same link then connects without being created
    // again.
    Korvel_Interface_RadarDevice_Serial_Destroy(other);
    EXPECT_EQ(link.ConnectOrDisconnect(pages).kind, ConnectOutcome::Kind::Connected);
}

TEST_F(ShellConnectionSequence, NoPortAndBaudZeroFailWithoutTouchingTheSensor) {
    link.Serial().port = kNoPort;
    EXPECT_EQ(link.ConnectOrDisconnect(pages).kind, ConnectOutcome::Kind::NoPort);
    // The valid port is put back so that the baud rate is the only thing wrong in the second
    // attempt.
    link.Serial().port = host.PortNumber();
    link.Serial().baud = 0;
    EXPECT_EQ(link.ConnectOrDisconnect(pages).kind, ConnectOutcome::Kind::OpenFailed);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(pages.calls, 0);
    EXPECT_TRUE(Sensor().receivedWords().empty());
}

TEST_F(ShellConnectionSequence, TeardownOfAConnectedLinkReturnsTheSensorToFunctionMode) {
    ASSERT_EQ(link.ConnectOrDisconnect(pages).kind, ConnectOutcome::Kind::Connected);
    // Teardown does the switch back to function mode itself, without a disconnect before it, and
    // leaves no device behind.
    link.Teardown();
    EXPECT_EQ(link.Device(), nullptr);
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeFunction);
    link.Teardown();  // a second time is harmless
}

}  // namespace

namespace {

SerialPortDescription UsbPort(const std::string& device, uint16_t vid, uint16_t pid, const std::string& serial) {
    SerialPortDescription port;
    port.device = device;
    port.hasUsbIds = true;
    port.vendorId = vid;
    port.productId = pid;
    port.serialNumber = serial;
    return port;
}

}  // namespace

TEST(LinkRecoveryTest, TheSameAdapterIsKnownByItsPathOrByItsUsbIdentity) {
    const AdapterIdentity lost = AdapterIdentity::Of(UsbPort("/dev/ttyUSB0", 0x10c4, 0xea60, "A1"));
    SerialPortDescription plain;
    // Without USB ids only the path is left to match by.
    plain.device = "/dev/ttyUSB0";
    const struct {
        const char* what;
        SerialPortDescription port;
        bool same;
    } cases[] = {
        {"same path, no ids", plain, true},
        {"renamed, same ids and serial", UsbPort("/dev/ttyUSB3", 0x10c4, 0xea60, "A1"), true},
        {"renamed, other serial", UsbPort("/dev/ttyUSB3", 0x10c4, 0xea60, "B2"), false},
        {"renamed, other product", UsbPort("/dev/ttyUSB3", 0x10c4, 0xea61, "A1"), false},
        {"renamed, no serial reported", UsbPort("/dev/ttyUSB3", 0x10c4, 0xea60, ""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lost.Matches(c.port), c.same) << c.what;
    // An adapter without a serial number of its own is only known by its path.
    const AdapterIdentity anonymous = AdapterIdentity::Of(UsbPort("/dev/ttyUSB0", 0x10c4, 0xea60, ""));
    // Two empty serial numbers do not count as equal, since two adapters of the same model would
    // look alike.
    EXPECT_FALSE(anonymous.Matches(UsbPort("/dev/ttyUSB1", 0x10c4, 0xea60, "")));
}

// Time is passed in as an argument, so the retry delays are tested without waiting. All failures
// are reported at the same now, which makes each delay count from there.
TEST(LinkRecoveryTest, AReturningPortIsTriedAtOnceAndAStayingOneLessAndLessOften) {
    using Clock = CLinkRecovery::Clock;
    const SerialPortDescription port = UsbPort("/dev/ttyUSB0", 1, 2, "S");
    const std::vector<SerialPortDescription> with{port}, without{};
    CLinkRecovery recovery;
    Clock::time_point now = Clock::now();
    recovery.Begin(AdapterIdentity::Of(port), "QS1");
    EXPECT_FALSE(recovery.PortToTry(with, now));  // still listed from before the loss
    EXPECT_FALSE(recovery.PortToTry(without, now));
    ASSERT_TRUE(recovery.PortToTry(with, now));   // it came back
    recovery.AttemptStarted();
    EXPECT_FALSE(recovery.PortToTry(with, now));  // one attempt at a time
    recovery.AttemptFailed(now);
    // After the first failure a port that stays listed has to wait for kFirstRetry; 999 ms is
    // still too early.
    EXPECT_FALSE(recovery.PortToTry(with, now + std::chrono::milliseconds(999)));
    ASSERT_TRUE(recovery.PortToTry(with, now + CLinkRecovery::kFirstRetry));
    recovery.AttemptStarted();
    recovery.AttemptFailed(now);
    // The second failure doubles the wait: one kFirstRetry is no longer enough, two are.
    EXPECT_FALSE(recovery.PortToTry(with, now + CLinkRecovery::kFirstRetry));
    EXPECT_TRUE(recovery.PortToTry(with, now + 2 * CLinkRecovery::kFirstRetry));
    // A listing without the port cancels the wait, so its return is tried at now, with no time
    // passed.
    EXPECT_FALSE(recovery.PortToTry(without, now));
    EXPECT_TRUE(recovery.PortToTry(with, now));  // gone and back: at once again
    recovery.AttemptStarted();
    recovery.AttemptSucceeded();
    EXPECT_FALSE(recovery.Waiting());
    // Success ended the recovery, so going and coming back no longer asks for an attempt.
    EXPECT_FALSE(recovery.PortToTry(without, now));
    EXPECT_FALSE(recovery.PortToTry(with, now));
}
