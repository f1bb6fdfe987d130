// quenta-cli as a user runs it: the real program against the simulated sensor on a pty.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <set>

#include "ProgramRun.h"
#include "SimulatedSensor.h"
#include "TestWaits.h"
#include "port_advice.h"

namespace {

using CliRun = quenta_test::ProgramRun;

CliRun RunCli(const QStringList& args, const QString& home) {
    return quenta_test::RunProgram(QStringLiteral(QUENTA_CLI_PATH), QStringList{"--home", home} + args);
}

// The whole of standard output must parse as one object, as any stray text around it is a parse
// error. The checks do not stop the test: on bad output the caller gets an empty object and its
// field checks fail in turn.
QJsonObject JsonOf(const CliRun& run) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// Each test gets its own sensor and its own empty home directory. Tests set faults and handlers on
// the sensor freely, because both are gone when the test ends.
class Cli : public ::testing::Test {
protected:
    // Fatal on purpose: without a running sensor there is no device path to hand to the program,
    // and GoogleTest skips the body.
    void SetUp() override { ASSERT_TRUE(sensor.start()) << sensor.lastError(); }
    QString Port() const { return QString::fromStdString(sensor.devicePath()); }
    CliRun Run(const QStringList& args) const { return RunCli(args, home.path()); }

    quenta_sim::SimulatedSensor sensor;
    QTemporaryDir home;
};

TEST_F(Cli, InfoPrintsIdentityAndLeavesFunctionMode) {
    const CliRun run = Run({"info", Port()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Firmware version: v1.0.2")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Serial number: QS2412000001"));
    EXPECT_TRUE(run.out.contains("Write buffer maximum: 64"));
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
    EXPECT_FALSE(sensor.inCommandMode());
}

TEST_F(Cli, ParamsGetListsTheFieldsAsTheParameterFileNamesThem) {
    // The two halves are packed as 50 * 65536 + 2 = 0x00320002, which the listing prints as one
    // hexadecimal number.
    sensor.setParameter(0x0005, (50u << 16) | 2);
    const CliRun run = Run({"params", "get", Port()});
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
    const CliRun run = Run({"params", "set", Port(), "DetectRangeMax=6.3", "triggergate2threshold=40"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Tenths of a metre: 6.3 is sent as 63.
    EXPECT_EQ(sensor.parameter(0x0001), 63u);
    // dB to linear power: 10^(40/10) = 10000. Gate 2 sits at 0x0010 + 2.
    EXPECT_EQ(sensor.parameter(0x0012), 10000u);
    EXPECT_EQ(sensor.parameter(0x0004), 20u);  // untouched fields written back as read
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
}

// Covers wrong syntax, values outside the range and fields that cannot be set. The program has to
// check all its assignments before it sends a first word, so that a refused command leaves the
// sensor as it was.
TEST_F(Cli, BadValuesAreRefusedBeforeAnythingIsSent) {
    const char* const range = "DetectRangeMax takes a number of metres from 0 to 12.0";
    const char* const threshold = "TriggerGate0Threshold takes a number of dB from 0 to 96.32";
    const char* const delay = "the absence delay must be at least 5 seconds";
    struct Case {
        const char* assignment;
        const char* rule;
    } const cases[] = {
        {"DetectRangeMax=abc", range},
        {"DetectRangeMax=6,5", range},
        {"DetectRangeMax=999", range},
        {"DetectRangeMax=12.1", range},  // one step beyond the limit
        {"DetectRangeMax=-0.1", range},
        {"DetectRangeMax=", range},
        {"DetectRangeMax= 6", range},
        {"DetectRangeMax=6 ", range},
        {"DetectRangeMax=nan", range},
        {"DetectRangeMax=inf", range},
        {"DetectRangeMax=0x10", range},
        {"DetectRangeMax=1e400", range},
        {"TriggerGate0Threshold=1e9", threshold},
        {"TriggerGate0Threshold=96.33", threshold},
        {"TriggerGate0Threshold=-inf", threshold},
        {"ObjectDisappearDelayTime=-5", delay},
        {"ObjectDisappearDelayTime=+30", delay},
        {"ObjectDisappearDelayTime=4", delay},  // refused, not corrected to 5
        {"ObjectDisappearDelayTime=20.5", delay},
        {"ObjectDisappearDelayTime=4294967296", delay},
        {"ObjectDisappearDelayTime=99999999999999999999999", delay},
        {"NoSuchField=1", "unknown parameter NoSuchField"},
        {"PowerInterference=2", "unknown parameter PowerInterference"},
    };
    // Each pass starts the program anew against the same sensor. The received words are not
    // cleared in between, so a word sent in one pass would also fail the passes after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        // A good assignment first: one bad value stops the whole command.
        const CliRun run = Run({"params", "set", Port(), "DetectRangeMax=6.3", c.assignment});
        // Status 9 is kept apart from the 2 that a malformed command line gives: here the
        // assignment has the form Name=Value but its name or value is refused.
        EXPECT_EQ(run.exitCode, 9);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.assignment))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.rule))) << run.err.toStdString();
        // Exactly one newline means one line of error, holding both the assignment as typed and
        // the rule it broke.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        // Not even a read or a mode change may reach the sensor, although the first assignment was
        // good.
        EXPECT_TRUE(sensor.receivedWords().empty());
    }
    // Still the starting 10.5 m in tenths; 63 here would mean that the good assignment had been
    // written.
    EXPECT_EQ(sensor.parameter(0x0001), 105u);
}

// The counterpart of the refused values: the limits themselves are accepted and must reach the
// sensor without being rounded off or wrapped.
TEST_F(Cli, ValuesAtTheLimitsAreWritten) {
    const CliRun top = Run({"params", "set", Port(), "DetectRangeMax=12.0", "TriggerGate0Threshold=96.32",
                            "MotionlessHoldGate15Threshold=0", "ObjectDisappearDelayTime=5"});
    ASSERT_EQ(top.exitCode, 0) << top.err.toStdString();
    EXPECT_EQ(sensor.parameter(0x0001), 120u);
    // 10^(96.32/10) rounds to 4285485204, which still fits in 32 bits. One step more, 96.33 dB,
    // gives about 4295364000, above the largest 32-bit value 4294967295, which is why it is
    // refused.
    EXPECT_EQ(sensor.parameter(0x0010), 4285485204u);
    // Zero dB is written as 0, not as the 1 that 10^(0/10) would give, so the conversion treats
    // zero as a case of its own.
    EXPECT_EQ(sensor.parameter(0x003F), 0u);
    EXPECT_EQ(sensor.parameter(0x0004), 5u);
    const CliRun bottom = Run({"params", "set", Port(), "DetectRangeMax=0", "ObjectDisappearDelayTime=4294967295"});
    ASSERT_EQ(bottom.exitCode, 0) << bottom.err.toStdString();
    EXPECT_EQ(sensor.parameter(0x0001), 0u);
    // The largest unsigned 32-bit number. It must pass through unsigned or wider arithmetic, since
    // a signed 32-bit integer ends at 2147483647.
    EXPECT_EQ(sensor.parameter(0x0004), 4294967295u);
}

// After writing, the command reads the fields back and compares them. The handler below
// acknowledges writes it does not carry out, so only that comparison can find the difference.
TEST_F(Cli, AFieldReadBackDifferentlyFailsTheVerification) {
    // A sensor that acknowledges every write but keeps its own range and gate 3 trigger threshold.
    sensor.addHandler(0x0007, [](quenta_sim::SimContext& ctx, const quenta_sim::Request& request) {
        const quenta_sim::Bytes& p = request.payload;
        // The payload is a run of 6-byte records, a 2-byte id and a 4-byte value, low byte first.
        // For example 01 00 3F 00 00 00 sets 0x0001 to 63. The bound leaves out an incomplete
        // record at the end.
        for (size_t at = 0; at + 6 <= p.size(); at += 6) {
            const uint16_t id = uint16_t(p[at] | p[at + 1] << 8);
            // The top byte is widened to unsigned before the shift. As a plain int, a byte of 0x80
            // or more shifted by 24 would run into the sign bit.
            const uint32_t value = uint32_t(p[at + 2] | p[at + 3] << 8 | p[at + 4] << 16 | uint32_t(p[at + 5]) << 24);
            // The two ids left out are the range and, at 0x0010 + 3, the trigger threshold of gate
            // 3. They keep their old values, 10.5 m and 30 dB.
            if (id != 0x0001 && id != 0x0013)
                ctx.setParameter(id, value);
        }
        // Status 0 reports success for the skipped fields too, so the acknowledgement gives the
        // program no hint.
        ctx.ack(request.word, 0);
    });
    const CliRun run = Run({"params", "set", Port(), "DetectRangeMax=6.3", "TriggerGate3Threshold=40",
                            "ObjectDisappearDelayTime=45"});
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_TRUE(run.err.contains("did not take DetectRangeMax: sent 6.3, it holds 10.5")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("did not take TriggerGate3Threshold: sent 40.00, it holds 30.00"));
    // Three fields were sent and two kept their old value. Each of the two gets a line of its own,
    // and the third, which was taken, must not be mentioned.
    EXPECT_TRUE(run.err.contains("verification failed: 2 field(s)"));
    EXPECT_FALSE(run.err.contains("ObjectDisappearDelayTime"));
    // A failed verification still has to end with the sensor back in function mode.
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);

    // Drops the words of the verified run, whose read-back would otherwise be found in the search
    // below.
    sensor.clearReceived();
    const CliRun unverified = Run({"params", "set", Port(), "DetectRangeMax=6.3", "--no-verify"});
    EXPECT_EQ(unverified.exitCode, 0) << unverified.err.toStdString();
    const std::vector<uint16_t> words = sensor.receivedWords();
    // The search for a read begins at the first write, because a read before it is allowed and
    // only one after it would be a verification.
    const auto firstWrite = std::find(words.begin(), words.end(), uint16_t(0x0007));
    // Without this check a run that wrote nothing would pass: the search below would start at the
    // end and find no read.
    ASSERT_NE(firstWrite, words.end());
    EXPECT_EQ(std::find(firstWrite, words.end(), uint16_t(0x0008)), words.end()) << "read back after --no-verify";
}

// Scripts tell failures apart by the exit status: 3 for a port that does not exist, 2 for a
// command line that cannot be understood and 5 for a sensor that does not answer.
TEST_F(Cli, FailuresSayWhatIsWrongAndExitNonzero) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    } const cases[] = {
        {{"info", "/dev/quenta-no-such-port"}, 3, "no such port"},
        {{"info", "987"}, 3, "no such port"},
        {{"params", "set", Port(), "DetectRangeMax"}, 2, "not a parameter assignment"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"frobnicate", "--help"}, 2, "unknown command"},
        {{"info", Port(), "--baud", "fast"}, 2, "--baud takes a baud rate"},
        {{"params", "get", Port(), "--baud=0"}, 2, "--baud takes a baud rate"},
    };
    // The unknown command with --help is in the table because asking for help must not turn a
    // mistyped command into a success.
    for (const Case& c : cases) {
        const CliRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    quenta_sim::Faults silent;
    silent.silent = true;
    // Comes after the table, as it affects every later run. The port still opens, so the status
    // must be 5 and not 3.
    sensor.setFaults(silent);
    const CliRun run = Run({"info", Port()});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_TRUE(run.err.contains("no sensor answering")) << run.err.toStdString();
}

TEST_F(Cli, HelpListsCommandsOptionsAndExitStatuses) {
    const CliRun help = Run({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    for (const char* text : {"Usage: quenta-cli", "--version", "params set PORT Name=Value", "Exit status:",
                             "  8    the port is in use", "  130  interrupted"})
        EXPECT_TRUE(help.out.contains(text)) << text;
    // Help that was asked for is ordinary output and leaves standard error empty.
    EXPECT_TRUE(help.err.isEmpty());

    struct Case {
        QStringList args;
        const char* usage;
        const char* option;
    } const cases[] = {
        {{"info", "--help"}, "Usage: quenta-cli info PORT", "--json"},
        {{"params", "--help"}, "Usage: quenta-cli params set PORT --xml FILE", "--no-verify"},
        {{"params", "set", Port(), "-h"}, "Usage: quenta-cli params set PORT Name=Value", "--no-verify"},
        {{"help", "capture"}, "Usage: quenta-cli capture PORT --seconds N", "--seconds N"},
        {{"firmware", "flash", "--help"}, "Usage: quenta-cli firmware flash PORT IMAGE", "--partition N"},
    };
    for (const Case& c : cases) {
        const CliRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.out.contains(c.usage)) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(c.option)) << run.out.toStdString();
        // The usage line of the ports command stands for the general help: help on one command
        // must show that command only, not the full list.
        EXPECT_FALSE(run.out.contains("Usage: quenta-cli ports"));
    }
    // One of the cases is a params set with a real port and -h. Help has to win before the port is
    // used, so the sensor has heard nothing from any of these runs.
    EXPECT_TRUE(sensor.receivedWords().empty());

    const CliRun version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("quenta-cli ")) << version.out.toStdString();
    // A call with no arguments is a usage error, unlike --help, which succeeds.
    EXPECT_EQ(Run({}).exitCode, 2);
}

// Follows one recording through three commands: the file that capture names is given to decode and
// then to analyze, and all three must report the same number of frames.
TEST_F(Cli, JsonDocumentsCarryTheFieldsAsNumbers) {
    const QJsonObject info = JsonOf(Run({"info", Port(), "--json"}));
    EXPECT_EQ(info["firmwareVersion"].toString(), "v1.0.2");
    EXPECT_EQ(info["serialNumber"].toString(), "QS2412000001");
    // The default of -1 is what a missing field or a number sent as text would give, so neither
    // can pass for a real value.
    EXPECT_EQ(info["writeBufferMaximum"].toInt(-1), 64);

    sensor.setParameter(0x0005, (50u << 16) | 2);
    const QJsonObject params = JsonOf(Run({"params", "get", Port(), "--json"}));
    EXPECT_EQ(params.size(), 52);
    EXPECT_DOUBLE_EQ(params["DetectRangeMax"].toDouble(), 10.5);
    // toInt gives 0 for text, but the type is checked first so that a failure shows whether the
    // field is no number or just the wrong one.
    EXPECT_TRUE(params["ObjectDisappearDelayTime"].isDouble());
    EXPECT_EQ(params["ObjectDisappearDelayTime"].toInt(), 20);
    EXPECT_DOUBLE_EQ(params["MotionlessHoldGate15Threshold"].toDouble(), 30.0);
    // The packed value appears in JSON as the plain number 50 * 65536 + 2 = 3276802, where the
    // text listing shows hexadecimal.
    EXPECT_EQ(params["PowerInterference"].toInteger(), (50 << 16) | 2);

    const CliRun captureRun = Run({"capture", Port(), "--seconds", "1", "--json"});
    ASSERT_EQ(captureRun.exitCode, 0) << captureRun.err.toStdString();
    const QJsonObject capture = JsonOf(captureRun);
    const QString file = capture["file"].toString();
    EXPECT_TRUE(file.startsWith(home.path() + "/SaveData/RadarData_")) << file.toStdString();
    EXPECT_TRUE(capture["frames"].isDouble());
    EXPECT_GT(capture["bytes"].toInteger(), 0);

    const QJsonObject decode = JsonOf(Run({"decode", file, "--json"}));
    EXPECT_EQ(decode["frames"].toInteger(), capture["frames"].toInteger());
    // Zero is the expected answer here and also what toInteger gives for a missing field, so the
    // default is set to -1 to tell the two apart.
    EXPECT_EQ(decode["badTailers"].toInteger(-1), 0);

    const CliRun analyzeRun = Run({"analyze", file, "--json"});
    ASSERT_EQ(analyzeRun.exitCode, 0) << analyzeRun.err.toStdString();
    const QJsonObject analyze = JsonOf(analyzeRun);
    EXPECT_EQ(analyze["frames"].toInteger(), capture["frames"].toInteger());
    EXPECT_EQ(analyze["frameLimit"].toInt(), 140);

    // Errors stay one line on standard error; standard output holds no half document.
    const CliRun missing = Run({"decode", home.filePath("missing.dat"), "--json"});
    // A file that cannot be read gives 7, while the JSON and CSV clash below gives 2, because both
    // would go to standard output.
    EXPECT_EQ(missing.exitCode, 7);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(Run({"decode", file, "--json", "--csv", "-"}).exitCode, 2);
}

TEST_F(Cli, CsvToStandardOutputAndFilesWithoutFrames) {
    const CliRun capture = Run({"capture", Port(), "--seconds", "1"});
    // The path is taken from the text output up to the first white space. With no match the
    // capture is empty, which the next check catches before the path is used.
    const QString file = QRegularExpression("File: (\\S+)").match(capture.out).captured(1);
    ASSERT_FALSE(file.isEmpty()) << capture.out.toStdString();
    const int frames = QRegularExpression("Frames: (\\d+)").match(capture.out).captured(1).toInt();
    ASSERT_GT(frames, 0);
    const CliRun decode = Run({"decode", file, "--csv", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    // One heading line and one line for each frame: 10 frames give 11 newlines. A summary mixed
    // into the CSV would break the count, so it goes to standard error.
    EXPECT_EQ(decode.out.count('\n'), frames + 1);
    EXPECT_TRUE(decode.err.startsWith("frames: "));
    const CliRun analyze = Run({"analyze", file, "--gate", "2", "--csv", "-"});
    EXPECT_EQ(analyze.exitCode, 0) << analyze.err.toStdString();
    EXPECT_TRUE(analyze.out.startsWith("time_s,motion_db_gate2,motionless_db_gate2,range_m\n"));
    EXPECT_EQ(analyze.out.count('\n'), frames + 1);
    // The dash means standard output and must not be taken as the name of a file to create.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("-")));

    QFile noise(home.filePath("noise.dat"));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    // 500 bytes that hold no frame are an error, status 7. The file of no bytes further down is
    // not: decoding it succeeds with nothing to report.
    noise.write(QByteArray(500, 'x'));
    noise.close();
    const CliRun none = Run({"decode", noise.fileName(), "--csv", home.filePath("none.csv")});
    EXPECT_EQ(none.exitCode, 7);
    EXPECT_TRUE(none.err.contains("holds no report frame")) << none.err.toStdString();
    QFile empty(home.filePath("empty.dat"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(Run({"decode", empty.fileName(), "--csv", home.filePath("empty.csv")}).exitCode, 0);
}

// Starts the program directly instead of through Run, because this run needs an environment
// variable of its own to have the simulated port listed.
TEST_F(Cli, PortsLinesEndWithTheirLastColumn) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUENTA_EXTRA_PORTS", Port());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUENTA_CLI_PATH), {"--home", home.path(), "ports"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    bool listed = false;
    for (const QString& line : lines) {
        EXPECT_FALSE(line.endsWith('\t')) << line.toStdString();
        // The tab in front makes the port the whole of the last column; without it, a longer path
        // that merely ends in the same text would match too.
        listed = listed || line.endsWith('\t' + Port());
    }
    EXPECT_TRUE(listed) << lines.join('\n').toStdString();
}

// A capture running in a process of its own, for the tests that meet it while it runs.
class RunningCapture {
public:
    // Sixty seconds is meant to outlast the test's own steps. The constructor waits for the
    // process to start, not for the sensor to stream, so callers go through Streaming before they
    // rely on the port being held.
    RunningCapture(const QString& port, const QString& home) {
        m_process.start(QStringLiteral(QUENTA_CLI_PATH), {"--home", home, "capture", port, "--seconds", "60"});
        m_process.waitForStarted();
    }
    // Also runs when a failed assertion leaves the test early. Waiting after the kill makes sure
    // the process is gone, and its hold on the port with it, before the fixture's sensor is torn
    // down.
    ~RunningCapture() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// Waits until the capture has been sent a few report frames.
bool Streaming(const quenta_sim::SimulatedSensor& sensor) {
    // The mode is awaited first so that the count below starts in engineering mode; frames sent
    // earlier in function mode are not counted as the capture's.
    if (!quenta_test::WaitUntil([&] { return sensor.mode() == quenta_sim::kModeEngineering; }, 30000))
        return false;
    // Counts from here and not from zero, since the sensor may have sent frames before: with 10
    // sent so far, it waits for 14.
    const uint64_t before = sensor.reportFramesSent();
    return quenta_test::WaitUntil([&] { return sensor.reportFramesSent() >= before + 4; }, 30000);
}

// The port must be held by the capture before the second program starts, or that program could win
// it. Reading, writing and firmware commands are all tried, and the capture has to survive them.
TEST_F(Cli, APortInUseIsRefusedAtOnceWhileOtherPortsRunInParallel) {
    RunningCapture capture(Port(), home.path());
    ASSERT_TRUE(Streaming(sensor));
    // Drops the words the capture sent while starting, so that any found after the loop point to a
    // program that should have been refused.
    sensor.clearReceived();
    for (const QStringList& args : {QStringList{"info", Port()}, QStringList{"params", "set", Port(), "DetectRangeMax=5"},
                                    QStringList{"firmware", "info", Port()}}) {
        const CliRun second = Run(args);
        EXPECT_EQ(second.exitCode, 8) << args.join(' ').toStdString();
        EXPECT_TRUE(second.err.contains("port in use: " + Port())) << second.err.toStdString();
    }
    EXPECT_TRUE(sensor.receivedWords().empty()) << "the second program wrote to the line";

    // Each port its own program: two more sensors answer at the same time.
    quenta_sim::SimulatedSensor other1, other2;
    ASSERT_TRUE(other1.start() && other2.start());
    QProcess a, b;
    // Both programs are started before either is waited for, so they run side by side with each
    // other and with the capture, all on the same home directory.
    a.start(QStringLiteral(QUENTA_CLI_PATH), {"--home", home.path(), "params", "get", QString::fromStdString(other1.devicePath())});
    b.start(QStringLiteral(QUENTA_CLI_PATH), {"--home", home.path(), "params", "get", QString::fromStdString(other2.devicePath())});
    ASSERT_TRUE(a.waitForFinished(60000) && b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    // Neither the refused commands nor the two on other ports may have ended the capture.
    EXPECT_EQ(capture.process().state(), QProcess::Running);
}

// The signal has to lead to an orderly end: file closed, result printed, sensor back in function
// mode. The second signal reuses the same sensor, so the first pass must also leave it fit for
// another capture.
TEST_F(Cli, AnInterruptedCaptureClosesItsFileAndReturnsTheSensor) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        RunningCapture capture(Port(), home.path());
        // A signal sent before the first frames could end the program with no recording to check.
        ASSERT_TRUE(Streaming(sensor));
        ::kill(pid_t(capture.process().processId()), signal);
        ASSERT_TRUE(capture.process().waitForFinished(30000));
        // A process killed by the signal itself would be reported as a crash; a normal exit shows
        // that the program handled it.
        EXPECT_EQ(capture.process().exitStatus(), QProcess::NormalExit);
        // 130 is the shell's 128 + 2 for SIGINT. The program uses it for SIGTERM as well, where a
        // shell would report 143.
        EXPECT_EQ(capture.process().exitCode(), 130);
        EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
        EXPECT_FALSE(sensor.inCommandMode());
        const QString out = QString::fromUtf8(capture.process().readAllStandardOutput());
        const QString file = QRegularExpression("File: (\\S+)").match(out).captured(1);
        ASSERT_FALSE(file.isEmpty()) << out.toStdString();
        const CliRun decode = Run({"decode", file, "--json"});
        EXPECT_EQ(decode.exitCode, 0) << decode.err.toStdString();
        // Streaming waited for four frames to be sent; asking for three leaves room for one that
        // had not reached the file when the signal came.
        EXPECT_GE(JsonOf(decode)["frames"].toInt(), 3);
        // The count printed is what the file holds, not what was decoded before the interrupt.
        EXPECT_EQ(QRegularExpression("Frames: (\\d+)").match(out).captured(1).toInt(), JsonOf(decode)["frames"].toInt())
            << out.toStdString();
        // The result goes to standard output and the notice to standard error, so a script can
        // still read the file name after an interrupt.
        EXPECT_TRUE(QString::fromUtf8(capture.process().readAllStandardError()).contains("interrupted"));
    }
}

// Joining the group helps only if its octal digit has both read (4) and write (2). In 0660 it is
// 6, so the advice names the group; in 0640 and 0620 it is 4 or 2, and only the owner can open the
// port.
TEST(PortAdvice, NamesTheGroupOnlyWhenTheGroupMayReadAndWrite) {
    struct Case {
        unsigned mode;
        const char* expected;
    } const cases[] = {
        {0660, "join it with 'sudo usermod -aG dialout $USER'"},
        {0666, "join it with 'sudo usermod -aG dialout $USER'"},
        {0600, "(mode 0600) can be opened only by its owner 'root'"},
        {0640, "(mode 0640) can be opened only by its owner 'root'"},
        {0620, "(mode 0620) can be opened only by its owner 'root'"},
    };
    for (const Case& c : cases) {
        const std::string advice = PermissionAdvice({"/dev/ttyUSB0", "root", "dialout", c.mode});
        EXPECT_NE(advice.find(c.expected), std::string::npos) << advice;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // advice begins with the error and the port.
        EXPECT_EQ(advice.rfind("permission denied: /dev/ttyUSB0", 0), 0u) << advice;
    }
}

}  // namespace

namespace {

// Every step that fails is a failure of the command, with its own line naming the word and status.
TEST_F(Cli, RefusedOrUnansweredModeChangesAreFailuresOfTheirOwn) {
    // Each row sets one word to be refused, ignored or answered badly. A refusal or a malformed
    // answer gives status 6, and no answer gives 5, the same as a silent sensor.
    struct Case {
        QStringList command;
        std::set<uint16_t> refused, ignored, malformed;
        int exitCode;
        const char* message;
    } const cases[] = {
        {{"info"}, {0x00FE}, {}, {}, 6, "failed: refused 0x00FE with status 0x0001"},
        {{"params", "get"}, {0x00FE}, {}, {}, 6, "failed: refused 0x00FE with status 0x0001"},
        {{"params", "set", "<port>", "DetectRangeMax=6"}, {0x00FE}, {}, {}, 6, "refused 0x00FE with status 0x0001"},
        {{"capture", "<port>", "--seconds", "1"}, {0x00FE}, {}, {}, 6, "refused 0x00FE with status 0x0001"},
        {{"thresholds", "generate"}, {0x00FE}, {}, {}, 6, "refused 0x00FE with status 0x0001"},
        {{"info"}, {}, {0x00FE}, {}, 5, "no answer to 0x00FE"},
        {{"capture", "<port>", "--seconds", "1"},
         {0x0012}, {}, {}, 6,
         "switching the sensor to engineering mode failed: refused 0x0012 with status 0x0001"},
        {{"info"}, {0x0000}, {}, {}, 6, "reading the sensor's identity failed: refused 0x0000 with status 0x0001"},
        {{"info"}, {0x0011}, {}, {}, 6, "reading the sensor's identity failed: refused 0x0011 with status 0x0001"},
        {{"info"}, {}, {}, {0x00FF}, 6, "malformed answer to 0x00FF"},
        {{"params", "set", "<port>", "DetectRangeMax=6"}, {0x0007}, {}, {}, 6,
         "writing the parameters failed: refused 0x0007 with status 0x0001"},
        {{"params", "get"}, {0x0008}, {}, {}, 6, "reading the parameters failed: refused 0x0008 with status 0x0001"},
    };
    for (const Case& c : cases) {
        // Commands whose port is not the last argument mark its place; for the others it is
        // appended. So info becomes info PORT, while capture keeps --seconds 1 after the port.
        QStringList args = c.command;
        if (!args.contains("<port>"))
            args.append("<port>");
        args.replaceInStrings("<port>", Port());
        SCOPED_TRACE(args.join(' ').toStdString());
        // Built anew in each pass, so the faults of one row do not add to those of the next.
        quenta_sim::Faults faults;
        faults.refusedWords = c.refused;
        faults.ignoredWords = c.ignored;
        faults.malformedAckWords = c.malformed;
        sensor.setFaults(faults);
        const CliRun run = Run(args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // The faults are cleared before the follow-up command, which then shows whether the failed
        // run left the sensor stuck in command mode.
        sensor.setFaults({});
        // Whatever the sensor refused, the next command finds it answering and leaves it in function mode.
        ASSERT_EQ(Run({"info", Port()}).exitCode, 0);
        EXPECT_FALSE(sensor.inCommandMode());
        EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
    }
}

// Runs the program in the background, since the sensor has to disappear in the middle of a
// command. The exit status equals that of a sensor that never answers, so the message must make
// the difference.
TEST_F(Cli, AVanishedSensorIsToldApartFromARefusal) {
    std::atomic<bool> writing{false};
    // Notes that the write has arrived and sends no acknowledgement, which leaves the program
    // waiting for one when the sensor vanishes.
    sensor.addHandler(0x0007, [&writing](quenta_sim::SimContext&, const quenta_sim::Request&) { writing = true; });
    QProcess cli;
    cli.start(QStringLiteral(QUENTA_CLI_PATH), {"--home", home.path(), "params", "set", Port(), "DetectRangeMax=6"});
    // Vanishing any earlier would break the link during another step, and the message would then
    // name a word other than 0x0007.
    ASSERT_TRUE(quenta_test::WaitUntil([&] { return writing.load(); }, 30000));
    sensor.vanish();
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 5);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_TRUE(err.contains("writing the parameters failed: link lost during 0x0007 (the sensor went away)"))
        << err.toStdString();
    EXPECT_FALSE(err.contains("refused"));
}

}  // namespace
