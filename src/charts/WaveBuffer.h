#pragma once
// The sample buffer of one chart wave. No widget code: workers append, the painter reads.
#include "ChartTypes.h"
#include "WaveView.h"

#include <common_types.h>

#include <memory>
#include <vector>

// One wave's samples: always the newest FrameLength of them, oldest first. Every operation
// takes the buffer's own lock, so a worker may append while the interface thread paints.
//
// The samples are held in one of three forms: an array of their own; one value repeated (a
// threshold line, or the zeros of a new buffer), which costs no array; or a view (IWaveView) of a
// window its owner keeps, read at paint time. A view is read with the buffer's lock released,
// so the owner may take its own lock around it and call into the buffer under that lock.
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
    // Every one of the FrameLength samples is value; pending samples dropped.
    void SetConstant(double value);
    // The samples are those of view's window (FrameLength of them; past its count they read as
    // 0.0) until the next change; pending samples dropped. Null: samples 0.0. Appending to a view
    // first takes a copy of its samples.
    void SetView(std::shared_ptr<const IWaveView> view);

    int GetFrameLength();
    int GetWholeFrames();
    // A copy of the visible samples, oldest first (empty without samples).
    std::vector<double> GetSamples();
    // Samples waiting for the rest of their frame.
    int GetPendingCount();
    // The newest sample; false without samples.
    bool GetLatest(double& value);

private:
    enum class Form { Absent, Constant, Array, View };

    // Every sample holds the same bits (and is a number): true gives it in value. Remembered
    // until the samples change, so a flat wave (a threshold) is not scanned on every paint.
    bool IsUniform(double& value);
    // Lock held: the samples as an array of their own (false, absent, when it cannot be had). A
    // view's samples are copied with the lock released for the time of the copy.
    bool MakeArray();
    void DropSamples(Form form, double constant);

    CBaseLock m_lock;
    int m_frameLength = 0;
    int m_wholeFrames = 0;
    Form m_form = Form::Absent;
    double m_constant = 0.0;
    std::vector<double> m_samples;  // Form::Array: FrameLength samples
    std::shared_ptr<const IWaveView> m_view;
    CBaseBuffer m_pending;
    enum class Uniformity { Unknown, Uniform, Varied } m_uniformity = Uniformity::Unknown;
};
