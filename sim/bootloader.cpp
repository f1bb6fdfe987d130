/*
 * Plays the sensor's side of a firmware update. Each simulated sensor has its own state object,
 * whose handlers are registered once for the running application and once for the bootloader
 * personality. A reset request switches to the second set; there an image information request
 * opens a transfer, data packets fill it in strict order, and the last packet triggers a check of
 * the whole image. Options, record and the open flag share one mutex, because tests set and read
 * them through the free functions while handlers run. That mutex is released before an
 * acknowledgement is sent.
 */
#include "bootloader.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "LittleEndian.h"
#include "SimProcedures.h"
#include "sim_procedure_knobs.h"

namespace quenta_sim {
namespace {

// 16 MiB, or 16777216 bytes. It bounds how far the received buffer can grow for one image.
constexpr uint32_t kMaxImageBytes = 16u << 20;
constexpr uint16_t kRefused = 0x0001;
// Values of a refused acknowledgement, telling why.
enum : uint32_t {
    kWhyNoImageInfo = 0x31,
    kWhyBadLength = 0x32,
    kWhyRefusedByOption = 0x33,
    kWhyBadSerial = 0x34,
    kWhyBadChecksum = 0x35,
    kWhyBadImage = 0x36,
    kWhyBadInfo = 0x37,
};

// Callers check the payload length before reading at an offset.
uint32_t Le32(const Bytes& bytes, size_t at) { return LeReader(bytes).U32At(at); }

Bytes Value(uint32_t value) {
    Bytes bytes;
    LeWriter(bytes).U32(value);
    return bytes;
}

// Sums the bytes modulo 2^32, so FF FF 01 gives 0x1FF. The order of the bytes does not affect the
// result.
uint32_t ByteSum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

class Bootloader {
public:
    void SetOptions(const BootloaderOptions& options) {
        std::lock_guard lock(m_mutex);
        m_options = options;
    }
    // Returns a copy made under the lock, so a test can inspect it while packets are still
    // arriving.
    BootloaderRecord Record() const {
        std::lock_guard lock(m_mutex);
        return m_record;
    }

    void Install(SimulatedSensor& sensor) {
        // Builds a handler that answers with one option field. The field is read again at each
        // request, so a later SetOptions takes effect without registering anything anew.
        auto value = [this](uint32_t BootloaderOptions::*field) {
            return [this, field](SimContext& ctx, const Request& request) {
                ctx.ack(request.word, 0, Value(Options().*field));
            };
        };
        sensor.addHandler(kBootReadRunningMode, value(&BootloaderOptions::applicationMode));
        sensor.addHandler(kBootReadPartitionInfo, value(&BootloaderOptions::partitionMask));
        sensor.addHandler(kBootReadDeviceId, value(&BootloaderOptions::deviceId));
        // The reset is not acknowledged: it is counted and the personality changes, with pacing
        // set to 115200 whatever rate was configured.
        sensor.addHandler(kBootSoftwareReset, [this](SimContext& ctx, const Request&) {
            {
                std::lock_guard lock(m_mutex);
                ++m_record.resets;
            }
            ctx.setPersonality(Personality::Bootloader, 115200);
        });

        const Personality boot = Personality::Bootloader;
        sensor.addHandler(kBootReadRunningMode, [](SimContext& ctx, const Request& request) {
            ctx.ack(request.word, 0, Value(kBootRunningModeBootloader));
        }, boot);
        sensor.addHandler(kBootReadPartitionInfo, value(&BootloaderOptions::partitionMask), boot);
        sensor.addHandler(kBootReadDeviceId, [this](SimContext& ctx, const Request& request) {
            const BootloaderOptions options = Options();
            ctx.ack(request.word, 0, Value(options.bootloaderDeviceId ? options.bootloaderDeviceId : options.deviceId));
        }, boot);
        sensor.addHandler(kBootSendImageInfo, [this](SimContext& ctx, const Request& r) { OnImageInfo(ctx, r); }, boot);
        sensor.addHandler(kBootSendImageData, [this](SimContext& ctx, const Request& r) { OnImageData(ctx, r); }, boot);
    }

private:
    BootloaderOptions Options() const {
        std::lock_guard lock(m_mutex);
        return m_options;
    }

    // The payload is three little-endian 32-bit values: partition mask, size and checksum. The
    // open flag is cleared first, so a refused request also ends a transfer already in progress.
    void OnImageInfo(SimContext& ctx, const Request& request) {
        std::unique_lock lock(m_mutex);
        m_imageOpen = false;
        if (request.payload.size() != 12)
            return Refuse(ctx, request.word, kWhyBadInfo, lock);
        const uint32_t mask = Le32(request.payload, 0), size = Le32(request.payload, 4);
        // Clearing the lowest set bit must leave nothing: 0x2 & 0x1 is 0 and passes, 0x3 & 0x2 is
        // 0x2 and fails.
        const bool singleBit = mask != 0 && (mask & (mask - 1)) == 0;
        if (!singleBit || !(mask & m_options.partitionMask) || size == 0 || size > kMaxImageBytes)
            return Refuse(ctx, request.word, kWhyBadInfo, lock);
        m_record.infoMask = mask;
        m_record.infoSize = size;
        m_record.infoChecksum = Le32(request.payload, 8);
        // The number of stored serials is also the next serial expected, so clearing the list
        // restarts the numbering at 0. The results of earlier flashed images are kept.
        m_record.packetSerials.clear();
        m_record.packetDataSizes.clear();
        m_record.received.clear();
        m_record.packetArrivals.clear();
        m_record.acknowledgementsSent.clear();
        m_imageOpen = true;
        const uint32_t limit = ctx.config().bootloaderPacketLimit;
        lock.unlock();
        ctx.ack(request.word, 0, Value(limit));
    }

    // The payload holds the serial, the byte sum of the data, then the data from offset 8. The
    // checks up to the size bound come before anything is stored, so a packet refused by them
    // leaves the transfer open and can be sent again under the same serial.
    void OnImageData(SimContext& ctx, const Request& request) {
        // Taken before the lock, so waiting for it does not push back the pacing deadline.
        const auto arrived = std::chrono::steady_clock::now();
        std::unique_lock lock(m_mutex);
        const Bytes& p = request.payload;
        // With a limit of 256 a chunk is 236 bytes, so up to 239 data bytes pass. The test for a
        // limit of 20 or less keeps the unsigned subtraction from wrapping.
        const uint32_t limit = ctx.config().bootloaderPacketLimit;
        if (!m_imageOpen)
            return Refuse(ctx, request.word, kWhyNoImageInfo, lock);
        // The final packet may carry up to three fill bytes beyond the chunk size.
        if (p.size() < 9 || limit <= 20 || p.size() - 8 > limit - 20 + 3)
            return Refuse(ctx, request.word, kWhyBadLength, lock);
        const uint32_t serial = Le32(p, 0);
        // Compared in 64 bits so that the default of -1 cannot match serial 0xFFFFFFFF.
        if (int64_t(serial) == m_options.refusedPacket)
            return Refuse(ctx, request.word, kWhyRefusedByOption, lock);
        // After three accepted packets only serial 3 fits; a repeat or a gap is refused.
        if (serial != m_record.packetSerials.size())
            return Refuse(ctx, request.word, kWhyBadSerial, lock);
        if (ByteSum(p.data() + 8, p.size() - 8) != Le32(p, 4))
            return Refuse(ctx, request.word, kWhyBadChecksum, lock);
        const uint32_t size = m_record.infoSize;
        // Bytes needed to round the image up to a multiple of four: size 1001 gives 3, size 1000
        // gives 0.
        const size_t fill = (4 - size % 4) % 4;
        if (m_record.received.size() + p.size() - 8 > size + fill)
            return Refuse(ctx, request.word, kWhyBadLength, lock);
        m_record.packetSerials.push_back(serial);
        m_record.packetDataSizes.push_back(uint32_t(p.size() - 8));
        m_record.packetArrivals.push_back(arrived);
        m_record.received.insert(m_record.received.end(), p.begin() + 8, p.end());

        bool complete = false;
        if (m_record.received.size() >= size) {
            const Bytes& image = m_record.received;
            // Anything past the announced size must be 0xFF fill.
            const bool fillOk = std::all_of(image.begin() + size, image.end(), [](uint8_t b) { return b == 0xFF; });
            if (image.size() < size + fill && fillOk) {
                // Data ended, fill still to come: only possible when the host split it.
            } else if (!fillOk || ByteSum(image.data(), image.size()) != m_record.infoChecksum) {
                // The image checksum covers data and fill together. A mismatch closes the
                // transfer, so the host has to begin again with the image information.
                m_imageOpen = false;
                return Refuse(ctx, request.word, kWhyBadImage, lock);
            } else {
                complete = true;
                m_imageOpen = false;
                ++m_record.imagesFlashed;
                m_record.lastFlashedImage.assign(image.begin(), image.begin() + size);
                m_record.lastFlashedMask = m_record.infoMask;
            }
        }
        if (complete)  // the sensor comes back running the partition just written
            m_options.applicationMode = m_record.infoMask == 0x2 ? 4 : 2;
        // Copied so that the pacing wait runs without the lock; otherwise Record and SetOptions
        // would block for its whole length.
        const BootloaderOptions options = m_options;
        lock.unlock();

        PaceAcknowledgement(arrived, p.size(), options);
        ctx.ack(request.word, 0, Value(serial));
        {
            // The lock was free during the acknowledgement, so a record read in between can show
            // one arrival more than acknowledgements.
            const auto sent = std::chrono::steady_clock::now();
            std::lock_guard relock(m_mutex);
            m_record.acknowledgementsSent.push_back(sent);
        }
        // The switch resets the pace rate, so it waits 10 ms to let the last acknowledgement leave
        // first.
        if (complete)
            ctx.schedule(10, [&ctx]() { ctx.setPersonality(Personality::Application); });
    }

    // Waits out what a real line would take from the request's first byte to the
    // acknowledgement's last: both frames' wire time and the turnaround. The wait ends on time
    // rather than whenever the system wakes the thread, or the line would seem slower than it is:
    // the thread sleeps with the least timer slack until shortly before, then watches the clock.
    static void PaceAcknowledgement(std::chrono::steady_clock::time_point arrived, size_t payload,
                                    const BootloaderOptions& options) {
        if (options.lineBaud <= 0)
            return;
        using Clock = std::chrono::steady_clock;
        // A 244-byte payload counts as 256 + 18 = 274 bytes, or 2740 bits: about 23.8 ms at 115200
        // baud, plus the turnaround.
        const double bytesOnWire = double(payload + 12) + 18.0;
        const double seconds = bytesOnWire * 10.0 / options.lineBaud + options.turnaroundMs / 1000.0;
        const auto due = arrived + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        // Timer slack belongs to a thread, so the thread_local initializer sets it once for each
        // thread that gets here.
        static thread_local const bool preciseSleep = [] {
#ifdef __linux__
            ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
            return true;
        }();
        (void)preciseSleep;
        constexpr auto kWakeMargin = std::chrono::microseconds(400);
        if (Clock::now() < due - kWakeMargin)
            std::this_thread::sleep_until(due - kWakeMargin);
        while (Clock::now() < due) {
        }
    }

    // Expects the lock to be held and releases it before acknowledging; callers return straight
    // afterwards and touch no shared state.
    void Refuse(SimContext& ctx, uint16_t word, uint32_t why, std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        ctx.ack(word, kRefused, Value(why));
    }

    // Guards the three fields below.
    mutable std::mutex m_mutex;
    BootloaderOptions m_options;
    BootloaderRecord m_record;
    bool m_imageOpen = false;
};

detail::PerSensorState<Bootloader> g_bootloaders;

void installBootloader(SimulatedSensor& sensor) { g_bootloaders.attach(sensor)->Install(sensor); }

}  // namespace

QUENTA_SIM_REGISTER_PROCEDURE(installBootloader)

void setBootloaderOptions(SimulatedSensor& sensor, const BootloaderOptions& options) {
    if (auto bootloader = g_bootloaders.find(sensor))
        bootloader->SetOptions(options);
}

BootloaderRecord bootloaderRecord(const SimulatedSensor& sensor) {
    auto bootloader = g_bootloaders.find(sensor);
    // A sensor without a bootloader yields an empty record, which looks the same as one that has
    // seen nothing.
    return bootloader ? bootloader->Record() : BootloaderRecord{};
}

}  // namespace quenta_sim
