/*
 * Keeps the newest frame of one wave's samples and turns it into a polyline, a value range or the
 * sample under a column. Appending needs an array, so a repeated value or a view is converted
 * first; then the old samples shift out, and a partial frame waits in m_pending. Painting and hit
 * testing share templates that fetch samples through a callable, so they read every form without
 * converting it. m_lock guards the state, but view reads release it and therefore work on a local
 * reference and a copied length. No samples are taken in until SetFrameLength has given the wave a
 * size.
 */
#include "WaveBuffer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Releases a held lock for its scope and takes it again, also when the scope ends in an exception.
class CUnlockedScope {
public:
    // The caller must hold the lock here. Where a CAutoBaseLock guard was declared earlier in the
    // function, this object is destroyed before it, so the guard finds the lock held again when it
    // lets go.
    explicit CUnlockedScope(CBaseLock& lock) : m_lock(lock) { m_lock.Unlock(); }
    ~CUnlockedScope() { m_lock.Lock(); }
    CUnlockedScope(const CUnlockedScope&) = delete;
    CUnlockedScope& operator=(const CUnlockedScope&) = delete;

private:
    CBaseLock& m_lock;
};

// Samples per pixel column; 0 for a one-column plot so that every column maps to sample 0.
double SamplesPerPixel(int frameLength, int width)
{
    return width > 1 ? static_cast<double>(frameLength - 1) / static_cast<double>(width - 1) : 0.0;
}

// Row 0 is the top, so larger values give smaller rows. With yMin -1, yMax 1 and height 100, v = 0
// gives 100 - 50 - 0 = 50 and v = 1 gives 0, while v = -1 gives 100 and is pinned to 99. yMin and
// yMax must differ, since their difference is the divisor.
int RowOf(double v, double yMin, double yMax, int height)
{
    const double h = height;
    const int y = NearestInt(h + h * yMin / (yMax - yMin) - h * v / (yMax - yMin));
    return y < 0 ? 0 : std::min(y, height - 1);
}

// Columns ahead of the one being reduced whose samples are asked for (WaveWindow::Prefetch).
constexpr int kPrefetchColumns = 8;

struct NoPrefetch {
    void operator()(int, int) const {}
};

// The polyline walk over the plot's columns; bucket(first, last, min, max) gives the extremes of
// samples first..last, however they are held, and prefetch(first, last) is told of those samples
// some columns before.
template <class Bucket, class Prefetch = NoPrefetch>
void WalkColumns(const WaveRect& plotRect, double yMin, double yMax, int frameLength, std::vector<QPoint>& points,
                 double& outMin, double& outMax, Bucket bucket, Prefetch prefetch = {})
{
    outMin = DBL_MAX;
    outMax = -DBL_MAX;
    const int width = plotRect.Width();
    const int height = plotRect.Height();
    // Without a plot area there are no points to make, but the caller still gets the range of the
    // whole frame.
    if (width <= 0 || height <= 0) {
        bucket(0, frameLength - 1, outMin, outMax);
        return;
    }
    const double spp = SamplesPerPixel(frameLength, width);
    // Columns between two points, at least 1. With 11 samples on 101 columns, step is 10 and spp
    // 0.1, so each sample gets one point; with 1000 samples on 500 columns, step is 1 and a column
    // takes about two samples. A single sample gets step = width, which ends the walk after column
    // 0.
    const double step =
        frameLength > 1 ? std::max(1.0, static_cast<double>(width - 1) / static_cast<double>(frameLength - 1))
                        : static_cast<double>(std::max(width, 1));
    points.reserve(points.size() + 2 * static_cast<size_t>(width) + 2);
    int previousIndex = -1;
    int previousY = -1;
    bool havePrevious = false;
    bool previousPending = false;
    QPoint previousPoint;
    // Must stay the same formula as the one for i in the main loop, or the spans asked for ahead
    // would not be the spans read later.
    const auto lastOf = [&](int column) { return std::clamp(NearestInt(column * step * spp), 0, frameLength - 1); };
    int aheadIndex = -1;  // the last sample of column - 1 + kPrefetchColumns
    // Asks for columns 0 to 6 up front; the main loop then asks for column 7 while it reduces
    // column 0, and so stays seven columns ahead.
    for (int column = 0; column < kPrefetchColumns - 1 && column * step < width; ++column) {
        const int i = lastOf(column);
        prefetch(i > aheadIndex ? aheadIndex + 1 : i, i);
        aheadIndex = i;
    }
    for (int column = 0;; ++column) {
        const double s = column * step;
        if (!(s < width)) break;
        if (const int ahead = column + kPrefetchColumns - 1; ahead * step < width) {
            const int i = lastOf(ahead);
            prefetch(i > aheadIndex ? aheadIndex + 1 : i, i);
            aheadIndex = i;
        }
        const int x = std::clamp(NearestInt(s), 0, width - 1);
        const int i = std::clamp(NearestInt(s * spp), 0, frameLength - 1);
        // Buckets join without gaps: each starts just after the previous one's last sample, so a
        // narrow spike between two columns is not lost. If rounding lands on the same sample
        // twice, the bucket is that one sample, so first <= last holds for every call.
        const int first = i > previousIndex ? previousIndex + 1 : i;
        previousIndex = i;

        double bucketMin = 0.0, bucketMax = 0.0;
        bucket(first, i, bucketMin, bucketMax);
        outMin = std::min(outMin, bucketMin);
        outMax = std::max(outMax, bucketMax);
        const double v = std::fabs(bucketMax) > std::fabs(bucketMin) ? bucketMax : bucketMin;

        const int y = RowOf(v, yMin, yMax, height);
        const QPoint point(plotRect.left + x, plotRect.top + y);
        // Rows 5, 5, 5, 7 in columns 0 to 3 give the points (0,5), (2,5), (3,7). The held-back end
        // of the flat run must go in before the new row, or the line would slope all the way from
        // column 0 to column 3.
        if (!havePrevious || y != previousY) {
            if (previousPending) points.push_back(previousPoint);
            points.push_back(point);
            previousPending = false;
        } else {
            previousPending = true;
        }
        havePrevious = true;
        previousY = y;
        previousPoint = point;
    }
    // A flat run that reaches the last column has no later change of row to push its end point.
    if (previousPending) points.push_back(previousPoint);
}

// The answer of HitTest over samples first..last, however they are held.
template <class Sample>
void HitSpan(int first, int last, double yMin, double yMax, int height, int& outIndex, double& outValue, int& outY,
             Sample sample)
{
    // For the samples 2, 5, 1, 4 the first two set new maxima, 1 sets a new minimum and 4 sets
    // neither, so the answer is 1 at index 2. NaN fails both comparisons and is passed over.
    double runningMax = -DBL_MAX;
    double runningMin = DBL_MAX;
    for (int i = first; i <= last; ++i) {
        const double value = sample(i);
        bool extreme = false;
        if (value > runningMax) {
            runningMax = value;
            extreme = true;
        } else if (value < runningMin) {
            runningMin = value;
            extreme = true;
        }
        if (extreme) {
            outValue = value;
            outY = RowOf(value, yMin, yMax, height);
            outIndex = i;
        }
    }
}

}  // namespace

// Call with the lock held. Swapping with an empty vector gives the memory back, which clear()
// would not. Pending samples and the frame length are left alone, and a caller that wants a view
// or an array stores it after this call, since both are emptied here.
void CWaveBuffer::DropSamples(Form form, double constant)
{
    std::vector<double>().swap(m_samples);
    m_view.reset();
    m_form = form;
    m_constant = constant;
    m_uniformity = Uniformity::Unknown;
}

// Tries again until a copy matches the state found after relocking. If another thread has
// meanwhile replaced the view by a constant or an array, the loop ends and the code below it deals
// with that form.
bool CWaveBuffer::MakeArray()
{
    while (m_form == Form::View) {
        const std::shared_ptr<const IWaveView> view = m_view;
        const int n = m_frameLength;
        std::vector<double> copy;
        {
            const CUnlockedScope unlocked(m_lock);
            try {
                // The zeros stand for samples past the window's count. The frame length is at
                // least 1 whenever there is a view, so an empty copy below can only mean that the
                // allocation failed.
                copy.assign(static_cast<size_t>(n), 0.0);
                view->Read([&](const WaveWindow& window) {
                    for (int i = 0; i < std::min(n, window.count); ++i) copy[static_cast<size_t>(i)] = window.Sample(i);
                });
            } catch (const std::bad_alloc&) {
                copy.clear();
            }
        }
        // The local reference keeps the old view alive, so a new one cannot have the same address
        // and pass for it. The length is compared as well, because the same view may have been set
        // again after a resize.
        if (m_view != view || m_frameLength != n) continue;  // changed meanwhile: take the new samples
        if (copy.empty()) {
            DropSamples(Form::Absent, 0.0);
            return false;
        }
        DropSamples(Form::Array, 0.0);
        m_samples = std::move(copy);
        return true;
    }
    if (m_form == Form::Constant) {
        const double value = m_constant;
        try {
            m_samples.assign(static_cast<size_t>(m_frameLength), value);
        } catch (const std::bad_alloc&) {
            // Without samples the wave takes in and draws nothing, as for a wave never sized.
            DropSamples(Form::Absent, 0.0);
            return false;
        }
        m_form = Form::Array;
    }
    return m_form == Form::Array;
}

void CWaveBuffer::AppendSamples(const double* data, int count)
{
    if (data == nullptr || count <= 0) return;
    CAutoBaseLock guard(m_lock);
    if (m_frameLength == 0 || m_form == Form::Absent) return;
    // Appended samples shift the ones shown: those need an array (a view's copy is made first,
    // with the lock released meanwhile, so nothing below is read before it).
    if (m_form != Form::Array && !MakeArray()) return;

    // Nothing waiting: work straight from the caller's data and skip the copy into Pending.
    const double* source = data;
    int n = count;
    // Samples can still wait here after whole frames were switched off, as SetWholeFrames leaves
    // them; they then go in ahead of the new ones.
    if (m_pending.GetAvailSize() != 0) {
        if (!m_pending.AppendBuffer(data, static_cast<uint32_t>(count) * sizeof(double))) return;
        source = reinterpret_cast<const double*>(m_pending.GetBuffer());
        n = static_cast<int>(m_pending.GetAvailSize() / sizeof(double));
    }
    int rest = 0;
    // With a frame of 100, 30 samples waiting and 250 new ones, n is 280: rest becomes 80, n
    // becomes 200, and samples 100 to 199 of the source are shown. With fewer than 100 in total n
    // becomes 0, and the copies below change nothing.
    if (m_wholeFrames) {
        rest = n % m_frameLength;
        n -= rest;
    }

    double* samples = m_samples.data();
    m_uniformity = Uniformity::Unknown;
    if (n < m_frameLength) {
        // The two ranges may overlap, hence memmove. With a frame of 100 and n = 30, samples 30 to
        // 99 move to 0 to 69 and the new ones fill 70 to 99.
        std::memmove(samples, samples + n, static_cast<size_t>(m_frameLength - n) * sizeof(double));
        std::memcpy(samples + (m_frameLength - n), source, static_cast<size_t>(n) * sizeof(double));
    } else {
        std::memcpy(samples, source + (n - m_frameLength), static_cast<size_t>(m_frameLength) * sizeof(double));
    }

    // Pending may be changed only now, after the copy above, because source can point into it.
    if (source == data) {
        m_pending.Clear();
        if (rest > 0) m_pending.AppendBuffer(data + n, static_cast<uint32_t>(rest) * sizeof(double));
    } else {
        m_pending.Consume(static_cast<uint32_t>(n) * sizeof(double));
    }
}

void CWaveBuffer::BuildPolyline(const WaveRect& plotRect, double yMin, double yMax, std::vector<QPoint>& points,
                                double& outMin, double& outMax)
{
    CAutoBaseLock guard(m_lock);
    outMin = 0.0;
    outMax = 0.0;
    // Copied because SetFrameLength may change the member while a view is read unlocked; the whole
    // walk must map columns with one length.
    const int frameLength = m_frameLength;
    if (frameLength == 0 || m_form == Form::Absent) return;
    if (m_form == Form::View) {
        const std::shared_ptr<const IWaveView> view = m_view;
        const CUnlockedScope unlocked(m_lock);
        view->Read([&](const WaveWindow& window) {
            WalkColumns(plotRect, yMin, yMax, frameLength, points, outMin, outMax,
                        [&window](int first, int last, double& mn, double& mx) {
                            window.SpanMinMax(first, last, mn, mx);
                        },
                        [&window](int first, int last) { window.Prefetch(first, last); });
        });
        return;
    }
    // Every bucket of a flat wave holds its one value: the same polyline without the scans.
    double uniformValue = m_constant;
    // IsUniform runs only for an array here, and it overwrites uniformValue only when it returns
    // true.
    if (m_form == Form::Constant || IsUniform(uniformValue)) {
        WalkColumns(plotRect, yMin, yMax, frameLength, points, outMin, outMax,
                    [uniformValue](int, int, double& mn, double& mx) { mn = mx = uniformValue; });
        return;
    }
    const double* samples = m_samples.data();
    WalkColumns(plotRect, yMin, yMax, frameLength, points, outMin, outMax,
                [samples](int first, int last, double& mn, double& mx) {
                    SeriesMinMax(samples + first, last - first + 1, mn, mx);
                });
}

// Bits are compared, so 0.0 and -0.0 count as different. The result is kept in m_uniformity, so
// any code that writes to m_samples must set that back to Unknown, or a stale flat line would be
// drawn.
bool CWaveBuffer::IsUniform(double& value)
{
    if (m_uniformity == Uniformity::Unknown) {
        const double* samples = m_samples.data();
        const size_t count = m_samples.size();
        size_t i = 1;
        while (i < count && std::memcmp(samples + i, samples, sizeof(double)) == 0) ++i;
        // The comparison of samples[0] with itself fails for NaN, so a frame of equal NaNs counts
        // as Varied and goes through SeriesMinMax.
        m_uniformity = count > 0 && i == count && samples[0] == samples[0] ? Uniformity::Uniform : Uniformity::Varied;
    }
    if (m_uniformity != Uniformity::Uniform) return false;
    value = m_samples[0];
    return true;
}

bool CWaveBuffer::HitTest(const WaveRect& plotRect, double yMin, double yMax, int column, int& outIndex,
                          double& outValue, int& outY)
{
    CAutoBaseLock guard(m_lock);
    const int width = plotRect.Width();
    const int frameLength = m_frameLength;
    if (frameLength == 0 || m_form == Form::Absent || column < 0 || column >= width) return false;

    const double spp = SamplesPerPixel(frameLength, width);
    // With 1000 samples on 500 columns spp is about 2.002, so column 10 searches from 9 * spp to
    // 11 * spp, samples 18 to 22. At the plot's edges the neighbouring column is limited to one
    // that exists.
    const int first = std::clamp(NearestInt(std::max(column - 1, 0) * spp), 0, frameLength - 1);
    const int last = std::clamp(NearestInt(std::min(column + 1, width - 1) * spp), 0, frameLength - 1);
    const int height = plotRect.Height();
    switch (m_form) {
    case Form::View: {
        const std::shared_ptr<const IWaveView> view = m_view;
        const CUnlockedScope unlocked(m_lock);
        view->Read([&](const WaveWindow& window) {
            HitSpan(first, last, yMin, yMax, height, outIndex, outValue, outY,
                    [&window](int i) { return window.Sample(i); });
        });
        break;
    }
    case Form::Constant:
        HitSpan(first, last, yMin, yMax, height, outIndex, outValue, outY, [this](int) { return m_constant; });
        break;
    default:
        HitSpan(first, last, yMin, yMax, height, outIndex, outValue, outY, [this](int i) { return m_samples[i]; });
        break;
    }
    return true;
}

void CWaveBuffer::SetFrameLength(int n)
{
    // The floor of 1 means that a length of 0 marks a wave that was never sized, which other
    // methods test for, and that an array is never empty.
    n = std::max(n, 1);
    CAutoBaseLock guard(m_lock);
    // A new buffer's zeros are one repeated value: no array until samples arrive.
    if (n != m_frameLength || m_form == Form::Absent) DropSamples(Form::Constant, 0.0);
    m_frameLength = n;
    m_uniformity = Uniformity::Unknown;
    m_pending.Clear();
}

void CWaveBuffer::SetWholeFrames(int flag)
{
    CAutoBaseLock guard(m_lock);
    m_wholeFrames = flag;
}

void CWaveBuffer::Clear()
{
    CAutoBaseLock guard(m_lock);
    // An absent wave stays absent, be it never sized or left without memory for its array.
    if (m_form != Form::Absent) DropSamples(Form::Constant, 0.0);
    m_pending.Clear();
}

void CWaveBuffer::SetConstant(double value)
{
    CAutoBaseLock guard(m_lock);
    // Tests the length, not the form, so a sized wave that lost its samples to a failed allocation
    // becomes usable again.
    if (m_frameLength == 0) return;
    DropSamples(Form::Constant, value);
    m_pending.Clear();
}

void CWaveBuffer::SetView(std::shared_ptr<const IWaveView> view)
{
    CAutoBaseLock guard(m_lock);
    if (m_frameLength == 0) return;
    DropSamples(view ? Form::View : Form::Constant, 0.0);
    m_view = std::move(view);
    m_pending.Clear();
}

int CWaveBuffer::GetFrameLength()
{
    CAutoBaseLock guard(m_lock);
    return m_frameLength;
}

int CWaveBuffer::GetWholeFrames()
{
    CAutoBaseLock guard(m_lock);
    return m_wholeFrames;
}

std::vector<double> CWaveBuffer::GetSamples()
{
    CAutoBaseLock guard(m_lock);
    switch (m_form) {
    case Form::Absent: return {};
    case Form::Constant: return std::vector<double>(static_cast<size_t>(m_frameLength), m_constant);
    case Form::Array: return m_samples;
    case Form::View: break;
    }
    // The result describes the wave as it was at the call. Nothing is written back, so a change
    // during the unlocked read needs no second try, unlike in MakeArray.
    const std::shared_ptr<const IWaveView> view = m_view;
    std::vector<double> samples(static_cast<size_t>(m_frameLength), 0.0);
    const CUnlockedScope unlocked(m_lock);
    view->Read([&](const WaveWindow& window) {
        for (int i = 0; i < std::min(int(samples.size()), window.count); ++i)
            samples[static_cast<size_t>(i)] = window.Sample(i);
    });
    return samples;
}

int CWaveBuffer::GetPendingCount()
{
    CAutoBaseLock guard(m_lock);
    return static_cast<int>(m_pending.GetAvailSize() / sizeof(double));
}

bool CWaveBuffer::GetLatest(double& value)
{
    CAutoBaseLock guard(m_lock);
    switch (m_form) {
    case Form::Absent: return false;
    case Form::Constant: value = m_constant; return true;
    case Form::Array: value = m_samples.back(); return true;
    case Form::View: break;
    }
    const std::shared_ptr<const IWaveView> view = m_view;
    // The newest sample is the frame's last position, not the window's: with a frame of 100 and a
    // window of 60 samples the value is 0.0, as GetSamples would show it.
    const int last = m_frameLength - 1;
    const CUnlockedScope unlocked(m_lock);
    view->Read([&](const WaveWindow& window) { value = last < window.count ? window.Sample(last) : 0.0; });
    return true;
}
