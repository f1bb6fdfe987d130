#pragma once
// A device handle opened on a simulated sensor over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "Korvel_DataProcess.h"
#include "SimulatedSensor.h"
#include "TestWaits.h"

namespace link_test {

using quenta_test::WaitUntil;

struct CountingListener : IRadarDeviceListener {
    std::atomic<int> connected{0};
    std::atomic<int> disconnected{0};
    std::function<void(KORVEL_RADAR_DEVICE)> onConnected;
    void OnRadarDeviceConnected(KORVEL_RADAR_DEVICE device) override {
        if (onConnected) onConnected(device);
        ++connected;
    }
    void OnRadarDeviceDisconnected(KORVEL_RADAR_DEVICE) override { ++disconnected; }
    std::atomic<uint64_t> bytesReceivedReported{0};
    void OnRadarDeviceUpdateTransferSpeed(KORVEL_RADAR_DEVICE, uint64_t received, uint64_t) override {
        bytesReceivedReported += received;
    }
};

struct OpenFlags {
    int commandMode = 0;
    int readIdentity = 1;
    int handshakeRequired = 1;
    int timeoutMs = 500;
    int settleMs = 0;
};

class LinkFixture : public ::testing::Test {
protected:
    // Starts a sensor with config and registers its terminal as a port number.
    void startSensor(quenta_sim::SimConfig config = {});
    int open(OpenFlags flags = {});
    void TearDown() override;
    // Fetches until at least count bytes arrived or the deadline passed.
    quenta_sim::Bytes fetchAtLeast(size_t count, int timeoutMs = 5000);
    // Enters command mode, runs fn, leaves it.
    bool inCommandMode(const std::function<bool()>& fn);

    std::unique_ptr<quenta_sim::SimulatedSensor> sensor;
    int port = 0;
    KORVEL_RADAR_DEVICE device = nullptr;
    CountingListener listener;
};

}  // namespace link_test
