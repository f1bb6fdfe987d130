// Requests, acknowledgements and their failures against the simulated sensor.
#include <algorithm>
#include <mutex>
#include <numeric>
#include <thread>

#include "CommandMode.h"
#include "link_test_support.h"

using namespace link_test;
using quenta_sim::SimConfig;

namespace {

// What a checker was given. Its address travels as the request's context, so it has to outlive the
// call.
struct Captured {
    std::vector<uint8_t> data;
    uint64_t context = 0;
};

// Records the acknowledgement data by copying it, then lets the standard check decide, so a
// request using this checker returns the same status as one using CheckCmdAckData_RetCode
// directly. The context is this checker's own and is not passed on.
uint16_t capturingChecker(eRADAR_PROTOCOL_VERSION version, const uint8_t* data, uint32_t length, uint64_t context) {
    auto* out = reinterpret_cast<Captured*>(context);
    out->data.assign(data, data + length);
    out->context = context;
    return CheckCmdAckData_RetCode(version, data, length, 0);
}

}  // namespace

// The status is the first two bytes, low byte first: 0x02, 0x01 reads as 0x0102. Bytes behind it,
// like the 0x07, do not matter. With fewer than two bytes there is no status to read and the
// result is 0xA005, also for a null pointer with length 0.
TEST(AckChecker, StatusWordOrBadAckWhenTooShort) {
    const uint8_t ok[] = {0x00, 0x00, 0x07}, refused[] = {0x02, 0x01}, shortAck[] = {0x00};
    EXPECT_EQ(CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION_2, ok, 3, 0), 0);
    EXPECT_EQ(CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION_2, refused, 2, 0), 0x0102);
    EXPECT_EQ(CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION_2, shortAck, 1, 0), 0xA005);
    EXPECT_EQ(CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION_2, nullptr, 0, 0), 0xA005);
}

TEST_F(LinkFixture, ParametersReadAndWriteRawIdsAndValues) {
    startSensor();
    ASSERT_EQ(open(), 1);
    ASSERT_TRUE(inCommandMode([&]() {
        const uint16_t ids[] = {0x0001, 0x0004, 0x0005, 0x0010, 0x003F};
        uint32_t values[5] = {};
        EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_GetParameter(device, 8, 5, ids, values, 2000), 1);
        // Values come back in the order of the ids, so values[3] belongs to 0x0010.
        EXPECT_EQ(std::vector<uint32_t>(values, values + 5), (std::vector<uint32_t>{105, 20, 0, 1000, 1000}));

        const uint16_t writeIds[] = {0x0001, 0x0004, 0x0023};
        // The last value is above 2147483647 and would turn negative in a signed 32-bit type on
        // its way to the sensor.
        const uint32_t writeValues[] = {60, 7, 4285485204u};
        EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SetParameter(device, 7, 3, writeIds, writeValues, 2000), 1);
        return true;
    }));
    // Read from the sensor itself, so a write that is acknowledged but not applied would show
    // here.
    EXPECT_EQ(sensor->parameter(0x0001), 60u);
    EXPECT_EQ(sensor->parameter(0x0004), 7u);
    EXPECT_EQ(sensor->parameter(0x0023), 4285485204u);
}

TEST_F(LinkFixture, RefusedParameterRequestsFailWhole) {
    SimConfig config;
    config.powerInterference = true;
    config.interferenceKHz = 120;
    startSensor(config);
    ASSERT_EQ(open(), 1);
    ASSERT_TRUE(inCommandMode([&]() {
        // Filled beforehand, so that a failed read which still writes the value of the known first
        // id would be noticed.
        uint32_t values[2] = {11, 22};
        const uint16_t unknownRead[] = {0x0001, 0x0099};
        EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_GetParameter(device, 8, 2, unknownRead, values, 2000), 0);
        EXPECT_EQ(values[0], 11u);  // untouched on failure

        const uint16_t powerRead = 0x0005;
        EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_GetParameter(device, 8, 1, &powerRead, values, 2000), 1);
        // The interference frequency sits in the upper 16 bits and the 2 in the lower ones: 120 *
        // 65536 + 2 = 7864322.
        EXPECT_EQ(values[0], (120u << 16) | 2u);

        const uint32_t writeValues[] = {33, 44};
        const uint16_t unknownWrite[] = {0x0001, 0x0099};
        // 0x0005 can be read, as just shown, but not written, and it takes the valid 0x0004 beside
        // it down with it.
        const uint16_t powerWrite[] = {0x0004, 0x0005};
        EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SetParameter(device, 7, 2, unknownWrite, writeValues, 2000), 0);
        EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SetParameter(device, 7, 2, powerWrite, writeValues, 2000), 0);
        return true;
    }));
    // Both refused writes began with an id that is valid by itself. The start values 105 and 20
    // show that the sensor did not apply the front part of a list before meeting the bad id.
    EXPECT_EQ(sensor->parameter(0x0001), 105u);  // nothing of a refused request applied
    EXPECT_EQ(sensor->parameter(0x0004), 20u);
    EXPECT_EQ(sensor->parameter(0x0005), (120u << 16) | 2u);
}

TEST_F(LinkFixture, ModesAndCommandModeReachTheSensor) {
    startSensor();
    ASSERT_EQ(open(), 1);
    EXPECT_EQ(sensor->mode(), quenta_sim::kModeFunction);
    // Outside command mode the sensor ignores the request: no acknowledgement.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SetABDMode(device), 0);
    ASSERT_EQ(Korvel_Interface_RadarDevice_StartCmdMode(device, 2, 500, 150), 1);
    EXPECT_TRUE(sensor->inCommandMode());
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SetABDMode(device), 1);
    EXPECT_EQ(sensor->mode(), quenta_sim::kModeEngineering);
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SetDataTransferMode(device), 1);
    EXPECT_EQ(sensor->mode(), quenta_sim::kModeDataTransfer);
    // The way back to function mode is a parameter write and not a call of its own: id 0 with the
    // value 100, under request word 0x12.
    const uint16_t id = 0;
    const uint32_t function = 100;
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SetParameter(device, 0x12, 1, &id, &function, 2000), 1);
    EXPECT_EQ(sensor->mode(), quenta_sim::kModeFunction);
    EXPECT_EQ(Korvel_Interface_RadarDevice_StopCmdMode(device, 500), 1);
    EXPECT_FALSE(sensor->inCommandMode());
}

TEST_F(LinkFixture, SendCommandResults) {
    SimConfig config;
    // Each fault leads to its own result below: an ignored word to 0xA001 after the timeout, a
    // malformed acknowledgement to 0xA005 from the checker, and a refused word to the sensor's
    // status, 0x0003, unchanged.
    config.faults.ignoredWords = {0x0000};
    config.faults.malformedAckWords = {0x00FE, 0x0008};
    config.faults.refusedWords = {0x0009};
    config.faults.refuseStatus = 0x0003;
    startSensor(config);
    // Opened without reading the identity, so that word 0x0000, which this sensor ignores, is
    // first sent by the test itself.
    ASSERT_EQ(open({.readIdentity = 0}), 1);
    ASSERT_TRUE(EnterCommandMode(device));

    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x0000, nullptr, 0, CheckCmdAckData_RetCode, 0,
                                                                200),
              0xA001);
    // Malformed acknowledgements are one byte short: a single byte where the status should be,
    // or a value cut short.
    Captured seen;
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x00FE, nullptr, 0, capturingChecker,
                                                                reinterpret_cast<uint64_t>(&seen), 1000),
              0xA005);
    // The acknowledgement of 0x00FE holds just the two status bytes, so one byte less leaves a
    // single one. The checker is still called with it, and it is the checker that finds it too
    // short.
    EXPECT_EQ(seen.data.size(), 1u);
    // The sensor carried out 0x00FE and left command mode although its answer was unusable. The
    // requests below need the mode again.
    ASSERT_TRUE(EnterCommandMode(device));  // it did leave
    const uint16_t rangeId = 0x0001;
    uint32_t range = 0;
    // Here the status is whole and the value behind it is cut, so the read has to fail on the
    // length even though the status arrived.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_GetParameter(device, 8, 1, &rangeId, &range, 1000), 0);
    const uint8_t payload[] = {1, 2, 3};
    // A null checker does not hide a refusal: the status still comes back.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x0009, payload, 3, nullptr, 0, 1000), 0x0003);
    EXPECT_EQ(sensor->receivedRequests().back().payload, std::vector<uint8_t>(payload, payload + 3));

    // An accepted command hands the whole acknowledgement data to the checker with its context.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x0011, nullptr, 0, capturingChecker,
                                                                reinterpret_cast<uint64_t>(&seen), 1000),
              0);
    const std::string serial = config.serialNumber;
    // Behind the two status bytes comes the length of the text as 16 bits, low byte first, then
    // the text without a terminator.
    std::vector<uint8_t> expected{0, 0, uint8_t(serial.size()), 0};
    expected.insert(expected.end(), serial.begin(), serial.end());
    EXPECT_EQ(seen.data, expected);
    EXPECT_EQ(seen.context, reinterpret_cast<uint64_t>(&seen));

    Korvel_Interface_RadarDevice_Serial_Close(device);
    // On a closed link the result is 0xA002, distinct from the timeout's 0xA001, so a caller can
    // tell a lost link from a silent sensor. The variant without a check reports the failure as 0.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x0008, nullptr, 0, nullptr, 0, 1000), 0xA002);
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(device, 0x00FE, nullptr, 0), 0);
}

TEST_F(LinkFixture, LateAcknowledgementIsNotTakenForTheNextRequest) {
    SimConfig config;
    // The first answer comes after 300 ms, but its caller gives up after 100. It therefore arrives
    // some 200 ms into the second wait, well before the second answer, which takes 600 ms.
    config.faults.lateAckMs = {{0x0000, 300}, {0x0011, 600}};
    startSensor(config);
    ASSERT_EQ(open({.readIdentity = 0}), 1);
    ASSERT_TRUE(EnterCommandMode(device));
    ASSERT_EQ(Korvel_Interface_RadarDevice_Start(device), 1);
    // Marked after the command mode exchange, because the captured bytes are compared from their
    // very first one below.
    sensor->markCapture();
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x0000, nullptr, 0, nullptr, 0, 100), 0xA001);
    // The version's acknowledgement arrives while the serial number's request waits.
    Captured seen;
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x0011, nullptr, 0, capturingChecker,
                                                                reinterpret_cast<uint64_t>(&seen), 3000),
              0);
    const std::string serial = config.serialNumber;
    ASSERT_EQ(seen.data.size(), 4 + serial.size());
    // Skips two status bytes and two length bytes. Had the late answer been taken for this one,
    // the text here would be the version.
    EXPECT_EQ(std::string(seen.data.begin() + 4, seen.data.end()), serial);
    // The stale acknowledgement went to the stream, byte for byte.
    const auto captured = sensor->captured();
    // An acknowledgement bears the request's word plus 0x0100, so this one is 0x0100 while the
    // waiting request expects 0x0111. The 6, 0 is the length of "v1.0.2".
    const auto staleAck = quenta_sim::encodeCommandFrame(0x0100, {0, 0, 6, 0, 'v', '1', '.', '0', '.', '2'});
    ASSERT_GE(captured.size(), staleAck.size());
    EXPECT_EQ(std::vector<uint8_t>(captured.begin(), captured.begin() + staleAck.size()), staleAck);
    // Equality, not just a matching start: the acknowledgement that was awaited must not turn up
    // in the stream as well.
    EXPECT_EQ(fetchAtLeast(staleAck.size()), staleAck);
}

TEST_F(LinkFixture, CloseWhileARequestWaitsEndsItAtOnce) {
    SimConfig config;
    config.faults.ignoredWords = {0x0000};
    startSensor(config);
    ASSERT_EQ(open({.readIdentity = 0}), 1);
    ASSERT_TRUE(EnterCommandMode(device));
    // -1 stands for a call that has not returned; it is neither 0 nor one of the error codes.
    std::atomic<int> result{-1};
    std::thread waiter([&]() {
        result = Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x0000, nullptr, 0, nullptr, 0, 60000);
    });
    // Waits until the sensor has the request. Closing earlier could meet a call that has not sent
    // anything yet, which would also give 0xA002 without testing the wait.
    ASSERT_TRUE(WaitUntil([&]() { return !sensor->receivedWords().empty() && sensor->receivedWords().back() == 0x0000; }));
    Korvel_Interface_RadarDevice_Serial_Close(device);
    EXPECT_TRUE(WaitUntil([&]() { return result != -1; }));  // long before the minute
    waiter.join();
    EXPECT_EQ(result, 0xA002);
}

TEST_F(LinkFixture, CommandModeRequestIsRepeatedUntilAnswered) {
    startSensor();
    // A sensor that misses the first two requests (still waking up).
    std::atomic<int> seen{0};
    // Takes over the answer to 0x00FF, so it has to switch the sensor to command mode itself. The
    // count includes every request for this word, answered or not.
    sensor->addHandler(0x00FF, [&seen](quenta_sim::SimContext& ctx, const quenta_sim::Request& r) {
        if (++seen <= 2) return;
        ctx.setCommandMode(true);
        ctx.ack(r.word, 0, {2, 0, 96, 0});
    });
    ASSERT_EQ(open({.readIdentity = 0, .handshakeRequired = 0}), 1);
    EXPECT_EQ(Korvel_Interface_RadarDevice_StartCmdMode(device, 2, 2000, 50), 1);
    // At least past the two misses; one more may leave before a late answer arrives.
    EXPECT_GE(seen, 3);
    // The size comes from the acknowledgement: its last two data bytes are 96, 0, low byte first.
    // It is known only because the third request was answered.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(device), 96u);
}

TEST_F(LinkFixture, ConcurrentCallersEachGetTheirOwnAnswer) {
    startSensor();
    ASSERT_EQ(open({.commandMode = 1}), 1);
    // Every parameter gets a value that names its id, 5000 for 0x0010 up to 5015 for 0x001F, so an
    // answer handed to the wrong caller shows as a wrong number.
    for (uint16_t g = 0; g < 16; ++g) sensor->setParameter(uint16_t(0x0010 + g), 5000u + g);
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (uint16_t t = 0; t < 4; ++t)
        callers.emplace_back([&, t]() {
            for (int i = 0; i < 25; ++i) {
                // The threads start four ids apart and wrap round after sixteen: thread 1 begins
                // at 0x0014 and expects 5004, and at i = 12 it reaches 0x0010.
                const uint16_t id = uint16_t(0x0010 + (t * 4 + i) % 16);
                uint32_t value = 0;
                if (!Korvel_Interface_RadarDevice_Protocol_GetParameter(device, 8, 1, &id, &value, 2000) ||
                    value != 5000u + (id - 0x0010))
                    ++wrong;
            }
        });
    for (auto& c : callers) c.join();
    EXPECT_EQ(wrong, 0);
}

namespace {

// Commands of word 0x00F0 whose payload is their number, one byte; the sensor answers the first
// `answered` of them (status refusedAt's number gets status 0x0033), then stays silent.
struct RunRecord {
    // Produce hands out a pointer to this byte, so it lives in the record and not on the stack.
    // The next Produce overwrites it, which is fine as long as the command before has been sent by
    // then.
    uint8_t payload = 0;
    uint32_t produced = 0, total = 0;
    std::vector<uint32_t> progress;
    // Supplies command number index, or returns 0 to end the run when the total is reached.
    // produced remembers how far the run has asked, and the test compares it with what was sent.
    static int Produce(uint64_t context, uint32_t index, const uint8_t** data, uint32_t* length) {
        auto* self = reinterpret_cast<RunRecord*>(context);
        if (index >= self->total) return 0;
        self->produced = index + 1;
        self->payload = uint8_t(index);
        *data = &self->payload;
        *length = 1;
        return 1;
    }
    // Collects each reported count. The test asks only that the counts never fall and that the
    // last one is the final count, not that there is one call per command.
    static void Progress(uint64_t context, uint32_t acknowledged) {
        reinterpret_cast<RunRecord*>(context)->progress.push_back(acknowledged);
    }
};

// The run has one context for all its callbacks, here the RunRecord, and the standard check has no
// use for it, so it gets 0 instead.
uint16_t RunChecker(eRADAR_PROTOCOL_VERSION version, const uint8_t* data, uint32_t length, uint64_t) {
    return CheckCmdAckData_RetCode(version, data, length, 0);
}

}  // namespace

TEST_F(LinkFixture, ARunSendsEachCommandAfterTheLastOnesAcknowledgementAndStopsAtTheFirstFailure) {
    startSensor(SimConfig{});
    // The sensor's handler reads these while the test sets them between cases, hence atomic. 1000
    // lies above every command number, so all are answered; -1 matches none, so none is refused.
    std::atomic<int> answered{1000}, refusedAt{-1};
    std::mutex receivedMutex;
    std::vector<uint8_t> received;
    const auto receivedNow = [&] {
        const std::lock_guard<std::mutex> lock(receivedMutex);
        return received;
    };
    sensor->addHandler(0x00F0, [&](quenta_sim::SimContext& ctx, const quenta_sim::Request& r) {
        // A command that arrives without its number is recorded as 255, which no expected list
        // contains.
        const int number = r.payload.empty() ? -1 : r.payload[0];
        {
            const std::lock_guard<std::mutex> lock(receivedMutex);
            // Recorded before the decision to answer, so that a command met with silence still
            // counts as sent.
            received.push_back(uint8_t(number));
        }
        if (number >= answered) return;
        ctx.ack(r.word, number == refusedAt ? 0x0033 : 0, {uint8_t(number)});
    });
    ASSERT_EQ(open({.readIdentity = 0}), 1);
    ASSERT_TRUE(EnterCommandMode(device));
    struct Case {
        const char* name;
        uint32_t total;
        int answered, refusedAt;
        uint16_t status;
        uint32_t acknowledged;
    };
    const Case cases[] = {
        {"all answered", 40, 1000, -1, 0, 40},
        {"the third refused", 10, 1000, 2, 0x0033, 2},
        {"silent after two", 10, 2, -1, 0xA001, 2},
        {"no commands", 0, 1000, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answered = c.answered;
        refusedAt = c.refusedAt;
        {
            const std::lock_guard<std::mutex> lock(receivedMutex);
            received.clear();
        }
        RunRecord run;
        run.total = c.total;
        // Neither a valid count nor 0, so the run has to write it even when there are no commands.
        uint32_t acknowledged = 99;
        EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommandRun(device, 0x00F0, &RunRecord::Produce, RunChecker,
                                                                        &RunRecord::Progress,
                                                                        reinterpret_cast<uint64_t>(&run), 300,
                                                                        &acknowledged),
                  c.status);
        EXPECT_EQ(acknowledged, c.acknowledged);
        // Nothing is sent after a failure; each command went once, in order.
        const uint32_t sent = std::min(c.total, c.acknowledged + (c.status != 0 ? 1 : 0));
        EXPECT_TRUE(WaitUntil([&] { return receivedNow().size() >= sent; }));
        std::vector<uint8_t> expected(sent);
        std::iota(expected.begin(), expected.end(), uint8_t(0));
        EXPECT_EQ(receivedNow(), expected);
        // The run must not ask for commands ahead of sending them; after a failure, no further one
        // is produced.
        EXPECT_EQ(run.produced, sent);
        if (c.acknowledged > 0) {
            ASSERT_FALSE(run.progress.empty());
            EXPECT_EQ(run.progress.back(), c.acknowledged);
            EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
        }
    }
    // The link answers single requests as before.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_SendCommand(device, 0x00FF, nullptr, 0, nullptr, 0, 2000), 0);
}

// Like the test for a single request above, but inside a run. Both the progress callback and the
// pointer for the count are null here, so the run must do without them.
TEST_F(LinkFixture, CloseDuringARunEndsItAtOnce) {
    SimConfig config;
    config.faults.ignoredWords = {0x00F0};
    startSensor(config);
    ASSERT_EQ(open({.readIdentity = 0}), 1);
    ASSERT_TRUE(EnterCommandMode(device));
    std::atomic<int> result{-1};
    RunRecord run;
    // The sensor ignores the first command, so the other four are never reached and the run stays
    // in its first wait, with a limit of 60000 ms.
    run.total = 5;
    std::thread waiter([&]() {
        result = Korvel_Interface_RadarDevice_Protocol_SendCommandRun(device, 0x00F0, &RunRecord::Produce, RunChecker,
                                                                       nullptr, reinterpret_cast<uint64_t>(&run), 60000,
                                                                       nullptr);
    });
    ASSERT_TRUE(WaitUntil([&]() { return !sensor->receivedWords().empty() && sensor->receivedWords().back() == 0x00F0; }));
    Korvel_Interface_RadarDevice_Serial_Close(device);
    EXPECT_TRUE(WaitUntil([&]() { return result != -1; }));  // long before the minute
    // The thread writes to result and uses run, so it has to end before either goes out of scope.
    waiter.join();
    EXPECT_EQ(result, 0xA002);
}
