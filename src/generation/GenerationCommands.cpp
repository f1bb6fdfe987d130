#include "GenerationCommands.h"

#include <cmath>

#include "Korvel_Common.h"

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
    const uint16_t words[3] = {CoefficientWord(motionCoefficient), kGenerationMiddleWord,
                               CoefficientWord(motionlessCoefficient)};
    std::array<uint8_t, 6> payload{};
    for (int i = 0; i < 3; ++i) {
        payload[size_t(2 * i)] = uint8_t(words[i]);
        payload[size_t(2 * i + 1)] = uint8_t(words[i] >> 8);
    }
    return payload;
}

namespace {

// Status word then value word, exactly 4 bytes; the value goes through context as a T.
template <class T>
uint16_t CheckStatusAndValue(const uint8_t* data, uint32_t length, uint64_t context) {
    if (!data || length != 4)
        return RADAR_STATUS_BAD_ACK;
    if (auto* value = reinterpret_cast<T*>(context))
        *value = T(data[2] | data[3] << 8);
    return uint16_t(data[0] | data[1] << 8);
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
