// quenta-tool --simulate --replay FILE as a user starts it, driven through Connect and the realtime
// page by its own test driver: the page's save file of a replay holds the recorded frames byte for
// byte, the stream stops at the end of the file (and goes on with --loop), and --speed reaches
// the simulated sensor.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "SimulatedSensor.h"

namespace {

// 8.4 s of frame gaps at the recorded 7 a second: a speed that does not arrive shows plainly.
constexpr int kFrames = 60;
constexpr int kFrameBytes = 141;

QByteArray RecordedFrames() {
    QByteArray frames;
    for (int i = 0; i < kFrames; ++i) {
        quenta_sim::Report report;
        report.state = uint8_t(i % 4);
        report.rangeCm = uint16_t(40 + 7 * i);
        for (int gate = 0; gate < 16; ++gate) {
            report.motion[gate] = 1000 * i + gate;
            report.motionless[gate] = 500 * i + 3 * gate;
        }
        const quenta_sim::Bytes frame = quenta_sim::encodeReportFrame(report);
        frames.append(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
    }
    return frames;
}

// The frames as a capture file holds them: it starts inside a frame and has a short data-transfer
// frame in the middle, neither of which is replayed.
QByteArray CaptureFile(const QByteArray& frames) {
    const quenta_sim::Bytes shortFrame = quenta_sim::encodeShortReportFrame(1, 250);
    QByteArray file = frames.right(50);
    file += frames.left(kFrames / 2 * kFrameBytes);
    file.append(reinterpret_cast<const char*>(shortFrame.data()), qsizetype(shortFrame.size()));
    file += frames.mid(kFrames / 2 * kFrameBytes);
    return file;
}

struct ReplayRun {
    int exitCode = -1;
    QString out, err;
    QByteArray saved;      // the realtime page's save file
    qint64 shownMs = -1;   // from the first frame shown to the last
    QString pageAfterEnd;  // "running, connected, N reports shown", as long again after the last frame
    qint64 shownAfterEnd = -1;
};

class ReplayProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        QFile file(home.filePath("recording.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(CaptureFile(frames));
    }

    ReplayRun Run(const QStringList& options) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", home.filePath("user-config"));
        tool.setProcessEnvironment(environment);
        tool.start(QUENTA_TOOL_PROGRAM,
                   QStringList{"--home", home.path(), "--simulate", "--replay",
                               home.filePath("recording.dat"), "--autotest-replay-and-quit"} +
                       options);
        ReplayRun run;
        // The driver gives up on a step after 60 s and says which.
        if (!tool.waitForFinished(90000)) {
            tool.kill();
            tool.waitForFinished();
        }
        run.out = QString::fromUtf8(tool.readAllStandardOutput());
        run.err = QString::fromUtf8(tool.readAllStandardError());
        if (tool.exitStatus() == QProcess::NormalExit)
            run.exitCode = tool.exitCode();
        const auto saving =
            QRegularExpression("^autotest: saving to (.+)$", QRegularExpression::MultilineOption)
                .match(run.out);
        if (saving.hasMatch()) {
            QFile saved(saving.captured(1));
            if (saved.open(QIODevice::ReadOnly))
                run.saved = saved.readAll();
        }
        const auto shown =
            QRegularExpression("^autotest: frames shown in (\\d+) ms$", QRegularExpression::MultilineOption)
                .match(run.out);
        if (shown.hasMatch())
            run.shownMs = shown.captured(1).toLongLong();
        const auto after = QRegularExpression("^autotest: as long again: (.+, (\\d+) reports shown)$",
                                              QRegularExpression::MultilineOption)
                               .match(run.out);
        if (after.hasMatch()) {
            run.pageAfterEnd = after.captured(1);
            run.shownAfterEnd = after.captured(2).toLongLong();
        }
        return run;
    }

    QTemporaryDir home;
    const QByteArray frames = RecordedFrames();
};

TEST_F(ReplayProgram, SaveFileHoldsTheRecordedFramesAndTheStreamStopsAtTheEnd) {
    const ReplayRun run = Run({"--speed", "10"});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("autotest: disconnected"));
    // As long again after the last frame the page still runs on a connected sensor, and neither it
    // nor its file got anything more.
    EXPECT_EQ(run.pageAfterEnd.toStdString(),
              QString("running, connected, %1 reports shown").arg(kFrames).toStdString());
    EXPECT_EQ(run.saved.size(), frames.size());
    EXPECT_TRUE(run.saved == frames);

    // 59 frame gaps at 7 a second take 8.4 s, 0.84 s at speed 10: the factor arrives, once.
    ASSERT_GT(run.shownMs, 0);
    const double speedUp = (kFrames - 1) / 7.0 / (run.shownMs / 1000.0);
    EXPECT_GT(speedUp, 5.0) << run.shownMs << " ms";
    EXPECT_LT(speedUp, 20.0) << run.shownMs << " ms";
}

TEST_F(ReplayProgram, LoopGoesOnFromTheFirstFramePastTheEnd) {
    const ReplayRun run = Run({"--speed", "10", "--loop"});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.pageAfterEnd.startsWith("running, connected")) << run.pageAfterEnd.toStdString();
    // As long again plays the recording about once more.
    EXPECT_GE(run.shownAfterEnd, kFrames * 3 / 2);
    ASSERT_GE(run.saved.size(), run.shownAfterEnd * kFrameBytes);
    EXPECT_TRUE(run.saved.startsWith(frames));
    EXPECT_TRUE((frames + frames).startsWith(run.saved.mid(frames.size())));
}

}  // namespace
