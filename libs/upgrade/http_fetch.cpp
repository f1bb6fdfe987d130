/*
 * Fetches a URL while the calling thread waits, with the network work on a thread of its own.
 * RunTransfer drives Qt's event loop there and pushes data, progress and finally the outcome into
 * an ItemQueue; HttpFetch pops them and runs the callbacks on the caller's thread. In the other
 * direction there is one atomic flag, which asks the transfer to stop. The Finished item ends the
 * caller's loop, after which the thread is joined.
 */
#include "http_fetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

namespace {

struct Chunk {
    QByteArray bytes;
};
struct Progress {
    uint64_t done;
    uint64_t total;
};
// Pushed last, because the caller stops popping once it has seen this item.
struct Finished {
    FetchOutcome outcome;
};
using Item = std::variant<Chunk, Progress, Finished>;

// Hand-over from the network thread to the caller.
class ItemQueue {
public:
    void Push(Item item) {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(item));
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // held mutex.
        m_ready.notify_one();
    }
    Item Pop() {
        std::unique_lock lock(m_mutex);
        // The condition covers spurious wake-ups as well as items pushed before the wait began.
        m_ready.wait(lock, [this] { return !m_items.empty(); });
        Item item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Item> m_items;
};

// Gives an empty text for 200 to 299 and for replies without a status, such as those of file URLs;
// 404 gives "HTTP status 404".
std::string HttpError(QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return "HTTP status " + std::to_string(status.toInt());
    return {};
}

void RunTransfer(const QUrl& url, int inactivityTimeoutMs, ItemQueue& queue, const std::atomic<bool>& stop) {
    QEventLoop loop;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Follows redirects from http to https but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(inactivityTimeoutMs);
    QNetworkReply* reply = manager.get(request);
    bool stopped = false;

    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (const std::string error = HttpError(reply); !error.empty())
            return;  // the body of an error page is not the file
        queue.Push(Chunk{reply->readAll()});
    });
    // Qt reports an unknown total as -1; it becomes 0 here, because the items carry unsigned
    // numbers.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 done, qint64 total) {
        queue.Push(Progress{uint64_t(std::max<qint64>(done, 0)), uint64_t(std::max<qint64>(total, 0))});
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply belongs to this thread and must be aborted on it, so the caller sets a flag and
    // this timer looks at it every 20 ms.
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, reply, [&] {
        if (stop.load() && !stopped) {
            stopped = true;
            reply->abort();
        }
    });
    stopPoll.start(20);
    // A reply may be complete already, and waiting for its finished signal could then last
    // forever. Its body is picked up by the bytesAvailable check below.
    if (!reply->isFinished())
        loop.exec();

    FetchOutcome outcome;
    // The status is checked first, so an error page is reported by its number and not by Qt's
    // longer text.
    if (const std::string httpError = HttpError(reply); !httpError.empty()) {
        outcome.error = httpError;
    } else if (reply->error() != QNetworkReply::NoError) {
        outcome.error = stopped ? "stopped" : reply->errorString().toStdString();
    } else {
        if (reply->bytesAvailable() > 0)
            queue.Push(Chunk{reply->readAll()});
        outcome.ok = true;
    }
    delete reply;
    queue.Push(Finished{outcome});
}

}  // namespace

FetchOutcome HttpFetch(const QUrl& url, uint64_t maxBytes, const FetchCallbacks& callbacks,
                       int inactivityTimeoutMs) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "file"))
        return {false, "unsupported address: " + url.toString().toStdString()};

    ItemQueue queue;
    std::atomic<bool> stop{false};
    std::thread network([&] { RunTransfer(url, inactivityTimeoutMs, queue, stop); });

    uint64_t received = 0;
    std::string failure;
    FetchOutcome outcome;
    // Runs on after a failure until Finished arrives, discarding chunks that were queued before
    // the abort took effect.
    for (bool finished = false; !finished;) {
        Item item = queue.Pop();
        if (auto* chunk = std::get_if<Chunk>(&item)) {
            if (!failure.empty())
                continue;
            // Counted before the data is passed on: with a limit of 1000, two chunks of 600 make
            // 1200, and the second does not reach onData. The first did, so a failed fetch may
            // have delivered part of the file.
            received += uint64_t(chunk->bytes.size());
            if (received > maxBytes)
                failure = "larger than " + std::to_string(maxBytes) + " bytes";
            else if (callbacks.onData && !callbacks.onData(chunk->bytes.constData(), size_t(chunk->bytes.size())))
                failure = "stopped";
            if (!failure.empty())
                stop = true;
        } else if (auto* progress = std::get_if<Progress>(&item)) {
            if (failure.empty() && callbacks.onProgress)
                callbacks.onProgress(progress->done, progress->total);
        } else {
            outcome = std::get<Finished>(item).outcome;
            finished = true;
        }
    }
    // The thread uses queue, stop and url by reference, so it must have ended before this function
    // returns.
    network.join();
    // The caller's own reason wins: the transfer may report just "stopped", or may even have
    // completed before it saw the flag.
    if (!failure.empty())
        return {false, failure};
    return outcome;
}
