#pragma once
// Samples a chart wave reads at paint time in place of samples of its own: a window of a longer
// series that its owner keeps (the capture page's arrays), read where it lies, never copied, with
// the series' min/max summary so that a window of any length draws in O(columns).
#include <functional>

#include "SeriesSummary.h"

// count samples: series[start + i] for i below valid, 0.0 from valid on (samples the owner has not
// got yet). summary, when set, covers the series from its index 0.
struct WaveWindow {
    const double* series = nullptr;
    const CSeriesSummary* summary = nullptr;
    int start = 0;
    int count = 0;
    int valid = 0;

    double Sample(int i) const { return i < valid ? series[start + i] : 0.0; }
    // Smallest and largest of samples first .. last of the window (0 <= first <= last).
    void SpanMinMax(int first, int last, double& outMin, double& outMax) const
    {
        const int lastValid = last < valid ? last : valid - 1;
        if (first > lastValid) {
            outMin = outMax = 0.0;
            return;
        }
        if (summary != nullptr)
            summary->SpanMinMax(series, start + first, start + lastValid, outMin, outMax);
        else
            SeriesMinMax(series + start + first, lastValid - first + 1, outMin, outMax);
        if (last > lastValid) {
            outMin = outMin < 0.0 ? outMin : 0.0;
            outMax = outMax > 0.0 ? outMax : 0.0;
        }
    }

    // What SpanMinMax(first, last) will read, asked for ahead (CSeriesSummary::Prefetch).
    void Prefetch(int first, int last) const
    {
        const int lastValid = last < valid ? last : valid - 1;
        if (summary != nullptr && first <= lastValid) summary->Prefetch(series, start + first, start + lastValid);
    }
};

class IWaveView {
public:
    virtual ~IWaveView() = default;
    // Calls read with the window; its samples stay unchanged until read returns (the owner holds
    // its lock meanwhile, so read must not wait for anything the owner's writer holds). Any thread.
    virtual void Read(const std::function<void(const WaveWindow&)>& read) const = 0;
};
