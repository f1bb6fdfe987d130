/*
 * Runs quenta-cli as a child process against a simulated sensor and checks its output, its exit
 * codes and the state it leaves the sensor in. Each run is a new process, so whatever carries over
 * between two commands of a test lives in the sensor and in the home folder. The exit codes keep
 * the failures apart: 2 for wrong arguments, 7 for an unusable image, 9 for a partition the sensor
 * lacks and 6 for a transfer that fails. The later tests follow a sensor that sits in its
 * bootloader, either from the start or after a failed flash.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "ProgramRun.h"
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
        // The home option comes first, so the program works in the fixture's temporary folder and
        // not in the user's own.
        cli.start(QUENTA_CLI_PATH, QStringList{"--home", home.path()} + args);
        EXPECT_TRUE(cli.waitForFinished(60000));
        out = QString::fromUtf8(cli.readAll());
        return cli.exitCode();
    }
    // Standard output and standard error apart.
    quenta_test::ProgramRun RunApart(const QStringList& args) {
        // Use this where a test must know that a text is an error message, or where the output is
        // parsed as JSON and must not be mixed with messages.
        return quenta_test::RunProgram(QUENTA_CLI_PATH, QStringList{"--home", home.path()} + args);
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
    // Partition 1 appears as bit 1 of the mask: 1 << 1 = 2.
    EXPECT_EQ(record.lastFlashedMask, 2u);
    EXPECT_EQ(record.lastFlashedImage, image);
}

TEST_F(FirmwareCliTest, BadArgumentsAreRefusedBeforeTalking) {
    QString out;
    EXPECT_EQ(Run({"firmware", "flash", Port(), home.filePath("missing.bin")}, out), 7) << out.toStdString();
    // The image file exists, so the refusal is about partition 32 and gives 2, not the 7 of a
    // missing file.
    EXPECT_EQ(Run({"firmware", "flash", Port(), QString::fromStdString(WriteImage("a.bin", {1})), "--partition",
                   "32"},
                  out),
              2);
    EXPECT_EQ(Run({"firmware", "info"}, out), 2);
    EXPECT_TRUE(sensor->receivedWords().empty());
}

TEST_F(FirmwareCliTest, APartitionTheSensorDoesNotOfferIsRefusedBeforeTheReset) {
    const QString image = QString::fromStdString(WriteImage("app.bin", PatternImage(1000)));
    const quenta_test::ProgramRun run = RunApart({"firmware", "flash", Port(), image, "--partition", "5"});
    // The program has to ask the sensor for its partitions to know this, so unlike the
    // bad-argument case some traffic is expected. What must not happen is the reset, which would
    // take the sensor out of its application.
    EXPECT_EQ(run.exitCode, 9);
    EXPECT_TRUE(run.err.contains("partition 5 is not one the sensor offers (it offers: 0, 1)")) << run.err.toStdString();
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).resets, 0);
    EXPECT_EQ(sensor->personality(), quenta_sim::Personality::Application);
    // Asking for the partitions must not leave the sensor in command mode, or it would no longer
    // behave as its application does.
    EXPECT_FALSE(sensor->inCommandMode());
    // The sensor still answers as its application does.
    QString out;
    EXPECT_EQ(Run({"info", Port()}, out), 0) << out.toStdString();
}

TEST_F(FirmwareCliTest, ImagesThatCannotBeFlashedAreRefusedBeforeTheSensorIsTouched) {
    // One byte over the limit: 8 * 1024 * 1024 + 1 = 8388609 bytes.
    const QString big = QString::fromStdString(WriteImage("big.bin", std::vector<uint8_t>(8 * 1024 * 1024 + 1, 0x5A)));
    const QString empty = QString::fromStdString(WriteImage("empty.bin", {}));
    struct Case {
        QString image;
        const char* message;
    } const cases[] = {
        {big, "more than a firmware image may hold"},
        {empty, "is empty"},
        {home.path(), "not a regular file"},
        {home.filePath("missing.bin"), "no such file"},
    };
    // The cases share exit code 7, so the message is what tells them apart. The home folder serves
    // as the path that exists but is not a regular file.
    for (const Case& c : cases) {
        const quenta_test::ProgramRun run = RunApart({"firmware", "flash", Port(), c.image});
        EXPECT_EQ(run.exitCode, 7) << c.image.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // Checked once after the loop, as the same sensor was named in each run.
    EXPECT_TRUE(sensor->receivedWords().empty());
}

TEST_F(FirmwareCliTest, ASensorWaitingInItsBootloaderIsNamedAndFlashedDirectly) {
    // The sensor is put into its bootloader before the program starts, so the program has to
    // recognise that state by itself.
    EnterBootloader(115200);
    const quenta_test::ProgramRun info = RunApart({"firmware", "info", Port()});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("Current Firmware: BootLoader")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("the sensor is waiting in its bootloader; recover it with 'quenta-cli firmware flash " +
                                  Port() + " IMAGE --partition 0'"))
        << info.out.toStdString();
    const quenta_test::ProgramRun json = RunApart({"firmware", "info", Port(), "--json"});
    const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_TRUE(document["inBootloader"].toBool());
    EXPECT_EQ(document["runningMode"].toString(), "BootLoader");
    // JSON carries the id as a plain number, 1263599617, where the text output prints 0x4b510001.
    EXPECT_EQ(document["deviceId"].toInteger(), 0x4B510001);
    EXPECT_EQ(document["partitions"].toArray(), (QJsonArray{0, 1}));

    const std::vector<uint8_t> image = PatternImage(1500);
    const quenta_test::ProgramRun flash =
        RunApart({"firmware", "flash", Port(), QString::fromStdString(WriteImage("app.bin", image))});
    ASSERT_EQ(flash.exitCode, 0) << flash.err.toStdString() << flash.out.toStdString();
    const auto record = quenta_sim::bootloaderRecord(*sensor);
    // A sensor already in its bootloader needs no reset. No partition was given, so the default 0
    // applies and the mask is 1 << 0 = 1.
    EXPECT_EQ(record.resets, 0);
    EXPECT_EQ(record.lastFlashedMask, 1u);
    EXPECT_EQ(record.lastFlashedImage, image);
}

TEST_F(FirmwareCliTest, AFailurePastTheResetSaysHowToRecoverTheSensor) {
    quenta_sim::BootloaderOptions options;
    // The refusal comes during the transfer, when the reset is already done and the sensor can no
    // longer simply carry on with its application.
    options.refusedPacket = 2;
    // This replaces the sensor from SetUp, and Port() names the new one from here on.
    StartSensor({}, options);
    const QString image = QString::fromStdString(WriteImage("app.bin", PatternImage(3000)));
    const quenta_test::ProgramRun run = RunApart({"firmware", "flash", Port(), image, "--partition", "1"});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_TRUE(run.err.contains("flashing failed: refused 0x0073 with status 0x0001")) << run.err.toStdString();
    // The hint repeats the partition of the failed command, 1 here, whereas the info command above
    // suggests 0.
    EXPECT_TRUE(run.err.contains("the sensor is waiting in its bootloader, recover it with 'quenta-cli firmware flash " +
                                 Port() + " IMAGE --partition 1'"))
        << run.err.toStdString();
    EXPECT_EQ(sensor->personality(), quenta_sim::Personality::Bootloader);

    // The command it names does recover it.
    setBootloaderOptions(*sensor, {});
    // The refusal was lifted on the running sensor. Starting another one would lose the bootloader
    // state that this command has to recover from.
    const quenta_test::ProgramRun recovery = RunApart({"firmware", "flash", Port(), image, "--partition", "1"});
    EXPECT_EQ(recovery.exitCode, 0) << recovery.err.toStdString();
    // The count is 1 after two attempts, so the refused transfer was not counted as a flashed
    // image.
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).imagesFlashed, 1);
}

}  // namespace
