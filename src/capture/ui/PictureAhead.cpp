/*
 * Makes the latest requested picture on one worker thread while callers go on. A request moves
 * from pending to working to made, each stage with its key, and the mutex guards all of that
 * state. Request wakes the worker through m_wake; the worker announces each finished render
 * through m_done, on which Take and Settle wait.
 */
#include "PictureAhead.h"

CPictureAhead::~CPictureAhead() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_pending = false;
        m_pendingRender = nullptr;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CPictureAhead::Request(uint64_t key, Render render) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = true;
        m_pendingKey = key;
        m_pendingRender = std::move(render);
        m_made = false;
        m_picture = QImage();
        // Started by the first request, so an object never asked for a picture has no thread to
        // join.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_all();
}

QImage CPictureAhead::Take(uint64_t key) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return !(m_pending && m_pendingKey == key) && !(m_working && m_workingKey == key); });
    if (!m_made || m_madeKey != key)
        return {};
    m_made = false;
    return std::move(m_picture);
}

void CPictureAhead::GiveBack(QImage picture) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_spare = std::move(picture);
}

void CPictureAhead::Settle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_pending = false;
    m_pendingRender = nullptr;
    // With nothing pending, the render in hand still stores its picture when it ends, so the
    // result is cleared after this wait, not before.
    m_done.wait(lock, [&] { return !m_working; });
    m_made = false;
    m_picture = QImage();
}

void CPictureAhead::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || m_pending; });
        if (m_stop)
            return;
        const Render render = std::move(m_pendingRender);
        m_pendingRender = nullptr;
        m_pending = false;
        m_working = true;
        m_workingKey = m_pendingKey;
        QImage spare = std::move(m_spare);
        m_spare = QImage();
        // The render runs without the mutex, so Request and GiveBack need not wait for it.
        lock.unlock();
        QImage picture = render(std::move(spare));
        lock.lock();
        m_working = false;
        // A newer request meanwhile makes this picture one nobody asks for.
        if (!m_pending) {
            m_made = true;
            m_madeKey = m_workingKey;
            m_picture = std::move(picture);
        }
        m_done.notify_all();
    }
}
