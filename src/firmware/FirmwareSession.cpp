/*
 * Reads a radar sensor's firmware state and writes a new image to it over a serial port.
 * GetFirmwareInfo asks for mode, device ID and partitions and remembers whether the bootloader is
 * running; DownloadFirmware uses that to decide whether ResetIntoBootloader is needed, then
 * announces the image and lets SendPackets deliver it. Both open the port for themselves and close
 * it when their work is done. Progress and failures reach the user through IFirmwareView.
 */
#include "UiTexts.h"
#include "FirmwareSession.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "CommandMode.h"
#include "FirmwareImage.h"
#include "FirmwareTexts.h"

namespace {

constexpr int kResetWaitMs = 2000;
constexpr int kBootloaderBaud = 115200;
const FirmwareMessage kNote{kTextNote, false};

// Releases the image read by ReadFileDataW on every path.
class FileData {
public:
    // m_data must stay declared before m_size: members are initialised in that order, so the null
    // comes first and the read then fills in the pointer. The other way round, the null would
    // overwrite it.
    explicit FileData(const std::string& path)
        : m_size(ReadFileDataW(path, &m_data, nullptr, kMaxFirmwareImageBytes)) {}
    ~FileData() {
        if (m_data)
            ReleaseFileData(m_data);
    }
    // A copy would release the same data twice.
    FileData(const FileData&) = delete;
    FileData& operator=(const FileData&) = delete;
    const uint8_t* data() const { return m_data; }
    uint32_t size() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
};

}  // namespace

CFirmwareSession::CFirmwareSession() : m_device(Korvel_Interface_RadarDevice_Serial_Create()) {}

CFirmwareSession::~CFirmwareSession() {
    Korvel_Interface_RadarDevice_Serial_Close(m_device);
    Korvel_Interface_RadarDevice_Serial_Destroy(m_device);
}

void CFirmwareSession::SetSerialSettings(const FirmwareSerialSettings& settings) {
    // Settings are copied whole under the lock, here and in the getter. An operation takes its
    // copy at the start, so a change made meanwhile counts from the next one.
    std::lock_guard lock(m_settingsMutex);
    m_settings = settings;
}

FirmwareSerialSettings CFirmwareSession::GetSerialSettings() const {
    std::lock_guard lock(m_settingsMutex);
    return m_settings;
}

bool CFirmwareSession::OpenPort(const FirmwareSerialSettings& s) {
    // The port only: a sensor waiting in its bootloader takes no command-mode handshake.
    return bool(OpenSensorPort(m_device, ToSerialSettings(s), OpenHandshake::None, kFirmwareOpen));
}

uint16_t CFirmwareSession::Command(uint16_t word, const uint8_t* payload, uint32_t length, uint32_t& value,
                                   int timeoutMs) {
    // The address of value travels as the checker's 64-bit context, and CheckAckValue writes the
    // answer through it. When the acknowledgement is malformed, value keeps what it held before.
    const uint16_t status = Korvel_Interface_RadarDevice_Protocol_SendCommand(
        m_device, word, payload, length, CheckAckValue, reinterpret_cast<uint64_t>(&value), timeoutMs);
    if (status != 0) {
        // Only failures are recorded, so a later success does not erase the last one.
        m_lastFailedWord = word;
        m_lastFailedStatus = status;
    }
    return status;
}

// The three queries are nested, each asked only after the one before succeeded, and the result is
// true only when all were answered. Whatever happens to them, the port is closed at the end.
bool CFirmwareSession::GetFirmwareInfo(IFirmwareView& view) {
    const FirmwareSerialSettings settings = GetSerialSettings();
    if (settings.port == -1) {
        view.ShowMessage(FirmwareText(kTextNoPort), kNote);
        return false;
    }
    if (!OpenPort(settings)) {
        view.ShowMessage(FirmwareText(kTextOpenFailed), kNote);
        return false;
    }
    view.AppendLog(FirmwareText(kTextObtainingInfo));
    // A failure here is only logged; the mode query that follows shows whether the sensor answers.
    if (!EnterCommandMode(m_device, kFirmwareCommandMode))
        view.AppendLog(FirmwareText(kTextEnableFailed));

    bool result = false;
    uint32_t value = 0;
    if (Command(kCmdReadRunningMode, nullptr, 0, value, kBootCommandTimeoutMs) != 0) {
        view.AppendLog(FirmwareText(kTextModeFailed));
        view.SetLabel(FirmwareLabel::RunningMode,
                      FirmwareTextF(kTextCurrentFirmware, TranslateUiText("Unknown").toUtf8().constData()));
    } else {
        // Mode 1 is the bootloader, as in RunningModeName. DownloadFirmware skips the reset when
        // this is set.
        m_inBootloader = value == 1 ? 1 : 0;
        view.SetLabel(FirmwareLabel::RunningMode, FirmwareTextF(kTextCurrentFirmware, RunningModeName(value).c_str()));
        uint32_t deviceId = 0;
        if (Command(kCmdReadDeviceId, nullptr, 0, deviceId, kBootCommandTimeoutMs) != 0) {
            view.AppendLog(FirmwareText(kTextDeviceIdFailed));
            view.SetLabel(FirmwareLabel::DeviceId, FirmwareText(kTextDeviceIdUnknown));
        } else {
            const std::string idText = FirmwareTextF(kTextDeviceId, deviceId);
            view.AppendLog(idText);
            view.SetLabel(FirmwareLabel::DeviceId, idText);
            if (Command(kCmdReadPartitionInfo, nullptr, 0, value, kBootCommandTimeoutMs) != 0) {
                view.AppendLog(FirmwareText(kTextPartitionFailed));
            } else {
                std::vector<int> partitions;
                // Each set bit is a partition number: a value of 6 gives partitions 1 and 2, and
                // m_partition becomes 1, the lowest. No bits at all give -1, which
                // DownloadFirmware refuses.
                for (int i = 0; i < 32; ++i)
                    if (value & (1u << i))
                        partitions.push_back(i);
                view.SetPartitions(partitions);
                m_partition = partitions.empty() ? -1 : partitions.front();
                result = true;
            }
        }
    }
    // Command mode is left only when the sensor is not known to be in its bootloader.
    if (!m_inBootloader)
        LeaveCommandMode(m_device, kFirmwareCommandMode);
    Korvel_Interface_RadarDevice_Serial_Close(m_device);
    return result;
}

// Returns 0 on success, otherwise the number of the text that names the failure, which the caller
// uses for its log. On success the port is left open at the bootloader's settings for the commands
// that follow.
int CFirmwareSession::ResetIntoBootloader(IFirmwareView& view, const FirmwareSerialSettings& settings,
                                          uint32_t& value) {
    EnterCommandMode(m_device, kFirmwareCommandMode);
    // The bootloader that answers after the reset must belong to this sensor: an image is never
    // sent to a device other than the one it was chosen for.
    uint32_t idBefore = 0;
    if (Command(kCmdReadDeviceId, nullptr, 0, idBefore, kBootCommandTimeoutMs) != 0)
        return kTextDeviceIdFailed;
    // No acknowledgement is checked, so the reset shows its success only when the reopened port
    // answers with mode 1.
    Korvel_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(m_device, kCmdSoftwareReset, nullptr, 0);
    HQ_Sleep(kResetWaitMs);
    // Only the line parameters are replaced; the port and any other setting stay as the user chose
    // them.
    FirmwareSerialSettings boot = settings;
    boot.baud = kBootloaderBaud;
    boot.byteSize = 8;
    boot.parity = 0;
    boot.stopBits = 0;
    // The tests depend on their order: the port must be open before the query, and value holds the
    // mode only once the query has succeeded.
    if (!OpenPort(boot) || Command(kCmdReadRunningMode, nullptr, 0, value, kBootCommandTimeoutMs) != 0 || value != 1)
        return kTextResetFailed;
    uint32_t idAfter = 0;
    if (Command(kCmdReadDeviceId, nullptr, 0, idAfter, kBootCommandTimeoutMs) != 0)
        return kTextDeviceIdFailed;
    if (idAfter != idBefore) {
        view.AppendLog(FirmwareTextF(kTextDeviceIdChanged, idAfter, idBefore));
        return kTextDeviceIdChanged;
    }
    return 0;
}

namespace {

// The image's packets as one run of commands: built and sent by the link's thread as each
// acknowledgement arrives, while the session's thread shows the progress.
struct PacketRun {
    // One buffer serves all packets in turn, so the bytes Produce hands out last only until its
    // next call. The pointers in this struct are borrowed and must stay valid for the whole run.
    CBaseBuffer* payload;
    const uint8_t* image;
    uint32_t size, chunk, fill;
    uint32_t* value;
    IFirmwareView* view;
    void (*observer)(void*, uint32_t, uint32_t);
    void* observerContext;

    // The last packet may be short, so the count is capped: 3 packets of 1000 for an image of 2502
    // bytes make 2502, not 3000. The product is taken in 64 bits so that it cannot wrap before the
    // cap.
    uint32_t SentAfter(uint32_t packets) const { return uint32_t(std::min<uint64_t>(uint64_t(packets) * chunk, size)); }

    // Returns 1 with a packet, or 0 once the serial number lies past the image. With 2502 bytes in
    // pieces of 1000, serials 0 and 1 carry 1000 bytes each, serial 2 carries the last 502 and 2
    // fill bytes, and serial 3 ends the run.
    static int Produce(uint64_t context, uint32_t serial, const uint8_t** data, uint32_t* length) {
        const auto* run = reinterpret_cast<const PacketRun*>(context);
        const uint64_t position = uint64_t(serial) * run->chunk;
        if (position >= run->size)
            return 0;
        const uint32_t remaining = run->size - uint32_t(position);
        // Only the last packet gets the fill, so the packet checksums add up to the image
        // checksum, modulo 2^32.
        const bool last = run->chunk >= remaining;
        const uint32_t dataLength = last ? remaining : run->chunk;
        *length = BuildImageDataPacket(*run->payload, serial, run->image + position, dataLength, last ? run->fill : 0);
        *data = run->payload->GetBuffer();
        return 1;
    }
    static uint16_t Check(eRADAR_PROTOCOL_VERSION version, const uint8_t* data, uint32_t length, uint64_t context) {
        // CheckAckValue writes through its context, so it gets the address of value instead of the
        // run's; given the run itself, it would overwrite the first field.
        return CheckAckValue(version, data, length, reinterpret_cast<uint64_t>(reinterpret_cast<PacketRun*>(context)->value));
    }
    static void Progress(uint64_t context, uint32_t acknowledged) {
        const auto* run = reinterpret_cast<const PacketRun*>(context);
        const uint32_t position = run->SentAfter(acknowledged);
        // size is not 0 here, because DownloadFirmware turns an empty file away before any packet
        // is sent.
        run->view->SetLabel(FirmwareLabel::DownloadProgressText, FirmwareTextF(kTextProgress, position * 100.0 / run->size));
        run->view->SetDownloadProgress(position);
        if (run->observer)
            run->observer(run->observerContext, position, run->size);
    }
};

}  // namespace

bool CFirmwareSession::SendPackets(IFirmwareView& view, const uint8_t* image, uint32_t size, uint32_t chunk,
                                   uint32_t& value) {
    // The braces fill the fields in their order of declaration, so a change of order in PacketRun
    // must be repeated here.
    PacketRun run{&m_payload, image, size, chunk, ImageFillCount(size), &value, &view, m_observer, m_observerContext};
    uint32_t acknowledged = 0;
    const uint16_t status = Korvel_Interface_RadarDevice_Protocol_SendCommandRun(
        m_device, kCmdSendImageData, &PacketRun::Produce, &PacketRun::Check, &PacketRun::Progress,
        reinterpret_cast<uint64_t>(&run), kBootCommandTimeoutMs, &acknowledged);
    // The run does not pass through Command, so its failure is recorded here. The log gives the
    // number of acknowledged packets and the last value received.
    if (status != 0) {
        m_lastFailedWord = kCmdSendImageData;
        m_lastFailedStatus = status;
        view.AppendLog(FirmwareTextF(kTextPacketFailed, int(acknowledged), int(value)));
        return false;
    }
    view.AppendLog(FirmwareText(kTextDownloadOk));
    return true;
}

bool CFirmwareSession::DownloadFirmware(IFirmwareView& view, int partition, const std::string& path) {
    const FirmwareSerialSettings settings = GetSerialSettings();
    if (settings.port <= 0) {
        view.ShowMessage(FirmwareText(kTextNoPort), kNote);
        return false;
    }
    if (!OpenPort(settings)) {
        view.ShowMessage(FirmwareText(kTextOpenFailed), kNote);
        return false;
    }
    bool result = false;
    // Declared outside the lambda because the ending needs it: a null file means the attempt
    // stopped before the image was read, and then no loss is reported.
    std::unique_ptr<FileData> file;
    // Inside the lambda each failure can simply return; all paths still reach the shared ending
    // that closes the port and hides the progress.
    [&] {
        if (partition == -1) {
            view.ShowMessage(FirmwareText(kTextChoosePartition), kNote);
            return;
        }
        // Stays 0 when the file cannot be opened, which leaves that case to the test for an empty
        // read below.
        uint64_t fileSize = 0;
        if (std::FILE* probe = OpenRegularFileForReading(path, nullptr, &fileSize))
            std::fclose(probe);
        // Measured before reading, so that an oversized file gets a message with both sizes rather
        // than the general file error.
        if (fileSize > kMaxFirmwareImageBytes) {
            view.ShowMessage(FirmwareTextF(kTextImageTooLarge, unsigned(std::min<uint64_t>(fileSize, UINT32_MAX)),
                                           unsigned(kMaxFirmwareImageBytes)),
                             kNote);
            return;
        }
        file = std::make_unique<FileData>(path);
        if (file->size() == 0) {
            view.ShowMessage(FirmwareText(kTextBinFileError), kNote);
            return;
        }
        uint32_t value = 0;
        if (!m_inBootloader) {
            if (const int failure = ResetIntoBootloader(view, settings, value); failure != 0) {
                // The failed device ID gets a line of its own; a changed ID was already logged
                // with both numbers by ResetIntoBootloader.
                if (failure == kTextDeviceIdFailed)
                    view.AppendLog(FirmwareText(kTextDeviceIdFailed));
                view.AppendLog(FirmwareText(kTextResetFailed));
                return;
            }
        }
        const uint32_t size = file->size();
        const uint32_t checksum = ImageChecksum(file->data(), size);
        view.SetLabel(FirmwareLabel::FileSize, FirmwareTextF(kTextFileSize, int(size)));
        view.SetLabel(FirmwareLabel::FileVerifyNum, FirmwareTextF(kTextChecksum, checksum));
        view.SetLabel(FirmwareLabel::DownloadProgressText, FirmwareTextF(kTextProgress, 0.0));
        view.SetDownloadProgressRange(size);
        view.SetDownloadProgress(0);
        view.SetDownloadingVisible(true);

        // m_payload is used again for the packets, so the image information must be answered
        // before SendPackets starts.
        BuildImageInfo(m_payload, partition, size, checksum);
        if (Command(kCmdSendImageInfo, m_payload.GetBuffer(), m_payload.GetAvailSize(), value,
                    kImageInfoTimeoutMs) != 0) {
            view.AppendLog(FirmwareTextF(kTextImageInfoFailed, int(value)));
            return;
        }
        // The low 16 bits of the answer are the packet limit: 1044 leaves 1024 image bytes for
        // each packet.
        const uint32_t limit = value & 0xFFFF;
        // A limit of 20 would make the piece 0 bytes long and Produce would never reach the end of
        // the image; a smaller one would wrap to a huge unsigned number.
        if (limit <= kPacketOverheadBytes) {
            view.AppendLog(FirmwareText(kTextPacketTooSmall));
            return;
        }
        view.AppendLog(FirmwareText(kTextDownloading));
        result = SendPackets(view, file->data(), size, limit - kPacketOverheadBytes, value);
    }();
    // A link that vanished on the way leaves the sensor in a state only the user can judge (the
    // bootloader may be waiting for the image), so nothing is retried; the window says why.
    const bool lost = !result && file && Korvel_Interface_RadarDevice_IsConnected(m_device) == 0;
    if (lost) {
        DbgOutputA(2, "Firmware download: the sensor was lost, not retried.\r\n");
        view.AppendLog(FirmwareText(kTextLostDuringDownload) + "\r\n");
    }
    view.ScrollLogToEnd();
    file.reset();
    // Closed only after the connection was asked about above, since closing would blur whether the
    // sensor had gone by itself.
    Korvel_Interface_RadarDevice_Serial_Close(m_device);
    view.SetDownloadingVisible(false);
    // Comes last, when the port is closed and the progress hidden.
    if (lost)
        view.ShowMessage(FirmwareText(kTextLostDuringDownload), kNote);
    return result;
}
