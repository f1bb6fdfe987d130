#include "generation_link.h"

#include "TestWaits.h"

namespace generation_test {

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
    return quenta_test::WaitUntil(cond, timeoutMs, quenta_test::PumpEvents);
}

quenta_sim::Bytes ResultFrame(uint16_t outcome, uint16_t word) {
    return quenta_sim::encodeCommandFrame(word, {uint8_t(outcome), uint8_t(outcome >> 8)});
}

}  // namespace generation_test
