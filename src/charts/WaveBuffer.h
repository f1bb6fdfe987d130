#pragma once
// The sample buffer of one chart wave. No widget code: workers append, the painter reads.
#include "ChartTypes.h"

#include <common_types.h>

#include <vector>

// One wave's samples: always the newest FrameLength of them, oldest first. Every operation
// takes the buffer's own lock, so a worker may append while the interface thread paints.
class CWaveBuffer {
public:
    CWaveBuffer() = default;
    virtual ~CWaveBuffer() = default;
    CWaveBuffer(const CWaveBuffer&) = delete;
    CWaveBuffer& operator=(const CWaveBuffer&) = delete;

    // Appends count samples; the oldest drop out. With WholeFrames set only whole multiples of
    // FrameLength are taken in (the newest complete frame is shown), the rest waits in Pending.
    // Safe from any thread. Does nothing before the first SetFrameLength or with count <= 0.
    void AppendSamples(const double* data, int count);

    // Fills points (window coordinates, plotRect's top-left added) with the polyline of the
    // samples reduced to at most about two points per pixel column: each column keeps the bucket
    // value of largest magnitude (ties: the smaller), and runs of equal height collapse to their
    // first and last column. outMin/outMax receive the smallest and largest sample (0, 0 when the
    // wave has no samples). Samples outside yMin..yMax are pinned to the top or bottom row.
    void BuildPolyline(const WaveRect& plotRect, double yMin, double yMax, std::vector<QPoint>& points,
                       double& outMin, double& outMax);

    // The sample under pixel column (0 .. width-1) of plotRect: the last sample of the span of
    // columns column-1 .. column+1 that set a new running extreme. outY is its row in the plot
    // (0 .. height-1). False when there are no samples or column is outside the plot.
    bool HitTest(const WaveRect& plotRect, double yMin, double yMax, int column, int& outIndex,
                 double& outValue, int& outY);

    // FrameLength = n (the chart's sample count, at least 1): a changed size reallocates zeroed
    // samples, an unchanged one keeps them; pending samples are always dropped.
    void SetFrameLength(int n);
    void SetWholeFrames(int flag);
    // Samples back to 0.0, pending samples dropped.
    void Clear();

    int GetFrameLength();
    int GetWholeFrames();
    // A copy of the visible samples, oldest first (empty without samples).
    std::vector<double> GetSamples();
    // Samples waiting for the rest of their frame.
    int GetPendingCount();
    // The newest sample; false without samples.
    bool GetLatest(double& value);

private:
    // Every sample holds the same bits (and is a number): true gives it in value. Remembered
    // until the samples change, so a flat wave (a threshold) is not scanned on every paint.
    bool IsUniform(double& value);

    CBaseLock m_lock;
    int m_frameLength = 0;
    int m_wholeFrames = 0;
    std::vector<double> m_samples;  // empty = absent
    CBaseBuffer m_pending;
    enum class Uniformity { Unknown, Uniform, Varied } m_uniformity = Uniformity::Unknown;
};
