/*
 * Turns a configured base text into the address of an index, and the fetched index bytes into a
 * list of packages. The URL from IndexUrlForBase is also what ParseServiceIndex resolves package
 * addresses against and judges their scheme by. A broken document fails as a whole, while a bad
 * entry costs only itself and leaves a line in skipped.
 */
#include "service_index.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool IsSha256Hex(const std::string& text) {
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Version texts travel in a ";"-separated list and are shown to the user.
bool IsUsableVersionText(const std::string& text) {
    if (text.empty() || text.size() > 64)
        return false;
    // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and fail
    // the control character test.
    for (unsigned char c : text)
        if (c < 0x20 || c == ';' || c == 0x7f)
            return false;
    return true;
}

// A package may come from the index's own scheme, or over https; never from the local disk for
// a remote index.
bool IsAllowedPackageUrl(const QUrl& package, const QUrl& index) {
    const QString scheme = package.scheme().toLower();
    if (!package.isValid() || package.isRelative())
        return false;
    if (scheme == "https")
        return true;
    // An http index may name http or https packages, a file index file or https ones, and an https
    // index only https.
    return scheme == index.scheme().toLower() && (scheme == "http" || scheme == "file");
}

}  // namespace

QUrl IndexUrlForBase(const std::string& base) {
    const QString text = QString::fromStdString(base).trimmed();
    QUrl url = text.contains("://") ? QUrl(text) : QUrl::fromLocalFile(QDir::cleanPath(QDir(text).absolutePath()));
    if (url.path().endsWith(".json", Qt::CaseInsensitive))
        return url;
    // resolved() replaces whatever follows the last slash, so /fw has to become /fw/ to give
    // /fw/index.json; without the slash it would give /index.json.
    if (!url.path().endsWith('/'))
        url.setPath(url.path() + '/');
    return url.resolved(QUrl("index.json"));
}

std::optional<ServiceIndex> ParseServiceIndex(const QByteArray& json, const QUrl& indexUrl, std::string& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = "index is not a JSON object";
        return std::nullopt;
    }
    const QJsonValue list = document.object().value("versions");
    if (!list.isArray()) {
        error = "index has no \"versions\" list";
        return std::nullopt;
    }
    ServiceIndex index;
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject entry = value.toObject();
        ServiceVersion version;
        version.version = entry.value("version").toString().toStdString();
        version.sha256 = entry.value("sha256").toString().toLower().toStdString();
        // An empty package text resolves to the index URL itself, so the raw text is tested again
        // below.
        version.package = indexUrl.resolved(QUrl(entry.value("package").toString()));
        // A missing or non-numeric size becomes -1 and fails the range test below. That test comes
        // before the cast to uint64_t, so no out-of-range double is converted; 1.5 is then refused
        // because it converts to 1.
        const double size = entry.value("size").toDouble(-1);
        const std::string label = "\"" + version.version + "\": ";
        if (!IsUsableVersionText(version.version))
            index.skipped.push_back(label + "unusable version text");
        else if (!IsSha256Hex(version.sha256))
            index.skipped.push_back(label + "no SHA-256");
        else if (size < 0 || size > double(kMaxPackageBytes) || size != double(uint64_t(size)))
            index.skipped.push_back(label + "bad size");
        else if (entry.value("package").toString().isEmpty() || !IsAllowedPackageUrl(version.package, indexUrl))
            index.skipped.push_back(label + "package address not allowed");
        else {
            version.size = uint64_t(size);
            index.versions.push_back(std::move(version));
        }
    }
    return index;
}
