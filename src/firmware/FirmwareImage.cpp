#include "FirmwareImage.h"

#include <algorithm>

namespace {

void PutLe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t ByteSum(const uint8_t* data, uint32_t size) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

}  // namespace

uint32_t ImageFillCount(uint32_t size) { return size % 4 ? 4 - size % 4 : 0; }

uint32_t ImageChecksum(const uint8_t* data, uint32_t size) {
    return ByteSum(data, size) + 0xFFu * ImageFillCount(size);
}

void BuildImageInfo(CBaseBuffer& buffer, int partition, uint32_t size, uint32_t checksum) {
    buffer.SetBufferSize(kImageInfoBytes);
    buffer.SetAvailSize(kImageInfoBytes);
    uint8_t* out = buffer.GetBuffer();
    PutLe32(out, partition >= 0 && partition < 32 ? 1u << partition : 0u);
    PutLe32(out + 4, size);
    PutLe32(out + 8, checksum);
}

uint32_t BuildImageDataPacket(CBaseBuffer& buffer, uint32_t serial, const uint8_t* data, uint32_t length,
                              uint32_t fill) {
    const uint32_t total = kPacketHeaderBytes + length + fill;
    buffer.SetBufferSize(total);
    buffer.SetAvailSize(total);
    uint8_t* out = buffer.GetBuffer();
    PutLe32(out, serial);
    PutLe32(out + 4, ByteSum(data, length) + 0xFFu * fill);
    std::copy(data, data + length, out + kPacketHeaderBytes);
    std::fill(out + kPacketHeaderBytes + length, out + total, uint8_t(0xFF));
    return total;
}

uint16_t CheckAckValue(eRADAR_PROTOCOL_VERSION, const uint8_t* data, uint32_t length, uint64_t context) {
    if (length != 6 || !data)
        return RADAR_STATUS_BAD_ACK;
    if (auto* value = reinterpret_cast<uint32_t*>(context))
        *value = uint32_t(data[2]) | uint32_t(data[3]) << 8 | uint32_t(data[4]) << 16 | uint32_t(data[5]) << 24;
    return uint16_t(data[0] | data[1] << 8);
}

std::string RunningModeName(uint32_t mode) {
    switch (mode) {
    case 1: return "BootLoader";
    case 2: return "App0";
    case 4: return "App1";
    default: return "Unknown";
    }
}
