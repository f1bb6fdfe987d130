#pragma once
// A sensor session on a simulated sensor over a real pseudo-terminal, in a temporary program folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include "SensorSession.h"
#include "SimulatedSensor.h"

namespace session_test {

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the sensor (once) with config; the settings name its port.
    void StartSensor(quenta_sim::SimConfig config = {});
    quenta_sim::SimulatedSensor& Sensor() { return *m_sensor; }
    std::vector<uint16_t> Words() const { return m_sensor->receivedWords(); }
    // Vanishes the sensor and waits until the session has seen its link go.
    bool Unplug();

    QTemporaryDir home;
    SerialSettings settings;
    std::unique_ptr<SensorSession> session;

private:
    std::unique_ptr<quenta_sim::SimulatedSensor> m_sensor;
};

}  // namespace session_test
