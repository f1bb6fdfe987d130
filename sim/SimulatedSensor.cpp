/*
 * Public face of the simulated sensor: each call is passed on to Impl or reads and changes Impl's
 * fields directly. Where it touches the shared handlers, configuration, capture and request log
 * itself, it holds Impl's recursive mutex, because the sensor thread works on the same data.
 * Getters return copies, so a result stays valid but does not follow later changes.
 */
#include "SimulatedSensor.h"

#include "SimProcedures.h"
#include "sim_internal.h"

namespace quenta_sim {

using Lock = std::lock_guard<std::recursive_mutex>;

SimulatedSensor::SimulatedSensor(SimConfig config) : m_impl(std::make_unique<Impl>(std::move(config))) {
    // Built-in commands go in first: a later handler for the same word and personality replaces an
    // earlier one, so a registered procedure can take over a built-in command.
    installCoreCommands(*this);
    if (m_impl->m_config.installRegisteredProcedures) installRegisteredProcedures(*this);
}

// The sensor is stopped while Impl still exists; the member is destroyed only after this body.
SimulatedSensor::~SimulatedSensor() { m_impl->stop(); }

bool SimulatedSensor::start() { return m_impl->start(); }
void SimulatedSensor::stop() { m_impl->stop(); }
bool SimulatedSensor::running() const { return m_impl->m_running; }

std::string SimulatedSensor::devicePath() const {
    // The path can change while the sensor runs, since a replug brings a new terminal, so it is
    // copied under the lock.
    Lock lock(m_impl->m_mutex);
    return m_impl->m_devicePath;
}

std::string SimulatedSensor::lastError() const {
    Lock lock(m_impl->m_mutex);
    return m_impl->m_lastError;
}

void SimulatedSensor::addHandler(uint16_t word, Handler handler, Personality personality) {
    Lock lock(m_impl->m_mutex);
    m_impl->m_handlers[{personality, word}] = std::move(handler);
}

void SimulatedSensor::removeHandler(uint16_t word, Personality personality) {
    Lock lock(m_impl->m_mutex);
    // Erasing does not bring back a handler that this one had replaced, built-in commands
    // included.
    m_impl->m_handlers.erase({personality, word});
}

void SimulatedSensor::setFaults(const Faults& faults) {
    Lock lock(m_impl->m_mutex);
    // The whole set is replaced, not merged: a field left at its default in faults switches that
    // fault off.
    m_impl->m_config.faults = faults;
}

void SimulatedSensor::setParameter(uint16_t id, uint32_t value) { m_impl->setParameter(id, value); }

void SimulatedSensor::setScenario(Scenario scenario) {
    Lock lock(m_impl->m_mutex);
    // A report fixed by setReport stays set; only clearReport drops it here.
    m_impl->m_config.scenario = scenario;
}

void SimulatedSensor::setReport(const Report& report) {
    Lock lock(m_impl->m_mutex);
    m_impl->m_fixedReport = report;
}

void SimulatedSensor::clearReport() {
    Lock lock(m_impl->m_mutex);
    m_impl->m_fixedReport.reset();
}

void SimulatedSensor::sendRaw(const Bytes& bytes) { m_impl->sendBytes(bytes); }
void SimulatedSensor::post(std::function<void(SimContext&)> fn) { m_impl->post(std::move(fn)); }
void SimulatedSensor::vanish() { m_impl->vanish(); }
void SimulatedSensor::unplug(int forMs) { m_impl->unplug(forMs); }
int SimulatedSensor::replugCount() const { return m_impl->replugCount(); }

void SimulatedSensor::setSerialNumber(const std::string& serialNumber) {
    Lock lock(m_impl->m_mutex);
    m_impl->m_config.serialNumber = serialNumber;
}

void SimulatedSensor::markCapture() {
    Lock lock(m_impl->m_mutex);
    m_impl->m_capturing = true;
    // Bytes recorded since an earlier mark are discarded, so each mark starts from an empty
    // capture.
    m_impl->m_capture.clear();
}

Bytes SimulatedSensor::captured() const {
    Lock lock(m_impl->m_mutex);
    return m_impl->m_capture;
}

uint32_t SimulatedSensor::mode() const { return m_impl->mode(); }
bool SimulatedSensor::inCommandMode() const { return m_impl->inCommandMode(); }
Personality SimulatedSensor::personality() const { return m_impl->personality(); }

std::optional<uint32_t> SimulatedSensor::parameter(uint16_t id) const {
    Lock lock(m_impl->m_mutex);
    // One lock spans the test and the read, so the id cannot change between them; an unknown id
    // gives nullopt instead of a made-up value.
    if (!m_impl->hasParameter(id)) return std::nullopt;
    return m_impl->parameter(id);
}

uint64_t SimulatedSensor::reportFramesSent() const {
    Lock lock(m_impl->m_mutex);
    return m_impl->m_reportFramesSent;
}

uint64_t SimulatedSensor::reportTicks() const {
    Lock lock(m_impl->m_mutex);
    return m_impl->m_reportTicks;
}

uint64_t SimulatedSensor::replayPosition() const {
    Lock lock(m_impl->m_mutex);
    return m_impl->m_replayPosition;
}

std::vector<Request> SimulatedSensor::receivedRequests() const {
    Lock lock(m_impl->m_mutex);
    return {m_impl->m_received.begin(), m_impl->m_received.end()};
}

std::vector<uint16_t> SimulatedSensor::receivedWords() const {
    Lock lock(m_impl->m_mutex);
    std::vector<uint16_t> words;
    for (const Request& r : m_impl->m_received) words.push_back(r.word);
    return words;
}

void SimulatedSensor::clearReceived() {
    Lock lock(m_impl->m_mutex);
    m_impl->m_received.clear();
}

}  // namespace quenta_sim
