#pragma once
// What the service and package tests share: a Qt application object, a static web server on
// 127.0.0.1 and zip packages made on the spot.
#include <QProcess>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Creates the QCoreApplication the network code needs (once per process).
void EnsureCoreApplication();

// python3 serve.py on a folder; plain HTTP, or HTTPS with a certificate and key.
class StaticWebServer {
public:
    ~StaticWebServer();
    bool Start(const QString& folder, const QString& certificate = {}, const QString& key = {});
    QString BaseUrl() const { return m_baseUrl; }  // ends with "/"

private:
    QProcess m_process;
    QString m_baseUrl;
};

struct ZipEntry {
    std::string name;
    std::vector<uint8_t> data;
    bool symlink = false;
    bool stored = false;  // no compression, so tests can find and damage the bytes
};
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);
std::vector<uint8_t> Bytes(const std::string& text);
std::vector<uint8_t> ReadAll(const std::string& path);
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);
std::string Sha256Hex(const std::vector<uint8_t>& bytes);
// Replaces every occurrence of from by to (same length) in the file; returns the count.
int PatchFile(const std::string& path, const std::string& from, const std::string& to);
// index.json for a service folder: entries of (version, package path relative to the folder).
bool WriteServiceIndex(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& entries,
                       const std::string& shaOverride = {});

}  // namespace testsupport
