// Procedures added from outside the core: handlers, timers, unsolicited frames, personalities
// and the registry.
#include <gtest/gtest.h>

#include "SimProcedures.h"
#include "sim_test_host.h"

using namespace sim_test;
using quenta_sim::Personality;
using quenta_sim::Request;
using quenta_sim::SimConfig;
using quenta_sim::SimContext;
using quenta_sim::SimulatedSensor;

namespace {

void installEcho(SimulatedSensor& sensor) {
    sensor.addHandler(0x0777, [](SimContext& ctx, const Request& r) { ctx.ack(r.word, 0, r.payload); });
}

}  // namespace

QUENTA_SIM_REGISTER_PROCEDURE(installEcho)

TEST(SimExtension, RegisteredProceduresJoinEverySensorThatWantsThem) {
    bool listed = false;
    for (const auto& p : quenta_sim::registeredProcedures()) listed |= p.name == "installEcho";
    EXPECT_TRUE(listed);
    for (bool install : {true, false}) {
        SimConfig config;
        config.installRegisteredProcedures = install;
        SimulatedSensor sensor(config);
        ASSERT_TRUE(sensor.start());
        Host host(sensor.devicePath());
        ASSERT_TRUE(host.enterCommandMode());
        host.request(0x0777, {5, 6});
        const auto ack = host.awaitFrame(0x0777 | 0x0100);
        ASSERT_TRUE(ack);
        EXPECT_EQ(*ack, (install ? Bytes{0, 0, 5, 6} : Bytes{1, 0})) << install;
    }
}

TEST(SimExtension, ProcedureWithProgressResultAndBootloaderPersonality) {
    SimConfig config;
    config.initialMode = quenta_sim::kModeEngineering;
    config.reportRate = 100;
    SimulatedSensor sensor(config);
    // A procedure that reports progress later and finishes with an unsolicited result frame.
    sensor.addHandler(0x00EF, [](SimContext& ctx, const Request& r) {
        ctx.ack(r.word, 0);
        ctx.schedule(20, [&ctx]() {
            ctx.setParameter(0x0040, 77);
            ctx.sendFrame(0x00F0, {1, 2, 3});
        });
    });
    // Reset into the bootloader, which answers without command mode and ignores 0x00FF.
    sensor.addHandler(0x0074, [](SimContext& ctx, const Request&) { ctx.setPersonality(Personality::Bootloader, 115200); });
    // Answers after a while, long enough for several report periods to pass in silence.
    sensor.addHandler(
        0x0070,
        [](SimContext& ctx, const Request& r) { ctx.schedule(50, [&ctx, w = r.word]() { ctx.ack(w, 0, {1, 0, 0, 0}); }); },
        Personality::Bootloader);
    sensor.addHandler(
        0x0075, [](SimContext& ctx, const Request& r) {
            ctx.ack(r.word, 0, {0, 0, 0, 0});
            ctx.setPersonality(Personality::Application);
        },
        Personality::Bootloader);
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    ASSERT_TRUE(host.enterCommandMode());
    host.request(0x00EF);
    EXPECT_EQ(host.ackStatus(0x00EF), 0);
    EXPECT_EQ(host.awaitFrame(0x00F0), (Bytes{1, 2, 3}));
    EXPECT_EQ(sensor.parameter(0x0040), 77u);

    host.request(0x0074);
    ASSERT_TRUE(WaitUntil([&]() { return sensor.personality() == Personality::Bootloader; }));
    EXPECT_FALSE(sensor.inCommandMode());
    const uint64_t reports = sensor.reportFramesSent();
    host.request(0x00FF, {2, 0});
    host.request(0x0070);
    EXPECT_EQ(host.awaitFrame(0x0170), (Bytes{0, 0, 1, 0, 0, 0}));
    EXPECT_FALSE(host.awaitFrame(0x01FF, 0));  // ignored, and it came first
    EXPECT_EQ(sensor.reportFramesSent(), reports);  // no output in the bootloader
    host.request(0x0075);
    ASSERT_TRUE(host.awaitFrame(0x0175));
    ASSERT_TRUE(WaitUntil([&]() { return sensor.personality() == Personality::Application; }));
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeEngineering);  // the initial mode after the restart
    EXPECT_TRUE(WaitUntil([&]() { return sensor.reportFramesSent() > reports; }));
}
