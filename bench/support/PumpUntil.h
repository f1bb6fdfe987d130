#pragma once
// Runs the calling thread's event loop (which sleeps in the system until an event comes, as in
// the program) until cond holds or timeoutMs passes; cond is looked at every checkEveryMs.
// Returns cond's last answer.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

inline bool PumpUntil(const std::function<bool()>& cond, int timeoutMs, int checkEveryMs) {
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (cond() || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start(checkEveryMs);
    if (!cond())
        loop.exec();
    return cond();
}
