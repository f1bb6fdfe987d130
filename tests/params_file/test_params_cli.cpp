// quenta-cli's parameter-file forms against the simulated sensor on a pty.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ParamFile.h"
#include "SimulatedSensor.h"
#include "../support/FifoFile.h"

namespace {

// Result of one program run. exitCode stays -1 when the run did not finish in time and becomes -2
// when the process crashed, so neither can pass for the codes 0, 2, 7, 9 and 10 that the tests
// expect.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// googletest builds a new fixture for each test, so parameters set on the sensor and files left in
// the folder do not carry over to the next test.
class ParamsXmlCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sensor.start()) << sensor.lastError(); }

    // Blocks until the program ends. --home goes ahead of the test's own arguments and points at
    // the temporary folder.
    CliRun Run(const QStringList& args) {
        QProcess process;
        process.start(QStringLiteral(QUENTA_CLI_PATH), QStringList{"--home", home.path()} + args);
        CliRun run;
        // False also when the program could not be started. A run that hangs is killed and waited
        // for, because a QProcess must not be destroyed while its process still runs; both texts
        // stay empty then.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        // After a crash exitCode() means nothing, so the exit status is asked first.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    QString Port() const { return QString::fromStdString(sensor.devicePath()); }
    // With null content this just names a path and creates nothing, which is how a test gets a
    // missing file or an output path. The QFile closes at the end of its block, so the content is
    // on disk before the path is returned.
    QString File(const char* name, const char* content = nullptr) const {
        const QString path = home.filePath(name);
        if (content) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        return path;
    }

    quenta_sim::SimulatedSensor sensor;
    QTemporaryDir home;
};

TEST_F(ParamsXmlCli, GetSavesTheSensorSetAsAParameterFile) {
    // Raw sensor units: the range counts tenths, so 63 reads as 6.3, and a threshold is a linear
    // power, so 10000 is 10 * log10(10000) = 40 dB. Trigger gate 2 sits at 0x0010 + 2.
    sensor.setParameter(0x0001, 63);
    sensor.setParameter(0x0012, 10000);
    const QString path = File("from-sensor.xml");
    const CliRun run = Run({"params", "get", Port(), "--xml", path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ParameterSet params;
    // Cleared first, so the 6.3 below can come from the file alone.
    params.DetectRangeMax = 0;
    ASSERT_TRUE(LoadParameterFile(path.toStdString(), params));
    EXPECT_DOUBLE_EQ(params.DetectRangeMax, 6.3);
    EXPECT_DOUBLE_EQ(params.TriggerThreshold[2], 40.0);
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
}

// Onto an existing file nested far too deep: a fresh file, the old one kept aside.
TEST_F(ParamsXmlCli, GetOntoADeeplyNestedFileKeepsItAside) {
    // Well-formed XML of 70025 bytes: each opened element is closed again, so depth is the one
    // thing that makes it unusable.
    std::string deep = "<RadarParam>";
    for (int i = 0; i < 10000; ++i) deep += "<a>";
    for (int i = 0; i < 10000; ++i) deep += "</a>";
    deep += "</RadarParam>";
    const QString path = File("deep.xml", deep.c_str());
    const CliRun run = Run({"params", "get", Port(), "--xml", path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile aside(path + ".bad");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll().toStdString(), deep);
    // Far below the 70025 bytes of the old content, so the file was replaced and not extended.
    EXPECT_LT(QFile(path).size(), 4096);
    ParameterSet params;
    EXPECT_TRUE(LoadParameterFile(path.toStdString(), params));
}

TEST_F(ParamsXmlCli, SetWritesAPartialFileAndKeepsTheOtherFields) {
    // Element and attribute names are written in mixed case on purpose; they must be matched
    // without regard to case.
    const QString path = File("partial.xml", "<radarparam detectrangemax=\"6.3\" TriggerGate2Threshold=\"40\"/>");
    const CliRun run = Run({"params", "set", Port(), "--xml", path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("read back unchanged")) << run.out.toStdString();
    EXPECT_EQ(sensor.parameter(0x0001), 63u);
    EXPECT_EQ(sensor.parameter(0x0012), 10000u);
    // The file names neither of these two, so they must still hold what the sensor had before: a
    // delay of 20 and a raw threshold of 1000, which is 30 dB.
    EXPECT_EQ(sensor.parameter(0x0004), 20u);
    EXPECT_EQ(sensor.parameter(0x0031), 1000u);
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
}

TEST_F(ParamsXmlCli, SetNamesTheFieldsTheSensorDidNotTake) {
    // A sensor that acknowledges every write but keeps its own absence delay.
    sensor.addHandler(0x0007, [](quenta_sim::SimContext& ctx, const quenta_sim::Request& request) {
        const quenta_sim::Bytes& p = request.payload;
        // The payload is a row of 6-byte records: a 2-byte id, then a 4-byte value, both low byte
        // first. A tail shorter than 6 bytes is ignored.
        for (size_t at = 0; at + 6 <= p.size(); at += 6) {
            const uint16_t id = uint16_t(p[at] | p[at + 1] << 8);
            // 75 arrives as 4B 00 00 00. The top byte is widened to unsigned before its shift,
            // since a byte of 0x80 or more would not fit a signed int.
            const uint32_t value = uint32_t(p[at + 2] | p[at + 3] << 8 | p[at + 4] << 16 | uint32_t(p[at + 5]) << 24);
            if (id != 0x0004)
                ctx.setParameter(id, value);
        }
        // The acknowledgement looks the same for the skipped write, so the program can find the
        // difference just by reading the values back.
        ctx.ack(request.word, 0);
    });
    const QString path = File("delay.xml", "<RadarParam ObjectDisappearDelayTime=\"45\" DetectRangeMax=\"7.5\"/>");
    const CliRun run = Run({"params", "set", Port(), "--xml", path});
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_TRUE(run.err.contains("did not take ObjectDisappearDelayTime: sent 45, it holds 20")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("DetectRangeMax"));
    // One complaint in all: 7.5 was taken as 75 and must not be reported beside the delay.
    EXPECT_EQ(run.err.count("did not take"), 1);
    EXPECT_EQ(sensor.parameter(0x0001), 75u);
}

TEST_F(ParamsXmlCli, UnusableFilesFailBeforeTheSensorIsTouched) {
    // One command line with its expected exit code and a part of its error text. In the table
    // below 7 stands for a file that cannot be used, 2 for wrong usage and 9 for a bad name or
    // value.
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    } const cases[] = {
        {{"params", "set", Port(), "--xml", File("none.xml")}, 7, "holds no \"RadarParam\" element"},
        {{"params", "set", Port(), "--xml", File("other.xml", "<Other/>")}, 7, "holds no \"RadarParam\" element"},
        {{"params", "set", Port(), "--xml"}, 2, "usage"},
        {{"params", "set", Port(), "--xml", File("big.xml", "<RadarParam TriggerGate0Threshold=\"1e9\"/>")}, 9,
         "TriggerGate0Threshold=1e9: out of range; TriggerGate0Threshold takes a number of dB from 0 to 96.32"},
        {{"params", "set", Port(), "--xml", File("short.xml", "<RadarParam ObjectDisappearDelayTime=\"3\"/>")}, 9,
         "ObjectDisappearDelayTime=3"},
        {{"params", "set", Port(), "--xml", File("empty.xml", "<RadarParam DetectRangeMax=\"\"/>")}, 9,
         "DetectRangeMax=: not a number"},
        {{"params", "set", Port(), "--xml", File("comma.xml", "<RadarParam DetectRangeMax=\"6,5\"/>")}, 9,
         "DetectRangeMax=6,5: not a number"},
        {{"params", "set", Port(), "--xml", File("typo.xml", "<RadarParam DetectRangMax=\"6\"/>")}, 9,
         "unknown parameter DetectRangMax"},
    };
    for (const Case& c : cases) {
        // Cleared per case, so an empty list afterwards proves that this very run sent nothing.
        sensor.clearReceived();
        const CliRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(sensor.receivedWords().empty());
    }
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // program that did not check the file type first would hang until Run gives up and returns -1.
    const QString fifo = home.filePath("fifo.xml");
    ASSERT_TRUE(quenta_test::MakeFifo(fifo.toStdString()));
    sensor.clearReceived();
    const CliRun fromFifo = Run({"params", "set", Port(), "--xml", fifo});
    EXPECT_EQ(fromFifo.exitCode, 7);
    EXPECT_TRUE(fromFifo.err.contains("not a regular file (a FIFO)")) << fromFifo.err.toStdString();
    EXPECT_TRUE(sensor.receivedWords().empty());

    // The other direction: the output file cannot be created because its folder is missing.
    const CliRun run = Run({"params", "get", Port(), "--xml", home.filePath("no-such-folder/p.xml")});
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_TRUE(run.err.contains("cannot write")) << run.err.toStdString();
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt expects an application object before classes such as QProcess are used, so it is created
    // ahead of the tests.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
