// The stream: report bytes handed out byte for byte, waits, and a link that vanishes.
#include <time.h>

#include "CommandMode.h"
#include "ScriptedReport.h"
#include "link_test_support.h"

using namespace link_test;
using quenta_sim::Bytes;
using quenta_sim::SimConfig;

namespace {

// Used both to set up the sensor and to build the expected frame, so repeated calls have to give
// equal reports.
quenta_sim::Report scriptedReport() { return quenta_test::ScriptedReport(0x12); }

// Cuts the first occurrence of part out of a copy of all: {1, 2, 3, 2, 3} without {2, 3} gives {1,
// 2, 3}. If part does not occur, the copy comes back unchanged. The tests use it to take an
// acknowledgement, which the command consumes, out of the bytes the sensor sent.
Bytes withoutFirst(const Bytes& all, const Bytes& part) {
    Bytes out = all;
    auto at = std::search(out.begin(), out.end(), part.begin(), part.end());
    if (at != out.end()) out.erase(at, at + std::ptrdiff_t(part.size()));
    return out;
}

// CPU time of the whole process, summed over its threads, so a busy loop in a background thread
// counts as well.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

}  // namespace

TEST_F(LinkFixture, EngineeringReportsReachTheStreamByteForByte) {
    startSensor();
    sensor->setReport(scriptedReport());
    ASSERT_EQ(open(), 1);
    ASSERT_TRUE(EnterCommandMode(device));
    ASSERT_EQ(Korvel_Interface_RadarDevice_Protocol_SetABDMode(device), 1);
    // Started while still in command mode, because bytes that arrive before Start are dropped and
    // the first report could be lost.
    ASSERT_EQ(Korvel_Interface_RadarDevice_Start(device), 1);
    // Marked before leaving command mode, so the capture holds every report from the first one on,
    // plus the acknowledgement of the leave command.
    sensor->markCapture();
    ASSERT_TRUE(LeaveCommandMode(device));
    const Bytes stream = fetchAtLeast(3 * 141);
    ASSERT_GE(stream.size(), 3u * 141);
    const Bytes frame = quenta_sim::encodeReportFrame(scriptedReport());
    // Frame i covers bytes i * 141 up to (i + 1) * 141, so the three frames take 0 to 140, 141 to
    // 281 and 282 to 422.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Bytes(stream.begin() + i * 141, stream.begin() + (i + 1) * 141), frame) << "frame " << i;
    // The acknowledgement went to the waiting command, not to the stream. The sensor keeps sending
    // after the fetch, so only the first stream.size() bytes are compared.
    const Bytes sent = withoutFirst(sensor->captured(), quenta_sim::encodeCommandFrame(0x01FE, {0, 0}));
    ASSERT_GE(sent.size(), stream.size());
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + std::ptrdiff_t(stream.size())), stream);
    // The once-a-second transfer report counts them.
    EXPECT_TRUE(WaitUntil([&]() { return listener.bytesReceivedReported >= 3 * 141; }));
}

TEST_F(LinkFixture, BytesArrivingWhileACommandWaitsGoToTheStreamNotTheChecker) {
    startSensor();
    ASSERT_EQ(open({.commandMode = 1}), 1);
    // A version request answered late, after everything a busy line may carry.
    sensor->addHandler(0x0000, [](quenta_sim::SimContext& ctx, const quenta_sim::Request& r) {
        ctx.sendBytes(quenta_sim::encodeReportFrame(scriptedReport()));
        ctx.sendBytes({'O', 'N', '\r', '\n'});
        ctx.sendFrame(0x00F0, {9, 8, 7, 6});
        ctx.sendFrame(0x0111, {0, 0, 2, 0, 'x', 'y'});
        // The answer is delayed so that the bytes above arrive while the command is still waiting.
        // The word is copied because the lambda runs after the handler has returned, when r may no
        // longer be valid.
        ctx.schedule(30, [&ctx, word = r.word]() {
            ctx.ack(word, 0, {3, 0, 'v', '9', '9'});
            ctx.sendBytes(quenta_sim::encodeShortReportFrame(1, 120));
        });
    });
    ASSERT_EQ(Korvel_Interface_RadarDevice_Start(device), 1);
    sensor->markCapture();
    uint8_t ackData[16] = {};
    // Static because a member function of a local class cannot use the automatic variables around
    // it. It keeps its value between runs of the test, hence the separate reset to 0.
    static uint32_t ackLength;
    ackLength = 0;
    struct Copy {
        static uint16_t check(eRADAR_PROTOCOL_VERSION v, const uint8_t* d, uint32_t n, uint64_t ctx) {
            // The context value carries the address of ackData, and the copy stops at its 16
            // bytes. The acknowledgement expected here has 7.
            std::copy(d, d + std::min<uint32_t>(n, 16), reinterpret_cast<uint8_t*>(ctx));
            ackLength = n;
            return CheckCmdAckData_RetCode(v, d, n, 0);
        }
    };
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x0000, nullptr, 0, Copy::check,
                                                                reinterpret_cast<uint64_t>(ackData), 2000),
              0);
    EXPECT_EQ(Bytes(ackData, ackData + ackLength), (Bytes{0, 0, 3, 0, 'v', '9', '9'}));
    const Bytes ack = quenta_sim::encodeCommandFrame(0x0100, {0, 0, 3, 0, 'v', '9', '9'});
    // The sum is everything up to and including the acknowledgement: 141 + 4 + 16 + 18 + 19 = 198
    // bytes. More than that means the short report sent after it has been captured too.
    ASSERT_TRUE(WaitUntil([&]() { return sensor->captured().size() > 141 + 4 + 16 + 18 + ack.size(); }));
    const Bytes expected = withoutFirst(sensor->captured(), ack);
    EXPECT_EQ(fetchAtLeast(expected.size()), expected);
}

TEST_F(LinkFixture, BytesHeldForAnAcknowledgementThatNeverCameGoToTheStream) {
    startSensor();
    ASSERT_EQ(open({.commandMode = 1}), 1);
    // The start of a command frame that could still have become the acknowledgement, then silence.
    const Bytes unfinished = {0xFD, 0xFC, 0xFB, 0xFA, 0x40, 0x00, 0x00};
    sensor->addHandler(0x0000, [unfinished](quenta_sim::SimContext& ctx, const quenta_sim::Request&) {
        ctx.sendBytes(unfinished);
    });
    ASSERT_EQ(Korvel_Interface_RadarDevice_Start(device), 1);
    // 0xA001 is the result when no acknowledgement comes in time. A dead link gives 0xA002
    // instead.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x0000, nullptr, 0, nullptr, 0, 1000),
              0xA001);
    // Sent after the command has given up, so the stream must hand out the seven held bytes first
    // and these two behind them.
    sensor->sendRaw({0x11, 0x22});
    Bytes expected = unfinished;
    expected.insert(expected.end(), {0x11, 0x22});
    EXPECT_EQ(fetchAtLeast(expected.size()), expected);
}

TEST_F(LinkFixture, FetchReturnsAsSoonAsBytesArriveAndStopEndsAWait) {
    startSensor();
    ASSERT_EQ(open(), 1);
    sensor->sendRaw({0xAA, 0xBB});  // before Start: dropped
    // An acknowledgement behind them proves they were received.
    ASSERT_TRUE(LeaveCommandMode(device));
    DataBlock block;
    EXPECT_EQ(Korvel_Interface_RadarDevice_FetchDataBuffer(device, &block, 100), 0);  // not started
    ASSERT_EQ(Korvel_Interface_RadarDevice_Start(device), 1);

    std::atomic<int> fetched{-1};
    Bytes got;
    std::thread fetcher([&]() {
        DataBlock b;
        const int ok = Korvel_Interface_RadarDevice_FetchDataBuffer(device, &b, 30000);
        if (ok) {
            // Copied out before the commit gives the block back to the library.
            got.assign(b.pBuffer, b.pBuffer + b.nLength);
            EXPECT_EQ(Korvel_Interface_RadarDevice_CommitDataBuffer(device, &b), 1);
        }
        fetched = ok;
    });
    sensor->sendRaw({1, 2, 3});
    // The fetch may wait 30000 and this only 10000, so a fetch that slept through its full wait
    // would fail here.
    EXPECT_TRUE(WaitUntil([&]() { return fetched != -1; }, 10000));  // far less than the fetch's wait
    fetcher.join();
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(got.front(), 1);  // the bytes before Start never show up
    // A fetch may return only part of the three bytes. If it got 2, one more is fetched here; if
    // it got all 3, zero are asked for.
    EXPECT_EQ(fetchAtLeast(3 - got.size()).size() + got.size(), 3u);

    fetched = -1;
    // Stop may run before this thread has begun to wait. The result is 0 either way, since a fetch
    // on a stopped stream also returns 0.
    std::thread waiting([&]() { fetched = Korvel_Interface_RadarDevice_FetchDataBuffer(device, &block, 30000); });
    Korvel_Interface_RadarDevice_Stop(device);
    EXPECT_TRUE(WaitUntil([&]() { return fetched != -1; }, 10000));
    waiting.join();
    EXPECT_EQ(fetched, 0);
    // A block that did not come from a fetch is refused.
    DataBlock foreign;
    EXPECT_EQ(Korvel_Interface_RadarDevice_CommitDataBuffer(device, &foreign), 0);
}

TEST_F(LinkFixture, VanishedLinkEndsAFetchAnnouncesOnceAndLeavesTheHandleUsable) {
    SimConfig config;
    config.initialMode = quenta_sim::kModeDataTransfer;
    config.reportRate = 50;
    startSensor(config);
    ASSERT_EQ(open(), 1);
    ASSERT_TRUE(WaitUntil([&]() { return listener.connected == 1; }));
    ASSERT_EQ(Korvel_Interface_RadarDevice_Start(device), 1);
    ASSERT_GE(fetchAtLeast(10).size(), 10u);  // short frames flowing

    std::atomic<bool> ended{false};
    std::thread fetcher([&]() {
        DataBlock b;
        // Returns with bytes while they flow, then empty once the link is gone.
        while (Korvel_Interface_RadarDevice_FetchDataBuffer(device, &b, 30000))
            Korvel_Interface_RadarDevice_CommitDataBuffer(device, &b);
        ended = true;
    });
    sensor->vanish();
    EXPECT_TRUE(WaitUntil([&]() { return ended.load(); }, 10000));
    fetcher.join();
    ASSERT_TRUE(WaitUntil([&]() { return listener.disconnected == 1; }));
    EXPECT_FALSE(Korvel_Interface_RadarDevice_IsConnected(device));
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x0000, nullptr, 0, nullptr, 0, 1000), 0xA002);

    // A caller that keeps fetching on the dead link neither spins nor blocks long.
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    int calls = 0;
    while (std::chrono::steady_clock::now() - wallStart < std::chrono::milliseconds(300)) {
        DataBlock b;
        EXPECT_EQ(Korvel_Interface_RadarDevice_FetchDataBuffer(device, &b, 2000), 0);
        ++calls;
    }
    // Fewer than 100 calls in 300 ms means that a failing fetch takes about 3 ms or more on
    // average, rather than returning at once.
    EXPECT_LT(calls, 100);
    EXPECT_LT(cpuSeconds() - cpuStart, 0.2);
    Korvel_Interface_RadarDevice_Serial_Close(device);  // already closed: no second event

    startSensor();
    ASSERT_EQ(open(), 1);
    ASSERT_TRUE(WaitUntil([&]() { return listener.connected == 2; }));
    // The second connect event has arrived by now, so a second disconnect from the extra close
    // would already have been counted.
    EXPECT_EQ(listener.disconnected, 1);
}
