#include "RadarLink.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QTimer>

#include <chrono>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace korvel_link {
namespace {

using Clock = std::chrono::steady_clock;

// While nothing can arrive (port closed, stream off) a fetch pauses this long before it
// returns empty, so a caller looping on it does not spin.
constexpr std::chrono::milliseconds kIdleFetchPause(50);

QSerialPort::DataBits dataBits(int bits) {
    switch (bits) {
    case 5: return QSerialPort::Data5;
    case 6: return QSerialPort::Data6;
    case 7: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}

QSerialPort::Parity parity(int code) {
    static const QSerialPort::Parity table[] = {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
                                                QSerialPort::MarkParity, QSerialPort::SpaceParity};
    return code >= 0 && code < 5 ? table[code] : QSerialPort::NoParity;
}

QSerialPort::StopBits stopBits(int code) {
    return code == 1 ? QSerialPort::OneAndHalfStop : code == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

// A read or write error that keeps coming this often means a dead line even when the
// descriptor does not say so.
constexpr int kErrorBurst = 50;
constexpr std::chrono::milliseconds kErrorBurstWindow(1000);

// A lock on the open descriptor keeps a second program (or handle) off the line while we hold it:
// the system's exclusive mode does not stop a privileged user, and the lock file of the serial
// port class counts as stale after half a minute. False only when someone else holds the port.
bool lockExclusively(QSerialPort* port) {
#ifdef Q_OS_UNIX
    return ::flock(int(port->handle()), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
#else
    (void)port;  // the system opens serial ports exclusively already
    return true;
#endif
}

int openErrorOf(QSerialPort::SerialPortError error, const std::string& device) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError: return RADAR_OPEN_NO_SUCH_PORT;
    case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
        // The serial port class says "permission" for a port locked by someone else too.
        if (::access(device.c_str(), R_OK | W_OK) == 0) return RADAR_OPEN_IN_USE;
#else
        (void)device;
#endif
        return RADAR_OPEN_PERMISSION;
    default: return RADAR_OPEN_FAILED;
    }
}

bool descriptorHungUp(QSerialPort* port) {
#ifdef Q_OS_UNIX
    pollfd p{int(port->handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    (void)port;
    return true;
#endif
}

}  // namespace

RadarLink::RadarLink() : m_events(this) {
    m_ioContext = new QObject;
    m_ioContext->moveToThread(&m_ioThread);
    m_ioThread.setObjectName(QStringLiteral("RadarLinkIO"));
}

RadarLink::~RadarLink() {
    close();
    m_ioThread.quit();
    m_ioThread.wait();
    delete m_ioContext;  // its thread has ended: nothing can be delivered to it any more
}

void RadarLink::postToIo(std::function<void()> fn) {
    QMetaObject::invokeMethod(m_ioContext, std::move(fn), Qt::QueuedConnection);
}

// Started at the first open: its event loop needs the application object, which a program may
// create after the handle.
bool RadarLink::ensureIoThread() {
    if (m_ioThread.isRunning()) return true;
    if (!QCoreApplication::instance()) {
        DbgOutputA(2, "Open serial port: no application object, the link cannot run.\r\n");
        return false;
    }
    m_ioThread.start();
    return true;
}

void RadarLink::runOnIo(const std::function<void()>& fn) {
    // Without the thread there is no port either: nothing to wait for.
    if (QThread::currentThread() == &m_ioThread || !m_ioThread.isRunning()) return fn();
    struct Completion {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    auto completion = std::make_shared<Completion>();  // outlives whichever side ends last
    postToIo([completion, &fn]() {
        fn();
        std::lock_guard<std::mutex> lock(completion->mutex);
        completion->done = true;
        completion->finished.notify_all();
    });
    std::unique_lock<std::mutex> lock(completion->mutex);
    completion->finished.wait(lock, [&]() { return completion->done; });
}

bool RadarLink::open(const PortSettings& settings) {
    close();
    m_openError = RADAR_OPEN_FAILED;
    if (!ensureIoThread()) return false;
    bool ok = false;
    runOnIo([&]() { ok = openOnIo(settings); });
    return ok;
}

bool RadarLink::openOnIo(const PortSettings& settings) {
    auto* port = new QSerialPort;
    port->setPortName(QString::fromStdString(settings.device));
    port->setBaudRate(settings.baud);
    port->setDataBits(dataBits(settings.dataBits));
    port->setParity(parity(settings.parity));
    port->setStopBits(stopBits(settings.stopBits));
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        DbgOutputA(2, "Open serial port %s failed: %s\r\n", settings.device.c_str(),
                   port->errorString().toUtf8().constData());
        m_openError = openErrorOf(port->error(), settings.device);
        delete port;
        return false;
    }
    if (!lockExclusively(port)) {
        DbgOutputA(2, "Open serial port %s failed: in use by another program.\r\n", settings.device.c_str());
        m_openError = RADAR_OPEN_IN_USE;
        port->close();
        delete port;
        return false;
    }
    m_openError = RADAR_OPEN_OK;
    m_port = port;
    QObject::connect(port, &QSerialPort::readyRead, m_ioContext, [this]() { readOnIo(); });
    QObject::connect(port, &QSerialPort::errorOccurred, m_ioContext,
                     [this](QSerialPort::SerialPortError error) { onPortError(error); });
    m_errorCount = 0;
    m_bytesReceived = m_bytesSent = 0;
    auto* speedTimer = new QTimer(port);  // goes with the port
    QObject::connect(speedTimer, &QTimer::timeout, m_ioContext, [this]() { reportTransferSpeed(); });
    speedTimer->start(1000);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_announced = false;
    ++m_session;
    m_splitter.reset();
    m_stream.setStreaming(false);
    m_requestState = RequestState::Idle;
    m_version.clear();
    m_serialNumber.clear();
    m_writeBufferMax = 64;
    return true;
}

void RadarLink::onPortError(QSerialPort::SerialPortError error) {
    if (!m_port) return;
    bool lost = error == QSerialPort::ResourceError || error == QSerialPort::PermissionError;
    if (error == QSerialPort::ReadError || error == QSerialPort::WriteError) {
        // A read that finds nothing reports an error with a stale reason: the line is gone only
        // when its descriptor says so, or when such errors keep coming.
        const auto now = std::chrono::steady_clock::now();
        if (m_errorCount == 0 || now - m_errorWindowStart > kErrorBurstWindow) {
            m_errorWindowStart = now;
            m_errorCount = 0;
        }
        lost = descriptorHungUp(m_port) || ++m_errorCount >= kErrorBurst;
        if (!lost) m_port->clearError();
    }
    if (!lost) return;
    // (Qt's error text may be a stale reason here, so none is given.)
    DbgOutputA(2, "Serial port %s lost.\r\n", m_port->portName().toUtf8().constData());
    closeOnIo(true);
}

bool RadarLink::close() {
    bool wasOpen = false;
    runOnIo([&]() {
        wasOpen = m_port != nullptr;
        closeOnIo(false);
    });
    return wasOpen;
}

void RadarLink::closeOnIo(bool lost) {
    QSerialPort* port = m_port;
    if (!port) return;
    m_port = nullptr;
    QObject::disconnect(port, nullptr, m_ioContext, nullptr);
    for (QTimer* timer : port->findChildren<QTimer*>()) QObject::disconnect(timer, nullptr, m_ioContext, nullptr);
    // A last command (a reset into the bootloader) must reach the wire before the close.
    if (!lost && port->bytesToWrite() > 0) port->waitForBytesWritten(200);
    port->close();
    port->deleteLater();  // we may be inside one of its signals
    bool announce = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        announce = m_announced;
        m_open = false;
        m_announced = false;
        m_splitter.reset();
        // After a loss the bytes already received stay fetchable; a close ends the stream.
        if (!lost) m_stream.setStreaming(false);
        if (m_requestState == RequestState::Waiting) m_requestState = RequestState::Lost;
        m_version.clear();
        m_serialNumber.clear();
    }
    m_ackArrived.notify_all();
    m_streamChanged.notify_all();
    if (announce) m_events.post(LinkEvents::Kind::Disconnected);
}

bool RadarLink::isOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

void RadarLink::announceConnected() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) return;
        m_announced = true;
    }
    m_events.post(LinkEvents::Kind::Connected);
}

void RadarLink::discardInput() {
    runOnIo([this]() {
        if (m_port) {
            m_port->clear(QSerialPort::Input);  // also what the system still holds from before the open
            m_port->readAll();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_splitter.reset();
        m_stream.clear();
    });
}

void RadarLink::readOnIo() {
    if (!m_port) return;
    const qint64 available = m_port->bytesAvailable();
    if (available <= 0) return;
    m_readChunk.resize(available);
    const qint64 got = m_port->read(m_readChunk.data(), available);
    if (got <= 0) return;
    m_bytesReceived += uint64_t(got);
    bool overflow = false;
    uint64_t nextOfRun = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Bytes streamBytes;
        std::optional<Bytes> ack =
            m_splitter.feed(reinterpret_cast<const uint8_t*>(m_readChunk.constData()), size_t(got), streamBytes);
        if (ack && m_run != nullptr) {
            if (takeRunAck(*ack)) nextOfRun = m_requestId;
        } else if (ack) {
            m_ackData = std::move(*ack);
            m_requestState = RequestState::Acked;
            m_ackArrived.notify_all();
        }
        if (!streamBytes.empty()) {
            if (m_stream.append(streamBytes.data(), streamBytes.size())) m_overflowLogged = false;
            else if (!m_overflowLogged) overflow = m_overflowLogged = true;
            m_streamChanged.notify_all();
        }
    }
    if (overflow) DbgOutputA(2, "Stream buffer full, bytes dropped.\r\n");
    if (nextOfRun != 0) sendNextOfRun(nextOfRun);
}

bool RadarLink::takeRunAck(const Bytes& ack) {
    const uint16_t status = m_run->Check(ack);
    if (status != 0) {
        m_runStatus = status;
        m_runEnded = true;
        m_ackArrived.notify_all();
        return false;
    }
    ++m_runAcked;
    return true;
}

void RadarLink::sendNextOfRun(uint64_t requestId) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_run == nullptr || m_runEnded || requestId != m_requestId) return;
        if (!m_run->Next(m_runPayload)) {
            m_runEnded = true;
            m_ackArrived.notify_all();
            return;
        }
        encodeCommandFrame(m_runFrame, m_runWord, m_runPayload.data(), uint32_t(m_runPayload.size()));
    }
    // Only the I/O thread touches the frame, so it is written without the lock.
    const bool ok = writeToPort(m_runFrame);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_run == nullptr || m_runEnded || requestId != m_requestId) return;
        if (ok) {
            m_splitter.arm(uint16_t(m_runWord | kAckFlag));
        } else {
            m_runStatus = RADAR_STATUS_WRITE_FAILED;
            m_runEnded = true;
        }
    }
    // The caller learns of the acknowledgement only now: waking it earlier would put its thread
    // between the acknowledgement and the next command on a busy machine.
    m_ackArrived.notify_all();
}

uint16_t RadarLink::requestRun(uint16_t word, CommandRun& run, int timeoutMs, uint32_t& acknowledged) {
    std::lock_guard<std::mutex> one(m_requestMutex);
    acknowledged = 0;
    const auto perCommand = std::chrono::milliseconds(std::max(0, timeoutMs));
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) return RADAR_STATUS_NOT_OPEN;
        id = ++m_requestId;
        m_requestState = RequestState::Waiting;  // a close meanwhile makes it Lost
        m_run = &run;
        m_runWord = word;
        m_runAcked = 0;
        m_runStatus = RADAR_STATUS_OK;
        m_runEnded = false;
    }
    postToIo([this, id]() { sendNextOfRun(id); });

    std::unique_lock<std::mutex> lock(m_mutex);
    uint32_t seen = 0;
    auto deadline = Clock::now() + perCommand;
    for (;;) {
        const bool changed = m_ackArrived.wait_until(lock, deadline, [&]() {
            return m_runEnded || m_runAcked != seen || m_requestState != RequestState::Waiting;
        });
        if (m_runAcked != seen) {
            seen = m_runAcked;
            deadline = Clock::now() + perCommand;
            lock.unlock();
            run.Progress(seen);
            lock.lock();
            continue;
        }
        if (m_runEnded || !changed || m_requestState != RequestState::Waiting) break;
    }
    uint16_t status = m_runStatus;
    if (m_requestState == RequestState::Lost)
        status = RADAR_STATUS_NOT_OPEN;
    else if (!m_runEnded)
        status = RADAR_STATUS_ACK_TIMEOUT;
    acknowledged = m_runAcked;
    const bool timedOut = !m_runEnded && m_requestState == RequestState::Waiting;
    m_run = nullptr;
    m_requestState = RequestState::Idle;
    if (timedOut) {
        // As for a single request: what was held back for the acknowledgement belongs to the stream.
        Bytes released;
        m_splitter.disarm(released);
        if (!released.empty()) {
            m_stream.append(released.data(), released.size());
            m_streamChanged.notify_all();
        }
    }
    return status;
}

void RadarLink::reportTransferSpeed() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_announced) return;
    }
    m_events.post({LinkEvents::Kind::TransferSpeed, m_bytesReceived, m_bytesSent});
    m_bytesReceived = m_bytesSent = 0;
}

bool RadarLink::writeToPort(const Bytes& frame) {
    if (!m_port) return false;
    const char* data = reinterpret_cast<const char*>(frame.data());
    qint64 size = qint64(frame.size());
#ifdef Q_OS_UNIX
    // With nothing queued before it the frame goes to the descriptor at once: the serial port
    // class would queue it, arm a write notifier and wake its own event loop twice on the way.
    // What the descriptor does not take at once, and any failure, take the class's own path,
    // which queues the rest and reports errors as before.
    if (m_port->bytesToWrite() == 0) {
        const ssize_t n = ::write(int(m_port->handle()), data, size_t(size));
        if (n == size) {
            m_bytesSent += frame.size();
            return true;
        }
        if (n > 0) {
            data += n;
            size -= n;
        }
    }
#endif
    if (m_port->write(data, size) != size) return false;
    m_port->flush();
    m_bytesSent += frame.size();
    return true;
}

void RadarLink::writeOnIo(const Bytes& frame, uint64_t requestId, uint16_t word) {
    const bool ok = writeToPort(frame);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (requestId == 0 || requestId != m_requestId || m_requestState != RequestState::Waiting) return;
    if (ok) {
        m_splitter.arm(uint16_t(word | kAckFlag));
    } else {
        m_requestState = RequestState::WriteFailed;
        m_ackArrived.notify_all();
    }
}

uint16_t RadarLink::request(uint16_t word, const uint8_t* payload, uint32_t length, int timeoutMs, Bytes& ackData) {
    std::lock_guard<std::mutex> one(m_requestMutex);
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    Bytes frame = encodeCommandFrame(word, payload, length);
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) return RADAR_STATUS_NOT_OPEN;
        id = ++m_requestId;
        m_requestState = RequestState::Waiting;
        m_ackData.clear();
    }
    postToIo([this, frame = std::move(frame), id, word]() { writeOnIo(frame, id, word); });

    std::unique_lock<std::mutex> lock(m_mutex);
    m_ackArrived.wait_until(lock, deadline, [this]() { return m_requestState != RequestState::Waiting; });
    const RequestState state = m_requestState;
    m_requestState = RequestState::Idle;
    switch (state) {
    case RequestState::Acked:
        ackData = std::move(m_ackData);
        return RADAR_STATUS_OK;
    case RequestState::WriteFailed: return RADAR_STATUS_WRITE_FAILED;
    case RequestState::Lost: return RADAR_STATUS_NOT_OPEN;
    default: break;
    }
    // No acknowledgement: whatever was held for it belongs to the stream, and a late one will too.
    Bytes released;
    m_splitter.disarm(released);
    if (!released.empty()) {
        m_stream.append(released.data(), released.size());
        m_streamChanged.notify_all();
    }
    return RADAR_STATUS_ACK_TIMEOUT;
}

bool RadarLink::sendWithoutAck(uint16_t word, const uint8_t* payload, uint32_t length) {
    if (!isOpen()) return false;
    const Bytes frame = encodeCommandFrame(word, payload, length);
    bool ok = false;
    runOnIo([&]() { ok = writeToPort(frame); });
    return ok;
}

bool RadarLink::setStreaming(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (on && !m_open) return false;
        m_stream.setStreaming(on);
    }
    m_streamChanged.notify_all();
    return true;
}

bool RadarLink::fetch(DataBlock* block, int waitMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto wait = std::chrono::milliseconds(std::max(0, waitMs));
    if (m_open && m_stream.streaming()) {
        m_streamChanged.wait_for(lock, wait, [this]() { return !m_stream.empty() || !m_open || !m_stream.streaming(); });
    } else if (m_stream.empty()) {
        const uint64_t session = m_session;
        m_streamChanged.wait_for(lock, std::min(wait, kIdleFetchPause),
                                 [&]() { return m_session != session || (m_open && m_stream.streaming()); });
    }
    return m_stream.handOut(block);
}

bool RadarLink::commit(DataBlock* block) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stream.takeBack(block);
}

std::string RadarLink::version() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_version;
}

std::string RadarLink::serialNumber() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serialNumber;
}

void RadarLink::setIdentity(const std::string& version, const std::string& serialNumber) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_version = version;
    m_serialNumber = serialNumber;
}

}  // namespace korvel_link
