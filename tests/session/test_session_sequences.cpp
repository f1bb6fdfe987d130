// The connect, command-mode and engineering-stream sequences on a simulated sensor: what reaches
// the wire, in which mode the sensor is left, and what the results tell.
#include "ParameterSet.h"
#include "TestWaits.h"
#include "session_fixture.h"

using quenta_sim::Faults;
using session_test::SessionFixture;

namespace {

class SessionSequences : public SessionFixture {};

// Covers a connect, a disconnect and a reconnect in one run, since the reconnect relies on the
// settings kept from the first connect.
TEST_F(SessionSequences, ConnectReadsIdentityAndParametersAndRunsAgainOnTheSamePort) {
    quenta_sim::SimConfig config;
    config.serialNumber = "QS2412009999";
    StartSensor(config);
    // A value set on the sensor itself, so that finding 45 in params shows it was read over the
    // wire.
    Sensor().setParameter(kParamIdDisappearDelay, 45);
    ParameterSet params;
    bool hookInCommandMode = false;
    // Records the sensor's mode at the moment Connect calls the hook. The flag stays false if the
    // hook is not called or comes after command mode was left.
    const auto hook = [&] { hookInCommandMode = Sensor().inCommandMode(); };

    const ConnectResult first = session->Connect(settings, params, hook);
    ASSERT_TRUE(first.Connected());
    EXPECT_TRUE(first.parametersRead);
    EXPECT_TRUE(first.dataTransferMode);
    EXPECT_TRUE(first.leaveCommandMode);
    EXPECT_EQ(first.identity.version, "v1.0.2");
    EXPECT_EQ(first.identity.serialNumber, "QS2412009999");
    EXPECT_TRUE(first.identity.Complete());
    EXPECT_EQ(params.ObjectDisappearDelayTime, 45u);
    EXPECT_TRUE(hookInCommandMode);
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeDataTransfer);
    EXPECT_FALSE(Sensor().inCommandMode());
    const std::vector<uint16_t> words = Words();
    // Stops here if the list is too short, because the iterator arithmetic below would otherwise
    // leave the vector.
    ASSERT_GE(words.size(), 6u);
    // Only the two ends of the sequence are fixed: opening and the first two requests at the
    // start, mode switch and close at the end. What is sent between them is left open.
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.begin() + 3), (std::vector<uint16_t>{0x00FF, 0x0000, 0x0011}));
    EXPECT_EQ(std::vector<uint16_t>(words.end() - 2, words.end()), (std::vector<uint16_t>{0x0012, 0x00FE}));

    EXPECT_TRUE(session->Disconnect().First());
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeFunction);
    // Changed while disconnected, so that 60 in params can only come from a fresh read and not
    // from the 45 of the first connect.
    Sensor().setParameter(kParamIdDisappearDelay, 60);
    const ConnectResult again = session->Reconnect(params);
    ASSERT_TRUE(again.Connected());
    EXPECT_EQ(session->Settings().port, settings.port);
    EXPECT_EQ(again.identity.serialNumber, first.identity.serialNumber);
    EXPECT_EQ(params.ObjectDisappearDelayTime, 60u);
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeDataTransfer);
}

TEST_F(SessionSequences, ARefusedModeSwitchOrCloseAtConnectIsReportedWithTheLinkKept) {
    Faults refuse;
    // The opening word 0x00FF is not refused, so the connection and the parameter read succeed and
    // only the last two steps fail. Connected must therefore not depend on those two.
    refuse.refusedWords = {0x0012, 0x00FE};
    refuse.refuseStatus = 0x0005;
    quenta_sim::SimConfig config;
    config.faults = refuse;
    StartSensor(config);
    ParameterSet params;
    const ConnectResult result = session->Connect(settings, params);
    ASSERT_TRUE(result.Connected());
    EXPECT_TRUE(result.parametersRead);
    EXPECT_EQ(result.dataTransferMode.Describe(), "refused 0x0012 with status 0x0005");
    EXPECT_EQ(result.leaveCommandMode.Describe(), "refused 0x00FE with status 0x0005");
    EXPECT_TRUE(session->IsConnected());
}

TEST_F(SessionSequences, ASilentSensorFailsTheOpenAndNothingElseIsSent) {
    quenta_sim::SimConfig config;
    config.faults.silent = true;
    StartSensor(config);
    ParameterSet params;
    bool hookCalled = false;
    const ConnectResult result = session->Connect(settings, params, [&] { hookCalled = true; });
    EXPECT_EQ(result.open.Failure(), SessionFailure::NotOpened);
    EXPECT_FALSE(result.parametersRead);
    EXPECT_FALSE(hookCalled);
    EXPECT_FALSE(session->IsConnected());
    // The opening request may be repeated, so the number of words is not checked, only that no
    // other word follows while the sensor stays silent.
    for (uint16_t word : Words())
        EXPECT_EQ(word, 0x00FF);
}

// A bracket sends 0x00FF when it is made and 0x00FE when it is closed or leaves its scope,
// whichever comes first. The three parts check an explicit close, a refused opening and a bracket
// that takes over a command mode already entered.
TEST_F(SessionSequences, TheBracketClosesOnceOnEveryPathAndEvenAfterAFailedOpening) {
    StartSensor();
    ASSERT_TRUE(session->Open(settings, OpenHandshake::LeaveCommandMode));
    const KORVEL_RADAR_DEVICE device = session->Device();
    Sensor().clearReceived();
    {
        CommandModeBracket commandMode(device);
        EXPECT_TRUE(commandMode.Entered());
        EXPECT_TRUE(Sensor().inCommandMode());
        EXPECT_TRUE(commandMode.Close());
        EXPECT_TRUE(commandMode.Close());  // nothing sent again, the first answer kept
    }
    EXPECT_FALSE(Sensor().inCommandMode());
    EXPECT_EQ(Words(), (std::vector<uint16_t>{0x00FF, 0x00FE}));

    Faults refuseOpening;
    refuseOpening.refusedWords = {0x00FF};
    Sensor().setFaults(refuseOpening);
    // The record is cleared before each part, so the words compared afterwards belong to that
    // bracket alone.
    Sensor().clearReceived();
    { const CommandModeBracket commandMode(device); EXPECT_EQ(commandMode.Entered().Failure(), SessionFailure::Refused); }
    EXPECT_EQ(Words(), (std::vector<uint16_t>{0x00FF, 0x00FE}));

    Sensor().setFaults({});
    // The handshake leaves the sensor in command mode here. The bracket is told so and sends no
    // opening of its own, but it still owes the close, hence the single 0x00FE.
    ASSERT_TRUE(session->Open(settings, OpenHandshake::StayInCommandMode));
    Sensor().clearReceived();
    { const CommandModeBracket commandMode(device, kAlreadyInCommandMode); EXPECT_TRUE(commandMode.Entered()); }
    EXPECT_EQ(Words(), (std::vector<uint16_t>{0x00FE}));
    EXPECT_FALSE(Sensor().inCommandMode());
}

// Starting and stopping a run each take the same three requests as any mode switch, so one
// complete run puts six on the wire.
TEST_F(SessionSequences, AnEngineeringStreamRunHandsOutReportsAndEndsInDataTransferMode) {
    StartSensor();
    ASSERT_TRUE(session->Open(settings, OpenHandshake::LeaveCommandMode));
    const KORVEL_RADAR_DEVICE device = session->Device();
    Sensor().clearReceived();
    {
        EngineeringStreamRun run(device);
        EXPECT_TRUE(run.Started().First());
        EXPECT_EQ(Sensor().mode(), quenta_sim::kModeEngineering);
        size_t bytes = 0;
        // Blocks need not line up with report frames, so their lengths are added up until 282
        // bytes have arrived. Each fetched block is committed before the next fetch, and an empty
        // fetch just leads to another try.
        EXPECT_TRUE(quenta_test::WaitUntil(
            [&] {
                DataBlock block;
                if (Korvel_Interface_RadarDevice_FetchDataBuffer(device, &block, 100)) {
                    bytes += block.nLength;
                    Korvel_Interface_RadarDevice_CommitDataBuffer(device, &block);
                }
                return bytes >= 2 * 141;  // two whole report frames at least
            },
            10000));
        EXPECT_TRUE(run.Stop().First());
        EXPECT_EQ(Sensor().mode(), quenta_sim::kModeDataTransfer);
    }
    const std::vector<quenta_sim::Request> sent = Sensor().receivedRequests();
    // The size must hold before the loop, which indexes the six expected words by position in the
    // list of sent requests.
    ASSERT_EQ(sent.size(), 6u);  // the scope's end sent nothing more
    const uint16_t words[] = {0x00FF, 0x0012, 0x00FE, 0x00FF, 0x0012, 0x00FE};
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].word, words[i]) << i;
    // The two mode requests differ only in their third byte: 4 when the run starts, 0 when it
    // stops, matching the engineering and data transfer modes seen above.
    EXPECT_EQ(sent[1].payload, (quenta_sim::Bytes{0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(sent[4].payload, (quenta_sim::Bytes{0, 0, 0, 0, 0, 0}));
    DataBlock block;
    EXPECT_EQ(Korvel_Interface_RadarDevice_FetchDataBuffer(device, &block, 50), 0);  // buffering is off
}

TEST_F(SessionSequences, ASessionLetGoWhileConnectedLeavesTheSensorInFunctionMode) {
    StartSensor();
    ParameterSet params;
    ASSERT_TRUE(session->Connect(settings, params).Connected());
    // Makes sure the sensor is in another mode first, so that function mode below can only result
    // from letting the session go.
    ASSERT_EQ(Sensor().mode(), quenta_sim::kModeDataTransfer);
    // The pointer is null after this, so the reset in TearDown finds nothing left to do.
    session.reset();
    EXPECT_EQ(Sensor().mode(), quenta_sim::kModeFunction);
    EXPECT_FALSE(Sensor().inCommandMode());
}

}  // namespace
