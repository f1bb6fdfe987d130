/*
 * Builds a command frame that carries the outcome, low byte first.
 */
#include "generation_link.h"

namespace generation_test {

quenta_sim::Bytes ResultFrame(uint16_t outcome, uint16_t word) {
    return quenta_sim::encodeCommandFrame(word, {uint8_t(outcome), uint8_t(outcome >> 8)});
}

}  // namespace generation_test
