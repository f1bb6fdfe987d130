#pragma once
// The benchmarks' day of reports: energies like a room with a person walking (slow swings, noise,
// a few values at or below 1), the same frames for every benchmark so their figures compare.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "RadarReport.h"

// Hands the encoded frames to sink(bytes, length) in blocks of up to 4096 frames.
template <typename Sink>
void GenerateWalkingRoomFrames(int frames, Sink&& sink) {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 4.0);
    std::vector<uint8_t> chunk(4096 * kReportFrameSize);
    RadarReport report;
    for (int done = 0; done < frames;) {
        const int n = std::min(4096, frames - done);
        for (int i = 0; i < n; ++i) {
            for (int g = 0; g < kRadarGateCount; ++g) {
                const double db = 25 + 15 * std::sin((done + i) * 1e-3 + g) + noise(rng);
                report.motionEnergy[g] = db > 0 ? int32_t(std::pow(10.0, db / 10.0)) : 0;
                report.motionlessEnergy[g] = int32_t(std::pow(10.0, (20 + noise(rng)) / 10.0));
            }
            EncodeReportFrame(report, chunk.data() + size_t(i) * kReportFrameSize);
        }
        sink(chunk.data(), size_t(n) * kReportFrameSize);
        done += n;
    }
}
