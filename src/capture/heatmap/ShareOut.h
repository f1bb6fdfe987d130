#pragma once
// Work items shared out between the calling thread and a few of the pool's threads, for the parts
// of a picture that wait on memory or on the rasteriser side by side.
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <vector>

// Threads besides the caller's.
inline constexpr int kShareOutHelpers = 3;

// work(0 .. count-1), each once, on the calling thread and up to kShareOutHelpers of the pool's threads.
// Items go to whichever thread is free next, so a pool too busy to start a helper only leaves
// more to the caller; a helper not started by then is taken back. Returns when all are done.
template <class Work>
void ShareOut(int count, const Work& work) {
    std::atomic<int> next{0};
    const auto drain = [&] {
        for (int item = next.fetch_add(1); item < count; item = next.fetch_add(1)) work(item);
    };
    const int helpers = std::min(kShareOutHelpers, count - 1);
    if (helpers <= 0) {
        drain();
        return;
    }
    std::latch finished(helpers);
    std::vector<std::unique_ptr<QRunnable>> tasks;
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int i = 0; i < helpers; ++i) {
        tasks.emplace_back(QRunnable::create([&] {
            drain();
            finished.count_down();
        }));
        tasks.back()->setAutoDelete(false);
        pool->start(tasks.back().get());
    }
    drain();
    for (const auto& task : tasks)
        if (pool->tryTake(task.get())) finished.count_down();
    finished.wait();
}

