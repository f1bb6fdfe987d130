#pragma once
// What the firmware operations show. The window implements it by handing every call to its
// interface thread; the command line prints.
#include <cstdint>
#include <string>
#include <vector>

enum class FirmwareLabel { RunningMode, DeviceId, FileSize, FileVerifyNum, DownloadProgressText, VersionProgressText };

// Message box styles used by the firmware operations.
struct FirmwareMessage {
    int captionId = 10001;  // "Note"; 10000 "Error"
    bool errorIcon = false;
};

class IFirmwareView {
public:
    virtual ~IFirmwareView() = default;
    virtual void AppendLog(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text, FirmwareMessage style) = 0;
    virtual void SetLabel(FirmwareLabel label, const std::string& text) = 0;
    // Fills the partition list ("App%d" entries, tag = number) and selects the first entry.
    virtual void SetPartitions(const std::vector<int>& partitions) = 0;
    virtual void SetDownloadProgressRange(uint32_t range) = 0;
    virtual void SetDownloadProgress(uint32_t value) = 0;
    virtual void SetDownloadingVisible(bool visible) = 0;
    virtual void ScrollLogToEnd() = 0;
    // Package fetch progress (0..100).
    virtual void SetVersionProgress(int percent) = 0;
    // The image a fetch chose and is about to flash.
    virtual void ImageChosen(const std::string& path) { (void)path; }
};
