#pragma once
// The simulated sensor: the sensor side of the link protocol on a pseudo-terminal. The host opens
// devicePath() like a serial port. The sensor runs in its own thread; every handler, timer and
// report is executed there, one at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace quenta_sim {

using Bytes = std::vector<uint8_t>;

enum class Scenario { EmptyRoom, Walking, SittingStill };

struct ReplayRecording;  // SimReplay.h

// Which program the sensor runs. In Bootloader only handlers registered for it answer, command
// mode does not exist (0x00FF is ignored) and no report output is produced.
enum class Personality { Application, Bootloader };

// Output modes (command 0x0012, id 0).
enum : uint32_t { kModeDataTransfer = 0, kModeEngineering = 4, kModeFunction = 100 };

struct Faults {
    bool silent = false;                  // no acknowledgement at all (mode output goes on)
    int damagedTailerEvery = 0;           // every Nth report frame gets a broken tailer; 0 off
    int noiseBytesBetweenFrames = 0;      // random bytes after each report frame
    std::set<uint16_t> refusedWords;      // acknowledged with refuseStatus, the request is not run
    uint16_t refuseStatus = 0x0001;
    std::set<uint16_t> ignoredWords;      // never acknowledged
    std::set<uint16_t> malformedAckWords; // acknowledgement data one byte short
    std::map<uint16_t, int> lateAckMs;    // acknowledgement of the word delayed by this many ms
};

struct SimConfig {
    int baud = 115200;                    // wire rate used when paced
    bool paced = false;                   // deliver bytes at baud / 10 bytes per second
    double reportRate = 7.0;              // report frames per second
    Scenario scenario = Scenario::EmptyRoom;
    bool powerInterference = false;       // parameter 0x0005 = (kHz << 16) | 2
    uint16_t interferenceKHz = 50;
    uint16_t writeBufferMax = 64;         // largest request frame the application accepts
    uint16_t bootloaderPacketLimit = 256; // for the bootloader procedure's own use
    uint32_t initialMode = kModeFunction; // output mode after power-on
    std::string version = "v1.0.2";
    std::string serialNumber = "QS2412000001";
    uint32_t seed = 1;
    bool installRegisteredProcedures = true;  // apply every procedure of the static registry
    Faults faults;
    // A recording in place of the scenario: in engineering mode its frames are sent as recorded,
    // one per report tick at reportRate x replaySpeed, from where the last engineering output
    // stopped; the other modes report the state of the frame due next. At the end the output
    // stops, or starts again from the first frame with replayLoop.
    std::shared_ptr<const ReplayRecording> replay;
    double replaySpeed = 1.0;
    bool replayLoop = false;
    // When set, a symbolic link to the terminal (an existing link is replaced, nothing else is):
    // it follows the sensor across unplug() as a USB adapter's device name does.
    std::string linkPath;
};

// Content of one engineering report frame.
struct Report {
    uint8_t state = 0;                    // low nibble target state, high nibble flags
    uint16_t rangeCm = 0;
    int32_t motion[16] = {};
    int32_t motionless[16] = {};
};

struct Request {
    uint16_t word = 0;
    Bytes payload;
};

// What a handler sees of the sensor. Only valid on the sensor thread (inside handlers and timers).
class SimContext {
public:
    virtual ~SimContext() = default;
    // Acknowledgement of requestWord: word | 0x0100 with status then data. The faults of the
    // word (refused, ignored, malformed, late, silent) apply here.
    virtual void ack(uint16_t requestWord, uint16_t status, const Bytes& data = {}) = 0;
    // A command frame (FD FC FB FA ... 04 03 02 01) with any word, e.g. an unsolicited result.
    virtual void sendFrame(uint16_t word, const Bytes& data) = 0;
    virtual void sendBytes(const Bytes& bytes) = 0;
    // Runs fn on the sensor thread after delayMs; returns an id for cancel.
    virtual int schedule(int delayMs, std::function<void()> fn) = 0;
    virtual void cancel(int timerId) = 0;

    virtual bool hasParameter(uint16_t id) const = 0;
    virtual uint32_t parameter(uint16_t id) const = 0;
    virtual void setParameter(uint16_t id, uint32_t value) = 0;  // adds unknown ids

    virtual Personality personality() const = 0;
    // Bootloader: command mode ends, output stops; baud becomes the pacing rate (0 keeps it).
    // Application: a restart, output mode back to the initial mode, command mode off.
    virtual void setPersonality(Personality personality, int baud = 0) = 0;
    virtual uint32_t mode() const = 0;
    virtual void setMode(uint32_t mode) = 0;
    virtual bool inCommandMode() const = 0;
    virtual void setCommandMode(bool on) = 0;
    virtual const SimConfig& config() const = 0;
    // Seeded from SimConfig::seed; use it for every random choice so runs repeat.
    virtual std::mt19937& random() = 0;
};

// Runs on the sensor thread with the sensor's state locked: it must not block (use
// SimContext::schedule to answer later).
using Handler = std::function<void(SimContext& ctx, const Request& request)>;

class SimulatedSensor {
public:
    explicit SimulatedSensor(SimConfig config = {});
    ~SimulatedSensor();  // stops
    SimulatedSensor(const SimulatedSensor&) = delete;
    SimulatedSensor& operator=(const SimulatedSensor&) = delete;

    // Opens the pseudo-terminal and starts the sensor thread. False (with lastError) on failure.
    bool start();
    void stop();
    bool running() const;
    std::string devicePath() const;  // the slave side, e.g. /dev/pts/7
    std::string lastError() const;

    // Handlers: one per (personality, word); a later one replaces an earlier one, including the
    // built-in commands. In Application a request other than 0x00FF/0x00FE outside command mode
    // is ignored before any handler runs; a word without a handler is refused with status 1 in
    // Application and ignored in Bootloader. Callable before and after start().
    void addHandler(uint16_t word, Handler handler, Personality personality = Personality::Application);
    void removeHandler(uint16_t word, Personality personality = Personality::Application);

    // Changes while running; applied on the sensor thread.
    void setFaults(const Faults& faults);
    void setParameter(uint16_t id, uint32_t value);
    void setScenario(Scenario scenario);
    // Fixed content for every following report frame; clearReport() returns to the scenario.
    void setReport(const Report& report);
    void clearReport();
    // Bytes sent to the host as they are (after whatever is queued).
    void sendRaw(const Bytes& bytes);
    // Runs fn on the sensor thread with its context (for scripted procedures in tests).
    void post(std::function<void(SimContext&)> fn);
    // Closes the master side now: the host sees its port vanish. The terminal's number stays
    // taken until stop(), so no other sensor appears under the old path.
    void vanish();
    // Pulls the plug: the terminal and the link path disappear now; after forMs a new terminal
    // appears (at the link path, when one is set) with the sensor freshly powered: initial output
    // mode, no command mode, application running. Parameters and identity are kept.
    void unplug(int forMs);
    // The serial number reported from the next request on (e.g. a different sensor at the replug).
    void setSerialNumber(const std::string& serialNumber);
    // Completed replugs since start().
    int replugCount() const;

    // Observation (any thread).
    void markCapture();           // starts (or restarts) recording the bytes sent to the host
    Bytes captured() const;       // every byte written to the host since markCapture()
    uint32_t mode() const;
    bool inCommandMode() const;
    Personality personality() const;
    std::optional<uint32_t> parameter(uint16_t id) const;
    uint64_t reportFramesSent() const;  // engineering and data-transfer frames
    uint64_t reportTicks() const;       // turns of the report clock, whatever they sent
    uint64_t replayPosition() const;    // index of the recorded frame due next
    std::vector<Request> receivedRequests() const;  // every well-formed request, answered or not
    std::vector<uint16_t> receivedWords() const;
    void clearReceived();

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// Encodes an engineering report payload (131 bytes) and a whole frame (141 bytes).
Bytes encodeReportPayload(const Report& report);
Bytes encodeReportFrame(const Report& report);
// The short frame of data-transfer mode (L = 3: state, range).
Bytes encodeShortReportFrame(uint8_t state, uint16_t rangeCm);
// A command frame as the host or the sensor sends it.
Bytes encodeCommandFrame(uint16_t word, const Bytes& data);

}  // namespace quenta_sim
