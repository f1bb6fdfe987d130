/*
 * Runs the quenta-cli program as a separate process against a simulated sensor and checks what it
 * prints, how it exits and what reached the sensor. The base fixture sets up the sensor and a
 * temporary home folder for each test, and Run hands that folder and the test's arguments to the
 * program. The results are judged from both ends: the merged output text on one side, the
 * simulator's own record on the other.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "firmware_test_support.h"
#include "upgrade_test_support.h"

using namespace fwtest;

namespace {

class FirmwareCliTest : public SensorFixture {
protected:
    // Runs quenta-cli with args; returns its exit code, output in out.
    int Run(const QStringList& args, QString& out) {
        QProcess cli;
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.start(QUENTA_CLI_PATH, QStringList{"--home", home.path()} + args);
        EXPECT_TRUE(cli.waitForFinished(60000));
        out = QString::fromUtf8(cli.readAll());
        return cli.exitCode();
    }
    QString Port() const { return QString::fromStdString(sensor->devicePath()); }
};

TEST_F(FirmwareCliTest, InfoPrintsModeIdAndPartitions) {
    QString out;
    ASSERT_EQ(Run({"firmware", "info", Port()}, out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("Obtaining firmware information\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("Current Firmware: App0\n"));
    EXPECT_TRUE(out.contains("Device ID: 0x4b510001\n"));
    EXPECT_TRUE(out.contains("Partitions: App0 App1\n"));
}

TEST_F(FirmwareCliTest, FlashResetsTheSensorAndSendsTheImageIntoThePartition) {
    const std::vector<uint8_t> image = PatternImage(3000);
    const QString path = QString::fromStdString(WriteImage("app.bin", image));
    QString out;
    ASSERT_EQ(Run({"firmware", "flash", Port(), path, "--partition", "1"}, out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("Size of bin file: 3000 byte\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("Download Progress: 100.00%\n"));
    EXPECT_TRUE(out.contains("Download successful!"));
    const auto record = quenta_sim::bootloaderRecord(*sensor);
    EXPECT_EQ(record.resets, 1);
    // The mask has one bit per partition, so partition 1 gives 1 << 1 = 2.
    EXPECT_EQ(record.lastFlashedMask, 2u);
    EXPECT_EQ(record.lastFlashedImage, image);
}

TEST_F(FirmwareCliTest, BadArgumentsAreRefusedBeforeTalking) {
    QString out;
    EXPECT_EQ(Run({"firmware", "flash", Port(), home.filePath("missing.bin")}, out), 7) << out.toStdString();
    // The image exists here, so exit code 2 comes from partition number 32 and not from a missing
    // file, which gives 7.
    EXPECT_EQ(Run({"firmware", "flash", Port(), QString::fromStdString(WriteImage("a.bin", {1})), "--partition",
                   "32"},
                  out),
              2);
    EXPECT_EQ(Run({"firmware", "info"}, out), 2);
    // The same sensor serves the three runs above, so one check covers them.
    EXPECT_TRUE(sensor->receivedWords().empty());
}

}  // namespace
