/*
 * Writes a small firmware service into a folder: a zip with two generated images and an index that
 * offers it one version above the sensor's. The package is written first and read back for its
 * size and hash, and the index comes last, so a new index does not name a package that is still to
 * be written. A "demo" mark in the index tells later runs that they may replace it.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "Korvel_Upgrade.h"

namespace fs = std::filesystem;

namespace {

// One past the sensor's version in its last component ("v1.0.2" -> "v1.0.3").
std::string NextVersion(const std::string& sensorVersion) {
    // The comparison serves as a syntax check here: the flag stays 0 unless both texts are
    // well-formed, and its result is ignored.
    int wellFormed = 0;
    Korvel_Upgrade_CompareVersion(sensorVersion, "0", &wellFormed);
    if (!wellFormed)
        return "v1.0.0";
    std::string text = sensorVersion;
    if (text[0] == 'v' || text[0] == 'V')
        text.erase(0, 1);
    // Splits after the last dot: "V2.9" gives head "2." and last "9", hence "v2.10". Without a dot
    // the head is empty, so "7" becomes "v8".
    const size_t dot = text.rfind('.');
    const std::string head = dot == std::string::npos ? "" : text.substr(0, dot + 1);
    const std::string last = text.substr(head.size());
    // Eighteen digits fit into 64 bits with room for the increment, so stoull cannot overflow and
    // throw.
    return "v" + head + std::to_string(std::stoull(last.substr(0, 18)) + 1);
}

// The same seed and size give the same bytes on every run, as the standard fixes the mt19937
// sequence.
std::vector<uint8_t> DemoImage(uint32_t seed, size_t size) {
    std::mt19937 random(seed);
    std::vector<uint8_t> image(size);
    for (uint8_t& byte : image)
        byte = uint8_t(random());
    return image;
}

bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const auto& [name, bytes] : files) {
        // The last argument 0 leaves the bytes with the caller. libzip reads them in zip_close, so
        // files must stay alive until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        // A successful add passes the source to the archive; after a failure it is still ours to
        // free.
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// An index there that this function did not write is the user's own service: left alone.
bool IsForeignIndex(const fs::path& index) {
    QFile file(QString::fromStdString(index.string()));
    if (!file.exists())
        return false;
    // A file that exists but cannot be read counts as foreign, and so does one that is not valid
    // JSON or lacks the mark.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return !QJsonDocument::fromJson(file.readAll()).object().value("demo").toBool();
}

}  // namespace

std::string Korvel_Upgrade_WriteDemoService(const std::string& folder, const std::string& sensorVersion) {
    const std::string version = NextVersion(sensorVersion);
    const fs::path root(folder);
    if (IsForeignIndex(root / "index.json"))
        return {};
    const fs::path package = root / version / "firmware.zip";
    std::error_code ec;
    fs::create_directories(package.parent_path(), ec);
    if (ec)
        return {};
    // Sizes that are not multiples of 4, so the fill bytes are exercised too.
    if (!WriteZip(package.string(), {{"APP0.bin", DemoImage(1, 24 * 1024 + 3)},
                                     {"APP1.bin", DemoImage(2, 24 * 1024 + 1)}}))
        return {};
    // Size and hash are taken from the file on disk, since they must describe the finished
    // archive, not the images in it.
    std::ifstream in(package, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QJsonObject entry{
        {"version", QString::fromStdString(version)},
        {"package", QString::fromStdString(version + "/firmware.zip")},
        {"size", double(bytes.size())},
        {"sha256", QString(QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
                               .toHex())},
    };
    // QSaveFile replaces the target on commit, so a failure before that leaves the previous index
    // in place.
    QSaveFile index(QString::fromStdString((root / "index.json").string()));
    if (!index.open(QIODevice::WriteOnly))
        return {};
    // Without the "demo" mark the next run would take this index for the user's own and refuse to
    // update it.
    index.write(QJsonDocument(QJsonObject{{"demo", true}, {"versions", QJsonArray{entry}}}).toJson());
    return index.commit() ? version : std::string();
}
