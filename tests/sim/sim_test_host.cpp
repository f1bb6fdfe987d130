/*
 * Plays the host end of a sensor's terminal: opens it raw and non-blocking, sends command frames
 * and collects what comes back. readSome appends to m_received, and m_scanFrom marks how far
 * awaitFrame has looked, so a frame passed over while waiting for another word is not found by a
 * later wait. Timed reads turn their total time into a fixed deadline on the steady clock.
 * awaitHangUp reads on its own and discards the bytes.
 */
#include "sim_test_host.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace sim_test {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as waiting without end.
int msLeft(Clock::time_point deadline) {
    return int(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

}  // namespace

Host::Host(const std::string& devicePath) {
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test process;
    // O_NONBLOCK leaves the waiting to poll.
    m_fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) return;
    termios tio{};
    tcgetattr(m_fd, &tio);
    // Raw mode switches off echo and newline translation, which would alter binary frames.
    cfmakeraw(&tio);
    tcsetattr(m_fd, TCSANOW, &tio);
}

Host::~Host() {
    if (m_fd >= 0) ::close(m_fd);
}

void Host::write(const Bytes& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + at, bytes.size() - at);
        if (n > 0) at += size_t(n);
        else {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) return;
        }
    }
}

void Host::request(uint16_t word, const Bytes& payload) { write(quenta_sim::encodeCommandFrame(word, payload)); }

bool Host::readSome(int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    uint8_t chunk[4096];
    const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    m_received.insert(m_received.end(), chunk, chunk + n);
    return true;
}

Bytes Host::readAtLeast(size_t count, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Only bytes that arrive during this call count towards count and are returned.
    const size_t start = m_received.size();
    while (m_received.size() - start < count && msLeft(deadline) > 0) readSome(msLeft(deadline));
    return Bytes(m_received.begin() + std::ptrdiff_t(start), m_received.end());
}

std::optional<Bytes> Host::awaitFrame(uint16_t word, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const uint8_t header[4] = {0xFD, 0xFC, 0xFB, 0xFA};
    for (;;) {
        while (m_scanFrom + 10 <= m_received.size()) {
            const uint8_t* p = m_received.data() + m_scanFrom;
            if (!std::equal(header, header + 4, p)) {
                ++m_scanFrom;
                continue;
            }
            // The length covers the word and the data but not the 10 bytes of header, length field
            // and tailer. An acknowledgement with just a status has length 4: 14 bytes in all,
            // with its data at p + 8 and p + 9.
            const size_t length = p[4] | (p[5] << 8);
            // m_scanFrom stays on the header, so the next read completes this same frame.
            if (m_scanFrom + length + 10 > m_received.size()) break;
            const uint16_t w = uint16_t(p[6] | (p[7] << 8));
            m_scanFrom += length + 10;
            if (w == word) return Bytes(p + 8, p + 6 + length);
        }
        if (msLeft(deadline) == 0 || (!readSome(msLeft(deadline)) && msLeft(deadline) == 0)) return std::nullopt;
    }
}

std::optional<uint16_t> Host::ackStatus(uint16_t requestWord, int timeoutMs) {
    // An acknowledgement carries the request's word with 0x0100 set: 0x00FF is answered by 0x01FF.
    auto data = awaitFrame(uint16_t(requestWord | 0x0100), timeoutMs);
    if (!data || data->size() < 2) return std::nullopt;
    return uint16_t((*data)[0] | ((*data)[1] << 8));
}

bool Host::enterCommandMode() {
    request(0x00FF, {2, 0});
    // An empty optional is unequal to 0, so a missing answer gives false just as a refusal does.
    return ackStatus(0x00FF) == 0;
}

bool Host::awaitHangUp(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (msLeft(deadline) > 0) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, msLeft(deadline)) <= 0) continue;
        if (p.revents & (POLLHUP | POLLERR)) return true;
        uint8_t chunk[256];
        if (::read(m_fd, chunk, sizeof chunk) <= 0) return true;
    }
    return false;
}

std::vector<Bytes> reportFrames(const Bytes& bytes) {
    std::vector<Bytes> frames;
    const uint8_t header[4] = {0xF4, 0xF3, 0xF2, 0xF1};
    size_t p = 0;
    while (p + 10 <= bytes.size()) {
        if (!std::equal(header, header + 4, bytes.begin() + std::ptrdiff_t(p))) {
            // Moving on by one byte finds the next header after a frame cut at the start or noise
            // in between.
            ++p;
            continue;
        }
        const size_t length = bytes[p + 4] | (bytes[p + 5] << 8);
        if (p + length + 10 > bytes.size()) break;
        frames.emplace_back(bytes.begin() + std::ptrdiff_t(p), bytes.begin() + std::ptrdiff_t(p + length + 10));
        p += length + 10;
    }
    return frames;
}

}  // namespace sim_test
