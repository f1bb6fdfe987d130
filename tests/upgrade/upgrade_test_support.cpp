/*
 * Builds test services out of plain files: zip archives, an index.json with sizes and digests, and
 * a Python web server run as a child process. WriteServiceIndex reads the packages it lists, so
 * they must be written before it, and PatchFile changes archives that are already finished.
 */
#include "upgrade_test_support.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zip.h>

#include <fstream>

namespace testsupport {

// QCoreApplication keeps references to argc and argv, so they are static and live as long as the
// application, which is not deleted here.
void EnsureCoreApplication() {
    static int argc = 1;
    static char name[] = "quenta-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

StaticWebServer::~StaticWebServer() {
    if (m_process.state() != QProcess::NotRunning) {
        // End of input is the signal to stop; kill follows only if the process has not ended
        // within 5 seconds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool StaticWebServer::Start(const QString& folder, const QString& certificate, const QString& key) {
    QStringList args{QStringLiteral(QUENTA_TEST_SERVE_PY), folder};
    if (!certificate.isEmpty())
        args << certificate << key;
    m_process.start("python3", args);
    if (!m_process.waitForStarted(10000))
        return false;
    QByteArray output;
    const QDeadlineTimer deadline(20000);
    // The line may arrive in pieces, so output is gathered until a newline or for about 20
    // seconds.
    while (!output.contains('\n') && !deadline.hasExpired()) {
        m_process.waitForReadyRead(200);
        output += m_process.readAllStandardOutput();
    }
    // The reply PORT 45123 splits into two words, and the second becomes the port in the base
    // address.
    const QList<QByteArray> words = output.trimmed().split(' ');
    if (words.size() != 2 || words[0] != "PORT")
        return false;
    m_baseUrl = QString("%1://127.0.0.1:%2/").arg(certificate.isEmpty() ? "http" : "https", QString(words[1]));
    return true;
}

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const ZipEntry& entry : entries) {
        // The buffer is not copied, and the zero leaves its ownership with the caller, so entries
        // must stay alive until zip_close has read it.
        zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW) : -1;
        if (index < 0) {
            // The archive owns a source only after a successful add, so it is freed by hand here.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        if (entry.stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        // 0120777 is the Unix mode of a symbolic link with full permissions, held in the upper 16
        // bits of the attributes.
        if (entry.symlink)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    return zip_close(archive) == 0;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

int PatchFile(const std::string& path, const std::string& from, const std::string& to) {
    std::vector<uint8_t> bytes = ReadAll(path);
    std::string text(bytes.begin(), bytes.end());
    int count = 0;
    // The search goes on behind the inserted text, so a replacement is never matched again. Equal
    // lengths keep the offsets inside a zip file valid.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        ++count;
    }
    WriteAll(path, {text.begin(), text.end()});
    return count;
}

bool WriteServiceIndex(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& entries,
                       const std::string& shaOverride) {
    QJsonArray versions;
    // Size and digest come from the package itself unless shaOverride is given, which lets a test
    // list a wrong digest.
    for (const auto& [version, package] : entries) {
        const std::vector<uint8_t> bytes = ReadAll(folder + "/" + package);
        versions.append(QJsonObject{{"version", QString::fromStdString(version)},
                                    {"package", QString::fromStdString(package)},
                                    {"size", double(bytes.size())},
                                    {"sha256", QString::fromStdString(shaOverride.empty() ? Sha256Hex(bytes)
                                                                                          : shaOverride)}});
    }
    return WriteAll(folder + "/index.json",
                    Bytes(QJsonDocument(QJsonObject{{"versions", versions}}).toJson().toStdString()));
}

}  // namespace testsupport
