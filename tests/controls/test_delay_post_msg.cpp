/*
 * Exercises gDelayPostMsgEngine with real delays: an event or a callable is posted to a target,
 * looked up with HasDelayPostMsg while it is pending, and awaited with WaitUntil. Destroying a
 * target must cancel what still waits for it. A callable must run on the thread of its target, not
 * on the thread that posted it.
 */
#include <QThread>
#include <QTimer>

#include "Korvel_Common.h"
#include "widget_fixture.h"

namespace {

struct Receiver : QObject {
    int events = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++events;
            return true;
        }
        return QObject::event(e);
    }
};

class DelayPostMsg : public WidgetTest {};

TEST_F(DelayPostMsg, DeliversOnceAfterTheDelayAndForgetsDestroyedTargets) {
    Receiver receiver;
    ASSERT_TRUE(gDelayPostMsgEngine.DelayPostMsg(&receiver, new QEvent(QEvent::User), 30));
    EXPECT_TRUE(gDelayPostMsgEngine.HasDelayPostMsg(&receiver, QEvent::User));
    EXPECT_EQ(receiver.events, 0);
    ASSERT_TRUE(WaitUntil([&] { return receiver.events == 1; }));
    EXPECT_FALSE(gDelayPostMsgEngine.HasDelayPostMsg(&receiver, QEvent::User));

    auto* doomed = new Receiver;
    gDelayPostMsgEngine.DelayPostMsg(doomed, 7, 20, [] { FAIL() << "called for a destroyed target"; });
    EXPECT_TRUE(gDelayPostMsgEngine.HasDelayPostMsg(doomed, 7));
    delete doomed;
    // From here the pointer serves only as a lookup key; the object behind it is gone.
    ASSERT_TRUE(WaitUntil([&] { return !gDelayPostMsgEngine.HasDelayPostMsg(doomed, 7); }));
    // A later message delivered means the earlier time has passed without the call.
    ASSERT_TRUE(gDelayPostMsgEngine.DelayPostMsg(&receiver, new QEvent(QEvent::User), 40));
    ASSERT_TRUE(WaitUntil([&] { return receiver.events == 2; }));
}

TEST_F(DelayPostMsg, CallsRunOnTheTargetsThreadWhenPostedFromAnother) {
    QObject target;
    std::atomic<QThread*> ranOn{nullptr};
    std::thread worker([&] {
        gDelayPostMsgEngine.DelayPostMsg(&target, 1, 10, [&] { ranOn = QThread::currentThread(); });
    });
    worker.join();
    // This thread has handled no events since the post, so the entry is still pending even if the
    // 10 ms ran out during the join.
    EXPECT_TRUE(gDelayPostMsgEngine.HasDelayPostMsg(&target, 1));
    ASSERT_TRUE(WaitUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), QThread::currentThread());
}

}  // namespace
