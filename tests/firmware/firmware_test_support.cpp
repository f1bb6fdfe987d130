/*
 * Gives each firmware test a running simulated sensor, a registered port number for it and a
 * session set to that port. SetUp points the program path at a temporary folder and calls
 * StartSensor, which a test may call again to swap the sensor. The simulator applies changes on
 * its own time, so the helpers post a change and then wait for it to show.
 */
#include "firmware_test_support.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <random>

#include "Korvel_Common.h"
#include "upgrade_test_support.h"

namespace fwtest {

bool RecordingView::HasLog(const std::string& text) const {
    std::lock_guard lock(mutex);
    return std::find(logs.begin(), logs.end(), text) != logs.end();
}

std::string RecordingView::Label(FirmwareLabel label) const {
    std::lock_guard lock(mutex);
    auto it = labels.find(label);
    return it == labels.end() ? std::string() : it->second;
}

void SensorFixture::SetUp() {
    testsupport::EnsureCoreApplication();
    ASSERT_TRUE(home.isValid());
    SetProgramPathOverride(home.path().toStdString());
    StartSensor();
}

void SensorFixture::TearDown() {
    // The session goes before the sensor whose port it uses. The null check matters because gtest
    // runs TearDown even after a fatal failure in SetUp.
    session.reset();
    if (sensor) {
        UnregisterSerialPortPath(sensor->devicePath());
        sensor->stop();
    }
}

void SensorFixture::StartSensor(quenta_sim::SimConfig config, quenta_sim::BootloaderOptions options) {
    session.reset();
    // The path must be unregistered while the old sensor still exists, because it is read from
    // that object.
    if (sensor)
        UnregisterSerialPortPath(sensor->devicePath());
    sensor = std::make_unique<quenta_sim::SimulatedSensor>(std::move(config));
    quenta_sim::setBootloaderOptions(*sensor, options);
    ASSERT_TRUE(sensor->start()) << sensor->lastError();
    port = RegisterSerialPortPath(sensor->devicePath(), "simulated sensor");
    ASSERT_GT(port, 0);
    session = std::make_unique<CFirmwareSession>();
    FirmwareSerialSettings settings;
    settings.port = port;
    session->SetSerialSettings(settings);
}

void SensorFixture::EnterBootloader(int baud) {
    sensor->post([baud](quenta_sim::SimContext& ctx) { ctx.setPersonality(quenta_sim::Personality::Bootloader, baud); });
    WaitForPersonality(quenta_sim::Personality::Bootloader);
}

void SensorFixture::WaitForPersonality(quenta_sim::Personality personality) {
    quenta_test::WaitUntil([&] { return sensor->personality() == personality; });
    // A failed assertion here ends this helper, not the test that called it.
    ASSERT_EQ(sensor->personality(), personality);
}

std::string SensorFixture::WriteImage(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = home.filePath(QString::fromStdString(name)).toStdString();
    EXPECT_TRUE(testsupport::WriteAll(path, bytes));
    return path;
}

int SensorFixture::CurrentTerminalBaud() const {
    const int fd = ::open(sensor->devicePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    termios t{};
    const int rc = ::tcgetattr(fd, &t);
    ::close(fd);
    if (rc != 0)
        return -1;
    switch (cfgetospeed(&t)) {
    case B115200: return 115200;
    case B230400: return 230400;
    case B9600: return 9600;
    // For other rates this is the raw speed_t value, which need not equal the baud number.
    default: return int(cfgetospeed(&t));
    }
}

std::vector<uint8_t> PatternImage(size_t size, uint32_t seed) {
    // The standard fixes the output of mt19937, so the same seed and size give the same bytes on
    // every platform.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

}  // namespace fwtest
