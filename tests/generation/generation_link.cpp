#include "generation_link.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

#include "Korvel_Common.h"

namespace generation_test {

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

SimulatedLink::SimulatedLink(quenta_sim::SimConfig config)
    : m_sensor(std::make_unique<quenta_sim::SimulatedSensor>(std::move(config))) {
    SetProgramPathOverride(m_dir.path().toStdString());
    if (m_sensor->start())
        m_port = RegisterSerialPortPath(m_sensor->devicePath(), "simulated sensor");
    m_device = Korvel_Interface_RadarDevice_Serial_Create();
}

SimulatedLink::~SimulatedLink() {
    Korvel_Interface_RadarDevice_Serial_Destroy(m_device);
    UnregisterSerialPortPath(m_sensor->devicePath());
    m_sensor->stop();
    SetProgramPathOverride("");
}

bool SimulatedLink::Open() {
    return m_port > 0 &&
           Korvel_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_port, 115200, 8, 0, 0, 2, 0, 1, 1, 500, 0);
}

void SimulatedLink::Close() { Korvel_Interface_RadarDevice_Serial_Close(m_device); }

quenta_sim::Bytes ResultFrame(uint16_t outcome, uint16_t word) {
    return quenta_sim::encodeCommandFrame(word, {uint8_t(outcome), uint8_t(outcome >> 8)});
}

}  // namespace generation_test
