#include "GenerationCommands.h"

#include <cmath>

#include "Korvel_Common.h"
#include "LittleEndian.h"

uint16_t CoefficientWord(double coefficient) {
    const double scaled = coefficient * 10.0;
    if (!(scaled > 0.0))  // also NaN
        return 0;
    if (scaled >= 65535.0)
        return 65535;
    // 2.05 is stored a hair below its decimal value, but the product is rounded onto 20.5 exactly
    // (so for every two-place decimal in range), and lround takes halves away from zero.
    return uint16_t(std::lround(scaled));
}

std::array<uint8_t, 6> GenerationStartPayload(double motionCoefficient, double motionlessCoefficient) {
    std::array<uint8_t, 6> payload{};
    LeWriter words(payload);
    words.U16(CoefficientWord(motionCoefficient));
    words.U16(kGenerationMiddleWord);
    words.U16(CoefficientWord(motionlessCoefficient));
    return payload;
}

namespace {

// Status word then value word, exactly 4 bytes; the value goes through context as a T.
template <class T>
uint16_t CheckStatusAndValue(const uint8_t* data, uint32_t length, uint64_t context) {
    if (length != 4)
        return RADAR_STATUS_BAD_ACK;
    LeReader fields(data, length);
    const uint16_t status = fields.U16();
    const uint16_t word = fields.U16();
    if (!fields.Ok())
        return RADAR_STATUS_BAD_ACK;
    if (auto* value = reinterpret_cast<T*>(context))
        *value = T(word);
    return status;
}

}  // namespace

uint16_t CheckGenerationProgressAck(eRADAR_PROTOCOL_VERSION, const uint8_t* data, uint32_t length,
                                    uint64_t context) {
    return CheckStatusAndValue<int32_t>(data, length, context);
}

uint16_t CheckGenerationResultAck(eRADAR_PROTOCOL_VERSION, const uint8_t* data, uint32_t length,
                                  uint64_t context) {
    return CheckStatusAndValue<uint16_t>(data, length, context);
}

std::string InterferenceDistanceList(uint16_t mask, double rangeResolution) {
    std::string list;
    for (int gate = 0; gate < 16; ++gate) {
        if (!(mask & (1u << gate)))
            continue;
        if (!list.empty())
            list += ',';
        list += StringFormat("%.1f", gate * rangeResolution);
    }
    return list;
}
