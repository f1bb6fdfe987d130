#include "TestWaits.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace quenta_test {

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs, const std::function<void()>& pump) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return cond();
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void PumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

}  // namespace quenta_test
