// quenta-cli thresholds generate as a user runs it, against the simulated sensor on a pty.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include "ProgramRun.h"
#include "TestWaits.h"
#include "SimulatedSensor.h"
#include "sim_procedure_knobs.h"

namespace {

using CliRun = quenta_test::ProgramRun;

// Each test gets its own simulated sensor and an empty home folder, and runs the program as a
// separate process on the sensor's device path. What the program did is judged from its exit code,
// its two output streams and the sensor's record.
class ThresholdsCli : public ::testing::Test {
protected:
    // The start has to succeed first, because the device path handed to the program comes from the
    // running sensor.
    void SetUp() override { ASSERT_TRUE(sensor.start()) << sensor.lastError(); }
    CliRun Run(const QStringList& options) {
        return quenta_test::RunProgram(QStringLiteral(QUENTA_CLI_PATH),
                                       QStringList{"--home", home.path(), "thresholds", "generate",
                                                   QString::fromStdString(sensor.devicePath())} + options);
    }

    quenta_sim::SimulatedSensor sensor;
    QTemporaryDir home;
};

}  // namespace

TEST_F(ThresholdsCli, PrintsProgressAndTheOutcome) {
    // Progress is answered with 50, then 100. The last value is a mask of gates with interference:
    // 0x0005 has bits 0 and 2 set, shown below as the distances 0.0 and 1.4 meters, 0.7 for each
    // gate.
    quenta_sim::setGenerationScript(sensor, {{50, 100}, 0, 0, 0x0005});
    const CliRun run = Run({"--motion", "3.5", "--motionless", "1.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << run.out.toStdString();
    EXPECT_EQ(lines[1], "Generate progress:  50%");
    EXPECT_EQ(lines[2], "Generate progress: 100%");
    EXPECT_EQ(lines[3], "Successfully generated.");
    EXPECT_TRUE(lines[4].contains("at a distance of 0.0,1.4 meters")) << lines[4].toStdString();
    // Coefficients go out times ten as 16-bit numbers, low byte first: 3.5 becomes 35 = 0x23 and
    // 1.5 becomes 15 = 0x0F. The middle one was not given and goes as 20 = 0x14.
    EXPECT_EQ(quenta_sim::generationRecord(sensor).lastStartPayload,
              (quenta_sim::Bytes{0x23, 0x00, 0x14, 0x00, 0x0F, 0x00}));
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
}

TEST_F(ThresholdsCli, FailedGenerationAndBadOptionsExitNonzero) {
    quenta_sim::Faults faults;
    faults.refusedWords = {0x0009};
    sensor.setFaults(faults);
    const CliRun failed = Run({});
    EXPECT_EQ(failed.exitCode, 6);
    EXPECT_TRUE(failed.out.contains("Generate failed.")) << failed.out.toStdString();
    EXPECT_TRUE(failed.err.contains("threshold generation failed")) << failed.err.toStdString();

    quenta_sim::setGenerationScript(sensor, {{100}, 0, 0x0003, 0});
    // The refusal is lifted so that this run gets through to the scripted result and fails for
    // that reason instead.
    sensor.setFaults({});
    const CliRun interference = Run({});
    EXPECT_EQ(interference.exitCode, 6);
    EXPECT_TRUE(interference.out.contains("Power interference detected during generation")) << interference.out.toStdString();

    // One value above the range, one below it, one that is no number and an empty one. Exit code 2
    // keeps wrong usage apart from the 6 of a failed generation.
    for (const char* bad : {"25", "0.5", "abc", ""}) {
        const CliRun run = Run({"--motion", bad});
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_TRUE(run.err.contains("--motion wants a number from 1.0 to 20.0")) << run.err.toStdString();
    }
    // The one start is that of the interference run; the refused run is not counted.
    EXPECT_EQ(quenta_sim::generationRecord(sensor).starts, 1);  // the bad options never reached the sensor
}

TEST_F(ThresholdsCli, JsonCarriesTheOutcome) {
    quenta_sim::setGenerationScript(sensor, {{50, 100}, 0, 0, 0x0005});
    const CliRun run = Run({"--motion", "3.5", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The whole of standard output has to be one JSON document. A progress line in between would
    // make the parse fail and leave an empty object.
    const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_TRUE(document["success"].toBool()) << run.out.toStdString();
    EXPECT_DOUBLE_EQ(document["motionCoefficient"].toDouble(), 3.5);
    EXPECT_EQ(document["progress"].toInt(), 100);
    // Gate numbers here, taken from the same mask 0x0005, where the plain output gives distances.
    EXPECT_EQ(document["interferenceGates"].toArray(), (QJsonArray{0, 2}));
    EXPECT_EQ(document["messages"].toArray().first().toString(), "Successfully generated.");
}

TEST_F(ThresholdsCli, AnInterruptedGenerationReturnsTheSensorToFunctionMode) {
    quenta_sim::setGenerationScript(sensor, {{10}, 0, 0, 0});  // never finishes by itself
    // Started directly, because the test has to act while the program is still running.
    QProcess cli;
    cli.start(QStringLiteral(QUENTA_CLI_PATH), {"--home", home.path(), "thresholds", "generate",
                                                QString::fromStdString(sensor.devicePath())});
    ASSERT_TRUE(cli.waitForStarted());
    // Two progress queries prove that the generation is under way; an earlier signal might hit the
    // program before it had started anything on the sensor.
    ASSERT_TRUE(quenta_test::WaitUntil([&] { return quenta_sim::generationRecord(sensor).progressQueries >= 2; }, 30000));
    ::kill(pid_t(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    // A process killed by the signal would count as a crash. A normal exit shows that the program
    // caught it and had time to clean up; 130 is the usual 128 + 2 for SIGINT.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130);
    EXPECT_TRUE(cli.readAllStandardError().contains("interrupted"));
    // Without this cleanup the sensor would be left in the middle of a generation that no program
    // is following.
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
    EXPECT_FALSE(sensor.inCommandMode());
}
