/*
 * Runs a call on the target's thread after a delay and counts, per target and id, the messages
 * still waiting. Posting raises the count and then arms a single-shot timer; the shared Pending
 * lowers it again on delivery or when the functors are destroyed. Pending holds a plain pointer to
 * the engine, so the engine must outlive its messages.
 */
#include "common_delaymsg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

CDelayPostMsgEngine gDelayPostMsgEngine;

// Held by every functor of one message; the count drops exactly once, whether the message was
// delivered or its functors were discarded with a destroyed target.
struct CDelayPostMsgEngine::Pending {
    CDelayPostMsgEngine* engine = nullptr;
    Key key{nullptr, 0};
    std::function<void()> call;
    bool released = false;
    void Release() {
        if (!released && engine) {
            released = true;
            engine->Release(key);
        }
    }
    ~Pending() { Release(); }
};

// Takes ownership of event even on failure: with a null target it is deleted here.
bool CDelayPostMsgEngine::DelayPostMsg(QObject* target, QEvent* event, uint32_t delayMs, int id) {
    if (!target || !event) {
        delete event;
        return false;
    }
    if (id < 0) id = static_cast<int>(event->type());
    // shared_ptr so the std::function stays copyable; the event goes out exactly once.
    auto owned = std::make_shared<std::unique_ptr<QEvent>>(event);
    return DelayPostMsg(target, id, delayMs, [target, owned] {
        if (*owned) QCoreApplication::postEvent(target, owned->release());
    });
}

bool CDelayPostMsgEngine::DelayPostMsg(QObject* target, int id, uint32_t delayMs, std::function<void()> call) {
    if (!target || !call) return false;
    Key key{target, id};
    {
        std::lock_guard lock(m_mutex);
        ++m_pending[key];
    }
    auto pending = std::make_shared<Pending>();
    pending->engine = this;
    pending->key = key;
    pending->call = std::move(call);
    auto arm = [target, delayMs, pending] {
        QTimer::singleShot(std::chrono::milliseconds(delayMs), target, [pending] {
            // Released before the call, so the call no longer sees its own message as pending and
            // may post the same id again.
            pending->Release();
            pending->call();
        });
    };
    // The timer has to start on the target's thread; from another thread the delay begins only
    // when the target's event loop runs arm.
    if (QThread::currentThread() == target->thread())
        arm();
    else
        QMetaObject::invokeMethod(target, arm, Qt::QueuedConnection);
    return true;
}

bool CDelayPostMsgEngine::HasDelayPostMsg(QObject* target, int id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_pending.find(Key{target, id});
    return it != m_pending.end() && it->second > 0;
}

void CDelayPostMsgEngine::Release(const Key& key) {
    std::lock_guard lock(m_mutex);
    auto it = m_pending.find(key);
    if (it != m_pending.end() && --it->second <= 0) m_pending.erase(it);
}
