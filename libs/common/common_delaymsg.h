#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

class QObject;
class QEvent;

// Delivers a message to a QObject after a delay, on the target's own thread. A message is
// identified by (target, id) so callers can ask whether one is still on its way. A target that
// is destroyed first simply never receives it. Safe to call from any thread.
class CDelayPostMsgEngine {
public:
    // Posts event (ownership taken) to target after delayMs; id defaults to the event's type.
    bool DelayPostMsg(QObject* target, QEvent* event, uint32_t delayMs, int id = -1);
    // Runs call on target's thread after delayMs (a queued call).
    bool DelayPostMsg(QObject* target, int id, uint32_t delayMs, std::function<void()> call);
    bool HasDelayPostMsg(QObject* target, int id) const;

private:
    struct Pending;
    struct Key {
        const QObject* target;
        int id;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept {
            return std::hash<const void*>()(k.target) ^ (std::hash<int>()(k.id) << 1);
        }
    };
    void Release(const Key& key);

    mutable std::mutex m_mutex;
    std::unordered_map<Key, int, KeyHash> m_pending;  // count of messages on their way
};

extern CDelayPostMsgEngine gDelayPostMsgEngine;
