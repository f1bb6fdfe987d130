#pragma once
// The sensor link: serial port, command framing, acknowledgements, stream buffering, link events.
// All operations take one opaque handle. "ok" results are nonzero for success.
#include <cstdint>

#include "Korvel_Common.h"

using KORVEL_RADAR_DEVICE = void*;

enum eRADAR_PROTOCOL_VERSION : int {
    eRADAR_PROTOCOL_VERSION_1 = 1,
    eRADAR_PROTOCOL_VERSION_2 = 2,
};

// Status codes of Protocol_SendCommand besides the checker's own result.
enum : uint16_t {
    RADAR_STATUS_OK = 0x0000,
    RADAR_STATUS_ACK_TIMEOUT = 0xA001,
    RADAR_STATUS_NOT_OPEN = 0xA002,
    RADAR_STATUS_WRITE_FAILED = 0xA003,
    RADAR_STATUS_BAD_ACK = 0xA005,
};

// A fetched block of stream bytes; handed back unchanged through CommitDataBuffer.
struct DataBlock {
    uint8_t* pBuffer = nullptr;
    uint32_t nLength = 0;
    void* pReserved = nullptr;  // the library's own bookkeeping
};

// Judges an acknowledgement: data is what follows the command word (status first), 0 = accepted.
using AckChecker = uint16_t (*)(eRADAR_PROTOCOL_VERSION version, const uint8_t* data, uint32_t length,
                                uint64_t context);

// Link events arrive on a thread of the handle's own (never the caller's, never the port's), in
// order; a listener may call any operation of the handle except Serial_Destroy.
// OnRadarDeviceUpdateTransferSpeed comes once a second while connected: bytes received and sent
// in that second.
class IRadarDeviceListener {
public:
    virtual ~IRadarDeviceListener() = default;
    virtual void OnRadarDeviceConnected(KORVEL_RADAR_DEVICE device) { (void)device; }
    virtual void OnRadarDeviceDisconnected(KORVEL_RADAR_DEVICE device) { (void)device; }
    virtual void OnRadarDeviceUpdateTransferSpeed(KORVEL_RADAR_DEVICE device, uint64_t received, uint64_t sent) {
        (void)device, (void)received, (void)sent;
    }
};

KORVEL_RADAR_DEVICE Korvel_Interface_RadarDevice_Serial_Create();
void Korvel_Interface_RadarDevice_Serial_Destroy(KORVEL_RADAR_DEVICE device);
int Korvel_Interface_RadarDevice_Serial_AddRadarDeviceListener(KORVEL_RADAR_DEVICE device,
                                                               IRadarDeviceListener* listener, int reserved);
int Korvel_Interface_RadarDevice_Serial_DelRadarDeviceListener(KORVEL_RADAR_DEVICE device,
                                                               IRadarDeviceListener* listener);

// port: the number of a "COM<n>" entry (see EnumSerialPortNameW). byteSize 5..8; parity 0 none,
// 1 odd, 2 even, 3 mark, 4 space; stopBits 0 one, 1 one and a half, 2 two; baud 0 fails.
// commandMode 1 leaves the sensor in command mode; readIdentity 1 reads version and serial number;
// handshakeRequired 1 fails the open when the sensor does not acknowledge command mode.
// The port lives in an I/O thread with an event loop: the process needs a QCoreApplication (or
// QApplication) before the first open, else the open fails.
// Serial_Close, and a port that vanishes, deliver OnRadarDeviceDisconnected once after a
// successful open; the handle stays usable for the next open.
int Korvel_Interface_RadarDevice_Serial_OpenByPortNum(KORVEL_RADAR_DEVICE device, int port, int baud,
                                                      int byteSize, int parity, int stopBits,
                                                      int protocolVersion, int commandMode, int readIdentity,
                                                      int handshakeRequired, int timeoutMs, int settleDelayMs);
int Korvel_Interface_RadarDevice_Serial_Close(KORVEL_RADAR_DEVICE device);
// Why the last Serial_OpenByPortNum failed: the port, or the required handshake (0x00FF) on it;
// RADAR_OPEN_OK after a successful open. A port is held by one open handle at a time.
enum : int {
    RADAR_OPEN_OK = 0,
    RADAR_OPEN_NO_SUCH_PORT = 1,
    RADAR_OPEN_PERMISSION = 2,
    RADAR_OPEN_IN_USE = 3,
    RADAR_OPEN_FAILED = 4,
    RADAR_OPEN_NO_ANSWER = 5,             // nothing answered the handshake
    RADAR_OPEN_REFUSED_HANDSHAKE = 6,     // answered with a nonzero status
    RADAR_OPEN_MALFORMED_HANDSHAKE = 7,   // answered too short; command mode was closed again
};
int Korvel_Interface_RadarDevice_Serial_GetOpenError(KORVEL_RADAR_DEVICE device);
int Korvel_Interface_RadarDevice_IsConnected(KORVEL_RADAR_DEVICE device);

int Korvel_Interface_RadarDevice_StartCmdMode(KORVEL_RADAR_DEVICE device, int protocolVersion, int timeoutMs,
                                              int retryIntervalMs);
int Korvel_Interface_RadarDevice_StopCmdMode(KORVEL_RADAR_DEVICE device, int timeoutMs);
// The same requests with the reason of a failure: RADAR_STATUS_OK, a RADAR_STATUS_ code of the
// link (no answer, not open, write failed, malformed answer) or the sensor's own nonzero status.
uint16_t Korvel_Interface_RadarDevice_StartCmdModeStatus(KORVEL_RADAR_DEVICE device, int protocolVersion,
                                                         int timeoutMs, int retryIntervalMs);
uint16_t Korvel_Interface_RadarDevice_StopCmdModeStatus(KORVEL_RADAR_DEVICE device, int timeoutMs);

int Korvel_Interface_RadarDevice_Protocol_GetParameter(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                       uint32_t count, const uint16_t* ids, uint32_t* values,
                                                       int timeoutMs);
int Korvel_Interface_RadarDevice_Protocol_SetParameter(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                       uint32_t count, const uint16_t* ids,
                                                       const uint32_t* values, int timeoutMs);
// GetParameter with the reason of a failure, as StartCmdModeStatus (an answer of the wrong length
// is RADAR_STATUS_BAD_ACK).
uint16_t Korvel_Interface_RadarDevice_Protocol_GetParameterStatus(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                                  uint32_t count, const uint16_t* ids,
                                                                  uint32_t* values, int timeoutMs);
// SetParameter with the reason of a failure, as StartCmdModeStatus.
uint16_t Korvel_Interface_RadarDevice_Protocol_SetParameterStatus(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                                  uint32_t count, const uint16_t* ids,
                                                                  const uint32_t* values, int timeoutMs);
uint32_t Korvel_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(KORVEL_RADAR_DEVICE device);

uint16_t Korvel_Interface_RadarDevice_Protocol_SendCommand(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                           const uint8_t* payload, uint32_t length,
                                                           AckChecker checker, uint64_t context, int timeoutMs);
// A run of commands of one word, each sent by the link's own thread the moment the one before it
// was acknowledged and accepted: no thread hop lies between an acknowledgement and the next
// command. producer(context, index, &data, &length) gives command index's payload (it stays
// valid until the next call) and returns nonzero, or returns 0 after the last command; checker
// judges each acknowledgement as for SendCommand. Both run on the link's thread while the caller
// waits, and must not call the handle. progress(context, acknowledged), when set, is called on the
// caller's thread as acknowledgements arrive (several at a time when they come fast). Each command
// waits at most timeoutMs. Returns 0 when every command was accepted, else the failure's code as
// SendCommand returns it; *acknowledged (when set) receives the number of commands accepted.
using CommandRunProducer = int (*)(uint64_t context, uint32_t index, const uint8_t** data, uint32_t* length);
using CommandRunProgress = void (*)(uint64_t context, uint32_t acknowledged);
uint16_t Korvel_Interface_RadarDevice_Protocol_SendCommandRun(KORVEL_RADAR_DEVICE device, uint16_t commandWord,
                                                              CommandRunProducer producer, AckChecker checker,
                                                              CommandRunProgress progress, uint64_t context,
                                                              int timeoutMs, uint32_t* acknowledged);
int Korvel_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(KORVEL_RADAR_DEVICE device,
                                                                 uint16_t commandWord, const uint8_t* payload,
                                                                 uint32_t length);
int Korvel_Interface_RadarDevice_Protocol_SetDataTransferMode(KORVEL_RADAR_DEVICE device);
int Korvel_Interface_RadarDevice_Protocol_SetABDMode(KORVEL_RADAR_DEVICE device);

// Stream buffering: every received byte that is not the acknowledgement of the request waiting
// (report frames, text, unsolicited and late command frames) is kept, unchanged and in order,
// between Start and Stop; outside them such bytes are dropped.
int Korvel_Interface_RadarDevice_Start(KORVEL_RADAR_DEVICE device);
int Korvel_Interface_RadarDevice_Stop(KORVEL_RADAR_DEVICE device);
// Returns nonzero with the bytes received so far as soon as any are there, 0 after waitMs
// without any. A wait ends at once on Stop, Serial_Close or a lost link (bytes received before
// the loss are still handed out). While nothing can arrive (port closed, stream off) a call
// pauses at most 50 ms before returning 0, so a caller looping on it does not spin.
// The block stays valid until CommitDataBuffer.
int Korvel_Interface_RadarDevice_FetchDataBuffer(KORVEL_RADAR_DEVICE device, DataBlock* block, int waitMs);
int Korvel_Interface_RadarDevice_CommitDataBuffer(KORVEL_RADAR_DEVICE device, DataBlock* block);

int Korvel_Interface_RadarDevice_GetVersion(KORVEL_RADAR_DEVICE device, CBaseStringA& out);
int Korvel_Interface_RadarDevice_GetSerialNumber(KORVEL_RADAR_DEVICE device, CBaseStringA& out);

// The library's own checker: 0xA005 when shorter than 2 bytes, else the status word.
uint16_t CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION version, const uint8_t* data, uint32_t length,
                                 uint64_t context);
