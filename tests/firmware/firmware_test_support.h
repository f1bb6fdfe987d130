#pragma once
// A firmware session on a simulated sensor, and a view that records what the operations show.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FirmwareSession.h"
#include "SimulatedSensor.h"
#include "TestWaits.h"
#include "bootloader.h"

namespace fwtest {

class RecordingView : public IFirmwareView {
public:
    void AppendLog(const std::string& text) override { Add(logs, text); }
    void ShowMessage(const std::string& text, FirmwareMessage style) override {
        Add(messages, text);
        std::lock_guard lock(mutex);
        messageStyles.push_back(style);
    }
    void SetLabel(FirmwareLabel label, const std::string& text) override {
        std::lock_guard lock(mutex);
        labels[label] = text;
    }
    void SetPartitions(const std::vector<int>& list) override {
        std::lock_guard lock(mutex);
        partitions = list;
        partitionsSet = true;
    }
    void SetDownloadProgressRange(uint32_t range) override { progressRange = range; }
    void SetDownloadProgress(uint32_t value) override { progress = value; }
    void SetDownloadingVisible(bool visible) override { downloadingVisible = visible; }
    void ScrollLogToEnd() override { ++scrolls; }
    void SetVersionProgress(int percent) override { versionProgress = percent; }

    bool HasLog(const std::string& text) const;
    std::string Label(FirmwareLabel label) const;

    mutable std::mutex mutex;
    std::vector<std::string> logs, messages;
    std::vector<FirmwareMessage> messageStyles;
    std::map<FirmwareLabel, std::string> labels;
    std::vector<int> partitions;
    bool partitionsSet = false;
    uint32_t progressRange = 0, progress = 0;
    bool downloadingVisible = false;
    int scrolls = 0, versionProgress = -1;

private:
    void Add(std::vector<std::string>& list, const std::string& text) {
        std::lock_guard lock(mutex);
        list.push_back(text);
    }
};

class SensorFixture : public ::testing::Test {
public:
    // Baud rate the port is set to right now, as the terminal reports it.
    int CurrentTerminalBaud() const;

protected:
    void SetUp() override;
    void TearDown() override;
    // A new sensor (the old one stops); options apply to its bootloader.
    void StartSensor(quenta_sim::SimConfig config = {}, quenta_sim::BootloaderOptions options = {});
    // Puts the sensor into its bootloader, as after a reset, at the given pacing rate.
    void EnterBootloader(int baud = 256000);
    void WaitForPersonality(quenta_sim::Personality personality);
    std::string WriteImage(const std::string& name, const std::vector<uint8_t>& bytes);
    std::unique_ptr<quenta_sim::SimulatedSensor> sensor;
    std::unique_ptr<CFirmwareSession> session;
    int port = 0;
    QTemporaryDir home;
};

std::vector<uint8_t> PatternImage(size_t size, uint32_t seed = 7);

}  // namespace fwtest
