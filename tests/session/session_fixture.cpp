/*
 * Brings a simulated sensor and its session up and down around a test, with the program path
 * pointing to a temporary folder meanwhile.
 */
#include "session_fixture.h"

#include "Korvel_Common.h"
#include "TestWaits.h"

namespace session_test {

void SessionFixture::SetUp() { SetProgramPathOverride(home.path().toStdString()); }

void SessionFixture::TearDown() {
    // The session must go before the sensor stops, because a session let go while connected still
    // sends requests to return the sensor to function mode.
    session.reset();
    if (m_sensor) {
        UnregisterSerialPortPath(m_sensor->devicePath());
        m_sensor->stop();
    }
    SetProgramPathOverride("");
}

void SessionFixture::StartSensor(quenta_sim::SimConfig config) {
    m_sensor = std::make_unique<quenta_sim::SimulatedSensor>(std::move(config));
    ASSERT_TRUE(m_sensor->start()) << m_sensor->lastError();
    settings.port = RegisterSerialPortPath(m_sensor->devicePath(), "simulated sensor");
    ASSERT_GT(settings.port, 0);
    session = std::make_unique<SensorSession>();
}

bool SessionFixture::Unplug() {
    m_sensor->vanish();
    return quenta_test::WaitUntil([this] { return !session->IsConnected(); }, 10000);
}

}  // namespace session_test
