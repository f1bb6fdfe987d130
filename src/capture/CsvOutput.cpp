#include "CsvOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "VectorCode.h"
#if QUENTA_VECTOR_SSE2
#include <emmintrin.h>
#endif

namespace {

// Below this magnitude, scaled by at most 10^3, a product stays under 10^12, where its rounding
// error (under 10^-4) lies far inside the margin the shortcut keeps around a half.
constexpr double kShortcutLimit = 1e9;
constexpr double kHalfMargin = 1e-3;

// 0 to 999 as text, little-endian in a word: per number its digits without leading zeros followed
// by a point, and their count with the point; and "000" to "999" for the digits after the point.
struct DigitTables {
    uint32_t whole[1000];
    uint8_t wholeLength[1000];
    uint32_t padded[1000];
    constexpr DigitTables() : whole(), wholeLength(), padded() {
        for (int i = 0; i < 1000; ++i) {
            const uint32_t digits[3] = {uint32_t('0' + i / 100), uint32_t('0' + i / 10 % 10), uint32_t('0' + i % 10)};
            const int length = i < 10 ? 1 : i < 100 ? 2 : 3;
            for (int d = 0; d < length; ++d) whole[i] |= digits[3 - length + d] << (8 * d);
            whole[i] |= uint32_t('.') << (8 * length);
            wholeLength[i] = uint8_t(length);
            for (int d = 0; d < 3; ++d) padded[i] |= digits[d] << (8 * d);
        }
    }
};
constexpr DigitTables kDigits;

constexpr double kScales[] = {1, 10, 100, 1000};

// units / 10^Decimals with Decimals digits after the point, as printf prints it. May write up to 8
// bytes past the text, within kFixedTextMax.
template <int Decimals>
[[gnu::always_inline]] inline char* WriteUnits(char* out, uint64_t units) {
    constexpr uint64_t scale = uint64_t(kScales[Decimals]);
    const uint64_t whole = units / scale;
    if (whole < 1000) {
        // One word: the digits, the point and those after it.
        const unsigned length = kDigits.wholeLength[whole];
        uint64_t word = kDigits.whole[whole];
        if constexpr (Decimals > 0)
            word |= uint64_t(kDigits.padded[units % scale] >> (8 * (3 - Decimals))) << (8 * (length + 1));
        std::memcpy(out, &word, 8);
        return out + length + (Decimals > 0 ? 1 + Decimals : 0);
    }
    out = std::to_chars(out, out + 24, whole).ptr;
    if constexpr (Decimals > 0) {
        *out++ = '.';
        const uint32_t part = kDigits.padded[units % scale] >> (8 * (3 - Decimals));
        std::memcpy(out, &part, 4);
        out += Decimals;
    }
    return out;
}

// The magnitude of value in units of 10^-Decimals, rounded to nearest; false when that rounding
// could differ from the exact value's (close to a half, too large, not a number).
template <int Decimals>
[[gnu::always_inline]] inline bool ShortcutUnits(double value, uint64_t& units) {
    const double magnitude = std::fabs(value);
    const bool inRange = magnitude < kShortcutLimit;
    const double scaled = (inRange ? magnitude : 0.0) * kScales[Decimals];
    const int64_t whole = int64_t(scaled);  // truncation: the floor of a positive value
    const double fraction = scaled - double(whole);
    units = uint64_t(whole + (fraction > 0.5 ? 1 : 0));
    return inRange && std::fabs(fraction - 0.5) > kHalfMargin;
}

template <int Decimals>
char* FormatFixedShort(char* out, double value) {
    uint64_t units = 0;
    if (!ShortcutUnits<Decimals>(value, units))
        return std::to_chars(out, out + kFixedTextMax, value, std::chars_format::fixed, Decimals).ptr;
    if (std::signbit(value)) *out++ = '-';  // printf keeps the sign of -0.001 and of -0.0
    return WriteUnits<Decimals>(out, units);
}

constexpr size_t kListSlice = 64;

// Units of values[0..count) (count <= kListSlice); bit i of the result set where value i needs the
// exact formatting.
template <int Decimals>
uint64_t ListUnits(const double* values, size_t count, uint64_t* units) {
    uint64_t exact = 0;
    size_t i = 0;
#if QUENTA_VECTOR_SSE2
    // Two at a time: adding 2^52 leaves the nearest integer in the low bits of the mantissa.
    const __m128d magic = _mm_set1_pd(4503599627370496.0);
    const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d limit = _mm_set1_pd(kShortcutLimit), scale = _mm_set1_pd(kScales[Decimals]);
    const __m128d nearHalf = _mm_set1_pd(0.5 - kHalfMargin);
    for (; i + 2 <= count; i += 2) {
        const __m128d magnitude = _mm_and_pd(_mm_loadu_pd(values + i), magnitudeMask);
        const __m128d inRange = _mm_cmplt_pd(magnitude, limit);
        const __m128d scaled = _mm_mul_pd(_mm_and_pd(magnitude, inRange), scale);
        const __m128d shifted = _mm_add_pd(scaled, magic);
        const __m128d offset = _mm_and_pd(_mm_sub_pd(scaled, _mm_sub_pd(shifted, magic)), magnitudeMask);
        const __m128d good = _mm_and_pd(inRange, _mm_cmplt_pd(offset, nearHalf));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i),
                         _mm_sub_epi64(_mm_castpd_si128(shifted), _mm_castpd_si128(magic)));
        exact |= uint64_t(~_mm_movemask_pd(good) & 3) << i;
    }
#endif
    for (; i < count; ++i) exact |= uint64_t(!ShortcutUnits<Decimals>(values[i], units[i])) << i;
    return exact;
}

// The values in two passes, first every value's units, then the text: written value by value, each
// value's place would wait for the whole float computation of the one before it.
template <int Decimals>
char* FormatFixedList(char* out, const double* values, size_t count, char separator) {
    uint64_t units[kListSlice];
    const uint64_t exact = ListUnits<Decimals>(values, count, units);
    for (size_t i = 0; i < count; ++i) {
        *out++ = separator;
        if (exact != 0 && (exact >> i & 1) != 0) {
            out = std::to_chars(out, out + kFixedTextMax, values[i], std::chars_format::fixed, Decimals).ptr;
            continue;
        }
        *out = '-';  // printf keeps the sign of -0.001 and of -0.0
        out += std::signbit(values[i]) ? 1 : 0;
        out = WriteUnits<Decimals>(out, units[i]);
    }
    return out;
}

}  // namespace

char* FormatFixed(char* out, double value, int decimals) {
    switch (decimals) {
    case 0: return FormatFixedShort<0>(out, value);
    case 1: return FormatFixedShort<1>(out, value);
    case 2: return FormatFixedShort<2>(out, value);
    case 3: return FormatFixedShort<3>(out, value);
    default: return std::to_chars(out, out + kFixedTextMax, value, std::chars_format::fixed, decimals).ptr;
    }
}

CCsvOutput::CCsvOutput(std::FILE* stream)
    : m_stream(stream), m_buffers{std::make_unique<char[]>(kBufferBytes), std::make_unique<char[]>(kBufferBytes)} {
    m_buffer = m_buffers[0].get();
}

CCsvOutput::~CCsvOutput() {
    Drain();
    AwaitWritten();
    if (m_writer.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopWriter = true;
        }
        m_changed.notify_all();
        m_writer.join();
    }
}

void CCsvOutput::Text(std::string_view text) {
    while (!text.empty()) {
        if (m_used == kBufferBytes) Drain();
        const size_t n = std::min(text.size(), kBufferBytes - m_used);
        std::memcpy(m_buffer + m_used, text.data(), n);
        m_used += n;
        text.remove_prefix(n);
    }
}

void CCsvOutput::Unsigned(uint64_t value) {
    char* at = Room(24);
    m_used = size_t(std::to_chars(at, at + 24, value).ptr - m_buffer);
}

void CCsvOutput::Fixed(double value, int decimals) {
    char* at = Room(kFixedTextMax);
    m_used = size_t(FormatFixed(at, value, decimals) - m_buffer);
}

void CCsvOutput::FixedList(const double* values, size_t count, int decimals, char separator) {
    if (decimals < 0 || decimals > 3) {
        for (size_t i = 0; i < count; ++i) {
            Char(separator);
            Fixed(values[i], decimals);
        }
        return;
    }
    while (count > 0) {
        const size_t n = std::min(count, kListSlice);
        char* at = Room(n * (kFixedTextMax + 1));  // the longest text of each value and its separator
        switch (decimals) {
        case 0: at = FormatFixedList<0>(at, values, n, separator); break;
        case 1: at = FormatFixedList<1>(at, values, n, separator); break;
        case 2: at = FormatFixedList<2>(at, values, n, separator); break;
        default: at = FormatFixedList<3>(at, values, n, separator); break;
        }
        m_used = size_t(at - m_buffer);
        values += n;
        count -= n;
    }
}

void CCsvOutput::Drain() {
    if (m_used == 0) return;
    if (m_stream == nullptr) {
        m_kept.append(m_buffer, m_used);
        m_used = 0;
        return;
    }
    if (!m_writer.joinable()) {
        try {
            m_writer = std::thread([this] { WriterLoop(); });
        } catch (const std::system_error&) {
            // Without a helper every buffer is written here.
        }
    }
    if (!m_writer.joinable()) {
        if (m_ok.load(std::memory_order_relaxed) && std::fwrite(m_buffer, 1, m_used, m_stream) != m_used)
            m_ok.store(false, std::memory_order_relaxed);
        m_used = 0;
        return;
    }
    AwaitWritten();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_handed = m_buffer;
        m_handedBytes = m_used;
    }
    m_changed.notify_all();
    m_buffer = m_buffer == m_buffers[0].get() ? m_buffers[1].get() : m_buffers[0].get();
    m_used = 0;
}

void CCsvOutput::AwaitWritten() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_handed == nullptr; });
}

void CCsvOutput::WriterLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_handed != nullptr || m_stopWriter; });
        if (m_handed == nullptr) return;
        const char* data = m_handed;
        const size_t bytes = m_handedBytes;
        lock.unlock();
        if (m_ok.load(std::memory_order_relaxed) && std::fwrite(data, 1, bytes, m_stream) != bytes)
            m_ok.store(false, std::memory_order_relaxed);
        lock.lock();
        m_handed = nullptr;
        m_changed.notify_all();
    }
}

bool CCsvOutput::Flush() {
    Drain();
    AwaitWritten();
    if (m_stream != nullptr && std::fflush(m_stream) != 0) m_ok.store(false, std::memory_order_relaxed);
    return Ok();
}

void CCsvOutput::TakeText(std::string& text) {
    text.assign(m_kept);
    text.append(m_buffer, m_used);
    m_kept.clear();
    m_used = 0;
}
