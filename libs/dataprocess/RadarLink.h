#pragma once
// One device handle: the serial port in an I/O thread of its own, one request at a time, the
// stream buffer and the link events. The protocol operations on top are in radar_commands.cpp.
#include <QSerialPort>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "link_events.h"
#include "link_frames.h"
#include "stream_buffer.h"

namespace korvel_link {

struct PortSettings {
    std::string device;
    int baud = 115200;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 0;
};

class RadarLink {
public:
    RadarLink();
    ~RadarLink();
    RadarLink(const RadarLink&) = delete;
    RadarLink& operator=(const RadarLink&) = delete;

    KORVEL_RADAR_DEVICE handle() { return this; }
    LinkEvents& events() { return m_events; }

    // Opens the port (closing an open one first, with its event). No event is posted here. The
    // port is held exclusively: a port another handle or program holds fails with InUse at once.
    bool open(const PortSettings& settings);
    // Why the last open failed (0 after a successful one): a RADAR_OPEN_ code.
    int openError() const { return m_openError; }
    void setOpenError(int error) { m_openError = error; }
    // Closes; posts the disconnected event once when the connected one had been posted.
    bool close();
    bool isOpen() const;
    // After a successful open sequence; from now on closing or losing the port is announced.
    void announceConnected();
    // Drops every byte received so far (after the settle delay).
    void discardInput();

    // One outstanding request; ackData is the acknowledgement's data (status first).
    // Returns 0 when acknowledged, else 0xA001, 0xA002 or 0xA003.
    uint16_t request(uint16_t word, const uint8_t* payload, uint32_t length, int timeoutMs, Bytes& ackData);

    // Commands of one word sent back to back: each leaves from the I/O thread the moment the one
    // before it was acknowledged and accepted, so no thread hop lies between an acknowledgement
    // and the next command. The caller's thread only waits and sees the progress.
    struct CommandRun {
        virtual ~CommandRun() = default;
        // I/O thread, link lock held: the payload of the next command; false after the last.
        virtual bool Next(Bytes& payload) = 0;
        // I/O thread, link lock held: 0 accepts an acknowledgement, anything else ends the run.
        virtual uint16_t Check(const Bytes& ackData) = 0;
        // Caller's thread, no lock held: acknowledged commands so far (steps may be skipped).
        virtual void Progress(uint32_t acknowledged) = 0;
    };
    // Each command waits at most timeoutMs. 0 when the run ended with all its commands accepted,
    // else the failure as request reports it or the checker's code; acknowledged: those accepted.
    uint16_t requestRun(uint16_t word, CommandRun& run, int timeoutMs, uint32_t& acknowledged);
    bool sendWithoutAck(uint16_t word, const uint8_t* payload, uint32_t length);

    bool setStreaming(bool on);
    bool fetch(DataBlock* block, int waitMs);
    bool commit(DataBlock* block);

    // Values of the last open sequence.
    std::string version() const;
    std::string serialNumber() const;
    void setIdentity(const std::string& version, const std::string& serialNumber);
    uint32_t writeBufferMax() const { return m_writeBufferMax; }
    void setWriteBufferMax(uint32_t size) { m_writeBufferMax = size; }

private:
    enum class RequestState { Idle, Waiting, Acked, WriteFailed, Lost };

    bool ensureIoThread();
    // Runs fn on the I/O thread and waits for it.
    void runOnIo(const std::function<void()>& fn);
    void postToIo(std::function<void()> fn);
    // I/O thread only.
    bool openOnIo(const PortSettings& settings);
    void closeOnIo(bool lost);
    void readOnIo();
    void onPortError(QSerialPort::SerialPortError error);
    bool writeToPort(const Bytes& frame);
    void reportTransferSpeed();
    void writeOnIo(const Bytes& frame, uint64_t requestId, uint16_t word);
    // I/O thread: the run's next command (or its end), when requestId is still the run.
    void sendNextOfRun(uint64_t requestId);
    // Lock held: an acknowledgement for the run; true when the next command is to be sent.
    // The waiting caller is woken once that command is on the wire, or at once when the run ends.
    bool takeRunAck(const Bytes& ack);

    QThread m_ioThread;
    QObject* m_ioContext = nullptr;  // lives in m_ioThread
    QSerialPort* m_port = nullptr;   // I/O thread only
    int m_errorCount = 0;            // I/O thread only: read and write errors of the last burst
    std::chrono::steady_clock::time_point m_errorWindowStart;
    uint64_t m_bytesReceived = 0;    // I/O thread only: since the last speed report
    uint64_t m_bytesSent = 0;
    QByteArray m_readChunk;          // I/O thread only: kept from one read to the next

    mutable std::mutex m_mutex;  // everything below, and m_stream
    std::condition_variable m_ackArrived;
    std::condition_variable m_streamChanged;
    bool m_open = false;
    bool m_announced = false;
    uint64_t m_session = 0;  // counts opens, so a waiter sees a close-and-reopen
    AckSplitter m_splitter;
    StreamBuffer m_stream;
    bool m_overflowLogged = false;
    uint64_t m_requestId = 0;
    RequestState m_requestState = RequestState::Idle;
    Bytes m_ackData;
    CommandRun* m_run = nullptr;  // the run being sent, if any (m_requestId is its id)
    uint16_t m_runWord = 0;
    Bytes m_runPayload, m_runFrame;  // kept from one command of the run to the next
    uint32_t m_runAcked = 0;
    uint16_t m_runStatus = 0;
    bool m_runEnded = false;
    std::string m_version;
    std::string m_serialNumber;

    std::mutex m_requestMutex;  // one request at a time
    std::atomic<uint32_t> m_writeBufferMax{64};
    std::atomic<int> m_openError{0};
    LinkEvents m_events;
};

}  // namespace korvel_link
