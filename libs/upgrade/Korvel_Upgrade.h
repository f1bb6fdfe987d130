#pragma once
// Client of the online firmware service. The service is a static file repository: an index
// ("index.json" under the base URL) lists the versions on offer, each with its package URL
// (relative to the index or absolute), its size and its SHA-256; the packages are zip archives
// holding "APP<n>.bin" images. Any web server, or a folder through file:// URLs, can serve it.
//
//   {"versions": [{"version": "v1.0.3", "package": "v1.0.3/firmware.zip",
//                  "size": 12345, "sha256": "<64 hex digits>"}]}
//
// Calls block the calling thread until the service answered (a private thread does the network
// work); progress reaches the listener on the calling thread. TLS errors are never ignored.
// All results: nonzero = success.
#include <cstdint>
#include <string>

#include "Korvel_Common.h"

// Progress of a file transfer. Return 1 to go on.
class INetFileCopyProgressListener {
public:
    virtual ~INetFileCopyProgressListener() = default;
    virtual int OnCopyProgress(uint64_t reserved, uint64_t bytesDone, uint64_t bytesTotal, double speedKBps) = 0;
};

// Base URL of the service ("http://host/fw/", "file:///folder/", a plain folder path, or the
// index file itself when it ends in ".json"). An empty text selects the default.
void Korvel_Upgrade_SetServiceUrl(const std::string& url);
std::string Korvel_Upgrade_GetServiceUrl();
// The "FirmwareService" folder in the program folder, as a file:// URL.
std::string Korvel_Upgrade_DefaultServiceUrl();

// Fetches and checks the index; the calls below answer from it.
int Korvel_Upgrade_Logon();
// out = the versions on offer, in index order, separated by ";".
int Korvel_Upgrade_GetHistoryVersion(int product, CBaseStringA& out);
// For one listed version: version as listed, absolute package URL, its SHA-256 (hex, to be
// handed to Korvel_Upgrade_DownloadFile), its size in bytes (decimal text) and "" (reserved).
int Korvel_Upgrade_GetVersionInfo(int product, const std::string& version, CBaseStringA& name,
                                  CBaseStringA& source, CBaseStringA& sha256, CBaseStringA& size,
                                  CBaseStringA& reserved);
// Stores the package at localPath only when its SHA-256 matches sha256; what was fetched is
// deleted otherwise, and nothing is left at localPath after a failure.
int Korvel_Upgrade_DownloadFile(const std::string& source, const std::string& localPath, CBaseStringA sha256,
                                int reserved, INetFileCopyProgressListener* listener, int reserved2);
// Compares dotted numeric versions, each with or without a leading "v" ("v1.0.10" > "1.0.9";
// "1.0" == "1.0.0"). The result is > 0 when a is newer, < 0 when older, 0 when equal or not
// comparable. An empty text ranks below every well-formed version. *bothWellFormed (when given)
// is set to 1 only when both texts are well-formed versions; it is left untouched otherwise.
int Korvel_Upgrade_CompareVersion(const std::string& a, const std::string& b, int* bothWellFormed);

// Why the last failed call of this thread failed, for the log.
std::string Korvel_Upgrade_LastError();

// Writes a service into folder (index.json and one package with APP0.bin and APP1.bin) that
// offers a version newer than sensorVersion; returns the version it offers, "" on failure.
// Used to let the simulated sensor be updated out of the box; an index.json already there that
// it did not write is left alone ("" then).
std::string Korvel_Upgrade_WriteDemoService(const std::string& folder, const std::string& sensorVersion);
