/*
 * Builds the payloads sent to the bootloader and reads its acknowledgements. The image checksum
 * and the packet checksums use the same byte sum.
 */
#include "FirmwareImage.h"

#include <algorithm>

#include "LittleEndian.h"

namespace {

uint32_t ByteSum(const uint8_t* data, uint32_t size) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

}  // namespace

// 10 bytes need 2 fill bytes; 12 need none.
uint32_t ImageFillCount(uint32_t size) { return size % 4 ? 4 - size % 4 : 0; }

uint32_t ImageChecksum(const uint8_t* data, uint32_t size) {
    return ByteSum(data, size) + 0xFFu * ImageFillCount(size);
}

void BuildImageInfo(CBaseBuffer& buffer, int partition, uint32_t size, uint32_t checksum) {
    buffer.SetBufferSize(kImageInfoBytes);
    buffer.SetAvailSize(kImageInfoBytes);
    LeWriter info(buffer.GetBuffer(), kImageInfoBytes);
    // Partition 3 gives mask 8. Numbers outside 0 to 31 give 0, as shifting by them would be
    // undefined.
    info.U32(partition >= 0 && partition < 32 ? 1u << partition : 0u);
    info.U32(size);
    info.U32(checksum);
}

uint32_t BuildImageDataPacket(CBaseBuffer& buffer, uint32_t serial, const uint8_t* data, uint32_t length,
                              uint32_t fill) {
    const uint32_t total = kPacketHeaderBytes + length + fill;
    buffer.SetBufferSize(total);
    buffer.SetAvailSize(total);
    LeWriter packet(buffer.GetBuffer(), total);
    packet.U32(serial);
    // Covers data and fill, not the serial number.
    packet.U32(ByteSum(data, length) + 0xFFu * fill);
    packet.Bytes(data, length);
    packet.Fill(0xFF, fill);
    return total;
}

// The 6 bytes are a 16-bit status and a 32-bit value. The value is stored even when the status
// reports a failure, so callers can show it; a context of 0 skips the storing.
uint16_t CheckAckValue(eRADAR_PROTOCOL_VERSION, const uint8_t* data, uint32_t length, uint64_t context) {
    if (length != 6)
        return RADAR_STATUS_BAD_ACK;
    LeReader fields(data, length);
    const uint16_t status = fields.U16();
    const uint32_t word = fields.U32();
    if (!fields.Ok())
        return RADAR_STATUS_BAD_ACK;
    if (auto* value = reinterpret_cast<uint32_t*>(context))
        *value = word;
    return status;
}

std::string RunningModeName(uint32_t mode) {
    switch (mode) {
    case 1: return "BootLoader";
    case 2: return "App0";
    case 4: return "App1";
    default: return "Unknown";
    }
}
