/*
 * Polls a condition every 2 ms until it holds or time runs out, running Qt events in between when
 * called on the application's thread.
 */
#include "TestWaits.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <thread>

namespace quenta_test {
namespace {

bool OnApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && app->thread() == QThread::currentThread();
}

}  // namespace

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool pump = OnApplicationThread();
    while (!cond()) {
        // Past the deadline the condition gets one last look, in case it came true since the
        // previous check.
        if (std::chrono::steady_clock::now() > deadline)
            return cond();
        if (pump) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // processEvents() alone does not carry out deleteLater(), so those deletions are
            // delivered explicitly.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace quenta_test
