#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class IThreadFuncInterface {
public:
    virtual ~IThreadFuncInterface() = default;
    virtual void ThreadFunc(uint64_t value) = 0;
};

// A worker thread whose body is an IThreadFuncInterface. Callers raise their own stop flag
// before StopThread, which only waits for the body to return.
class CBaseThread {
public:
    CBaseThread() = default;
    ~CBaseThread();
    CBaseThread(const CBaseThread&) = delete;
    CBaseThread& operator=(const CBaseThread&) = delete;

    // priority, stack size and flags are accepted for the callers' sake; the platform picks.
    bool StartThread(const char* name, IThreadFuncInterface* body, uint64_t value, int priority = 0,
                     uint32_t stackSize = 0x400000, uint32_t flags = 0);
    void StopThread();
    // Nonzero when no body runs.
    int IsThreadExit() const { return m_running.load() ? 0 : 1; }
    const std::string& Name() const { return m_name; }

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::string m_name;
};
