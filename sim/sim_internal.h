#pragma once
// Inner parts of the simulated sensor shared by its source files.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "FrameTags.h"
#include "LittleEndian.h"
#include "SimulatedSensor.h"

namespace quenta_sim {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kAckFlag = 0x0100;

// Little-endian fields appended to out, or read at an offset (0 past the end).
inline void put16(Bytes& out, uint16_t v) { LeWriter(out).U16(v); }
inline void put32(Bytes& out, uint32_t v) { LeWriter(out).U32(v); }
inline uint16_t read16(const Bytes& b, size_t at) { return LeReader(b).U16At(at); }
inline uint32_t read32(const Bytes& b, size_t at) { return LeReader(b).U32At(at); }
constexpr uint16_t kStatusRefused = 0x0001;

// Cuts host requests out of the received bytes; anything that is not a whole command frame
// is skipped one byte at a time, as a real receiver resynchronises.
class RequestParser {
public:
    void append(const uint8_t* data, size_t size) { m_bytes.insert(m_bytes.end(), data, data + size); }
    // Next complete request, with the frame size on the wire.
    std::optional<Request> next(size_t* frameSize);
    void clear() { m_bytes.clear(); }

private:
    Bytes m_bytes;
};

// Report of a scenario for frame number index at the given rate; noise drawn from random.
Report scenarioReport(Scenario scenario, uint64_t index, double reportRate, std::mt19937& random);

// The parameters a sensor starts with.
std::map<uint16_t, uint32_t> initialParameters(const SimConfig& config);
// Installs 0x00FF, 0x00FE, 0x0000, 0x0011, 0x0008, 0x0007 and 0x0012.
void installCoreCommands(SimulatedSensor& sensor);

class SimulatedSensor::Impl final : public SimContext {
public:
    explicit Impl(SimConfig config);
    ~Impl() override;

    // SimContext
    void ack(uint16_t requestWord, uint16_t status, const Bytes& data) override;
    void sendFrame(uint16_t word, const Bytes& data) override;
    void sendBytes(const Bytes& bytes) override;
    int schedule(int delayMs, std::function<void()> fn) override;
    void cancel(int timerId) override;
    bool hasParameter(uint16_t id) const override;
    uint32_t parameter(uint16_t id) const override;
    void setParameter(uint16_t id, uint32_t value) override;
    Personality personality() const override;
    void setPersonality(Personality personality, int baud) override;
    uint32_t mode() const override;
    void setMode(uint32_t mode) override;
    bool inCommandMode() const override;
    void setCommandMode(bool on) override;
    const SimConfig& config() const override { return m_config; }
    std::mt19937& random() override { return m_random; }

    bool start();
    void stop();
    void post(std::function<void(SimContext&)> fn);
    void vanish();
    void unplug(int forMs);
    int replugCount() const { return m_replugs; }

    // Guards every field below; the sensor thread holds it while it runs handlers and timers.
    mutable std::recursive_mutex m_mutex;

    SimConfig m_config;
    std::map<std::pair<Personality, uint16_t>, Handler> m_handlers;
    std::map<uint16_t, uint32_t> m_parameters;
    Personality m_personality = Personality::Application;
    uint32_t m_mode = kModeFunction;
    bool m_commandMode = false;
    int m_paceBaud = 115200;

    std::optional<Report> m_fixedReport;
    uint64_t m_reportIndex = 0;
    uint64_t m_reportFramesSent = 0;
    uint64_t m_reportTicks = 0;
    uint64_t m_replayPosition = 0;
    uint64_t m_functionTicks = 0;
    bool m_targetPresent = false;

    bool m_capturing = false;
    Bytes m_capture;
    std::deque<Request> m_received;

    std::string m_devicePath;
    std::string m_lastError;
    std::atomic<bool> m_running{false};

private:
    struct Timer {
        int id;
        Clock::time_point due;
        std::function<void()> fn;
    };

    void run();
    void runDueTimers();
    void runPosted();
    void readHost();
    void dispatch(const Request& request, size_t frameSize);
    void writeHost();
    void queueOutput(Bytes bytes);
    void reportTick();
    void sendReport();  // one report of the current output mode, unless it is silent now
    void replayTick();
    void sendReportFrame(Bytes frame);
    int scheduleAt(Clock::time_point due, std::function<void()> fn);
    void functionTick();
    void closeFds();
    int pollTimeoutMs();
    void sendAckNow(uint16_t requestWord, Bytes data);

    std::mt19937 m_random;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_master = -1;
    int m_slave = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    bool m_vanished = false;
    bool makeLink();
    void removeLink();
    void replugAfter(int forMs);
    void cancelReplug();

    // The replug waits here; stop() cancels it.
    std::thread m_replugThread;
    std::mutex m_replugMutex;
    std::condition_variable m_replugWake;
    bool m_replugCancelled = false;
    std::atomic<int> m_replugs{0};

    RequestParser m_parser;
    std::deque<Bytes> m_output;
    size_t m_outputOffset = 0;
    size_t m_outputQueued = 0;
    double m_paceCredit = 0.0;
    Clock::time_point m_paceTime;

    std::vector<Timer> m_timers;
    int m_nextTimerId = 1;
    Clock::duration m_reportPeriod = std::chrono::milliseconds(143);
    Clock::time_point m_nextReport;
    std::vector<std::function<void(SimContext&)>> m_posted;
    void wake();
};

}  // namespace quenta_sim
