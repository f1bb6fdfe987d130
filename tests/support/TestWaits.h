#pragma once
// Waiting for a condition with a generous deadline instead of sleeping a fixed time.
#include <functional>

namespace quenta_test {

// Long enough for a machine under heavy load; a passing test waits only as long as its condition.
constexpr int kWaitMs = 20000;

// Until cond holds or timeoutMs pass, runs the event loop when called on the application's thread
// (posted events, timers and deferred deletes) and otherwise only lets other threads run. The
// answer is cond's last word.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = kWaitMs);

}  // namespace quenta_test
