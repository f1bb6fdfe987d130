// The exported operations: the library's own commands on top of one RadarLink per handle.
#include <chrono>
#include <thread>

#include "Korvel_DataProcess.h"
#include "LittleEndian.h"
#include "RadarLink.h"

using korvel_link::Bytes;
using korvel_link::RadarLink;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kEnterCommandMode = 0x00FF;
constexpr uint16_t kLeaveCommandMode = 0x00FE;
constexpr uint16_t kReadVersion = 0x0000;
constexpr uint16_t kReadSerialNumber = 0x0011;
constexpr uint16_t kSetMode = 0x0012;
constexpr uint32_t kModeDataTransfer = 0;
constexpr uint32_t kModeEngineering = 4;
constexpr int kRequestTimeoutMs = 2000;
constexpr int kOpenRetryIntervalMs = 150;

// The cast checks nothing, so device must come from Serial_Create and not yet be destroyed. Null
// stays null, which is why the exported functions test device before they use the link.
RadarLink* toLink(KORVEL_RADAR_DEVICE device) { return static_cast<RadarLink*>(device); }

// A request whose acknowledgement carries nothing the caller needs beyond its status: the
// link's own status when no acknowledgement came, else the sensor's.
uint16_t requestStatus(RadarLink& link, uint16_t word, const Bytes& payload, int timeoutMs, Bytes* ack = nullptr) {
    Bytes data;
    if (const uint16_t rc = link.request(word, payload.data(), uint32_t(payload.size()), timeoutMs, data);
        rc != RADAR_STATUS_OK)
        return rc;
    // The acknowledgement's leading status decides: nonzero is the sensor's refusal and is passed
    // on unchanged, and data too short to hold a status becomes RADAR_STATUS_BAD_ACK.
    if (const uint16_t status = CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION_2, data.data(), uint32_t(data.size()), 0))
        return status;
    // Reached on success alone, so a caller's ack buffer keeps its old content when the request
    // fails.
    if (ack) *ack = std::move(data);
    return RADAR_STATUS_OK;
}

bool requestAccepted(RadarLink& link, uint16_t word, const Bytes& payload, int timeoutMs, Bytes* ack = nullptr) {
    return requestStatus(link, word, payload, timeoutMs, ack) == RADAR_STATUS_OK;
}

// Acknowledgement data: status, u16 n, n bytes of text.
bool readText(RadarLink& link, uint16_t word, int timeoutMs, std::string& out) {
    Bytes ack;
    if (!requestAccepted(link, word, {}, timeoutMs, &ack)) return false;
    LeReader fields(ack);
    // The status was already checked by requestAccepted. After it, 03 00 41 42 43 gives n = 3 and
    // the text "ABC".
    fields.Skip(2);
    const size_t n = fields.U16();
    const uint8_t* text = fields.Bytes(n);
    // A null here means the n announced bytes could not be taken from the acknowledgement; out is
    // then left as it was.
    if (!text) return false;
    out.assign(reinterpret_cast<const char*>(text), n);
    return true;
}

// Repeats the enter command until something answers or timeoutMs has passed. With timeoutMs 1000
// and an interval of 150, six attempts wait 150 ms and a seventh gets the remaining 100. An
// interval of 0 or less gives one attempt the whole time. The loop tests its deadline at the end,
// so even a timeout of 0 sends the command once.
uint16_t enterCommandMode(RadarLink& link, int protocolVersion, int timeoutMs, int retryIntervalMs) {
    Bytes payload;
    LeWriter(payload).U16(uint16_t(protocolVersion));
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int wait = int(retryIntervalMs > 0 ? std::min<long long>(retryIntervalMs, left) : left);
        Bytes ack;
        const uint16_t rc = link.request(kEnterCommandMode, payload.data(), uint32_t(payload.size()), std::max(0, wait), ack);
        if (rc == RADAR_STATUS_OK) {
            // status, protocol version, write-buffer maximum
            LeReader fields(ack);
            // The status is judged before the other fields are read, so a refusal may consist of
            // the status alone and still be reported as the sensor's own code rather than as a
            // malformed answer.
            const uint16_t status = fields.U16();
            if (!fields.Ok()) return RADAR_STATUS_BAD_ACK;
            if (status) return status;
            fields.Skip(2);
            const uint16_t maxSize = fields.U16();
            if (!fields.Ok()) return RADAR_STATUS_BAD_ACK;
            // A reported maximum of 0 is not stored; the link keeps the value it had, which is 64
            // in a new link.
            if (maxSize) link.setWriteBufferMax(maxSize);
            return RADAR_STATUS_OK;
        }
        // Silence is the one result worth repeating the command for. Any other link failure ends
        // the attempts at once instead of using up the remaining time.
        if (rc != RADAR_STATUS_ACK_TIMEOUT) return rc;
    } while (Clock::now() < deadline);
    return RADAR_STATUS_ACK_TIMEOUT;
}

// The mode travels as parameter id 0 of one set command: mode 4 gives the payload 00 00 04 00 00
// 00, a 16-bit id and a 32-bit value. The result is 1 or 0, as SetParameter returns it.
int setMode(KORVEL_RADAR_DEVICE device, uint32_t mode) {
    const uint16_t id = 0;
    return Korvel_Interface_RadarDevice_Protocol_SetParameter(device, kSetMode, 1, &id, &mode, kRequestTimeoutMs);
}

}  // namespace

// The default AckChecker, also used by requestStatus. The protocol version and the context are
// ignored; they are there to match the checker signature. Fewer than two bytes of data give
// RADAR_STATUS_BAD_ACK.
uint16_t CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION, const uint8_t* data, uint32_t length, uint64_t) {
    LeReader fields(data, length);
    const uint16_t status = fields.U16();
    return fields.Ok() ? status : uint16_t(RADAR_STATUS_BAD_ACK);
}

// The caller owns the link behind the handle until Serial_Destroy; Serial_Close leaves the handle
// usable for another open.
KORVEL_RADAR_DEVICE Korvel_Interface_RadarDevice_Serial_Create() { return (new RadarLink)->handle(); }

// Null is allowed, as delete ignores it. Do not call this from a listener: destroying the link
// joins the event thread, and that is the thread a listener runs on.
void Korvel_Interface_RadarDevice_Serial_Destroy(KORVEL_RADAR_DEVICE device) { delete toLink(device); }

int Korvel_Interface_RadarDevice_Serial_AddRadarDeviceListener(KORVEL_RADAR_DEVICE device,
                                                               IRadarDeviceListener* listener, int) {
    // Adding a listener twice keeps one entry and still returns 1; a null listener returns 0. The
    // trailing int parameter is not used.
    return device && toLink(device)->events().add(listener) ? 1 : 0;
}

int Korvel_Interface_RadarDevice_Serial_DelRadarDeviceListener(KORVEL_RADAR_DEVICE device,
                                                               IRadarDeviceListener* listener) {
    // Returns 0 for a listener that is not registered. Called from outside the event thread, it
    // waits for a running callback of this listener to finish, so the caller must not hold a lock
    // which that callback needs.
    return device && toLink(device)->events().remove(listener) ? 1 : 0;
}

int Korvel_Interface_RadarDevice_Serial_OpenByPortNum(KORVEL_RADAR_DEVICE device, int port, int baud, int byteSize,
                                                      int parity, int stopBits, int protocolVersion, int commandMode,
                                                      int readIdentity, int handshakeRequired, int timeoutMs,
                                                      int settleDelayMs) {
    if (!device) return 0;
    // Bad settings return before the port is touched, so a connection that is already open
    // survives them. An unknown port number, further down, closes it.
    if (baud <= 0 || byteSize < 5 || byteSize > 8 || parity < 0 || parity > 4 || stopBits < 0 || stopBits > 2) {
        DbgOutputA(2, "Open serial port: bad settings (%d, %d, %d, %d).\r\n", baud, byteSize, parity, stopBits);
        toLink(device)->setOpenError(RADAR_OPEN_FAILED);
        return 0;
    }
    RadarLink& link = *toLink(device);
    korvel_link::PortSettings settings;
    settings.device = GetSerialPortDeviceByNumber(port);
    settings.baud = baud;
    settings.dataBits = byteSize;
    settings.parity = parity;
    settings.stopBits = stopBits;
    if (settings.device.empty()) {
        link.close();
        // Set after close, so that this code is the one openError reports whatever closing does.
        link.setOpenError(RADAR_OPEN_NO_SUCH_PORT);
        DbgOutputA(2, "Open serial port: COM%d is unknown.\r\n", port);
        return 0;
    }
    // open records its own error code, so nothing is set here.
    if (!link.open(settings)) return 0;
    // The wait comes before the discard so that bytes arriving while the port settles are dropped
    // too and cannot mix with the handshake's answer.
    if (settleDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(settleDelayMs));
    link.discardInput();

    // Starting from a timeout makes inCommandMode false when no handshake is asked for. Wanting
    // identity or a required handshake also enters command mode, even if the caller does not want
    // to stay in it.
    uint16_t handshake = RADAR_STATUS_ACK_TIMEOUT;
    if (commandMode || readIdentity || handshakeRequired)
        handshake = enterCommandMode(link, protocolVersion, timeoutMs, std::min(kOpenRetryIntervalMs, timeoutMs));
    const bool inCommandMode = handshake == RADAR_STATUS_OK;
    // Without handshakeRequired a silent sensor does not fail the open: the port stays open and is
    // announced, just without the identity being read.
    if (!inCommandMode && handshakeRequired) {
        DbgOutputA(2, "Sensor on %s did not answer.\r\n", settings.device.c_str());
        // A refused or malformed answer still came from a sensor that may have opened command mode.
        if (handshake != RADAR_STATUS_ACK_TIMEOUT && link.isOpen())
            requestAccepted(link, kLeaveCommandMode, {}, timeoutMs);
        link.close();
        link.setOpenError(handshake == RADAR_STATUS_ACK_TIMEOUT ? RADAR_OPEN_NO_ANSWER
                          : handshake == RADAR_STATUS_BAD_ACK   ? RADAR_OPEN_MALFORMED_HANDSHAKE
                                                                : RADAR_OPEN_REFUSED_HANDSHAKE);
        return 0;
    }
    if (inCommandMode && readIdentity) {
        std::string version, serialNumber;
        // Identity reads get at least 500 ms: a timeoutMs of 200 suits short handshake attempts
        // but is raised to 500 here. The limit applies to the two reads separately.
        const int wait = std::max(timeoutMs, 500);
        if (!readText(link, kReadVersion, wait, version) || !readText(link, kReadSerialNumber, wait, serialNumber))
            DbgOutputA(2, "Sensor on %s: identity not read.\r\n", settings.device.c_str());
        // A failed version read skips the serial number, and a failed serial number keeps the
        // version. Whatever was not read is stored as empty text, and the open goes on.
        link.setIdentity(version, serialNumber);
    }
    // Command mode was then entered just for the handshake or the identity, so it is left again.
    // The result is ignored; a failure here does not by itself undo the open.
    if (inCommandMode && !commandMode) requestAccepted(link, kLeaveCommandMode, {}, timeoutMs);
    if (!link.isOpen()) return 0;  // lost during the sequence
    // Comes last, so listeners hear of the connection after the identity is stored and the command
    // mode is settled. Attempts that fail earlier in the sequence post no connected event.
    link.announceConnected();
    return 1;
}

int Korvel_Interface_RadarDevice_Serial_Close(KORVEL_RADAR_DEVICE device) {
    if (!device) return 0;
    // The result of close is dropped: any non-null handle gives 1, even when no port was open.
    toLink(device)->close();
    return 1;
}

int Korvel_Interface_RadarDevice_Serial_GetOpenError(KORVEL_RADAR_DEVICE device) {
    return device ? toLink(device)->openError() : RADAR_OPEN_FAILED;
}

int Korvel_Interface_RadarDevice_IsConnected(KORVEL_RADAR_DEVICE device) {
    return device && toLink(device)->isOpen() ? 1 : 0;
}

int Korvel_Interface_RadarDevice_StartCmdMode(KORVEL_RADAR_DEVICE device, int protocolVersion, int timeoutMs,
                                              int retryIntervalMs) {
    return Korvel_Interface_RadarDevice_StartCmdModeStatus(device, protocolVersion, timeoutMs, retryIntervalMs) ==
                   RADAR_STATUS_OK
               ? 1
               : 0;
}

uint16_t Korvel_Interface_RadarDevice_StartCmdModeStatus(KORVEL_RADAR_DEVICE device, int protocolVersion,
                                                         int timeoutMs, int retryIntervalMs) {
    if (!device) return RADAR_STATUS_NOT_OPEN;
    return enterCommandMode(*toLink(device), protocolVersion, timeoutMs, retryIntervalMs);
}

int Korvel_Interface_RadarDevice_StopCmdMode(KORVEL_RADAR_DEVICE device, int timeoutMs) {
    return Korvel_Interface_RadarDevice_StopCmdModeStatus(device, timeoutMs) == RADAR_STATUS_OK ? 1 : 0;
}

uint16_t Korvel_Interface_RadarDevice_StopCmdModeStatus(KORVEL_RADAR_DEVICE device, int timeoutMs) {
    if (!device) return RADAR_STATUS_NOT_OPEN;
    // Sent once with an empty payload; unlike entering command mode, a timeout is not followed by
    // another attempt.
    return requestStatus(*toLink(device), kLeaveCommandMode, {}, timeoutMs);
}

int Korvel_Interface_RadarDevice_Protocol_GetParameter(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                       uint32_t count, const uint16_t* ids, uint32_t* values,
                                                       int timeoutMs) {
    if (!device || (count && (!ids || !values))) return 0;
    return Korvel_Interface_RadarDevice_Protocol_GetParameterStatus(device, commandWord, count, ids, values,
                                                                    timeoutMs) == RADAR_STATUS_OK
               ? 1
               : 0;
}

uint16_t Korvel_Interface_RadarDevice_Protocol_GetParameterStatus(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                                  uint32_t count, const uint16_t* ids,
                                                                  uint32_t* values, int timeoutMs) {
    if (!device) return RADAR_STATUS_NOT_OPEN;
    // Null arrays are acceptable for a count of 0. Otherwise this code is returned without
    // anything being sent, so it does not prove that a sensor answered.
    if (count && (!ids || !values)) return RADAR_STATUS_BAD_ACK;
    Bytes payload;
    LeWriter request(payload);
    // The payload is the bare ids, two bytes apiece. Two ids make 4 bytes, and the answer must
    // then be 2 + 4 * 2 = 10 bytes long.
    for (uint32_t i = 0; i < count; ++i) request.U16(ids[i]);
    Bytes ack;
    if (const uint16_t status = requestStatus(*toLink(device), commandWord, payload, timeoutMs, &ack)) return status;
    // status, then one value per id in request order; any other length is not an answer to this request
    if (ack.size() != 2 + 4ull * count) return RADAR_STATUS_BAD_ACK;
    LeReader fields(ack);
    fields.Skip(2);
    // Values are written after the status and the length have passed, so a failed call leaves the
    // caller's array untouched.
    for (uint32_t i = 0; i < count; ++i) values[i] = fields.U32();
    return RADAR_STATUS_OK;
}

int Korvel_Interface_RadarDevice_Protocol_SetParameter(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                       uint32_t count, const uint16_t* ids, const uint32_t* values,
                                                       int timeoutMs) {
    if (!device || (count && (!ids || !values))) return 0;
    return Korvel_Interface_RadarDevice_Protocol_SetParameterStatus(device, commandWord, count, ids, values,
                                                                    timeoutMs) == RADAR_STATUS_OK
               ? 1
               : 0;
}

uint16_t Korvel_Interface_RadarDevice_Protocol_SetParameterStatus(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                                  uint32_t count, const uint16_t* ids,
                                                                  const uint32_t* values, int timeoutMs) {
    if (!device) return RADAR_STATUS_NOT_OPEN;
    if (count && (!ids || !values)) return RADAR_STATUS_BAD_ACK;
    Bytes payload;
    LeWriter request(payload);
    // Id and value alternate, 6 bytes per pair, so two parameters make 12 bytes. They share one
    // command and one status, which does not tell which parameter was refused.
    for (uint32_t i = 0; i < count; ++i) {
        request.U16(ids[i]);
        request.U32(values[i]);
    }
    return requestStatus(*toLink(device), commandWord, payload, timeoutMs);
}

uint32_t Korvel_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(KORVEL_RADAR_DEVICE device) {
    return device ? toLink(device)->writeBufferMax() : 0;
}

uint16_t Korvel_Interface_RadarDevice_Protocol_SendCommand(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                           const uint8_t* payload, uint32_t length,
                                                           AckChecker checker, uint64_t context, int timeoutMs) {
    if (!device) return RADAR_STATUS_NOT_OPEN;
    Bytes ack;
    // A null payload forces the length to 0; otherwise the frame's length field would count bytes
    // that are not written.
    const uint16_t rc = toLink(device)->request(commandWord, payload, payload ? length : 0, timeoutMs, ack);
    if (rc != RADAR_STATUS_OK) return rc;
    if (!checker) checker = CheckCmdAckData_RetCode;
    // The checker gets the whole acknowledgement data, status included, and its result is returned
    // as it is. Here it runs on the caller's thread after request has returned, unlike in a
    // command run.
    return checker(eRADAR_PROTOCOL_VERSION_2, ack.data(), uint32_t(ack.size()), context);
}

namespace {
// Adapts the C callbacks to a CommandRun. The producer and the checker are called on the I/O
// thread with the link lock held, so they must be quick and must not call back into the same
// handle; progress runs on the caller's thread. The context is handed through to the callbacks
// untouched.
class CCallbackRun final : public korvel_link::RadarLink::CommandRun {
public:
    CCallbackRun(CommandRunProducer producer, AckChecker checker, CommandRunProgress progress, uint64_t context)
        : m_producer(producer), m_checker(checker ? checker : CheckCmdAckData_RetCode), m_progress(progress),
          m_context(context) {}
    bool Next(Bytes& payload) override {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        // The producer sees indexes 0, 1, 2 and so on, and ends the run by returning zero. The
        // index advances after a payload was delivered.
        if (!m_producer(m_context, m_index, &data, &length)) return false;
        ++m_index;
        // The bytes are copied, so the producer may reuse its buffer on its next call. Null data
        // gives an empty payload whatever length says.
        payload.assign(data, data + (data ? length : 0));
        return true;
    }
    uint16_t Check(const Bytes& ack) override {
        return m_checker(eRADAR_PROTOCOL_VERSION_2, ack.data(), uint32_t(ack.size()), m_context);
    }
    void Progress(uint32_t acknowledged) override {
        if (m_progress) m_progress(m_context, acknowledged);
    }

private:
    CommandRunProducer m_producer;
    AckChecker m_checker;
    CommandRunProgress m_progress;
    uint64_t m_context;
    uint32_t m_index = 0;
};
}  // namespace

uint16_t Korvel_Interface_RadarDevice_Protocol_SendCommandRun(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                              CommandRunProducer producer, AckChecker checker,
                                                              CommandRunProgress progress, uint64_t context,
                                                              int timeoutMs, uint32_t* acknowledged) {
    uint32_t accepted = 0;
    // Also the answer for a null producer, not just for a null handle.
    uint16_t rc = RADAR_STATUS_NOT_OPEN;
    if (device && producer) {
        // The run lives on this stack frame, which works because requestRun blocks until the run
        // has ended.
        CCallbackRun run(producer, checker, progress, context);
        rc = toLink(device)->requestRun(commandWord, run, timeoutMs, accepted);
    }
    // Written on failure as well: if the third of five commands is refused, the caller gets 2
    // along with the error code.
    if (acknowledged) *acknowledged = accepted;
    return rc;
}

int Korvel_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                                 const uint8_t* payload, uint32_t length) {
    // A result of 1 speaks for the sending alone; whether the sensor accepted the command is not
    // known here.
    return device && toLink(device)->sendWithoutAck(commandWord, payload, payload ? length : 0) ? 1 : 0;
}

int Korvel_Interface_RadarDevice_Protocol_SetDataTransferMode(KORVEL_RADAR_DEVICE device) {
    return setMode(device, kModeDataTransfer);
}

int Korvel_Interface_RadarDevice_Protocol_SetABDMode(KORVEL_RADAR_DEVICE device) {
    return setMode(device, kModeEngineering);
}

int Korvel_Interface_RadarDevice_Start(KORVEL_RADAR_DEVICE device) {
    return device && toLink(device)->setStreaming(true) ? 1 : 0;
}

int Korvel_Interface_RadarDevice_Stop(KORVEL_RADAR_DEVICE device) {
    return device && toLink(device)->setStreaming(false) ? 1 : 0;
}

int Korvel_Interface_RadarDevice_FetchDataBuffer(KORVEL_RADAR_DEVICE device, DataBlock* block, int waitMs) {
    return device && block && toLink(device)->fetch(block, waitMs) ? 1 : 0;
}

int Korvel_Interface_RadarDevice_CommitDataBuffer(KORVEL_RADAR_DEVICE device, DataBlock* block) {
    return device && block && toLink(device)->commit(block) ? 1 : 0;
}

int Korvel_Interface_RadarDevice_GetVersion(KORVEL_RADAR_DEVICE device, CBaseStringA& out) {
    // Gives the text stored by the open sequence without asking the sensor. out is overwritten in
    // either case, with empty text for a null handle, and empty text is reported as 0.
    out = device ? toLink(device)->version() : std::string();
    return out.empty() ? 0 : 1;
}

int Korvel_Interface_RadarDevice_GetSerialNumber(KORVEL_RADAR_DEVICE device, CBaseStringA& out) {
    // Can fail while GetVersion succeeds, since the version is read first and kept when the serial
    // number is not answered.
    out = device ? toLink(device)->serialNumber() : std::string();
    return out.empty() ? 0 : 1;
}
