#pragma once
// A picture made on a worker thread of its own ahead of the paint that shows it: the page moves
// the heat map's window while handling a mouse move, and the picture of the new window is made
// while the page's charts paint, so the heat map's paint only sets it down. The latest request
// wins: one not started yet is replaced by the next. No widgets; any thread.
#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class CPictureAhead {
public:
    // Makes the picture, into spare when it suits (a picture given back, or null): pictures of a
    // few hundred kilobytes each come fresh from the system otherwise, which clears every page.
    using Render = std::function<QImage(QImage spare)>;

    CPictureAhead() = default;
    CPictureAhead(const CPictureAhead&) = delete;
    CPictureAhead& operator=(const CPictureAhead&) = delete;
    // Waits for the picture in hand, drops the rest.
    ~CPictureAhead();

    // The picture of key is render()'s; key names the request (the owner's count of changes).
    // A request not started yet is dropped for this one. render runs on the worker thread.
    void Request(uint64_t key, Render render);
    // The picture of key, once made (waiting while it is asked for or being made), and then no
    // more; null when key was not requested or was replaced.
    QImage Take(uint64_t key);
    // A picture shown and no longer needed, for the next render to paint into.
    void GiveBack(QImage picture);
    // Drops the request not started yet and waits for the one in hand: afterwards nothing that a
    // render refers to is read any more.
    void Settle();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::thread m_thread;
    bool m_stop = false;
    // Requested, not started.
    bool m_pending = false;
    uint64_t m_pendingKey = 0;
    Render m_pendingRender;
    // Being made.
    bool m_working = false;
    uint64_t m_workingKey = 0;
    // Made, not taken.
    bool m_made = false;
    uint64_t m_madeKey = 0;
    QImage m_picture;
    QImage m_spare;
};
