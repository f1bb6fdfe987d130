#pragma once
// Firmware images other than a file the user picks: the online service's packages and the
// local "Firmware" folder. No widgets here; the window shows what these return.
#include <string>
#include <vector>

#include "FirmwareSession.h"
#include "Korvel_Upgrade.h"

// The sensor's version with every "v" taken out, "" when the port does not open.
std::string ReadSensorVersion(KORVEL_RADAR_DEVICE device, const FirmwareSerialSettings& settings);

// Versions of the ";"-separated history that rank above the sensor's, in history order.
std::vector<std::string> NewerVersions(const std::string& history, const std::string& sensorVersion);

// Logs on and lists the versions newer than sensorVersion; 0 or the text id of the failure
// (10431 logon, 10432 history).
int ListOnlineVersions(const std::string& sensorVersion, std::vector<std::string>& versions);

// Fetches the package of version into <program>/FW_Image/download.zip and unpacks it into
// <program>/FW_Image/<version>. Returns 0 or the text id of the failure: 10431 logon,
// 10432 version information (also a version text that cannot be a folder name), 10433 the
// fetch, its digest or the unpacking. Progress goes to listener on the calling thread.
int FetchOnlineFirmware(const std::string& version, INetFileCopyProgressListener* listener, std::string& folder);

// FetchOnlineFirmware with its failure shown as a message (caption "Error"); true when unpacked.
bool GetOnlineFirmware(IFirmwareView& view, const std::string& version, INetFileCopyProgressListener* listener,
                       std::string& folder);
// Fetches version and sends its image for the session's partition; a package without that
// image is refused with "Bin file error!".
bool GetAndDownload(CFirmwareSession& session, IFirmwareView& view, const std::string& version,
                    INetFileCopyProgressListener* listener);

// folder/APP<partition>.bin when it exists; else, with anyImage, the first ".bin" of the folder
// by name; else "".
std::string ChoosePackageImage(const std::string& folder, int partition, bool anyImage);

// The newest image in <program>/Firmware whose name holds a version (after its last lowercase
// "v") above version; the first listed wins among equals.
struct LocalImage {
    std::string version;
    std::string path;
};
bool FindNewerLocalImage(const std::string& version, LocalImage& found);

// Percent for a fetch progress notification, -1 when total is 0.
int FetchPercent(uint64_t done, uint64_t total);
