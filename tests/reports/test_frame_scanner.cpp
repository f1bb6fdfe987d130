/*
 * Checks CFrameScanner against a second scan, BytewiseFrameScan, and against hand-written
 * expectations. Streams of good, damaged and foreign frames and noise are fed whole, cut in two,
 * byte by byte or in random blocks. Each run is reduced to an Outcome, and ExpectSame demands
 * equal reports, statistics, pending bytes and log lines. The reference sees the stream in one
 * piece, so agreement shows that block borders do not matter. Other tests drive the scanner
 * directly to see what it holds back between calls and how a scan that was ended early goes on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "BytewiseFrameScan.h"
#include "FrameScanner.h"
#include "frame_test_util.h"

using namespace frames_test;

namespace {

struct Outcome {
    std::vector<SeenReport> reports;
    FrameScanStats stats;
    uint32_t pending = 0;
    int logLines = 0;
};

void ExpectSame(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.reports, b.reports);
    EXPECT_EQ(a.stats.reports, b.stats.reports);
    EXPECT_EQ(a.stats.otherFrames, b.stats.otherFrames);
    EXPECT_EQ(a.stats.badTailers, b.stats.badTailers);
    EXPECT_EQ(a.stats.skippedBytes, b.stats.skippedBytes);
    EXPECT_EQ(a.pending, b.pending);
    EXPECT_EQ(a.logLines, b.logLines);
}

// Feeds the stream in blocks whose sizes come from nextSize.
Outcome FeedInBlocks(const Bytes& stream, const std::function<size_t()>& nextSize) {
    CTailerLogCounter log;
    CFrameScanner scanner;
    CRecordingListener listener;
    for (size_t at = 0; at < stream.size();) {
        // nextSize has to return at least 1, or the loop never advances; the last block is cut to
        // what is left. Feed is expected to return true because neither a stop flag nor the
        // listener ends the scan here.
        const size_t n = std::min(nextSize(), stream.size() - at);
        EXPECT_TRUE(scanner.Feed(stream.data() + at, n, listener));
        at += n;
    }
    return {listener.seen, scanner.Stats(), scanner.PendingSize(), log.count};
}

Outcome FeedWhole(const Bytes& stream) {
    return FeedInBlocks(stream, [&] { return stream.size(); });
}

// The literal steps over the whole stream at once.
Outcome Reference(const Bytes& stream) {
    Outcome out;
    const size_t stop = BytewiseFrameScan(stream.data(), stream.size(), out.stats, [&](const uint8_t* payload) {
        RadarReport r;
        DecodeReportPayload(payload, kReportPayloadLength, r);
        out.reports.push_back(Seen(r));
    });
    // The scan returns the offset where it stopped, so the rest of the stream counts as pending.
    out.pending = static_cast<uint32_t>(stream.size() - stop);
    out.logLines = static_cast<int>(out.stats.badTailers);
    return out;
}

std::vector<uint16_t> Ranges(const Outcome& o) { return RangesOf(o.reports); }

// build is a function whose noise generators are seeded with constants, so a case yields the same
// stream each time. badTailers also serves as the expected number of log lines.
struct StreamCase {
    const char* name;
    std::function<Bytes()> build;
    std::vector<uint16_t> ranges;  // of the reports, in order
    uint64_t badTailers;
    uint64_t otherFrames;
    uint32_t pending;
};

std::vector<StreamCase> Cases() {
    return {
        {"two frames in one block", [] {
             Bytes s;
             AppendReportFrame(s, 1, 100);
             AppendReportFrame(s, 2, 200);
             return s;
         }, {100, 200}, 0, 0, 0},
        {"garbage and a half tag between frames", [] {
             std::mt19937 rng(1);
             Bytes s;
             AppendNoise(s, 37, rng);
             AppendReportFrame(s, 1, 100);
             AppendNoise(s, 5, rng);
             AppendBytes(s, {0xF4, 0xF3, 0xF2});
             AppendReportFrame(s, 1, 101);
             // Three bytes are too few for a header, so they stay pending although none of them
             // can start one.
             AppendNoise(s, 3, rng);
             return s;
         }, {100, 101}, 0, 0, 3},
        {"damaged tailer: the next frame starts where the tailer should be", [] {
             Bytes s;
             AppendFrame(s, kReportPayloadLength, true);
             // Scanning resumes at L + 6, right behind the bad frame's payload, which is why a
             // header sitting in the tailer's place is still found.
             s.resize(s.size() - 4);  // the tailer's bytes are the next frame's header
             AppendReportFrame(s, 1, 300);
             return s;
         }, {300}, 1, 0, 0},
        {"damaged tailer followed by a frame", [] {
             Bytes s;
             AppendFrame(s, kReportPayloadLength, false);
             AppendReportFrame(s, 1, 301);
             return s;
         }, {301}, 1, 0, 0},
        {"false header with a large length swallows the frames inside it", [] {
             std::mt19937 rng(2);
             Bytes s;
             // The false frame spans 6 + 400 + 4 = 410 bytes. Its tailer position, 406, lies in
             // the noise after the two real frames, which end at 6 + 2 x 141 = 288. Reports 400
             // and 401 are lost; scanning resumes at 406 and finds 402.
             AppendBytes(s, {0xF4, 0xF3, 0xF2, 0xF1, 0x90, 0x01});  // L = 400
             AppendReportFrame(s, 1, 400);
             AppendReportFrame(s, 1, 401);
             AppendNoise(s, 150, rng);
             AppendReportFrame(s, 1, 402);
             return s;
         }, {402}, 1, 0, 0},
        {"frames of other lengths are passed over whole", [] {
             Bytes s;
             // The payload is full of 0xF4, the first header byte, so searching inside it instead
             // of jumping over it would meet false starts.
             AppendFrame(s, 20, true, 0xF4);
             AppendFrame(s, 0, true);
             AppendFrame(s, 130, true);
             AppendReportFrame(s, 1, 500);
             AppendFrame(s, 3, true);
             return s;
         }, {500}, 0, 4, 0},
        {"a header tag inside a payload is not a frame", [] {
             Bytes s;
             RadarReport r = MakeReport(0, 7);
             r.motionEnergy[4] = static_cast<int32_t>(kReportHeaderWord);
             AppendReportFrame(s, r);
             return s;
         }, {7}, 0, 0, 0},
        {"an incomplete frame waits", [] {
             Bytes s;
             AppendReportFrame(s, 1, 600);
             AppendReportFrame(s, 1, 601);
             s.resize(s.size() - 41);
             return s;
         }, {600}, 0, 0, 100},
        {"fewer than ten bytes of a header wait", [] {
             Bytes s;
             AppendReportFrame(s, 1, 700);
             AppendBytes(s, {0xF4, 0xF3, 0xF2, 0xF1, 0x83});
             return s;
         }, {700}, 0, 0, 5},
        {"the longest frame", [] {
             Bytes s;
             AppendFrame(s, 65535, true);
             AppendReportFrame(s, 1, 800);
             return s;
         }, {800}, 0, 1, 0},
    };
}

}  // namespace

TEST(FrameScanner, CasesGiveTheirReportsWhateverTheBlockSizes) {
    std::mt19937 rng(11);
    for (const StreamCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = c.build();
        const Outcome whole = FeedWhole(stream);
        EXPECT_EQ(Ranges(whole), c.ranges);
        EXPECT_EQ(whole.stats.badTailers, c.badTailers);
        EXPECT_EQ(whole.logLines, static_cast<int>(c.badTailers));
        EXPECT_EQ(whole.stats.otherFrames, c.otherFrames);
        EXPECT_EQ(whole.pending, c.pending);
        ExpectSame(whole, Reference(stream));

        // Trying every cut costs about the square of the stream length, so the case with the
        // 65545-byte frame goes without it.
        if (stream.size() <= 4000) {
            for (size_t cut = 1; cut < stream.size(); ++cut) {
                bool first = true;
                // The first block ends at the cut and the second takes the rest, so each position
                // inside a header, payload or tailer becomes a block border once.
                const Outcome split = FeedInBlocks(stream, [&] {
                    const size_t n = first ? cut : stream.size();
                    first = false;
                    return n;
                });
                ExpectSame(split, whole);
                if (::testing::Test::HasFailure()) return;
            }
            ExpectSame(FeedInBlocks(stream, [] { return size_t{1}; }), whole);
        }
        ExpectSame(FeedInBlocks(stream, [&] { return size_t{1} + rng() % 300; }), whole);
    }
}

TEST(FrameScanner, FalseHeaderHoldsTheScanUntilItsLengthHasArrived) {
    std::mt19937 rng(5);
    Bytes s;
    AppendBytes(s, {0xF4, 0xF3, 0xF2, 0xF1, 0x2C, 0x01});  // L = 300
    AppendReportFrame(s, 1, 10);
    AppendNoise(s, 300, rng);
    AppendReportFrame(s, 1, 11);

    CTailerLogCounter log;
    CFrameScanner scanner;
    CRecordingListener listener;
    // One byte short of the whole false frame: 6 header + 300 payload + 4 tailer = 310.
    const size_t held = 300 + 10 - 1;
    scanner.Feed(s.data(), held, listener);
    EXPECT_TRUE(listener.seen.empty());  // the frame inside is not decoded either
    EXPECT_EQ(scanner.PendingSize(), held);
    EXPECT_EQ(log.count, 0);
    scanner.Feed(s.data() + held, 1, listener);
    EXPECT_EQ(log.count, 1);
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_EQ(scanner.PendingSize(), 4u);  // resumed at L + 6 from the false header
    scanner.Feed(s.data() + held + 1, s.size() - held - 1, listener);
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].rangeCm, 11);
}

TEST(FrameScanner, PendingBytesStayWithinOneFrame) {
    std::mt19937 rng(9);
    Bytes s;
    for (int i = 0; i < 400; ++i) {
        AppendNoise(s, rng() % 30, rng);
        AppendReportFrame(s, 1, static_cast<uint16_t>(i));
        // 131 is the report payload length, so these eight damaged frames look like reports up to
        // the tailer check and must not add to the 400 seen.
        if (i % 50 == 0) AppendFrame(s, 131, false);
    }
    CFrameScanner scanner;
    CRecordingListener listener;
    uint32_t largest = 0;
    for (size_t at = 0; at < s.size();) {
        const size_t n = std::min<size_t>(1 + rng() % 5000, s.size() - at);
        scanner.Feed(s.data() + at, n, listener);
        largest = std::max(largest, scanner.PendingSize());
        at += n;
    }
    EXPECT_EQ(listener.seen.size(), 400u);
    // Frames in this stream are at most 141 bytes, so a scanner that consumes all it can holds at
    // most 140. A larger length field would hold back more, as the false header test shows.
    EXPECT_LT(largest, kReportFrameSize);
}

TEST(FrameScanner, RandomStreamsMatchTheLiteralSteps) {
    // Noise rich in tag bytes, real frames, damaged and odd-length frames, cut anywhere.
    std::mt19937 rng(21);
    for (int round = 0; round < 60; ++round) {
        Bytes s;
        while (s.size() < 3000) {
            switch (rng() % 6) {
                case 0: AppendReportFrame(s, uint8_t(rng()), uint16_t(rng())); break;
                case 1: AppendFrame(s, uint16_t(rng() % 200), rng() % 2 == 0); break;
                // A bare tag takes the two bytes after it as its length, so it can swallow real
                // frames that follow. The right outcome is hard to state by hand, hence the
                // comparison with the reference.
                case 2: AppendBytes(s, {0xF4, 0xF3, 0xF2, 0xF1}); break;
                case 3: s.insert(s.end(), rng() % 20, 0xF4); break;
                default: AppendNoise(s, rng() % 40, rng); break;
            }
        }
        const Outcome reference = Reference(s);
        ExpectSame(FeedWhole(s), reference);
        ExpectSame(FeedInBlocks(s, [&] { return size_t{1} + rng() % 200; }), reference);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(FrameScanner, StopFlagEndsTheScanAndKeepsTheBytes) {
    Bytes s;
    AppendReportFrame(s, 1, 1);
    AppendReportFrame(s, 1, 2);
    std::atomic<bool> stop{true};
    CFrameScanner scanner(&stop);
    CRecordingListener listener;
    EXPECT_FALSE(scanner.Feed(s.data(), s.size(), listener));
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_EQ(scanner.PendingSize(), s.size());

    stop = false;
    // An empty Feed carries on with the bytes already held; sending them again would put them into
    // the stream twice.
    EXPECT_TRUE(scanner.Feed(nullptr, 0, listener));
    EXPECT_EQ(listener.Ranges(), (std::vector<uint16_t>{1, 2}));
}

TEST(FrameScanner, ListenerCanEndTheScanAfterAReport) {
    Bytes s;
    for (uint16_t r = 1; r <= 3; ++r) AppendReportFrame(s, 1, r);
    // This leaves 3 x 141 - 1 = 422 bytes. With stopAfter at 1 the first Feed ends after one
    // report and leaves 281, the empty Feed decodes the second frame and leaves 140, and the
    // single 0xF5 completes the third tailer.
    s.resize(s.size() - 1);
    CFrameScanner scanner;
    CRecordingListener listener;
    listener.stopAfter = 1;
    EXPECT_FALSE(scanner.Feed(s.data(), s.size(), listener));
    EXPECT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(scanner.PendingSize(), s.size() - kReportFrameSize);
    EXPECT_FALSE(scanner.Feed(nullptr, 0, listener));
    EXPECT_EQ(listener.seen.size(), 2u);
    const uint8_t last = 0xF5;
    EXPECT_FALSE(scanner.Feed(&last, 1, listener));
    EXPECT_EQ(listener.seen.size(), 3u);
    EXPECT_EQ(scanner.PendingSize(), 0u);

    scanner.Reset();
    // Reset leaves the report count alone, so the statistics run on across it.
    EXPECT_EQ(scanner.Stats().reports, 3u);
}
