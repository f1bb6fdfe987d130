// quenta-cli analyze: the noise scan of a capture file as CSV, one gate or all, and its refusals.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <fstream>

#include "HeatMapColors.h"
#include "HeatMapPainter.h"
#include "HeatMapPngModule.h"
#include "RadarReport.h"
#include "../support/FifoFile.h"

namespace {

// What one run of the program left behind; the text holds standard output and standard error
// together.
struct Outcome {
    int exitCode;
    QString output;
};

// The program can be replaced so that a test may run a copy from another folder. Merging the
// channels lets one search find a message whichever stream it went to.
Outcome RunCli(const QStringList& args, const QString& program = QUENTA_CLI_PATH) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// Each test gets a temporary folder of its own with a fresh capture in it; the folder and whatever
// the run wrote there go away with the fixture.
class AnalyzeCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Frame i: gate 4 at 40 dB from frame 10 on, every other gate at 20 dB.
        std::ofstream out(Path("in.dat"), std::ios::binary);
        RadarReport report;
        uint8_t frame[kReportFrameSize];
        // 200 frames are more than the slices used below (50 and 140), so the row counts show the
        // slice's limit and not the end of the file.
        for (int i = 0; i < 200; ++i) {
            for (int g = 0; g < kRadarGateCount; ++g) {
                // Decibels are 10 x log10 of the energy: 10000 gives 40, 100 gives 20, and the
                // motionless 1000 gives 30. Three different levels make a mixed-up column or gate
                // visible.
                report.motionEnergy[g] = g == 4 && i >= 10 ? 10000 : 100;
                report.motionlessEnergy[g] = 1000;
            }
            EncodeReportFrame(report, frame);
            out.write(reinterpret_cast<const char*>(frame), sizeof frame);
        }
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    QStringList Lines(const char* name) const {
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly);
        // Dropping empty parts keeps the final newline from counting as a line, so the size is the
        // header plus one line per frame.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QTemporaryDir dir;
};

TEST_F(AnalyzeCliTest, OneGateOverTheSliceWithTheStrongestTargetsRange) {
    const QString in = QString::fromStdString(Path("in.dat")), csv = QString::fromStdString(Path("one.csv"));
    const Outcome run = RunCli({"analyze", in, "--scan-time", "10", "--fps", "5", "--gate", "4", "--csv", csv});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("frames: 50 of at most 50")) << run.output.toStdString();
    const QStringList lines = Lines("one.csv");
    ASSERT_EQ(lines.size(), 51);
    EXPECT_EQ(lines[0], "time_s,motion_db_gate4,motionless_db_gate4,range_m");
    EXPECT_EQ(lines[1], "0.000,20.000,30.000,0.000");  // 20 dB is under the default 30
    EXPECT_EQ(lines[11], "2.000,40.000,30.000,2.800");  // gate 4 x 0.7 m
    EXPECT_EQ(lines[50], "9.800,40.000,30.000,2.800");
}

TEST_F(AnalyzeCliTest, AllGatesWithTheDefaultSlice) {
    const QString in = QString::fromStdString(Path("in.dat")), csv = QString::fromStdString(Path("all.csv"));
    const Outcome run = RunCli({"analyze", in, "--csv", csv});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QStringList lines = Lines("all.csv");
    ASSERT_EQ(lines.size(), 141);  // 20 s at 7 frames per second
    // Time, 16 motion, 16 motionless and range make 34 columns, so 33 commas.
    EXPECT_EQ(lines[0].count(','), 33);
    EXPECT_TRUE(lines[0].startsWith("time_s,motion_db_gate0,"));
    EXPECT_TRUE(lines[0].endsWith(",motionless_db_gate15,range_m"));
    // The last line is frame 139, well after gate 4 rose, so its range is 4 x 0.7 = 2.8 m.
    EXPECT_TRUE(lines[140].endsWith(",2.800"));
}

TEST_F(AnalyzeCliTest, BadArgumentsAndFilesAreRefusedWithAClearLine) {
    const QString in = QString::fromStdString(Path("in.dat")), csv = QString::fromStdString(Path("x.csv"));
    const QString fifo = QString::fromStdString(Path("fifo"));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The
    // program has to look at the file's kind first, or the run would hang until the wait in RunCli
    // ends.
    ASSERT_TRUE(quenta_test::MakeFifo(fifo.toStdString()));
    struct Case {
        QStringList args;
        int exitCode;
        QString text;
    };
    // Exit code 2 stands for bad arguments and 7 for files that cannot be used. The first case
    // names no output at all. A scan time of 0.01 s at the default 7 frames per second is 0.07 of
    // a frame, so nothing could be scanned.
    const Case cases[] = {
        {{"analyze", in}, 2, "usage:"},
        {{"analyze", in, "--gate", "16", "--csv", csv}, 2, "--gate needs a range gate from 0 to 15"},
        {{"analyze", in, "--gate", "-1", "--csv", csv}, 2, "--gate needs"},
        {{"analyze", in, "--fps", "0", "--csv", csv}, 2, "--fps needs a frame rate above 0"},
        {{"analyze", in, "--scan-time", "abc", "--csv", csv}, 2, "--scan-time needs"},
        {{"analyze", in, "--scan-time", "0.01", "--csv", csv}, 2, "not one whole frame"},
        {{"analyze", QString::fromStdString(Path("missing.dat")), "--csv", csv}, 7, "cannot open"},
        {{"analyze", fifo, "--csv", csv}, 7, "cannot open " + fifo + ": not a regular file (a FIFO)"},
        {{"analyze", in, "--params", fifo, "--csv", csv}, 7, "parameter file"},
        {{"analyze", in, "--params", QString::fromStdString(Path("missing.xml")), "--csv", csv}, 7, "parameter file"},
        {{"analyze", in, "--csv", QString::fromStdString(Path("no/such/dir/x.csv"))}, 7, "cannot create"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.output.contains(c.text)) << run.output.toStdString();
    }
}

}  // namespace

TEST_F(AnalyzeCliTest, PngIsTheHeatMapOfAllGatesDrawnWithoutADisplay) {
    const QString in = QString::fromStdString(Path("in.dat")), png = QString::fromStdString(Path("map.png"));
    QProcess process;
    // Without these variables the program has to choose a way of drawing that needs no screen by
    // itself, even when the tests run on a desktop.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    process.start(QUENTA_CLI_PATH, {"analyze", in, "--png", png});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The plot's place comes from the same layout function the painter's header offers, so the
    // sampled points follow a change of margins.
    const QRect plot = LayoutHeatMap(image.size(), 1.0).plot;
    // 140 frames, the first at the right: gate 4 is at 40 dB from frame 10 on, the others at 20 dB.
    const auto pixel = [&](int frame, int gate) {
        // Takes the middle of the frame's share of the width, then mirrors it because time runs
        // from right to left. With a plot 700 wide, frame 100 gives (70000 + 350) / 140 = 502 and
        // so column 197.
        const int column = plot.width() - 1 - (frame * plot.width() + plot.width() / 2) / 140;
        // Gate 15 is the top row. The point lies a quarter of the way down the row, clear of the
        // range line, which runs through the row's centre.
        return image.pixel(plot.left() + column, plot.top() + int((15 - gate + 0.25) * plot.height() / 16.0));
    };
    EXPECT_EQ(pixel(100, 4), HeatMapDbColor(40, 0, 100));
    EXPECT_EQ(pixel(100, 9), HeatMapDbColor(20, 0, 100));
    // Frame 3 comes before gate 4 rises, so a picture that was not mirrored would fail here.
    EXPECT_EQ(pixel(3, 4), HeatMapDbColor(20, 0, 100));
}

// A copy of the program in a folder of its own finds no module beside it (the module's folder comes
// from the program's place alone): --png names the module's path and the loader's reason and
// writes nothing, while the CSV needs no module.
TEST_F(AnalyzeCliTest, PngWithoutAUsableModuleSaysWhyAndWritesNothing) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("copy"));
    // The messages are compared with full paths, so links in the temporary folder's path are
    // resolved first.
    const QString folder = QFileInfo(dir.filePath("copy")).canonicalFilePath();
    const QString cli = folder + "/quenta-cli", module = folder + "/" QUENTA_HEATMAP_PNG_MODULE;
    ASSERT_TRUE(QFile::copy(QUENTA_CLI_PATH, cli));
    const QString in = QString::fromStdString(Path("in.dat")), png = QString::fromStdString(Path("map.png"));
    const QString csv = QString::fromStdString(Path("rows.csv"));
    // The file object is local, so the text is flushed and the file closed before the program is
    // started.
    const auto placeJunk = [&] {
        QFile file(module);
        return file.open(QIODevice::WriteOnly) && file.write("not a library\n") > 0;
    };
    // QFile::copy does not overwrite, so the junk file of the case before must be removed first.
    const auto placeOtherLibrary = [&] { return QFile::remove(module) && QFile::copy(QUENTA_OTHER_LIBRARY_PATH, module); };
    struct Case {
        const char* module;
        std::function<bool()> place;
        QString text;
    };
    // The order matters: the folder starts without a module, the second case puts junk there, and
    // the third replaces that junk.
    const Case cases[] = {
        {"missing", [] { return true; }, "cannot load the heat-map module: neither " + module + " nor "},
        {"not a library", placeJunk, "cannot load the heat-map module: Cannot load library " + module},
        {"without the entry point", placeOtherLibrary,
         "cannot use the heat-map module " + module + ": it has no function " QUENTA_HEATMAP_PNG_ENTRY},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.place()) << c.module;
        const Outcome run = RunCli({"analyze", in, "--png", png, "--csv", csv}, cli);
        EXPECT_EQ(run.exitCode, 7) << c.module;
        EXPECT_TRUE(run.output.contains(c.text)) << c.module << ": " << run.output.toStdString();
        // Exactly one line: the refusal must not be accompanied by further messages from the
        // program or from Qt.
        EXPECT_EQ(run.output.count('\n'), 1) << run.output.toStdString();
        EXPECT_FALSE(QFile::exists(png)) << c.module;
        // The CSV was asked for as well, yet it must not appear: a refused picture leaves no
        // half-finished result.
        EXPECT_FALSE(QFile::exists(csv)) << c.module;
    }
    // The unsuitable library from the last case is still in the folder, and the CSV alone must
    // succeed in spite of it.
    const Outcome rows = RunCli({"analyze", in, "--csv", csv}, cli);
    EXPECT_EQ(rows.exitCode, 0) << rows.output.toStdString();
    EXPECT_EQ(Lines("rows.csv").size(), 141);
}
