#pragma once
// The service's index: which versions are on offer and where each package lies.
#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ServiceVersion {
    std::string version;
    QUrl package;          // absolute
    uint64_t size = 0;
    std::string sha256;    // 64 lowercase hex digits
};

struct ServiceIndex {
    std::vector<ServiceVersion> versions;
    std::vector<std::string> skipped;  // why entries were left out, for the log
};

constexpr uint64_t kMaxIndexBytes = 1u << 20;
constexpr uint64_t kMaxPackageBytes = 64u << 20;

// The index URL for a base URL: base + "index.json", unless base names a ".json" file itself.
// A text without a scheme is a folder path.
QUrl IndexUrlForBase(const std::string& base);
// Parses the index fetched from indexUrl; nullopt (with error) when it is no index at all.
// Entries with a bad version text, size, digest or package address are skipped.
std::optional<ServiceIndex> ParseServiceIndex(const QByteArray& json, const QUrl& indexUrl, std::string& error);
