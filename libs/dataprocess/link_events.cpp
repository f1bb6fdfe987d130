#include "link_events.h"

#include <algorithm>

namespace korvel_link {

LinkEvents::LinkEvents(KORVEL_RADAR_DEVICE device) : m_device(device), m_thread([this]() { run(); }) {}

LinkEvents::~LinkEvents() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool LinkEvents::add(IRadarDeviceListener* listener) {
    if (!listener) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
    return true;
}

bool LinkEvents::remove(IRadarDeviceListener* listener) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end()) return false;
    m_listeners.erase(it);
    if (std::this_thread::get_id() != m_thread.get_id())
        m_changed.wait(lock, [&]() { return m_calling != listener; });
    return true;
}

void LinkEvents::post(Event event) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(event);
    }
    m_changed.notify_all();
}

void LinkEvents::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this]() { return m_quit || !m_queue.empty(); });
        if (m_queue.empty()) return;  // quit with nothing left to deliver
        const Event event = m_queue.front();
        m_queue.pop_front();
        // Listeners added or removed during delivery take effect for the next one in the list.
        for (size_t i = 0; i < m_listeners.size(); ++i) {
            IRadarDeviceListener* listener = m_listeners[i];
            m_calling = listener;
            lock.unlock();
            switch (event.kind) {
            case Kind::Connected: listener->OnRadarDeviceConnected(m_device); break;
            case Kind::Disconnected: listener->OnRadarDeviceDisconnected(m_device); break;
            case Kind::TransferSpeed:
                listener->OnRadarDeviceUpdateTransferSpeed(m_device, event.received, event.sent);
                break;
            }
            lock.lock();
            m_calling = nullptr;
            m_changed.notify_all();
            // The list may have changed while unlocked: find our place again.
            auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
            if (it != m_listeners.end()) i = size_t(it - m_listeners.begin());
            else --i;  // removed: the next one moved into slot i (wraps at 0, ++i restores it)
        }
    }
}

}  // namespace korvel_link
