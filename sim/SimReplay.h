#pragma once
// A recorded report stream played back by the simulated sensor: the engineering report frames
// of a capture file, byte for byte, in the order they were recorded.
#include <memory>
#include <string>
#include <vector>

#include "SimulatedSensor.h"

namespace quenta_sim {

struct ReplayRecording {
    std::vector<Bytes> frames;  // whole 141-byte engineering frames with a valid tailer
};

// The engineering frames cut out of a capture file's bytes. Everything else in the stream (noise,
// short data-transfer frames, frames with a broken tailer) is passed over, as a host would.
ReplayRecording replayFromBytes(const Bytes& stream);
// Reads a capture file; nullptr with error set when it cannot be read, is not a regular file or
// holds no engineering frame.
std::shared_ptr<const ReplayRecording> loadReplayFile(const std::string& path, std::string& error);

}  // namespace quenta_sim
