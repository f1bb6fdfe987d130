// A recording replayed by the simulated sensor into the realtime page: what the page saves is
// what was recorded.
#include <QFile>


#include "SimReplay.h"
#include "WaveWnd.h"
#include "page_fixture.h"

namespace {

using quenta_test::WaitUntil;
using realtime_test::MakeReport;

// 30 reports with distinct ranges and energies, as a capture file holds them.
quenta_sim::Bytes RecordedFrames() {
    quenta_sim::Bytes bytes;
    for (int i = 0; i < 30; ++i) {
        quenta_sim::Report report = MakeReport(uint8_t(i % 3), uint16_t(50 + 10 * i));
        report.motion[i % 16] = 100000 + i;
        const quenta_sim::Bytes frame = quenta_sim::encodeReportFrame(report);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

quenta_sim::SimConfig ReplayConfig() {
    quenta_sim::SimConfig config = realtime_test::SimulatedLink::DefaultConfig();
    config.replay = std::make_shared<quenta_sim::ReplayRecording>(quenta_sim::replayFromBytes(RecordedFrames()));
    return config;
}

class RealtimeReplayTest : public realtime_test::RealtimePageTest {
protected:
    RealtimeReplayTest() : RealtimePageTest(ReplayConfig()) {}
};

TEST_F(RealtimeReplayTest, SaveFileOfAReplayHoldsTheRecordedFramesByteForByte) {
    CObjectInfoDlg& p = MakePage();
    p.show();
    // The last recorded report reaches the page's text.
    ASSERT_TRUE(WaitUntil([&] { return FirstLine() == "Target Range: 3.40 m"; }));
    EXPECT_EQ(link.Sensor().replayPosition(), 30u);
    const std::string path = p.Acquisition().SaveFilePath();
    p.hide();

    QFile saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const quenta_sim::Bytes recorded = RecordedFrames();
    EXPECT_EQ(quenta_sim::Bytes(bytes.begin(), bytes.end()), recorded);
    EXPECT_EQ(p.Acquisition().DecodedReports(), 30u);
}

}  // namespace
