#pragma once
// Waiting for a condition with a generous deadline instead of sleeping a fixed time.
#include <functional>

namespace quenta_test {

// Runs pump (when set) until cond holds or timeoutMs pass; the answer is cond's last word.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs, const std::function<void()>& pump = {});
// One turn of the event loop, for WaitUntil's pump.
void PumpEvents();

}  // namespace quenta_test
