// The sensor thread: pseudo-terminal, paced output, timers and request dispatch.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "SimReplay.h"
#include "sim_internal.h"

namespace quenta_sim {
namespace {

// Bytes nobody reads pile up in the terminal; beyond this the oldest unsent output is dropped,
// as a real line loses what no one listens to.
constexpr size_t kOutputQueueLimit = 16 * 1024;
// Once this many requests are logged, the oldest makes way for the newest.
constexpr size_t kReceivedLogLimit = 4096;

// ptsname may return a buffer shared by the whole process, so sensors starting on different
// threads need one common lock, not one each.
std::mutex& ptsnameMutex() {
    static std::mutex m;
    return m;
}

// The read loops on the terminal and the wake pipe run until nothing is left; on a blocking
// descriptor the last read would hang the sensor thread.
void setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

// The seed comes from m_config because the parameter has been moved from by then. This needs
// m_config to be declared before m_random in the class.
SimulatedSensor::Impl::Impl(SimConfig config) : m_config(std::move(config)), m_random(m_config.seed) {
    m_parameters = initialParameters(m_config);
    m_mode = m_config.initialMode;
    m_paceBaud = m_config.baud;
    double rate = m_config.reportRate > 0 ? m_config.reportRate : 7.0;
    // A rate of 7 at speed 2 gives 14 reports a second, a period of about 71 ms. The floor of 100
    // microseconds below keeps extreme combinations from filling the thread with report ticks.
    if (m_config.replay && m_config.replaySpeed > 0) rate *= m_config.replaySpeed;
    m_reportPeriod = std::max<Clock::duration>(std::chrono::microseconds(100),
                                               std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(1.0 / rate)));
}

// Destroying a std::thread that is still joinable ends the program; stop() joins both threads
// first.
SimulatedSensor::Impl::~Impl() { stop(); }

// Does nothing on a running sensor. On failure it sets m_lastError, closes what it had opened and
// returns false, so it can be tried again.
bool SimulatedSensor::Impl::start() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // run() clears m_running under this mutex as its last step. Once it reads false here, the join
    // below cannot wait for a thread that still needs the lock.
    if (m_running) return true;
    if (m_thread.joinable()) m_thread.join();  // after a vanish
    closeFds();  // what a vanish kept
    // Not inherited by programs the host starts: a child holding the master would keep the
    // terminal alive after a vanish.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        m_lastError = std::string("pseudo-terminal: ") + std::strerror(errno);
        closeFds();
        return false;
    }
    {
        std::lock_guard<std::mutex> nameLock(ptsnameMutex());
        const char* name = ptsname(m_master);
        m_devicePath = name ? name : "";
    }
    // A slave descriptor of our own keeps the terminal alive while the host closes and reopens
    // it; it is never read.
    m_slave = m_devicePath.empty() ? -1 : ::open(m_devicePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int pipeFds[2] = {-1, -1};
    if (m_slave < 0 || ::pipe(pipeFds) != 0) {
        m_lastError = std::string("pseudo-terminal slave: ") + std::strerror(errno);
        closeFds();
        return false;
    }
    // The sensor thread polls the read end; a byte written to the other end gets it out of poll
    // when another thread has work for it.
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    for (const int fd : pipeFds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (!makeLink()) {
        closeFds();
        return false;
    }
    // Raw mode turns off echo, line editing and newline translation, which would send the host its
    // own bytes back and alter binary frames.
    termios tio{};
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    setNonBlocking(m_master);
    setNonBlocking(m_wakeRead);
    setNonBlocking(m_wakeWrite);

    m_stop = false;
    m_vanished = false;
    m_paceTime = Clock::now();
    // Set before the thread starts, because run() clears it when it ends; set afterwards, it could
    // overwrite that. The mutex is held until start() returns, so the new thread begins its first
    // turn with everything in place.
    m_running = true;
    m_nextReport = m_paceTime + m_reportPeriod;
    // Each tick schedules its own successor, so one entry is enough to keep it going.
    scheduleAt(m_nextReport, [this]() { reportTick(); });
    schedule(1000, [this]() { functionTick(); });
    m_thread = std::thread([this]() { run(); });
    return true;
}

// The replug is cancelled first, since it could otherwise start a new sensor thread after the
// join. The mutex is taken only after the join, because the ending thread needs it. Not to be
// called on the sensor thread, which cannot join itself.
void SimulatedSensor::Impl::stop() {
    cancelReplug();
    m_stop = true;
    wake();
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    closeFds();
    m_timers.clear();
    m_output.clear();
    m_outputOffset = m_outputQueued = 0;
    m_running = false;
    removeLink();
}

bool SimulatedSensor::Impl::makeLink() {
    const std::string& link = m_config.linkPath;
    if (link.empty()) return true;
    struct stat st{};
    // lstat looks at the link itself, so a link whose target is gone still counts as existing and
    // is replaced. A regular file or directory at the path is left alone and makes the start fail.
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            m_lastError = link + " exists and is not a symbolic link";
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(m_devicePath.c_str(), link.c_str()) != 0) {
        m_lastError = "cannot link " + link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Only a link that still points at our terminal: another sensor may have taken the path over.
void SimulatedSensor::Impl::removeLink() {
    const std::string& link = m_config.linkPath;
    if (link.empty() || m_devicePath.empty()) return;
    char target[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, size_t(n)) == m_devicePath) ::unlink(link.c_str());
}

// Returns at once: the vanish is posted to the sensor thread, and a separate thread waits out the
// pause and starts the terminal again.
void SimulatedSensor::Impl::unplug(int forMs) {
    vanish();
    replugAfter(forMs);
}

// The flag is set under the mutex so the waiting thread cannot miss it between testing it and
// falling asleep. A replug already past its wait runs to its end before the join returns.
void SimulatedSensor::Impl::cancelReplug() {
    {
        std::lock_guard<std::mutex> lock(m_replugMutex);
        m_replugCancelled = true;
    }
    m_replugWake.notify_all();
    if (m_replugThread.joinable()) m_replugThread.join();
}

void SimulatedSensor::Impl::replugAfter(int forMs) {
    cancelReplug();
    // The earlier replug thread has been joined, so clearing the flag cannot revive a cancelled
    // wait.
    m_replugCancelled = false;
    m_replugThread = std::thread([this, forMs]() {
        {
            std::unique_lock<std::mutex> lock(m_replugMutex);
            // True means cancelled, and the thread leaves without restarting; a plain timeout goes
            // on to the replug.
            if (m_replugWake.wait_for(lock, std::chrono::milliseconds(std::max(0, forMs)),
                                      [this]() { return m_replugCancelled; }))
                return;
        }
        if (m_thread.joinable()) m_thread.join();  // the sensor thread ends at the vanish
        {
            // Work, input and output left from before the unplug are dropped, and mode,
            // personality and pace rate return to their power-on values. m_parameters is not
            // reset, so values the host wrote survive a replug.
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            m_timers.clear();
            m_posted.clear();
            m_output.clear();
            m_outputOffset = m_outputQueued = 0;
            m_parser = RequestParser{};
            m_personality = Personality::Application;
            m_mode = m_config.initialMode;
            m_commandMode = false;
            m_paceBaud = m_config.baud;
        }
        // Only a successful restart is counted.
        if (start()) ++m_replugs;
    });
}

// Setting each descriptor to -1 makes a second call harmless; otherwise it might close a number
// that has since been given to another file.
void SimulatedSensor::Impl::closeFds() {
    for (int* fd : {&m_master, &m_slave, &m_wakeRead, &m_wakeWrite}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

// The lock keeps the pipe from being closed between the test and the write.
void SimulatedSensor::Impl::wake() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_wakeWrite >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeWrite, &c, 1);  // a full pipe wakes as well
    }
}

// Runs fn later on the sensor thread. It is queued before the wake, so the woken thread finds it.
void SimulatedSensor::Impl::post(std::function<void(SimContext&)> fn) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_posted.push_back(std::move(fn));
    }
    wake();
}

// Takes effect on the sensor thread's next turn, not before this call returns. Posting it means
// the terminal is not closed while that thread is polling it.
void SimulatedSensor::Impl::vanish() {
    post([this](SimContext&) {
        m_vanished = true;
        removeLink();
        // Closing the master hangs up every slave and removes the device node, so the host reads
        // an error instead of silence. Our own slave stays open until stop() or a replug: while
        // it does, the kernel cannot give the terminal number to another sensor, and a host that
        // reopens the old path finds nothing rather than someone else's terminal.
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    });
}

// A turn runs posted work, due timers and pending output under the lock, then polls without it so
// other threads can queue more. A vanish ends the loop right after the posted work, before the
// closed terminal is used again.
void SimulatedSensor::Impl::run() {
    while (!m_stop) {
        pollfd fds[2];
        int count = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            runPosted();
            runDueTimers();
            if (m_vanished) break;
            writeHost();
            fds[0] = {m_wakeRead, POLLIN, 0};
            // Writability is asked for only when unpaced output is waiting. An idle terminal is
            // nearly always writable, so asking each time would make the loop spin; paced output
            // relies on the short timeout instead.
            fds[1] = {m_master, short(POLLIN | (m_output.empty() || m_config.paced ? 0 : POLLOUT)), 0};
            count = 2;
        }
        const int timeout = pollTimeoutMs();
        if (::poll(fds, nfds_t(count), timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            char sink[64];
            // Empties the pipe, so several wakes lead to a single turn.
            while (::read(m_wakeRead, sink, sizeof sink) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            readHost();
        }
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_running = false;
}

// The wait ends at the earliest of the next timer, one second from now, or one millisecond while
// paced output is pending.
int SimulatedSensor::Impl::pollTimeoutMs() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_posted.empty()) return 0;
    auto next = Clock::now() + std::chrono::milliseconds(1000);
    for (const Timer& t : m_timers) next = std::min(next, t.due);
    if (!m_output.empty() && m_config.paced) next = std::min(next, Clock::now() + std::chrono::milliseconds(1));
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    // The cast cuts off fractions, so with 0.4 ms left the wait would be 0 and the loop would spin
    // until the timer is due; adding 1 prevents that. Overdue timers clamp to 0, because poll
    // takes a negative timeout as waiting forever.
    return int(std::clamp<long long>(wait + 1, 0, 1000));
}

void SimulatedSensor::Impl::runPosted() {
    while (!m_posted.empty()) {
        // The batch is moved out first, since a function may post another and so change m_posted
        // during the loop. The outer loop runs such additions in the same turn.
        auto posted = std::move(m_posted);
        m_posted.clear();
        for (auto& fn : posted) fn(*this);
    }
}

void SimulatedSensor::Impl::runDueTimers() {
    const auto now = Clock::now();
    for (;;) {
        // Of timers due at the same moment, min_element picks the first in the list, so they run
        // in the order they were scheduled.
        auto due = std::min_element(m_timers.begin(), m_timers.end(),
                                    [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (due == m_timers.end() || due->due > now) return;
        // The timer leaves the list before its function runs, because the function may schedule or
        // cancel timers and so invalidate the iterator.
        std::function<void()> fn = std::move(due->fn);
        m_timers.erase(due);
        fn();
    }
}

int SimulatedSensor::Impl::schedule(int delayMs, std::function<void()> fn) {
    return scheduleAt(Clock::now() + std::chrono::milliseconds(std::max(0, delayMs)), std::move(fn));
}

int SimulatedSensor::Impl::scheduleAt(Clock::time_point due, std::function<void()> fn) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int id = m_nextTimerId++;
    m_timers.push_back({id, due, std::move(fn)});
    // The sleeping thread computed its timeout without this timer and has to do so again.
    wake();
    return id;
}

// An id that has already fired, or was never given out, matches nothing and is ignored.
void SimulatedSensor::Impl::cancel(int timerId) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::erase_if(m_timers, [timerId](const Timer& t) { return t.id == timerId; });
}

// ---- host input ----

void SimulatedSensor::Impl::readHost() {
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = m_master >= 0 ? ::read(m_master, chunk, sizeof chunk) : -1;
        // Ends when nothing is left to read as well as on an error.
        if (n <= 0) break;
        m_parser.append(chunk, size_t(n));
    }
    size_t frameSize = 0;
    while (auto request = m_parser.next(&frameSize)) dispatch(*request, frameSize);
}

// Outside command mode the application leaves requests other than 0x00FF and 0x00FE unanswered. In
// command mode a frame over the buffer size or an unknown word is refused. The bootloader applies
// neither gate and stays silent on words it has no handler for.
void SimulatedSensor::Impl::dispatch(const Request& request, size_t frameSize) {
    // Logged before the checks, so requests that get no answer are recorded too.
    m_received.push_back(request);
    if (m_received.size() > kReceivedLogLimit) m_received.pop_front();
    const uint16_t word = request.word;
    if (m_personality == Personality::Application) {
        if (!m_commandMode && word != 0x00FF && word != 0x00FE) return;
        if (frameSize > m_config.writeBufferMax) return ack(word, kStatusRefused, {});
    }
    if (m_config.faults.refusedWords.count(word)) return ack(word, m_config.faults.refuseStatus, {});
    auto handler = m_handlers.find({m_personality, word});
    if (handler == m_handlers.end()) {
        if (m_personality == Personality::Application) ack(word, kStatusRefused, {});
        return;
    }
    Handler fn = handler->second;  // the handler may replace itself
    fn(*this, request);
}

// ---- output ----

void SimulatedSensor::Impl::ack(uint16_t requestWord, uint16_t status, const Bytes& data) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const Faults& faults = m_config.faults;
    if (faults.silent || faults.ignoredWords.count(requestWord)) return;
    Bytes body;
    put16(body, status);
    body.insert(body.end(), data.begin(), data.end());
    // The body holds at least the two status bytes, so there is always one to remove.
    if (faults.malformedAckWords.count(requestWord)) body.pop_back();
    auto late = faults.lateAckMs.find(requestWord);
    if (late != faults.lateAckMs.end() && late->second > 0) {
        // The timer keeps its own copy of the body. Acknowledgements to later requests can
        // overtake this one while it waits.
        schedule(late->second, [this, requestWord, body]() { sendAckNow(requestWord, body); });
        return;
    }
    sendAckNow(requestWord, std::move(body));
}

void SimulatedSensor::Impl::sendAckNow(uint16_t requestWord, Bytes data) {
    queueOutput(encodeCommandFrame(uint16_t(requestWord | kAckFlag), data));
}

void SimulatedSensor::Impl::sendFrame(uint16_t word, const Bytes& data) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    queueOutput(encodeCommandFrame(word, data));
}

void SimulatedSensor::Impl::sendBytes(const Bytes& bytes) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    queueOutput(bytes);
}

// Callers hold the mutex, or run in a timer, where the sensor thread holds it.
void SimulatedSensor::Impl::queueOutput(Bytes bytes) {
    if (bytes.empty()) return;
    m_outputQueued += bytes.size();
    m_output.push_back(std::move(bytes));
    // The last remaining item is kept even when it alone exceeds the limit.
    while (m_outputQueued > kOutputQueueLimit && m_output.size() > 1) {
        // Drop whole items after the one being written, so no frame reaches the host cut.
        auto victim = m_output.begin() + 1;
        m_outputQueued -= victim->size();
        m_output.erase(victim);
    }
    // Only the sensor thread writes to the terminal; other threads wake it to do so.
    if (std::this_thread::get_id() == m_thread.get_id()) writeHost();
    else wake();
}

void SimulatedSensor::Impl::writeHost() {
    // With the terminal gone, pending output is discarded so it does not pile up for a later
    // connection.
    if (m_master < 0) {
        m_output.clear();
        m_outputOffset = m_outputQueued = 0;
        return;
    }
    const auto now = Clock::now();
    if (m_config.paced) {
        // Ten bits per byte: 115200 baud is 11520 bytes a second, so credit is capped at about 23
        // bytes. At very low rates the cap stays at one byte, since a smaller one would never let
        // anything be sent.
        const double bytesPerSecond = std::max(1, m_paceBaud) / 10.0;
        const double elapsed = std::chrono::duration<double>(now - m_paceTime).count();
        // An idle line gains no burst beyond a couple of milliseconds' worth.
        m_paceCredit = std::min(m_paceCredit + elapsed * bytesPerSecond, std::max(1.0, bytesPerSecond * 0.002));
        if (m_output.empty()) m_paceCredit = std::min(m_paceCredit, 1.0);
    }
    m_paceTime = now;
    while (!m_output.empty()) {
        Bytes& head = m_output.front();
        size_t want = head.size() - m_outputOffset;
        // Only whole bytes are sent: a credit of 0.7 sends nothing and is kept until further time
        // brings it to 1.
        if (m_config.paced) want = std::min(want, size_t(m_paceCredit));
        if (want == 0) return;
        const ssize_t n = ::write(m_master, head.data() + m_outputOffset, want);
        if (n <= 0) return;  // terminal full: POLLOUT resumes
        // Records just the bytes the terminal accepted, so a partial write is captured once and
        // its rest later.
        if (m_capturing) m_capture.insert(m_capture.end(), head.data() + m_outputOffset, head.data() + m_outputOffset + n);
        if (m_config.paced) m_paceCredit -= double(n);
        // A partly written item stays at the front, and the offset marks where the next write
        // continues.
        m_outputOffset += size_t(n);
        m_outputQueued -= size_t(n);
        if (m_outputOffset == head.size()) {
            m_output.pop_front();
            m_outputOffset = 0;
        }
    }
}

// ---- mode output ----

void SimulatedSensor::Impl::reportTick() {
    // Due times follow from the first one, so a late turn does not slow the rate; after a long
    // stall the clock starts afresh rather than sending the missed reports in a burst.
    const auto now = Clock::now();
    m_nextReport += m_reportPeriod;
    if (m_nextReport + std::chrono::seconds(1) < now) m_nextReport = now + m_reportPeriod;
    scheduleAt(m_nextReport, [this]() { reportTick(); });
    ++m_reportTicks;
    sendReport();
}

// Called by the report tick and on leaving command mode. Nothing is sent in function mode, whose
// text lines come from functionTick.
void SimulatedSensor::Impl::sendReport() {
    if (m_personality != Personality::Application || m_commandMode) return;
    if (m_mode != kModeEngineering && m_mode != kModeDataTransfer) return;
    if (m_config.replay) return replayTick();
    // A fixed report takes precedence over the scenario and draws no random numbers.
    const Report report = m_fixedReport ? *m_fixedReport
                                        : scenarioReport(m_config.scenario, m_reportIndex, m_config.reportRate, m_random);
    ++m_reportIndex;
    // Only the low four bits of the state count: 0x02 means a target is present, 0x10 does not.
    m_targetPresent = (report.state & 0x0F) != 0;
    sendReportFrame(m_mode == kModeEngineering ? encodeReportFrame(report)
                                               : encodeShortReportFrame(report.state, report.rangeCm));
}

void SimulatedSensor::Impl::replayTick() {
    const std::vector<Bytes>& frames = m_config.replay->frames;
    if (m_replayPosition >= frames.size()) {
        // At the end the stream falls silent unless looping is on; the test for an empty list
        // keeps the wrap to 0 from indexing nothing.
        if (!m_config.replayLoop || frames.empty()) return;
        m_replayPosition = 0;
    }
    const Bytes& frame = frames[m_replayPosition];
    // The state is read at offset 6 and the range at offsets 7 and 8, so a replayed frame needs at
    // least nine bytes.
    const uint8_t state = frame[6];
    m_targetPresent = (state & 0x0F) != 0;
    if (m_mode == kModeEngineering) {
        ++m_replayPosition;
        sendReportFrame(frame);
    } else {
        sendReportFrame(encodeShortReportFrame(state, read16(frame, 7)));
    }
}

void SimulatedSensor::Impl::sendReportFrame(Bytes frame) {
    ++m_reportFramesSent;
    const Faults& faults = m_config.faults;
    // A setting of 3 spoils the 3rd, 6th and 9th report frames. Acknowledgements do not pass
    // through here and stay intact.
    if (faults.damagedTailerEvery > 0 && m_reportFramesSent % uint64_t(faults.damagedTailerEvery) == 0)
        frame.back() = 0x00;
    for (int i = 0; i < faults.noiseBytesBetweenFrames; ++i) {
        // Never a header's first byte, so noise cannot fake a frame.
        uint8_t b;
        do b = uint8_t(m_random() & 0xFF);
        while (b == 0xF4 || b == 0xFD);
        // Noise joins the frame's own queue item, so when output is dropped both go together.
        frame.push_back(b);
    }
    queueOutput(std::move(frame));
}

void SimulatedSensor::Impl::functionTick() {
    // Scheduled before the early returns, so the tick carries on through command mode and other
    // output modes.
    schedule(1000, [this]() { functionTick(); });
    if (m_personality != Personality::Application || m_commandMode || m_mode != kModeFunction) return;
    if (m_config.replay) {
        const std::vector<Bytes>& frames = m_config.replay->frames;
        // Past the last frame the previous presence value simply stays.
        if (m_replayPosition < frames.size()) m_targetPresent = (frames[m_replayPosition][6] & 0x0F) != 0;
    } else {
        // Uses a rate of 1.0 and its own counter, as this tick comes once a second whatever the
        // report rate is.
        const Report report = m_fixedReport ? *m_fixedReport
                                            : scenarioReport(m_config.scenario, m_functionTicks, 1.0, m_random);
        ++m_functionTicks;
        m_targetPresent = (report.state & 0x0F) != 0;
    }
    static const std::string on = "ON\r\n", off = "OFF\r\n";
    const std::string& line = m_targetPresent ? on : off;
    queueOutput(Bytes(line.begin(), line.end()));
}

// ---- state ----

bool SimulatedSensor::Impl::hasParameter(uint16_t id) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_parameters.count(id) != 0;
}

// An unknown id reads as 0, the same as a stored 0; hasParameter tells them apart.
uint32_t SimulatedSensor::Impl::parameter(uint16_t id) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_parameters.find(id);
    return it == m_parameters.end() ? 0 : it->second;
}

// Creates the entry if it is missing, so callers that must refuse unknown ids check beforehand.
void SimulatedSensor::Impl::setParameter(uint16_t id, uint32_t value) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_parameters[id] = value;
}

Personality SimulatedSensor::Impl::personality() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_personality;
}

// Both directions leave command mode. Returning to the application also restores the initial
// output mode and, unless a rate is passed, the configured pace rate; entering the bootloader
// without a rate keeps the current one.
void SimulatedSensor::Impl::setPersonality(Personality personality, int baud) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_personality = personality;
    m_commandMode = false;
    if (baud > 0) m_paceBaud = baud;
    if (personality == Personality::Application) {
        m_mode = m_config.initialMode;
        if (baud <= 0) m_paceBaud = m_config.baud;
    }
    m_parser.clear();
}

uint32_t SimulatedSensor::Impl::mode() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_mode;
}

void SimulatedSensor::Impl::setMode(uint32_t mode) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_mode = mode;
}

bool SimulatedSensor::Impl::inCommandMode() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_commandMode;
}

// Only a real change from on to off sends a report; switching off twice sends one. The flag is
// updated first because sendReport stays silent while it is set.
void SimulatedSensor::Impl::setCommandMode(bool on) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool leaving = m_commandMode && !on;
    m_commandMode = on;
    if (leaving) sendReport();
}

}  // namespace quenta_sim
