#pragma once
// One blocking GET. The network work runs on a private thread with its own event loop, so a
// caller on the interface thread processes no events meanwhile and a worker thread needs none;
// body chunks and progress are handed to the callbacks on the calling thread.
#include <QUrl>

#include <cstdint>
#include <functional>
#include <string>

struct FetchCallbacks {
    // A piece of the body; return false to stop the transfer.
    std::function<bool(const char* data, size_t size)> onData;
    // Bytes received so far and the total (0 when the server did not say).
    std::function<void(uint64_t done, uint64_t total)> onProgress;
};

struct FetchOutcome {
    bool ok = false;
    std::string error;  // when not ok
};

// Schemes http, https and file only. Fails past maxBytes, on any TLS error, on an HTTP status
// other than 2xx, and when no byte moved for inactivityTimeoutMs.
FetchOutcome HttpFetch(const QUrl& url, uint64_t maxBytes, const FetchCallbacks& callbacks,
                       int inactivityTimeoutMs = 30000);
