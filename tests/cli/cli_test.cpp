// quenta-cli as a user runs it: the real program against the simulated sensor on a pty.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ProgramRun.h"
#include "SimulatedSensor.h"

namespace {

using CliRun = quenta_test::ProgramRun;

// Puts --home and the given directory ahead of the caller's arguments, so each run is pointed at
// the test's own directory.
CliRun RunCli(const QStringList& args, const QString& home) {
    return quenta_test::RunProgram(QStringLiteral(QUENTA_CLI_PATH), QStringList{"--home", home} + args);
}

// GoogleTest builds a new fixture for each test, so parameters, faults and files left by one test
// do not reach the next.
class Cli : public ::testing::Test {
protected:
    // A failed assertion here is fatal, and GoogleTest then skips the test body instead of running
    // the program against a missing port.
    void SetUp() override { ASSERT_TRUE(sensor.start()) << sensor.lastError(); }
    QString Port() const { return QString::fromStdString(sensor.devicePath()); }

    quenta_sim::SimulatedSensor sensor;
    QTemporaryDir home;
};

TEST_F(Cli, InfoPrintsIdentityAndLeavesFunctionMode) {
    const CliRun run = RunCli({"info", Port()}, home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Firmware version: v1.0.2")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Serial number: QS2412000001"));
    EXPECT_TRUE(run.out.contains("Write buffer maximum: 64"));
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
    EXPECT_FALSE(sensor.inCommandMode());
}

TEST_F(Cli, ParamsGetListsTheFieldsAsTheParameterFileNamesThem) {
    // 50 in the high half and 2 in the low half give 0x00320002, the value the last line of the
    // listing must show in hexadecimal.
    sensor.setParameter(0x0005, (50u << 16) | 2);
    const CliRun run = RunCli({"params", "get", Port()}, home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 52);
    EXPECT_EQ(lines[0], "RangeResolution 0.7");
    EXPECT_EQ(lines[1], "DetectRangeMax 10.5");
    EXPECT_EQ(lines[2], "ObjectDisappearDelayTime 20");
    EXPECT_EQ(lines[3], "TriggerGate0Threshold 30.00");
    EXPECT_EQ(lines[51], "PowerInterference 0x00320002");
}

TEST_F(Cli, ParamsSetWritesTheNamedFields) {
    // The second name is in lower case on purpose: field names are matched without regard to case.
    const CliRun run = RunCli({"params", "set", Port(), "DetectRangeMax=6.3", "triggergate2threshold=40"}, home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The range is held in tenths of a metre, so 6.3 becomes 63.
    EXPECT_EQ(sensor.parameter(0x0001), 63u);
    // A threshold in dB is held as a linear power: 40 dB is 10^(40/10) = 10000.
    EXPECT_EQ(sensor.parameter(0x0012), 10000u);
    EXPECT_EQ(sensor.parameter(0x0004), 20u);  // untouched fields written back as read
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
}

TEST_F(Cli, FailuresSayWhatIsWrongAndExitNonzero) {
    struct Case {
        QStringList args;
        const char* message;
    } const cases[] = {
        {{"info", "/dev/quenta-no-such-port"}, "no such port"},
        {{"info", "987"}, "no such port"},
        {{"params", "set", Port(), "NoSuchField=1"}, "not a parameter assignment"},
        {{"frobnicate"}, "unknown command"},
    };
    // These cases run while the sensor still answers, so their failures come from the arguments
    // alone.
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args, home.path());
        EXPECT_NE(run.exitCode, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    quenta_sim::Faults silent;
    silent.silent = true;
    // Silence is set only after the table has run. The port now opens but nothing replies, which
    // must read differently from a port that does not exist.
    sensor.setFaults(silent);
    const CliRun run = RunCli({"info", Port()}, home.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("no sensor answering")) << run.err.toStdString();
}

}  // namespace
