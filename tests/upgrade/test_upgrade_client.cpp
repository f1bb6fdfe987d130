#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>

#include "Korvel_Upgrade.h"
#include "common_unzip.h"
#include "upgrade_test_support.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

class RecordingListener : public INetFileCopyProgressListener {
public:
    int OnCopyProgress(uint64_t, uint64_t done, uint64_t total, double speed) override {
        calls.push_back({done, total});
        EXPECT_GE(speed, 0.0);
        // Returning 1 lets the copy run on to the end; the test with this listener expects the
        // complete file.
        return 1;
    }
    std::vector<std::pair<uint64_t, uint64_t>> calls;
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureCoreApplication();
        m_service = m_serviceDir.path().toStdString();
        m_home = m_homeDir.path().toStdString();
        SetProgramPathOverride(m_home);
        fs::create_directories(m_service + "/pkgs");
        ASSERT_TRUE(WriteZip(m_service + "/pkgs/fw103.zip",
                             {{"APP0.bin", std::vector<uint8_t>(50000, 0x5a)}, {"APP1.bin", Bytes("one")}}));
    }
    void TearDown() override { Korvel_Upgrade_SetServiceUrl(""); }
    void Serve() {
        ASSERT_TRUE(m_server.Start(m_serviceDir.path()));
        Korvel_Upgrade_SetServiceUrl(m_server.BaseUrl().toStdString());
    }
    // Takes source address and digest from the index read at logon, so a test must call
    // Korvel_Upgrade_Logon before it. An unknown version ends it before any download starts.
    bool Fetch(const std::string& version, const std::string& to, RecordingListener* listener) {
        CBaseStringA name, source, sha, size, reserved;
        if (!Korvel_Upgrade_GetVersionInfo(-1, version, name, source, sha, size, reserved))
            return false;
        return Korvel_Upgrade_DownloadFile(source, to, sha, 0, listener, 0) != 0;
    }

    QTemporaryDir m_serviceDir, m_homeDir;
    std::string m_service, m_home;
    // Declared last and so destroyed first: the server process ends before the folder it serves is
    // removed.
    StaticWebServer m_server;
};

TEST_F(ServiceTest, ListsUsableVersionsAndFetchesAVerifiedPackage) {
    const std::string good = Sha256Hex(ReadAll(m_service + "/pkgs/fw103.zip"));
    const std::string entry = R"({"version": "%1", "package": "%2", "size": %3, "sha256": "%4"})";
    auto line = [&](const char* v, const char* p, const char* size, const std::string& sha) {
        return QString::fromStdString(entry).arg(v, p, size, QString::fromStdString(sha));
    };
    const QString size = QString::number(ReadAll(m_service + "/pkgs/fw103.zip").size());
    // Each refused entry has its own flaw: 1234 is no SHA-256 digest in hex, v1;2 contains the
    // separator of the history text, and v1.0.5 points an HTTP service at a local file. A leading
    // slash as in v0.9 is accepted.
    const QString index = "{\"versions\": [" +
                          QStringList{line("v1.0.3", "pkgs/fw103.zip", size.toUtf8(), good),
                                      line("v1.0.4", "pkgs/fw103.zip", "10", "1234"),
                                      line("v1;2", "pkgs/fw103.zip", "10", good),
                                      line("v1.0.5", "file:///etc/passwd", "10", good),
                                      line("v0.9", "/pkgs/fw103.zip", size.toUtf8(), good)}
                              .join(",") +
                          "]}";
    WriteAll(m_service + "/index.json", Bytes(index.toStdString()));
    Serve();

    ASSERT_TRUE(Korvel_Upgrade_Logon()) << Korvel_Upgrade_LastError();
    CBaseStringA history;
    ASSERT_TRUE(Korvel_Upgrade_GetHistoryVersion(-1, history));
    EXPECT_EQ(history, "v1.0.3;v0.9");

    CBaseStringA name, source, sha, sizeText, reserved;
    ASSERT_TRUE(Korvel_Upgrade_GetVersionInfo(-1, "v1.0.3", name, source, sha, sizeText, reserved));
    EXPECT_EQ(source, m_server.BaseUrl().toStdString() + "pkgs/fw103.zip");
    EXPECT_EQ(sha, good);
    EXPECT_FALSE(Korvel_Upgrade_GetVersionInfo(-1, "v9.9.9", name, source, sha, sizeText, reserved));

    fs::create_directories(m_home + "/FW_Image");
    RecordingListener listener;
    ASSERT_TRUE(Fetch("v1.0.3", m_home + "/FW_Image/download.zip", &listener)) << Korvel_Upgrade_LastError();
    EXPECT_EQ(ReadAll(m_home + "/FW_Image/download.zip"), ReadAll(m_service + "/pkgs/fw103.zip"));
    ASSERT_FALSE(listener.calls.empty());
    // The last report must give done and total both equal to the file size.
    EXPECT_EQ(listener.calls.back().first, uint64_t(size.toULongLong()));
    EXPECT_EQ(listener.calls.back().second, uint64_t(size.toULongLong()));
    EXPECT_EQ(fs::directory_iterator(m_home + "/FW_Image")->path().filename(), "download.zip");
}

TEST_F(ServiceTest, PackageWithTheWrongDigestIsDeletedAndFails) {
    // Sixty-four letters a have the form of a digest, so logon accepts the entry and the mismatch
    // shows only after the download.
    ASSERT_TRUE(WriteServiceIndex(m_service, {{"v1.0.3", "pkgs/fw103.zip"}}, std::string(64, 'a')));
    Serve();
    ASSERT_TRUE(Korvel_Upgrade_Logon());
    fs::create_directories(m_home + "/FW_Image");
    WriteAll(m_home + "/FW_Image/download.zip", Bytes("an older package"));
    EXPECT_FALSE(Fetch("v1.0.3", m_home + "/FW_Image/download.zip", nullptr));
    EXPECT_NE(Korvel_Upgrade_LastError().find("SHA-256"), std::string::npos);
    // An empty folder means that both the older package and the rejected download are gone.
    EXPECT_TRUE(fs::is_empty(m_home + "/FW_Image"));
}

TEST_F(ServiceTest, MissingIndexOrPackageFails) {
    Serve();
    EXPECT_FALSE(Korvel_Upgrade_Logon());
    ASSERT_TRUE(WriteServiceIndex(m_service, {{"v1.0.3", "pkgs/fw103.zip"}}));
    ASSERT_TRUE(Korvel_Upgrade_Logon());
    // Removed only after logon, so the version is still listed and the download itself has to
    // fail.
    fs::remove(m_service + "/pkgs/fw103.zip");
    EXPECT_FALSE(Fetch("v1.0.3", m_home + "/download.zip", nullptr));
    EXPECT_NE(Korvel_Upgrade_LastError().find("404"), std::string::npos) << Korvel_Upgrade_LastError();
    EXPECT_FALSE(fs::exists(m_home + "/download.zip"));
    EXPECT_FALSE(fs::exists(m_home + "/download.zip.part"));
}

TEST_F(ServiceTest, UntrustedCertificateIsRefused) {
    ASSERT_TRUE(WriteServiceIndex(m_service, {{"v1.0.3", "pkgs/fw103.zip"}}));
    const QString cert = m_homeDir.filePath("cert.pem"), key = m_homeDir.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                              "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0);
    ASSERT_TRUE(m_server.Start(m_serviceDir.path(), cert, key));
    Korvel_Upgrade_SetServiceUrl(m_server.BaseUrl().toStdString());
    EXPECT_FALSE(Korvel_Upgrade_Logon());
    EXPECT_FALSE(Korvel_Upgrade_LastError().empty());
}

TEST_F(ServiceTest, DemoServiceInTheProgramFolderWorksWithoutServer) {
    // The demo offers one version above the given one: v1.0.2 gives v1.0.3, and v2.9 further down
    // gives v2.10, since the last part counts as a number.
    const std::string version = Korvel_Upgrade_WriteDemoService(m_home + "/FirmwareService", "v1.0.2");
    EXPECT_EQ(version, "v1.0.3");
    // This test sets no address itself; the client finds the service below the program folder.
    EXPECT_EQ(Korvel_Upgrade_GetServiceUrl(), "file://" + m_home + "/FirmwareService/");
    ASSERT_TRUE(Korvel_Upgrade_Logon()) << Korvel_Upgrade_LastError();
    CBaseStringA history;
    ASSERT_TRUE(Korvel_Upgrade_GetHistoryVersion(-1, history));
    EXPECT_EQ(history, version);
    ASSERT_TRUE(Fetch(version, m_home + "/download.zip", nullptr)) << Korvel_Upgrade_LastError();
    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.Unzip(m_home + "/download.zip", m_home + "/out", true));
    EXPECT_TRUE(fs::exists(m_home + "/out/APP0.bin"));
    EXPECT_TRUE(fs::exists(m_home + "/out/APP1.bin"));

    // Written again over its own index, never over a service folder of the user's.
    EXPECT_EQ(Korvel_Upgrade_WriteDemoService(m_home + "/FirmwareService", "v2.9"), "v2.10");
    ASSERT_TRUE(WriteServiceIndex(m_home + "/FirmwareService", {}));
    // The bytes are kept to show that the refused call, which returns an empty string, leaves this
    // index untouched.
    const std::vector<uint8_t> usersIndex = ReadAll(m_home + "/FirmwareService/index.json");
    EXPECT_EQ(Korvel_Upgrade_WriteDemoService(m_home + "/FirmwareService", "v1.0.2"), "");
    EXPECT_EQ(ReadAll(m_home + "/FirmwareService/index.json"), usersIndex);
}

}  // namespace
