/*
 * Runs one body at a time on a named thread. Stopping only waits, so the body must end by itself.
 */
#include "common_thread.h"

#include "Platform.h"

CBaseThread::~CBaseThread() { StopThread(); }

bool CBaseThread::StartThread(const char* name, IThreadFuncInterface* body, uint64_t value, int, uint32_t,
                              uint32_t) {
    if (!body || m_running.load())
        return false;
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (m_thread.joinable())
        m_thread.join();  // a previous body that returned on its own
    m_name = name ? name : "";
    m_running = true;
    m_thread = std::thread([this, body, value] {
        quenta_platform::NameCurrentThread(m_name);
        body->ThreadFunc(value);
        m_running = false;
    });
    return true;
}

void CBaseThread::StopThread() {
    // A thread joining itself would deadlock.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}
