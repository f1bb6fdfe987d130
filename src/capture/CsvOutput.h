#pragma once
// Text for CSV files built in large buffers and handed to the stream in big writes, by a helper
// thread while the next buffer fills: numbers are formatted with std::to_chars (or an exact
// shortcut), never through printf, yet they read exactly as printf's "%.<d>f" and "%u" print them.
// One thread uses an output; the stream is left alone by others until Flush has returned.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// Writes value into out as printf("%.*f", decimals, value) does in the C locale; returns the end
// of the text. out must hold kFixedTextMax bytes (bytes past the text may change). decimals 0..9.
inline constexpr size_t kFixedTextMax = 330;  // the longest double, 309 digits, plus sign and decimals
char* FormatFixed(char* out, double value, int decimals);

class CCsvOutput {
public:
    // Bytes collected before they go to the stream.
    static constexpr size_t kBufferBytes = 1 << 20;

    explicit CCsvOutput(std::FILE* stream);
    // Text kept in memory, for TakeText; nothing is written anywhere.
    CCsvOutput() : CCsvOutput(nullptr) {}
    // Hands over what is left (its result is then lost: call Flush to see it); after a Flush with
    // nothing written since, the stream is not touched again and may already be closed.
    ~CCsvOutput();
    CCsvOutput(const CCsvOutput&) = delete;
    CCsvOutput& operator=(const CCsvOutput&) = delete;

    void Text(std::string_view text);
    void Char(char c) {
        if (m_used == kBufferBytes) Drain();
        m_buffer[m_used++] = c;
    }
    void Unsigned(uint64_t value);
    void Fixed(double value, int decimals);
    // Each value after a separator, as Char(separator) and Fixed would write them, only faster.
    void FixedList(const double* values, size_t count, int decimals, char separator);

    // Hands everything to the stream and flushes it; false once any write has failed.
    bool Flush();
    // Kept in memory: the text so far replaces text's content, and the output starts empty again.
    void TakeText(std::string& text);
    // No write has failed so far; a failed write drops all text after it. A failure shows here
    // once the buffer holding it has been written.
    bool Ok() const { return m_ok.load(std::memory_order_relaxed); }

private:
    // Room for at least n more bytes (n <= kBufferBytes).
    char* Room(size_t n) {
        if (kBufferBytes - m_used < n) Drain();
        return m_buffer + m_used;
    }
    // The filled buffer goes to the helper (or is written at once without one); the next fills.
    void Drain();
    // Until the helper has written what it was given.
    void AwaitWritten();
    void WriterLoop();

    std::FILE* m_stream;
    std::unique_ptr<char[]> m_buffers[2];
    char* m_buffer;  // the one filling
    size_t m_used = 0;
    std::atomic<bool> m_ok{true};
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const char* m_handed = nullptr;  // guarded: the buffer the helper is to write, or null
    size_t m_handedBytes = 0;
    bool m_stopWriter = false;
    std::string m_kept;  // without a stream: the buffers filled so far
};
