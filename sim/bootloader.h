#pragma once
// The sensor's bootloader conversation (words 0x0070..0x0075): the application answers the
// running mode, partitions and device id and resets into the bootloader on 0x0074; the
// bootloader takes the image information and the numbered, checksummed packets, verifies the
// image and then starts the new application.
#include <chrono>
#include <cstdint>
#include <vector>

#include "SimulatedSensor.h"

namespace quenta_sim {

struct BootloaderOptions {
    uint32_t partitionMask = 0x3;       // App0 and App1 can be programmed
    uint32_t deviceId = 0x4B510001;
    uint32_t bootloaderDeviceId = 0;    // answered by the bootloader; 0: deviceId (else another
                                        // sensor seems to answer after the reset)
    uint32_t applicationMode = 2;       // running mode the application reports (2 App0, 4 App1)
    int refusedPacket = -1;             // serial number refused with status 1 and value 0x33
    // Line model for timing runs: 0 = acknowledge at once. Otherwise every packet's
    // acknowledgement leaves only after the packet's and the acknowledgement's own wire time at
    // this baud rate plus the turnaround, as on a real half-duplex conversation.
    int lineBaud = 0;
    double turnaroundMs = 0.0;
};

// What the bootloader has seen, for tests.
struct BootloaderRecord {
    int resets = 0;                           // 0x0074 received in the application
    uint32_t infoMask = 0, infoSize = 0, infoChecksum = 0;  // last image information
    std::vector<uint32_t> packetSerials;      // of the current image, in arrival order
    std::vector<uint32_t> packetDataSizes;    // bytes after the 8-byte packet header
    std::vector<uint8_t> received;            // data and fill of the current image
    // When each accepted packet of the current image was taken in, and when its
    // acknowledgement was handed to the terminal.
    std::vector<std::chrono::steady_clock::time_point> packetArrivals, acknowledgementsSent;
    int imagesFlashed = 0;                    // images that passed every check
    std::vector<uint8_t> lastFlashedImage;    // without fill
    uint32_t lastFlashedMask = 0;
};

// Applies to the sensor from now on (any thread).
void setBootloaderOptions(SimulatedSensor& sensor, const BootloaderOptions& options);
BootloaderRecord bootloaderRecord(const SimulatedSensor& sensor);

// Word values and acknowledgement values of the conversation.
enum : uint16_t {
    kBootReadRunningMode = 0x0070,
    kBootReadPartitionInfo = 0x0071,
    kBootSendImageInfo = 0x0072,
    kBootSendImageData = 0x0073,
    kBootSoftwareReset = 0x0074,
    kBootReadDeviceId = 0x0075,
};
constexpr uint32_t kBootRunningModeBootloader = 1;

}  // namespace quenta_sim
