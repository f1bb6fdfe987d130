#pragma once
// The bootloader conversation of the firmware window: reading what the sensor runs and sending
// an image into one partition. The session has a device handle of its own and opens the port
// only for the length of each operation. Operations run on one thread at a time (the window's
// worker or its interface thread); everything they show goes through the view.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "FirmwareView.h"
#include "Korvel_DataProcess.h"
#include "SensorOpen.h"

struct FirmwareSerialSettings {
    int port = 0;  // -1: no port selected
    uint32_t baud = 256000;
    uint8_t byteSize = 8;
    uint8_t parity = 0;
    uint8_t stopBits = 0;
};

inline SerialSettings ToSerialSettings(const FirmwareSerialSettings& s) {
    return SerialSettings{s.port, s.baud, s.byteSize, s.parity, s.stopBits};
}

class CFirmwareSession {
public:
    CFirmwareSession();
    ~CFirmwareSession();  // closes the port and destroys the handle
    CFirmwareSession(const CFirmwareSession&) = delete;
    CFirmwareSession& operator=(const CFirmwareSession&) = delete;

    void SetSerialSettings(const FirmwareSerialSettings& settings);
    FirmwareSerialSettings GetSerialSettings() const;
    KORVEL_RADAR_DEVICE Device() const { return m_device; }

    int Partition() const { return m_partition; }
    void SetPartition(int partition) { m_partition = partition; }
    bool InBootloader() const { return m_inBootloader != 0; }

    // Running mode, device id and the partitions on offer; true when all three were read.
    bool GetFirmwareInfo(IFirmwareView& view);
    // Sends the image at path into partition; true when its last packet was acknowledged.
    bool DownloadFirmware(IFirmwareView& view, int partition, const std::string& path);

    // The command word and status of the last command that failed (0, 0 when none did): the
    // sensor's status, or the link's RADAR_STATUS_ code when no acknowledgement came.
    uint16_t LastFailedWord() const { return m_lastFailedWord; }
    uint16_t LastFailedStatus() const { return m_lastFailedStatus; }

    // For timing runs: called after each acknowledged packet with the bytes sent so far.
    void SetPacketObserver(void (*observer)(void* context, uint32_t sent, uint32_t total), void* context) {
        m_observer = observer;
        m_observerContext = context;
    }

private:
    bool OpenPort(const FirmwareSerialSettings& settings);
    // 0, or the text of the failure: kTextDeviceIdFailed, kTextResetFailed, kTextDeviceIdChanged.
    int ResetIntoBootloader(IFirmwareView& view, const FirmwareSerialSettings& settings, uint32_t& value);
    bool SendPackets(IFirmwareView& view, const uint8_t* image, uint32_t size, uint32_t chunk, uint32_t& value);
    uint16_t Command(uint16_t word, const uint8_t* payload, uint32_t length, uint32_t& value, int timeoutMs);

    KORVEL_RADAR_DEVICE m_device = nullptr;
    mutable std::mutex m_settingsMutex;
    FirmwareSerialSettings m_settings;
    std::atomic<int> m_inBootloader{0};
    std::atomic<int> m_partition{-1};
    CBaseBuffer m_payload;  // one buffer for every payload of a download
    void (*m_observer)(void*, uint32_t, uint32_t) = nullptr;
    void* m_observerContext = nullptr;
    std::atomic<uint16_t> m_lastFailedWord{0};
    std::atomic<uint16_t> m_lastFailedStatus{0};
};
