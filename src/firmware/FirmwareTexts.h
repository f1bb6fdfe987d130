#pragma once
// Texts of the firmware operations, by string-table number, in the language chosen at start.
#include <string>

std::string FirmwareText(int id);
// The text of id used as a printf format (the table's own specifiers).
std::string FirmwareTextF(int id, ...);

enum FirmwareTextId : int {
    kTextError = 10000,
    kTextNote = 10001,
    kTextBinOpenFailed = 10402,
    kTextNoPort = 10403,
    kTextOpenFailed = 10404,
    kTextObtainingInfo = 10405,
    kTextEnableFailed = 10406,
    kTextModeFailed = 10407,
    kTextDeviceIdFailed = 10408,
    kTextPartitionFailed = 10409,
    kTextBinFileError = 10410,
    kTextChoosePartition = 10411,
    kTextResetFailed = 10412,
    kTextImageInfoFailed = 10413,
    kTextPacketFailed = 10414,
    kTextDownloading = 10415,
    kTextDownloadOk = 10416,
    kTextFileSize = 10417,
    kTextChecksum = 10418,
    kTextProgress = 10419,
    kTextPacketTooSmall = 10420,
    kTextDeviceId = 10421,
    kTextCurrentFirmware = 10422,
    kTextDeviceIdUnknown = 10423,
    kTextImageTooLarge = 10424,
    kTextDeviceIdChanged = 10425,
    kTextLostDuringDownload = 10426,
    kTextSkinMissing = 10427,
    kTextLogonFailed = 10431,
    kTextGetVersionFailed = 10432,
    kTextFetchFailed = 10433,
    kTextFetchProgress = 10434,
    kTextNewVersion = 10440,
};
