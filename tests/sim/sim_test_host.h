#pragma once
// The host end of a simulated sensor's terminal, read and written raw, for tests of the sensor
// without the device library.
#include <optional>
#include <string>

#include "SimulatedSensor.h"
#include "TestWaits.h"

namespace sim_test {

using quenta_sim::Bytes;

class Host {
public:
    explicit Host(const std::string& devicePath);
    ~Host();
    bool isOpen() const { return m_fd >= 0; }
    void write(const Bytes& bytes);
    void request(uint16_t word, const Bytes& payload = {});
    // Reads until count bytes arrived (or the deadline); returns what came.
    Bytes readAtLeast(size_t count, int timeoutMs = 5000);
    // Reads until a command frame with the word arrives; its data, or nothing by the deadline.
    // Every byte read on the way is kept in received().
    std::optional<Bytes> awaitFrame(uint16_t word, int timeoutMs = 3000);
    // Status of the acknowledgement of word, or nothing.
    std::optional<uint16_t> ackStatus(uint16_t requestWord, int timeoutMs = 3000);
    // True when reading fails (the terminal vanished) before the deadline.
    bool awaitHangUp(int timeoutMs = 5000);
    Bytes& received() { return m_received; }
    // Enters command mode and checks the acknowledgement.
    bool enterCommandMode();

private:
    bool readSome(int timeoutMs);

    int m_fd = -1;
    Bytes m_received;
    size_t m_scanFrom = 0;
};

using quenta_test::WaitUntil;

// Report frames (header F4 F3 F2 F1) cut from bytes, whole frames only, in order.
std::vector<Bytes> reportFrames(const Bytes& bytes);

}  // namespace sim_test
