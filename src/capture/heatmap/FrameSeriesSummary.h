#pragma once
// Smallest and largest value of a noise-scan series over a span of frames, answered in a few
// steps whatever the span's length, so a picture of a day's slice costs per pixel, not per frame.
// Series are numbered as the scan keeps them: motion gates 0..15, motionless gates 16..31, the
// strongest-target range 32.
#include <memory>
#include <vector>

class CNoiseScan;

struct ValueSpan {
    double min = 0;
    double max = 0;
};

class IFrameSeriesSummary {
public:
    virtual ~IFrameSeriesSummary() = default;
    // Frames summarised: the scan's published frames when last brought up to date.
    virtual int FrameCount() const = 0;
    // Over frames first .. end-1, with 0 <= first < end <= FrameCount().
    virtual ValueSpan Span(int series, int first, int end) const = 0;
};

// Levels of block minima and maxima (16, 32, 64, ... frames a block) over the scan's arrays; the
// frames themselves are read where a span does not fill a block. Interface thread only.
class CMinMaxPyramid final : public IFrameSeriesSummary {
public:
    explicit CMinMaxPyramid(const CNoiseScan& scan) : m_scan(scan) {}

    // Takes in the frames published since the last call (all of them again after the scan began
    // a new file or was resized). Cheap when nothing changed.
    void Update();

    int FrameCount() const override { return m_frames; }
    ValueSpan Span(int series, int first, int end) const override;

private:
    static constexpr int kBaseShift = 4;  // 16 frames a block at level 0
    struct Level {
        int shift;                 // log2 of the frames a block
        std::vector<float> min;    // series-major: series x blocks
        std::vector<float> max;
        int blocks = 0;
    };
    void Rebuild();
    void Extend(int from);

    const CNoiseScan& m_scan;
    const double* m_data = nullptr;  // the scan's arrays when last built
    int m_length = 0;
    int m_frames = 0;
    std::vector<Level> m_levels;
};
