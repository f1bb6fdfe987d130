// quenta-cli capture and decode, run as programs against a simulated sensor.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>

#include "ProgramRun.h"
#include "TestWaits.h"
#include "ReportCsv.h"
#include "file_size_limit.h"
#include "SimulatedSensor.h"
#include "../support/FifoFile.h"

namespace {

using CliRun = quenta_test::ProgramRun;

// Returns once the program has ended, with its exit code and its two outputs kept apart.
CliRun RunCli(const QStringList& args) { return quenta_test::RunProgram(QUENTA_CLI_PATH, args); }

}  // namespace

TEST(CaptureCli, CapturesThenDecodesTheFile) {
    quenta_sim::SimConfig config;
    config.reportRate = 50.0;
    quenta_sim::SimulatedSensor sensor(config);
    ASSERT_TRUE(sensor.start()) << sensor.lastError();
    quenta_sim::Report report;
    report.state = 0x21;
    report.rangeCm = 345;
    for (int g = 0; g < 16; ++g) {
        report.motion[g] = 1000;
        // The CSV gives energies in decibels: 1000 becomes 10 * log10(1000) = 30.00 and 10 becomes
        // 10.00. The -5 at gate 3 has no logarithm and must come out as 0.00.
        report.motionless[g] = g == 3 ? -5 : 10;
    }
    sensor.setReport(report);
    QTemporaryDir home;

    const CliRun capture = RunCli({"--home", home.path(), "capture", QString::fromStdString(sensor.devicePath()),
                                "--seconds", "1"});
    ASSERT_EQ(capture.exitCode, 0) << capture.err.toStdString();
    // The path is taken up to the first white space, so the temporary folder must have none in its
    // name.
    const QRegularExpressionMatch file = QRegularExpression("File: (\\S+)").match(capture.out);
    const QRegularExpressionMatch frames = QRegularExpression("Frames: (\\d+)").match(capture.out);
    ASSERT_TRUE(file.hasMatch() && frames.hasMatch()) << capture.out.toStdString();
    EXPECT_TRUE(file.captured(1).startsWith(home.path() + "/SaveData/RadarData_")) << file.captured(1).toStdString();
    const int frameCount = frames.captured(1).toInt();
    // One second at 50 reports a second gives about 50 frames; asking for more than 10 leaves room
    // for a slow start.
    EXPECT_GT(frameCount, 10);
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);

    const QString csv = home.filePath("out.csv");
    const CliRun decode = RunCli({"decode", file.captured(1), "--csv", csv});
    ASSERT_EQ(decode.exitCode, 0) << decode.err.toStdString();
    // Compared only up to the number of skipped bytes, which this test leaves open.
    EXPECT_TRUE(decode.out.startsWith(QString("frames: %1, bad tailers: 0, skipped bytes: ").arg(frameCount)))
        << decode.out.toStdString();
    QFile in(csv);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
    // One heading row, then one row per frame the capture counted.
    ASSERT_EQ(lines.size(), frameCount + 1);
    EXPECT_EQ(lines[0].toStdString(), ReportCsvHeader());
    // Row number, state and range: rows count from 0, and the state 0x21 is written in decimal as
    // 33.
    QString expected = "0,33,345";
    for (int g = 0; g < 16; ++g) expected += ",30.00";
    for (int g = 0; g < 16; ++g) expected += g == 3 ? ",0.00" : ",10.00";
    EXPECT_EQ(lines[1], expected);
    EXPECT_TRUE(lines.last().startsWith(QString::number(frameCount - 1) + ",33,345,"));

    // Rows on standard output, the summary on standard error; clear failures.
    const CliRun toStdout = RunCli({"decode", file.captured(1)});
    EXPECT_EQ(toStdout.out.count('\n'), frameCount + 1);
    EXPECT_TRUE(toStdout.err.startsWith("frames: "));
    EXPECT_EQ(RunCli({"decode", home.filePath("missing.dat")}).exitCode, 7);
    const QString fifo = home.filePath("fifo.dat");
    ASSERT_TRUE(quenta_test::MakeFifo(fifo.toStdString()));
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so the
    // program has to refuse it by its file type.
    const CliRun fromFifo = RunCli({"decode", fifo});
    EXPECT_EQ(fromFifo.exitCode, 7);
    EXPECT_TRUE(fromFifo.err.contains("not a regular file (a FIFO)")) << fromFifo.err.toStdString();
    // A duration of 0 is a bad argument and has its own status, 2, apart from the 7 for files.
    EXPECT_EQ(RunCli({"capture", QString::fromStdString(sensor.devicePath()), "--seconds", "0"}).exitCode, 2);
    sensor.stop();
}

// On a full disk the capture stops at once, says what the file holds and fails with the file
// status; the sensor is back in function mode.
TEST(CaptureCli, AFailedWriteStopsTheCaptureAndReportsWhatTheFileHolds) {
    quenta_sim::SimConfig config;
    config.reportRate = 50.0;
    quenta_sim::SimulatedSensor sensor(config);
    ASSERT_TRUE(sensor.start()) << sensor.lastError();
    QTemporaryDir home;
    CliRun capture;
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    {
        // An ignored SIGXFSZ is inherited along with the limit, so the program sees a write fail
        // instead of being killed by the signal. The braces lift the limit before the results are
        // checked.
        const CScopedFileSizeLimit limit(5000);  // inherited by the program
        ASSERT_TRUE(limit.Active());
        capture = RunCli({"--home", home.path(), "capture", QString::fromStdString(sensor.devicePath()), "--seconds",
                          "60"});
    }
    // The capture was asked for 60 seconds, so ending within 30 shows that the failed write ended
    // it and not the clock.
    EXPECT_LT(QDateTime::currentMSecsSinceEpoch() - started, 30000);
    EXPECT_EQ(capture.exitCode, 7) << capture.err.toStdString();
    EXPECT_TRUE(capture.err.contains("the capture was stopped")) << capture.err.toStdString();
    const QRegularExpressionMatch file = QRegularExpression("File: (\\S+)").match(capture.out);
    ASSERT_TRUE(file.hasMatch()) << capture.out.toStdString();
    // A write that crosses the limit is cut short at it, so the file is filled to the last byte
    // allowed.
    EXPECT_EQ(QFileInfo(file.captured(1)).size(), 5000);
    // 5000 / 141 is 35 whole frames, or 4935 bytes. The other 65 bytes are the start of a 36th
    // frame: they count as bytes but not as a frame.
    EXPECT_TRUE(capture.out.contains(QString("Frames: %1\nBytes: 5000\n").arg(5000 / 141))) << capture.out.toStdString();
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
    EXPECT_FALSE(sensor.inCommandMode());
    sensor.stop();
}

// --reconnect rides out an unplug: the recording goes on in a new file once the same sensor is
// back at the same path, and the frames of every file are counted.
TEST(CaptureCli, ReconnectRidesOutAnUnplugIntoANewFile) {
    QTemporaryDir home;
    quenta_sim::SimConfig config;
    config.reportRate = 50.0;
    // A path chosen by the test gives the program one name for the sensor before and after the
    // unplug.
    config.linkPath = home.filePath("sensor").toStdString();
    quenta_sim::SimulatedSensor sensor(config);
    ASSERT_TRUE(sensor.start()) << sensor.lastError();
    auto runWithUnplug = [&](const QString& folder, const std::string& serialAtReplug) {
        CliRun run;
        // RunCli blocks until the program ends, so it runs on its own thread while this one
        // unplugs the sensor. The result is written by that thread and may be read only after the
        // join.
        std::thread cli([&] {
            run = RunCli({"--home", home.path(), "capture", home.filePath("sensor"), "--seconds", "10", "--dir",
                          folder, "--reconnect", "--json"});
        });
        // The sensor reaches engineering mode before the program has left command mode; a
        // recorded block shows the program streaming, past its mode switch.
        const bool streaming = quenta_test::WaitUntil([&] {
            for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
                if (file.size() > 0) return true;
            return false;
        });
        // A wait that failed is reported only after the join: leaving this function with the
        // thread still joinable would end the whole test program.
        if (streaming) {
            // Set before the unplug, so the sensor already carries this number when it comes back.
            sensor.setSerialNumber(serialAtReplug);
            sensor.unplug(1500);
        }
        cli.join();
        EXPECT_TRUE(streaming);
        return run;
    };

    const CliRun same = runWithUnplug(home.filePath("same"), config.serialNumber);
    ASSERT_EQ(same.exitCode, 0) << same.err.toStdString();
    EXPECT_TRUE(same.err.contains("waiting for it to return")) << same.err.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(same.out.toUtf8()).object();
    const QJsonArray files = out["files"].toArray();
    ASSERT_EQ(files.size(), 2) << same.out.toStdString();
    EXPECT_EQ(out["reconnects"].toInt(), 1);
    int framesInFiles = 0;
    for (const QJsonValue& file : files) {
        const CliRun decode = RunCli({"decode", file.toString()});
        // Without --csv the rows take standard output, so the summary is on standard error. A file
        // with a damaged frame fails to match at all.
        const QRegularExpressionMatch frames = QRegularExpression("frames: (\\d+), bad tailers: 0").match(decode.err);
        ASSERT_TRUE(frames.hasMatch()) << decode.err.toStdString();
        EXPECT_GT(frames.captured(1).toInt(), 0);
        framesInFiles += frames.captured(1).toInt();
    }
    EXPECT_EQ(out["frames"].toInt(), framesInFiles);
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);

    // Another sensor at the same path ends the capture with the first file kept.
    ASSERT_TRUE(quenta_test::WaitUntil([&] { return QFileInfo::exists(home.filePath("sensor")); }));
    // The run starts with the default serial number, the QS2412000001 of the message below, and
    // the number changes only at the unplug.
    const CliRun other = runWithUnplug(home.filePath("other"), "QS2412999999");
    EXPECT_EQ(other.exitCode, 5) << other.err.toStdString();
    EXPECT_TRUE(other.err.contains("a different sensor (SN QS2412999999) came back in place of SN QS2412000001"))
        << other.err.toStdString();
    // The JSON is written even though the capture failed, so the file recorded before the unplug
    // can still be found.
    EXPECT_EQ(QJsonDocument::fromJson(other.out.toUtf8()).object()["files"].toArray().size(), 1);
    sensor.stop();
}
