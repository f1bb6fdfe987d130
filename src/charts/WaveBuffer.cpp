#include "WaveBuffer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Smallest and largest of count (>= 1) samples. This loop is the whole cost of a long wave
// (two waves of 604,800 samples per paint on the capture page), so it runs two lanes wide on
// SSE2 with independent accumulators; NaN samples are passed over.
void BucketMinMax(const double* p, int count, double& outMin, double& outMax)
{
    int j = 0;
#if defined(__SSE2__)
    if (count >= 8) {
        __m128d mn0 = _mm_set1_pd(p[0]), mn1 = mn0, mx0 = mn0, mx1 = mn0;
        for (; j + 4 <= count; j += 4) {
            const __m128d a = _mm_loadu_pd(p + j), b = _mm_loadu_pd(p + j + 2);
            mn0 = _mm_min_pd(a, mn0);
            mx0 = _mm_max_pd(a, mx0);
            mn1 = _mm_min_pd(b, mn1);
            mx1 = _mm_max_pd(b, mx1);
        }
        const __m128d mn = _mm_min_pd(mn0, mn1), mx = _mm_max_pd(mx0, mx1);
        outMin = std::min(_mm_cvtsd_f64(mn), _mm_cvtsd_f64(_mm_unpackhi_pd(mn, mn)));
        outMax = std::max(_mm_cvtsd_f64(mx), _mm_cvtsd_f64(_mm_unpackhi_pd(mx, mx)));
    } else
#endif
    {
        outMin = outMax = p[0];
        j = 1;
    }
    for (; j < count; ++j) {
        outMin = p[j] < outMin ? p[j] : outMin;
        outMax = p[j] > outMax ? p[j] : outMax;
    }
}

// Samples per pixel column; 0 for a one-column plot so that every column maps to sample 0.
double SamplesPerPixel(int frameLength, int width)
{
    return width > 1 ? static_cast<double>(frameLength - 1) / static_cast<double>(width - 1) : 0.0;
}

int RowOf(double v, double yMin, double yMax, int height)
{
    const double h = height;
    const int y = NearestInt(h + h * yMin / (yMax - yMin) - h * v / (yMax - yMin));
    return y < 0 ? 0 : std::min(y, height - 1);
}

}  // namespace

void CWaveBuffer::AppendSamples(const double* data, int count)
{
    if (data == nullptr || count <= 0) return;
    CAutoBaseLock guard(m_lock);
    if (m_frameLength == 0 || m_samples.empty()) return;

    // Nothing waiting: work straight from the caller's data and skip the copy into Pending.
    const double* source = data;
    int n = count;
    if (m_pending.GetAvailSize() != 0) {
        if (!m_pending.AppendBuffer(data, static_cast<uint32_t>(count) * sizeof(double))) return;
        source = reinterpret_cast<const double*>(m_pending.GetBuffer());
        n = static_cast<int>(m_pending.GetAvailSize() / sizeof(double));
    }
    int rest = 0;
    if (m_wholeFrames) {
        rest = n % m_frameLength;
        n -= rest;
    }

    double* samples = m_samples.data();
    m_uniformity = Uniformity::Unknown;
    if (n < m_frameLength) {
        std::memmove(samples, samples + n, static_cast<size_t>(m_frameLength - n) * sizeof(double));
        std::memcpy(samples + (m_frameLength - n), source, static_cast<size_t>(n) * sizeof(double));
    } else {
        std::memcpy(samples, source + (n - m_frameLength), static_cast<size_t>(m_frameLength) * sizeof(double));
    }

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
    if (m_samples.empty()) return;
    outMin = DBL_MAX;
    outMax = -DBL_MAX;

    const int width = plotRect.Width();
    const int height = plotRect.Height();
    const int frameLength = m_frameLength;
    const double* samples = m_samples.data();
    const double spp = SamplesPerPixel(frameLength, width);
    const double step =
        frameLength > 1 ? std::max(1.0, static_cast<double>(width - 1) / static_cast<double>(frameLength - 1))
                        : static_cast<double>(std::max(width, 1));
    if (width <= 0 || height <= 0) {
        BucketMinMax(samples, frameLength, outMin, outMax);
        return;
    }

    // Every bucket of a flat wave holds its one value: the same polyline without the scans.
    double uniformValue = 0.0;
    const bool uniform = IsUniform(uniformValue);
    points.reserve(points.size() + 2 * static_cast<size_t>(width) + 2);
    int previousIndex = -1;
    int previousY = -1;
    bool havePrevious = false;
    bool previousPending = false;
    QPoint previousPoint;
    for (int column = 0;; ++column) {
        const double s = column * step;
        if (!(s < width)) break;
        const int x = std::clamp(NearestInt(s), 0, width - 1);
        const int i = std::clamp(NearestInt(s * spp), 0, frameLength - 1);
        const int first = i > previousIndex ? previousIndex + 1 : i;
        previousIndex = i;

        double bucketMin = uniformValue, bucketMax = uniformValue;
        if (!uniform) BucketMinMax(samples + first, i - first + 1, bucketMin, bucketMax);
        outMin = std::min(outMin, bucketMin);
        outMax = std::max(outMax, bucketMax);
        const double v = std::fabs(bucketMax) > std::fabs(bucketMin) ? bucketMax : bucketMin;

        const int y = RowOf(v, yMin, yMax, height);
        const QPoint point(plotRect.left + x, plotRect.top + y);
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
    if (previousPending) points.push_back(previousPoint);
}

bool CWaveBuffer::IsUniform(double& value)
{
    if (m_uniformity == Uniformity::Unknown) {
        const double* samples = m_samples.data();
        const size_t count = m_samples.size();
        size_t i = 1;
        while (i < count && std::memcmp(samples + i, samples, sizeof(double)) == 0) ++i;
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
    if (m_frameLength == 0 || m_samples.empty() || column < 0 || column >= width) return false;

    const double spp = SamplesPerPixel(m_frameLength, width);
    const int first = std::clamp(NearestInt(std::max(column - 1, 0) * spp), 0, m_frameLength - 1);
    const int last = std::clamp(NearestInt(std::min(column + 1, width - 1) * spp), 0, m_frameLength - 1);
    double runningMax = -DBL_MAX;
    double runningMin = DBL_MAX;
    for (int i = first; i <= last; ++i) {
        const double sample = m_samples[i];
        bool extreme = false;
        if (sample > runningMax) {
            runningMax = sample;
            extreme = true;
        } else if (sample < runningMin) {
            runningMin = sample;
            extreme = true;
        }
        if (extreme) {
            outValue = sample;
            outY = RowOf(sample, yMin, yMax, plotRect.Height());
            outIndex = i;
        }
    }
    return true;
}

void CWaveBuffer::SetFrameLength(int n)
{
    n = std::max(n, 1);
    CAutoBaseLock guard(m_lock);
    m_frameLength = n;
    m_uniformity = Uniformity::Unknown;
    if (static_cast<int>(m_samples.size()) != n) {
        std::vector<double>().swap(m_samples);
        try {
            m_samples.assign(static_cast<size_t>(n), 0.0);
        } catch (const std::bad_alloc&) {
            // Without samples the wave takes in and draws nothing, as for a wave never sized.
            std::vector<double>().swap(m_samples);
        }
    }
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
    std::fill(m_samples.begin(), m_samples.end(), 0.0);
    m_uniformity = Uniformity::Unknown;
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
    return m_samples;
}

int CWaveBuffer::GetPendingCount()
{
    CAutoBaseLock guard(m_lock);
    return static_cast<int>(m_pending.GetAvailSize() / sizeof(double));
}

bool CWaveBuffer::GetLatest(double& value)
{
    CAutoBaseLock guard(m_lock);
    if (m_samples.empty()) return false;
    value = m_samples.back();
    return true;
}
