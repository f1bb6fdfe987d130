/*
 * Finds firmware images beyond a hand-picked file: packages of the online service and files in a
 * local folder, both ranked by Korvel_Upgrade_CompareVersion. For a package, control runs from
 * GetAndDownload through GetOnlineFirmware to FetchOnlineFirmware, which logs on, looks up the
 * version, downloads and unpacks. ChoosePackageImage then picks the file for the session to send.
 * Failures travel up as text ids, with 0 for success, and GetOnlineFirmware turns them into a
 * message.
 */
#include "OnlineFirmware.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

#include "FirmwareTexts.h"
#include "common_unzip.h"

namespace {

// A version text from the service names a folder: one plain component only.
bool IsFolderSafe(const std::string& version) {
    // "." and ".." pass the character rule below, so they are refused by name: joined to FW_Image
    // they would mean that folder itself or its parent.
    if (version.empty() || version == "." || version == ".." || version.size() > 64)
        return false;
    // The unsigned type matters: std::isalnum is undefined for negative values, which a plain char
    // can hold for bytes above 127. "v1.2-b" passes, while "1/2" fails at the slash.
    for (unsigned char c : version)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_')
            return false;
    return true;
}

}  // namespace

std::string ReadSensorVersion(KORVEL_RADAR_DEVICE device, const FirmwareSerialSettings& s) {
    std::string version;
    if (OpenSensorPort(device, ToSerialSettings(s), OpenHandshake::IdentityIfAnswering, kFirmwareOpen)) {
        // The result is not tested: the text the call leaves in version is what the caller gets.
        // The handle stays the caller's; just the port opened here is closed again.
        Korvel_Interface_RadarDevice_GetVersion(device, version);
        RemoveCharList(version, "v");
        Korvel_Interface_RadarDevice_Serial_Close(device);
    }
    return version;
}

std::vector<std::string> NewerVersions(const std::string& history, const std::string& sensorVersion) {
    std::vector<std::string> newer;
    for (const std::string& piece : DevideStringByCharListA(history, ";", true))
        if (Korvel_Upgrade_CompareVersion(piece, sensorVersion, nullptr) > 0)
            newer.push_back(piece);
    return newer;
}

int ListOnlineVersions(const std::string& sensorVersion, std::vector<std::string>& versions) {
    // Cleared before the logon, so a failure leaves an empty list and not the result of an earlier
    // call.
    versions.clear();
    if (!Korvel_Upgrade_Logon())
        return kTextLogonFailed;
    CBaseStringA history;
    if (!Korvel_Upgrade_GetHistoryVersion(-1, history))
        return kTextGetVersionFailed;
    versions = NewerVersions(history, sensorVersion);
    return 0;
}

int FetchOnlineFirmware(const std::string& version, INetFileCopyProgressListener* listener, std::string& folder) {
    if (!Korvel_Upgrade_Logon())
        return kTextLogonFailed;
    CBaseStringA name, source, sha256, size, reserved;
    if (!Korvel_Upgrade_GetVersionInfo(-1, version, name, source, sha256, size, reserved))
        return kTextGetVersionFailed;
    // This check has to precede the path building below, because version becomes a folder name
    // under FW_Image.
    if (!IsFolderSafe(version)) {
        DbgOutputA(2, "Firmware service: version text \"%s\" cannot name a folder.\r\n", version.c_str());
        return kTextGetVersionFailed;
    }
    CBaseStringA home, root, package;
    GetProgramPathA(0, home);
    CombinePathNameA(root, home, "FW_Image");
    // folder is filled before the transfer starts, so it can name a folder that was not unpacked;
    // callers must go by the return value.
    CombinePathNameA(folder, root, version);
    CombinePathNameA(package, root, "download.zip");
    RecursiveCreateDirectoryA(root);
    const auto started = std::chrono::steady_clock::now();
    if (!Korvel_Upgrade_DownloadFile(source, package, sha256, 0, listener, 0))
        return kTextFetchFailed;
    // A transfer that announced no length (or whose last report was lost to a short package)
    // still ends at 100 %, with its average speed.
    std::error_code error;
    // On failure file_size returns the largest possible value, so bytes may be used only after
    // error has been tested.
    const uint64_t bytes = std::filesystem::file_size(package, error);
    if (listener && !error) {
        const double seconds =
            std::max(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.001);
        // The total is at least 1, because FetchPercent gives -1 for a total of 0. The speed is in
        // KiB per second: 2097152 bytes in 4 s give 512. The 0.001 s floor keeps the division
        // finite. This report comes before unpacking, so 100 % does not yet mean success.
        listener->OnCopyProgress(0, bytes, std::max<uint64_t>(bytes, 1), double(bytes) / 1024.0 / seconds);
    }
    CUnzipper unzipper;
    if (!unzipper.Unzip(package, folder, true)) {
        DbgOutputA(2, "Firmware package %s refused: %s\r\n", version.c_str(), unzipper.LastError().c_str());
        return kTextFetchFailed;
    }
    return 0;
}

bool GetOnlineFirmware(IFirmwareView& view, const std::string& version, INetFileCopyProgressListener* listener,
                       std::string& folder) {
    // An empty version ends quietly, without a message or a change to the progress shown.
    if (version.empty())
        return false;
    view.SetVersionProgress(0);
    const int failure = FetchOnlineFirmware(version, listener, folder);
    if (failure != 0)
        view.ShowMessage(FirmwareText(failure), FirmwareMessage{kTextError, false});
    return failure == 0;
}

bool GetAndDownload(CFirmwareSession& session, IFirmwareView& view, const std::string& version,
                    INetFileCopyProgressListener* listener) {
    std::string folder;
    if (!GetOnlineFirmware(view, version, listener, folder))
        return false;
    // Read after the fetch, so a partition chosen while the package was loading is the one that
    // counts. With none chosen (-1) no image is found and the message below appears.
    const int partition = session.Partition();
    const std::string image = ChoosePackageImage(folder, partition, false);
    if (image.empty()) {
        view.ShowMessage(FirmwareText(kTextBinFileError), FirmwareMessage{kTextNote, false});
        return false;
    }
    view.ImageChosen(image);
    return session.DownloadFirmware(view, partition, image);
}

// Partition 2 looks for APP2.bin. A negative partition skips that step, so without anyImage the
// result is empty.
std::string ChoosePackageImage(const std::string& folder, int partition, bool anyImage) {
    if (partition >= 0) {
        CBaseStringA image;
        CombinePathNameA(image, folder, "APP" + std::to_string(partition) + ".bin");
        if (IsFileExistW(image))
            return image;
    }
    if (!anyImage)
        return {};
    CPtrListCtrl list;
    GetLocalFolderFileListA(folder, 0, list, ".bin", 0, 1);
    return list.empty() ? std::string() : list.front();
}

bool FindNewerLocalImage(const std::string& version, LocalImage& found) {
    CBaseStringA home, folder;
    GetProgramPathA(0, home);
    CombinePathNameA(folder, home, "Firmware");
    CPtrListCtrl names;
    GetLocalFolderFileListA(folder, 0, names, ".bin", 0, 0);
    // best starts at the caller's version and rises with each accepted name, so a later file must
    // beat the best so far and not just the starting version. found is left untouched when nothing
    // ranks higher.
    std::string best = version;
    bool any = false;
    for (const std::string& name : names) {
        std::string stem = name;
        SetFileExtNameA(stem, "");
        const size_t v = stem.rfind('v');
        if (v == std::string::npos)
            continue;
        // The candidate keeps its "v": a stem of "App1_v1.0_v2.3" gives "v2.3", since rfind takes
        // the last one.
        const std::string candidate = stem.substr(v);
        int wellFormed = 0;
        // wellFormed is reset for each name and must be set as well, so a text that merely
        // compares higher is not accepted.
        if (Korvel_Upgrade_CompareVersion(candidate, best, &wellFormed) > 0 && wellFormed) {
            best = candidate;
            found.version = candidate;
            CombinePathNameA(found.path, folder, name);
            any = true;
        }
    }
    FreeFileListW(names);
    return any;
}

// The division rounds down, so 100 appears only once done reaches total: 999 of 1000 gives 99.
int FetchPercent(uint64_t done, uint64_t total) { return total == 0 ? -1 : int(done * 100 / total); }
