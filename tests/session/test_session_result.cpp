// What a failed step reports: its word, its status and the kind of failure, on the wire of a
// simulated sensor with its fault switches.
#include "TestWaits.h"
#include "session_fixture.h"

using quenta_sim::Faults;
using session_test::SessionFixture;

namespace {

// Small numbers and even 0xFFFF count as the sensor's own refusal and are shown in the text, while
// the named link statuses are sorted into a lost link or a malformed answer.
TEST(SessionResultKind, StatusesOfTheLinkAndOfTheSensorAreToldApart) {
    struct Case {
        uint16_t status;
        SessionFailure failure;
        const char* text;
    };
    // No device: a time-out on a link that is not open is a lost link, not a silent sensor.
    const Case cases[] = {
        {RADAR_STATUS_OK, SessionFailure::None, ""},
        {0x0001, SessionFailure::Refused, "refused 0x0007 with status 0x0001"},
        {0xFFFF, SessionFailure::Refused, "refused 0x0007 with status 0xFFFF"},
        {RADAR_STATUS_BAD_ACK, SessionFailure::BadAnswer, "malformed answer to 0x0007"},
        {RADAR_STATUS_NOT_OPEN, SessionFailure::LinkLost, "link lost during 0x0007"},
        {RADAR_STATUS_WRITE_FAILED, SessionFailure::LinkLost, "link lost during 0x0007"},
        {RADAR_STATUS_ACK_TIMEOUT, SessionFailure::LinkLost, "link lost during 0x0007"},
    };
    for (const Case& c : cases) {
        const SessionResult result = SessionResult::Of(nullptr, 0x0007, c.status);
        EXPECT_EQ(result.Failure(), c.failure) << std::hex << c.status;
        EXPECT_EQ(result.Ok(), c.failure == SessionFailure::None);
        EXPECT_EQ(result.Status(), c.status);
        EXPECT_EQ(result.Describe(), c.text);
    }
    SessionResult sequence;
    // The chain begins with a success, which must not take the place of the first failure: 0x0012
    // is kept although it comes second, and the NotOpened after it changes nothing.
    sequence.Then(SessionResult()).Then(SessionResult::Of(nullptr, 0x0012, 0x0003)).Then(SessionResult::NotOpened());
    EXPECT_EQ(sequence.Word(), 0x0012);  // the first failure stays
    EXPECT_EQ(sequence.Status(), 0x0003);
    EXPECT_EQ(SessionResult::NotOpened().Describe(), "no sensor answering");
}

class FunctionModeFaults : public SessionFixture {};

// Disconnect sends three requests: 0x00FF to enter command mode, 0x0012 to set the mode and 0x00FE
// to leave. A failed step does not stop the later ones, and each fault must show up in the field
// of its own step.
TEST_F(FunctionModeFaults, EachStepReportsItsOwnFailureAndEveryStepIsSent) {
    struct Case {
        const char* name;
        Faults faults;
        // The failure expected of each step; first is the description of the earliest one that
        // failed, empty when all succeeded.
        SessionFailure enter, mode, leave;
        const char* first;
    };
    Faults refusedMode, refusedClose, ignoredClose, malformedOpen, refusedOpen;
    refusedMode.refusedWords = {0x0012};
    refusedClose.refusedWords = {0x00FE};
    // A status other than the 0x0001 seen in the other refusals shows that the reported number is
    // the one the sensor sent.
    refusedClose.refuseStatus = 0x0007;
    ignoredClose.ignoredWords = {0x00FE};
    malformedOpen.malformedAckWords = {0x00FF};
    refusedOpen.refusedWords = {0x00FF};
    using F = SessionFailure;
    const Case cases[] = {
        {"accepted", {}, F::None, F::None, F::None, ""},
        {"refused mode", refusedMode, F::None, F::Refused, F::None, "refused 0x0012 with status 0x0001"},
        {"refused close", refusedClose, F::None, F::None, F::Refused, "refused 0x00FE with status 0x0007"},
        {"ignored close", ignoredClose, F::None, F::None, F::NoAnswer, "no answer to 0x00FE"},
        {"malformed open", malformedOpen, F::BadAnswer, F::None, F::None, "malformed answer to 0x00FF"},
        // Outside command mode the sensor answers no mode request.
        {"refused open", refusedOpen, F::Refused, F::NoAnswer, F::None, "refused 0x00FF with status 0x0001"},
    };
    StartSensor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The faults of the previous case must be gone before the port is opened again, since a
        // refused or malformed 0x00FF would spoil the handshake. The new ones are set only
        // afterwards, and the record is cleared so that it holds the words of Disconnect alone.
        Sensor().setFaults({});
        ASSERT_TRUE(session->Open(settings, OpenHandshake::LeaveCommandMode));
        Sensor().setFaults(c.faults);
        Sensor().clearReceived();
        const ModeSwitchResult result = session->Disconnect();
        EXPECT_EQ(result.enter.Failure(), c.enter);
        EXPECT_EQ(result.mode.Failure(), c.mode);
        EXPECT_EQ(result.leave.Failure(), c.leave);
        EXPECT_EQ(result.First().Describe(), c.first);
        EXPECT_EQ(Words(), (std::vector<uint16_t>{0x00FF, 0x0012, 0x00FE}));
        // The port is closed even when the mode switch failed.
        EXPECT_FALSE(session->IsConnected());
    }
}

TEST_F(FunctionModeFaults, AVanishedSensorIsALostLinkOnEveryStep) {
    StartSensor();
    ASSERT_TRUE(session->Open(settings, OpenHandshake::LeaveCommandMode));
    // Waits until the session itself has noticed the loss. Without that, the first step could
    // still run on a link taken for open and end with another status than NOT_OPEN.
    ASSERT_TRUE(Unplug());
    const ModeSwitchResult result = session->ReturnToFunctionMode();
    // Each step still names its own word, but none of them is taken for a silent sensor.
    for (const SessionResult& step : {result.enter, result.mode, result.leave}) {
        EXPECT_EQ(step.Failure(), SessionFailure::LinkLost);
        EXPECT_EQ(step.Status(), RADAR_STATUS_NOT_OPEN);
    }
    EXPECT_EQ(result.First().Describe(), "link lost during 0x00FF");
    // Every exit path may call it again, also after the port is closed.
    EXPECT_EQ(session->Disconnect().mode.Failure(), SessionFailure::LinkLost);
}

}  // namespace
