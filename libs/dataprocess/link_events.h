#pragma once
// Delivers link events to listeners from a thread of its own, so a listener may call back into
// the library (GetVersion, IsConnected, even a command) without meeting a lock or the I/O thread.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Korvel_DataProcess.h"

namespace korvel_link {

class LinkEvents {
public:
    enum class Kind { Connected, Disconnected, TransferSpeed };
    struct Event {
        Kind kind;
        uint64_t received = 0;  // TransferSpeed: bytes per second each way
        uint64_t sent = 0;
    };

    explicit LinkEvents(KORVEL_RADAR_DEVICE device);
    ~LinkEvents();  // delivers what is queued, then ends the thread
    LinkEvents(const LinkEvents&) = delete;
    LinkEvents& operator=(const LinkEvents&) = delete;

    bool add(IRadarDeviceListener* listener);
    // Once it returns the listener is not called any more (unless called from a listener).
    bool remove(IRadarDeviceListener* listener);
    void post(Event event);
    void post(Kind kind) { post(Event{kind}); }

private:
    void run();

    KORVEL_RADAR_DEVICE m_device;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Event> m_queue;
    std::vector<IRadarDeviceListener*> m_listeners;
    IRadarDeviceListener* m_calling = nullptr;
    bool m_quit = false;
    std::thread m_thread;
};

}  // namespace korvel_link
