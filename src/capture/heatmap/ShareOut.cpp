#include "ShareOut.h"

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Job {
    const std::function<void(int)>* work = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    int running = 0;  // helpers inside it, under the helpers' mutex

    void Drain() {
        for (int item = next.fetch_add(1); item < count; item = next.fetch_add(1)) (*work)(item);
    }
};

// The helper threads, started at the first call and kept until the program ends. The standard
// library's locks (not a pool whose hand-over a thread checker cannot see) pass each job on.
class CHelpers {
public:
    static CHelpers& Instance() {
        static CHelpers helpers;
        return helpers;
    }

    std::mutex busy;  // held by the call that has the helpers

    // busy held: helpers take part in job until Finish.
    void Offer(Job& job) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_job = &job;
            ++m_generation;
        }
        m_wake.notify_all();
    }
    // No helper starts on job any more; returns once those that did have left it.
    void Finish(Job& job) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_job = nullptr;
        m_left.wait(lock, [&] { return job.running == 0; });
    }

    ~CHelpers() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads) thread.join();
    }

private:
    CHelpers() {
        for (int i = 0; i < kShareOutHelpers; ++i) m_threads.emplace_back([this] { Run(); });
    }

    void Run() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || (m_job != nullptr && m_generation != seen); });
            if (m_stop) return;
            seen = m_generation;
            Job* job = m_job;
            ++job->running;
            lock.unlock();
            job->Drain();
            lock.lock();
            if (--job->running == 0) m_left.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_left;
    Job* m_job = nullptr;
    uint64_t m_generation = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

}  // namespace

void ShareOut(int count, const std::function<void(int item)>& work) {
    Job job;
    job.work = &work;
    job.count = count;
    if (count <= 1) {
        job.Drain();
        return;
    }
    CHelpers& helpers = CHelpers::Instance();
    std::unique_lock<std::mutex> busy(helpers.busy, std::try_to_lock);
    if (!busy.owns_lock()) {
        job.Drain();
        return;
    }
    helpers.Offer(job);
    job.Drain();
    helpers.Finish(job);
}
