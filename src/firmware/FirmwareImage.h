#pragma once
// Bytes of the bootloader conversation: image information, data packets, checksums and the
// acknowledgement checker. No I/O here.
#include <cstdint>
#include <string>

#include "Korvel_DataProcess.h"

enum : uint16_t {
    kCmdReadRunningMode = 0x70,
    kCmdReadPartitionInfo = 0x71,
    kCmdSendImageInfo = 0x72,
    kCmdSendImageData = 0x73,
    kCmdSoftwareReset = 0x74,
    kCmdReadDeviceId = 0x75,
};

constexpr int kBootCommandTimeoutMs = 3500;
constexpr int kImageInfoTimeoutMs = 10000;
constexpr uint32_t kPacketHeaderBytes = 8;
// A packet limit leaves this much for the packet header and the command framing.
constexpr uint32_t kPacketOverheadBytes = 20;
constexpr uint32_t kImageInfoBytes = 12;
// The largest image that is ever sent, for local files and downloaded packages alike: larger
// ones cannot be a partition's firmware (no command reports a partition's size), and at 115200
// baud even this takes some 13 minutes.
constexpr uint32_t kMaxFirmwareImageBytes = 8u << 20;

// Fill bytes (0xFF) that extend an image to a multiple of 4 bytes.
uint32_t ImageFillCount(uint32_t size);
// Sum of the image bytes plus 255 for each fill byte, modulo 2^32.
uint32_t ImageChecksum(const uint8_t* data, uint32_t size);

// Partition mask, size and checksum, little-endian, into buffer (its avail size set to 12).
void BuildImageInfo(CBaseBuffer& buffer, int partition, uint32_t size, uint32_t checksum);
// Serial number, checksum, data and fill bytes into buffer; returns the payload length.
uint32_t BuildImageDataPacket(CBaseBuffer& buffer, uint32_t serial, const uint8_t* data, uint32_t length,
                              uint32_t fill);

// The checker of every bootloader command: context points to a uint32_t that receives the
// acknowledgement's value; 0xA005 (value untouched) unless the acknowledgement has 6 bytes.
uint16_t CheckAckValue(eRADAR_PROTOCOL_VERSION version, const uint8_t* data, uint32_t length, uint64_t context);

// "BootLoader", "App0", "App1" or "Unknown".
std::string RunningModeName(uint32_t mode);
