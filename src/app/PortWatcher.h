#pragma once
// Follows the system's serial ports: a worker thread lists them about once a second and hands a
// changed list to the interface thread. Listing may take a while on some systems, so it never
// runs on the interface thread.
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Korvel_Common.h"

class CPortWatcher {
public:
    using Listener = std::function<void(const std::vector<SerialPortDescription>& ports)>;

    // onChange runs on receiver's thread, for the first list and for every list that differs from
    // the one before; not once the watcher is destroyed, which must happen before receiver goes.
    CPortWatcher(QObject* receiver, Listener onChange,
                 std::chrono::milliseconds interval = std::chrono::milliseconds(1000));
    ~CPortWatcher();  // returns at once: the worker is woken, not waited out
    CPortWatcher(const CPortWatcher&) = delete;
    CPortWatcher& operator=(const CPortWatcher&) = delete;

    // Lists again now instead of at the next turn.
    void PollNow();

private:
    void Run();

    QObject* m_receiver;  // outlives the watcher
    Listener m_onChange;
    std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_pollNow = false;
    std::shared_ptr<bool> m_alive;  // read on the receiver's thread by queued deliveries
    std::thread m_thread;
};

// Same ports under the same numbers, texts and adapter details.
bool SamePortLists(const std::vector<SerialPortDescription>& a, const std::vector<SerialPortDescription>& b);
