#pragma once
// Command words, payloads and acknowledgement checkers of the two sensor procedures.
#include <array>
#include <cstdint>
#include <string>

#include "Korvel_DataProcess.h"

enum : uint16_t {
    kCmdStartGeneration = 0x0009,
    kCmdQueryGenerationProgress = 0x000A,
    kCmdQueryGenerationResult = 0x0014,
    kCmdPrepareSaturation = 0x00EF,
    kCmdStartSaturation = 0x00EE,
    kSaturationResultWord = 0x00F0,
};

// The middle word of the start payload; the sensor expects it unchanged.
constexpr uint16_t kGenerationMiddleWord = 20;
constexpr double kCoefficientMin = 1.0;
constexpr double kCoefficientMax = 20.0;
constexpr double kDefaultCoefficient = 2.0;

// round(coefficient x 10), halves away from zero, kept within 16 bits.
uint16_t CoefficientWord(double coefficient);
// Three little-endian words: motion word, 20, motionless word.
std::array<uint8_t, 6> GenerationStartPayload(double motionCoefficient, double motionlessCoefficient);

// Both take data = status word then value word, exactly 4 bytes (else 0xA005); they store the
// value through context and return the status. context points at an int32_t (progress) or a
// uint16_t (interference mask); 0 stores nothing.
uint16_t CheckGenerationProgressAck(eRADAR_PROTOCOL_VERSION version, const uint8_t* data, uint32_t length,
                                    uint64_t context);
uint16_t CheckGenerationResultAck(eRADAR_PROTOCOL_VERSION version, const uint8_t* data, uint32_t length,
                                  uint64_t context);

// Distances of the gates whose bit is set (bit 0 = gate 0), "%.1f" each, joined by ",".
std::string InterferenceDistanceList(uint16_t mask, double rangeResolution);
