/*
 * Logs on to a firmware index, answers queries about the versions it offers and downloads packages
 * whose digest has to match. Logon stores the parsed index in one process-wide state; the history
 * and version queries read that state and fail while it holds no index. DownloadFile uses none of
 * it, since address and digest come in as arguments. The int functions return 1 on success and 0
 * through Fail, which keeps the reason for the calling thread.
 */
#include <QCryptographicHash>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "Korvel_Upgrade.h"
#include "http_fetch.h"
#include "service_index.h"

namespace fs = std::filesystem;

namespace {

// The mutex guards both fields and is not recursive, so a function that takes it must not be
// called while it is held.
struct ServiceState {
    std::mutex mutex;
    std::string baseUrl;  // empty: the default
    std::optional<ServiceIndex> index;
};

ServiceState& State() {
    static ServiceState state;
    return state;
}

// One text per thread: a failure has to be read on the thread that met it, and a later success
// does not clear it.
thread_local std::string t_lastError;

int Fail(const std::string& why) {
    t_lastError = why;
    DbgOutputA(2, "Firmware service: %s\r\n", why.c_str());
    return 0;
}

// The first of duplicate entries wins. The pointer leads into index, so it is good only while the
// caller keeps the state locked.
const ServiceVersion* FindVersion(const ServiceIndex& index, const std::string& version) {
    for (const ServiceVersion& entry : index.versions)
        if (entry.version == version)
            return &entry;
    return nullptr;
}

// Writes a download under a .part name beside the target, hashes it on the way and renames it only
// after the digest agrees. The order is Open, Write for each chunk in sequence, then Keep once.
class PackageFile {
public:
    explicit PackageFile(const std::string& target) : m_target(target), m_part(target + ".part") {}
    ~PackageFile() {
        if (!m_kept) {
            std::error_code ec;
            fs::remove(m_part, ec);
        }
    }
    bool Open() {
        std::error_code ec;
        // An earlier file at the target is given up before the transfer starts, so a download that
        // fails later does not bring it back. An error of the removal is ignored.
        fs::remove(m_target, ec);
        m_out.open(m_part, std::ios::binary | std::ios::trunc);
        return bool(m_out);
    }
    bool Write(const char* data, size_t size) {
        m_hash.addData(QByteArrayView(data, qsizetype(size)));
        return bool(m_out.write(data, std::streamsize(size)));
    }
    // Moves the part file into place when the digest matches.
    bool Keep(const std::string& sha256, std::string& error) {
        // Closing flushes the buffer, and the stream state remembers earlier write errors too, so
        // one test here covers the whole file.
        m_out.close();
        if (!m_out) {
            error = "cannot write " + m_part;
            return false;
        }
        const std::string digest = m_hash.result().toHex().toStdString();
        if (digest != sha256) {
            error = "package SHA-256 " + digest + " does not match " + sha256;
            return false;
        }
        std::error_code ec;
        fs::rename(m_part, m_target, ec);
        if (ec) {
            error = "cannot store " + m_target + ": " + ec.message();
            return false;
        }
        m_kept = true;
        return true;
    }

private:
    std::string m_target;
    std::string m_part;
    std::ofstream m_out;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    bool m_kept = false;
};

}  // namespace

void Korvel_Upgrade_SetServiceUrl(const std::string& url) {
    ServiceState& state = State();
    std::lock_guard lock(state.mutex);
    // An index belongs to the address it came from: a different address drops it and calls for
    // another logon, while setting the same text again keeps it.
    if (state.baseUrl != url)
        state.index.reset();
    state.baseUrl = url;
}

std::string Korvel_Upgrade_GetServiceUrl() {
    ServiceState& state = State();
    std::lock_guard lock(state.mutex);
    return state.baseUrl.empty() ? Korvel_Upgrade_DefaultServiceUrl() : state.baseUrl;
}

std::string Korvel_Upgrade_DefaultServiceUrl() {
    CBaseStringW home, folder;
    GetProgramPathW(0, home);
    CombinePathNameW(folder, home, "FirmwareService");
    return QUrl::fromLocalFile(QString::fromStdString(folder) + '/').toString().toStdString();
}

std::string Korvel_Upgrade_LastError() { return t_lastError; }

int Korvel_Upgrade_Logon() {
    const QUrl indexUrl = IndexUrlForBase(Korvel_Upgrade_GetServiceUrl());
    QByteArray body;
    FetchCallbacks callbacks;
    callbacks.onData = [&](const char* data, size_t size) {
        body.append(data, qsizetype(size));
        return true;
    };
    const FetchOutcome outcome = HttpFetch(indexUrl, kMaxIndexBytes, callbacks);
    if (!outcome.ok)
        return Fail("index " + indexUrl.toString().toStdString() + ": " + outcome.error);
    std::string error;
    std::optional<ServiceIndex> index = ParseServiceIndex(body, indexUrl, error);
    if (!index)
        return Fail("index " + indexUrl.toString().toStdString() + ": " + error);
    for (const std::string& why : index->skipped)
        DbgOutputA(2, "Firmware service: entry left out, %s\r\n", why.c_str());
    // The lock is taken after the network work, so other calls do not wait for the fetch. A logon
    // that failed above leaves the earlier index in place.
    ServiceState& state = State();
    std::lock_guard lock(state.mutex);
    state.index = std::move(index);
    return 1;
}

int Korvel_Upgrade_GetHistoryVersion(int, CBaseStringA& out) {
    ServiceState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.index)
        return Fail("not logged on");
    out.clear();
    for (const ServiceVersion& entry : state.index->versions)
        out += (out.empty() ? "" : ";") + entry.version;
    return 1;
}

int Korvel_Upgrade_GetVersionInfo(int, const std::string& version, CBaseStringA& name, CBaseStringA& source,
                                  CBaseStringA& sha256, CBaseStringA& size, CBaseStringA& reserved) {
    ServiceState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.index)
        return Fail("not logged on");
    const ServiceVersion* entry = FindVersion(*state.index, version);
    if (!entry)
        return Fail("version " + version + " is not on offer");
    name = entry->version;
    source = entry->package.toString().toStdString();
    sha256 = entry->sha256;
    size = std::to_string(entry->size);
    reserved.clear();
    return 1;
}

int Korvel_Upgrade_DownloadFile(const std::string& source, const std::string& localPath, CBaseStringA sha256,
                                int, INetFileCopyProgressListener* listener, int) {
    if (sha256.size() != 64)
        return Fail("no SHA-256 for " + source);
    // Keep compares the digest as text against lowercase hex, so uppercase input has to be lowered
    // first.
    for (char& c : sha256)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    PackageFile file(localPath);
    if (!file.Open())
        return Fail("cannot create " + localPath);
    QElapsedTimer clock;
    clock.start();
    FetchCallbacks callbacks;
    callbacks.onData = [&](const char* data, size_t size) { return file.Write(data, size); };
    callbacks.onProgress = [&](uint64_t done, uint64_t total) {
        if (!listener)
            return;
        // At least 1 ms is counted so that the division never meets zero. 1048576 bytes after 2000
        // ms give 1024 / 2.0 = 512 KiB per second.
        const double seconds = std::max<qint64>(clock.elapsed(), 1) / 1000.0;
        listener->OnCopyProgress(0, done, total, double(done) / 1024.0 / seconds);
    };
    const FetchOutcome outcome = HttpFetch(QUrl(QString::fromStdString(source)), kMaxPackageBytes, callbacks);
    if (!outcome.ok)
        return Fail("package " + source + ": " + outcome.error);
    std::string error;
    if (!file.Keep(sha256, error))
        return Fail(error);
    return 1;
}
