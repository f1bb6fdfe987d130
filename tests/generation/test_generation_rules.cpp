// Payloads, acknowledgement checkers, distance lists, outcome lines and the result frame scanner.
#include <gtest/gtest.h>

#include <vector>

#include "GenerationCommands.h"
#include "GenerationOutcome.h"
#include "SaturationDetection.h"
#include "generation_link.h"

using generation_test::ResultFrame;
using Bytes = std::vector<uint8_t>;

TEST(GenerationPayload, CoefficientsBecomeTenthsAroundTheFixedMiddleWord) {
    struct Case {
        double motion, motionless;
        Bytes payload;
    } const cases[] = {
        {2.0, 2.0, {0x14, 0x00, 0x14, 0x00, 0x14, 0x00}},
        {1.5, 20.0, {0x0F, 0x00, 0x14, 0x00, 0xC8, 0x00}},
        {2.05, 1.04, {0x15, 0x00, 0x14, 0x00, 0x0A, 0x00}},  // halves away from zero
        {2.25, 6.55, {0x17, 0x00, 0x14, 0x00, 0x42, 0x00}},  // not to the even neighbour
        {2.04999999995, 1.0, {0x14, 0x00, 0x14, 0x00, 0x0A, 0x00}},  // just short of a half
    };
    for (const Case& c : cases) {
        const auto payload = GenerationStartPayload(c.motion, c.motionless);
        EXPECT_EQ(Bytes(payload.begin(), payload.end()), c.payload) << c.motion << " " << c.motionless;
    }
}

TEST(GenerationCheckers, TakeStatusAndValueOnlyFromFourBytes) {
    // Status 3 and value 100, each low byte first. The fifth byte is there so that the call with
    // length 5 below still reads inside the array.
    const uint8_t ack[5] = {0x03, 0x00, 0x64, 0x00, 0xFF};
    int32_t progress = -1;
    // The output address travels as an integer, and its type depends on the checker: int32_t for
    // progress, uint16_t for the mask. The progress is stored even though the status is not 0.
    EXPECT_EQ(CheckGenerationProgressAck(eRADAR_PROTOCOL_VERSION_2, ack, 4, reinterpret_cast<uint64_t>(&progress)), 3);
    EXPECT_EQ(progress, 100);
    uint16_t mask = 0;
    // The top bit of the mask is set to show that gate 15 survives the conversion: 0x05, 0x80
    // becomes 0x8005.
    const uint8_t result[4] = {0x00, 0x00, 0x05, 0x80};
    EXPECT_EQ(CheckGenerationResultAck(eRADAR_PROTOCOL_VERSION_2, result, 4, reinterpret_cast<uint64_t>(&mask)), 0);
    EXPECT_EQ(mask, 0x8005);

    // The length must be exactly 4, so 5 is refused as well as the short ones. The values -1 and 7
    // are markers: a refused acknowledgement must leave the output untouched.
    for (uint32_t length : {0u, 2u, 3u, 5u}) {
        progress = -1;
        mask = 7;
        EXPECT_EQ(CheckGenerationProgressAck(eRADAR_PROTOCOL_VERSION_2, ack, length,
                                             reinterpret_cast<uint64_t>(&progress)),
                  RADAR_STATUS_BAD_ACK);
        EXPECT_EQ(CheckGenerationResultAck(eRADAR_PROTOCOL_VERSION_2, ack, length, reinterpret_cast<uint64_t>(&mask)),
                  RADAR_STATUS_BAD_ACK);
        EXPECT_EQ(progress, -1) << length;
        EXPECT_EQ(mask, 7) << length;
    }
}

TEST(GenerationOutcomeLines, ColoursSizesAndDistancesFollowTheResult) {
    EXPECT_EQ(InterferenceDistanceList(0x0005, 0.7), "0.0,1.4");
    // Bit 15 is the last gate: 15 x 0.7 = 10.5. An empty mask gives an empty list.
    EXPECT_EQ(InterferenceDistanceList(0x8000, 0.7), "10.5");
    EXPECT_EQ(InterferenceDistanceList(0, 0.7), "");

    const auto clean = GenerationOutcomeLines({true, 0, 0}, 0.7);
    ASSERT_EQ(clean.size(), 1u);
    // The success line carries its line break even when nothing follows, whereas the failure texts
    // below have none.
    EXPECT_EQ(clean[0].text, "Successfully generated.\r\n");
    EXPECT_EQ(clean[0].points, 16);
    EXPECT_EQ(clean[0].colorRef, kOutcomeGreen);
    EXPECT_EQ(clean[0].weight, 700);

    const auto disturbed = GenerationOutcomeLines({true, 0, 0x0005}, 0.7);
    ASSERT_EQ(disturbed.size(), 2u);
    // The success line shrinks from 16 to 12 points when the interference line follows it.
    EXPECT_EQ(disturbed[0].points, 12);
    EXPECT_NE(disturbed[1].text.find("at a distance of 0.0,1.4 meters"), std::string::npos) << disturbed[1].text;
    EXPECT_EQ(disturbed[1].colorRef, kOutcomeBlue);
    EXPECT_EQ(disturbed[1].points, 12);
    EXPECT_EQ(disturbed[1].weight, 400);

    // Any status other than 0 in these rows, the timeout included, selects the power interference
    // text; status 0 without success selects the general one. The first row also sets a mask, and
    // the single line expected shows that a failure ignores it.
    struct Failure {
        GenerationOutcome outcome;
        const char* text;
        uint32_t colorRef;
    } const failures[] = {
        {{false, 0x0003, 0x0005}, "Power interference detected during generation, please regenerate.", kOutcomeRed},
        {{false, RADAR_STATUS_ACK_TIMEOUT, 0}, "Power interference detected during generation, please regenerate.",
         kOutcomeRed},
        {{false, 0, 0}, "Generate failed.", kOutcomeFailedRed},
    };
    for (const Failure& f : failures) {
        const auto lines = GenerationOutcomeLines(f.outcome, 0.7);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, f.text);
        EXPECT_EQ(lines[0].colorRef, f.colorRef);
        EXPECT_EQ(lines[0].points, 16);
        EXPECT_EQ(lines[0].weight, 700);
    }
    // The number is padded to three places, so 7 and 100 take the same width and the text does not
    // shift.
    EXPECT_EQ(GenerationProgressText(7), "Generate progress:   7%");
}

namespace {
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
}  // namespace

TEST(SaturationFrameScanner, FindsTheResultInTheStream) {
    const Bytes good = ResultFrame(1);
    // Spelled out because the changes below rely on the offsets: header at 0 to 3, length at 4 and
    // 5, word at 6 and 7, outcome at 8 and 9, tail at 10 to 13.
    ASSERT_EQ(good, (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01}));
    Bytes badTail = good;
    badTail[13] = 0x00;
    Bytes otherLength = good;
    otherLength[4] = 0x05;
    // An empty result means "keep reading", which differs from a failed interaction. A length
    // other than 4 is passed over, while a wrong word or tail behind a correct length ends in
    // failure. The noise row ends with the first two header bytes, so the scanner has to find the
    // true header after a false start.
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<int> result;
    } const cases[] = {
        {"no saturation", good, kSaturationSucceeded},
        {"saturation", ResultFrame(0), kSaturationFound},
        {"any other outcome", ResultFrame(2), kSaturationFound},
        {"noise before", Join({{'O', 'N', '\r', '\n', 0xFD, 0xFC}, good}), kSaturationSucceeded},
        {"other word", ResultFrame(1, 0x00F1), kSaturationInteractionFailed},
        {"broken tail", badTail, kSaturationInteractionFailed},
        {"length not 4 is skipped", otherLength, std::nullopt},
        {"a later frame overrides", Join({ResultFrame(0), good}), kSaturationSucceeded},
        {"13 bytes wait", Bytes(good.begin(), good.end() - 1), std::nullopt},
    };
    for (const Case& c : cases) {
        // A scanner keeps unconsumed bytes between calls, so each case starts with a new one.
        CSaturationFrameScanner scanner;
        EXPECT_EQ(scanner.Feed(c.bytes.data(), uint32_t(c.bytes.size())), c.result) << c.name;
    }
}

TEST(SaturationFrameScanner, KeepsUnconsumedBytesAcrossBlocks) {
    const Bytes frame = Join({{0x11, 0x22, 0x33}, ResultFrame(0)});
    CSaturationFrameScanner scanner;
    // Of the 17 bytes the first block holds 3 of noise and 6 of the frame, which cuts it right
    // after the length field. The remaining 8 complete it.
    EXPECT_EQ(scanner.Feed(frame.data(), 9), std::nullopt);
    EXPECT_EQ(scanner.Feed(frame.data() + 9, uint32_t(frame.size() - 9)), kSaturationFound);
    EXPECT_EQ(scanner.PendingSize(), 0u);

    // A wrong frame stops the scan and keeps the bytes from the frame on.
    CSaturationFrameScanner wrong;
    const Bytes bytes = Join({{0x01}, ResultFrame(1, 0x00F1), {0x99}});
    EXPECT_EQ(wrong.Feed(bytes.data(), uint32_t(bytes.size())), kSaturationInteractionFailed);
    // Of 16 bytes the leading 0x01 is dropped; the 14 of the frame and the one behind it stay, so
    // the pending data starts at the header.
    ASSERT_EQ(wrong.PendingSize(), 15u);
    EXPECT_EQ(wrong.Pending()[0], 0xFD);
}
