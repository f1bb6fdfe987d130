#pragma once
// Little-endian fields of frames, payloads and files, read and written through one reader and one
// writer that cannot run past their buffer. A read past the end gives 0 and a write past the end
// writes nothing; either marks the reader or writer failed, and every later one fails too, so a
// caller checks Ok() once after a group of fields.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

template <class T>
constexpr T ByteSwapped(T v) {
    T swapped = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        swapped = T((swapped << 8) | (v & 0xFF));
        v = T(v >> 8);
    }
    return swapped;
}

// The loads and stores underneath, unchecked: for the reader and writer, and for the inner loops
// of the frame scanner and the dB conversion, which check the length of the whole frame first.
template <class T>
inline T LoadLe(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = ByteSwapped(v);
    return v;
}
inline uint16_t LoadLe16(const uint8_t* p) { return LoadLe<uint16_t>(p); }
inline uint32_t LoadLe32(const uint8_t* p) { return LoadLe<uint32_t>(p); }

template <class T>
inline void StoreLe(uint8_t* p, T v) {
    if constexpr (std::endian::native == std::endian::big) v = ByteSwapped(v);
    std::memcpy(p, &v, sizeof v);
}

class LeReader {
public:
    LeReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    explicit LeReader(std::span<const uint8_t> bytes) : LeReader(bytes.data(), bytes.size()) {}

    // Fields at the cursor, which moves past them.
    uint8_t U8() { return Next<uint8_t>(); }
    uint16_t U16() { return Next<uint16_t>(); }
    uint32_t U32() { return Next<uint32_t>(); }
    int32_t I32() { return static_cast<int32_t>(Next<uint32_t>()); }
    // count signed 32-bit values into out; all or none (out untouched then).
    bool I32Array(int32_t* out, size_t count) {
        if (!Fits(m_at, 4 * count)) return false;
        std::memcpy(out, m_data + m_at, 4 * count);
        if constexpr (std::endian::native == std::endian::big) {
            for (size_t i = 0; i < count; ++i)
                out[i] = static_cast<int32_t>(ByteSwapped(static_cast<uint32_t>(out[i])));
        }
        m_at += 4 * count;
        return true;
    }
    // count bytes in place (nullptr when fewer are left).
    const uint8_t* Bytes(size_t count) {
        if (!Fits(m_at, count)) return nullptr;
        const uint8_t* at = m_data + m_at;
        m_at += count;
        return at;
    }
    void Skip(size_t count) { Bytes(count); }

    // Fields at an offset from the start; the cursor stays.
    uint16_t U16At(size_t offset) { return At<uint16_t>(offset); }
    uint32_t U32At(size_t offset) { return At<uint32_t>(offset); }
    uint64_t U64At(size_t offset) { return At<uint64_t>(offset); }

    bool Ok() const { return !m_failed; }
    size_t Position() const { return m_at; }
    size_t Remaining() const { return m_size - m_at; }
    size_t Size() const { return m_size; }

private:
    bool Fits(size_t offset, size_t count) {
        if (!m_failed && offset <= m_size && count <= m_size - offset) return true;
        m_failed = true;
        return false;
    }
    template <class T>
    T At(size_t offset) {
        return Fits(offset, sizeof(T)) ? LoadLe<T>(m_data + offset) : T{0};
    }
    template <class T>
    T Next() {
        const T v = At<T>(m_at);
        if (!m_failed) m_at += sizeof(T);
        return v;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_failed = false;
};

// Writes into a buffer of fixed size from its start, or appends to a vector.
class LeWriter {
public:
    LeWriter(uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    explicit LeWriter(std::span<uint8_t> bytes) : LeWriter(bytes.data(), bytes.size()) {}
    explicit LeWriter(std::vector<uint8_t>& grow) : m_grow(&grow) {}

    void U8(uint8_t v) { Put(v); }
    void U16(uint16_t v) { Put(v); }
    void U32(uint32_t v) { Put(v); }
    void I32(int32_t v) { Put(static_cast<uint32_t>(v)); }
    void Bytes(const uint8_t* bytes, size_t count) {
        if (count == 0) return;
        if (!bytes) {
            m_failed = true;
            return;
        }
        if (uint8_t* at = Room(count)) std::memcpy(at, bytes, count);
    }
    template <size_t N>
    void Bytes(const uint8_t (&bytes)[N]) { Bytes(bytes, N); }
    void Fill(uint8_t value, size_t count) {
        if (uint8_t* at = Room(count)) std::memset(at, value, count);
    }

    bool Ok() const { return !m_failed; }
    size_t Position() const { return m_grow ? m_grow->size() : m_at; }

private:
    uint8_t* Room(size_t count) {
        if (m_grow) {
            m_grow->resize(m_grow->size() + count);
            return m_grow->data() + m_grow->size() - count;
        }
        if (m_failed || count > m_size - m_at) {
            m_failed = true;
            return nullptr;
        }
        uint8_t* at = m_data + m_at;
        m_at += count;
        return at;
    }
    template <class T>
    void Put(T v) {
        if (uint8_t* at = Room(sizeof v)) StoreLe(at, v);
    }

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_at = 0;
    std::vector<uint8_t>* m_grow = nullptr;
    bool m_failed = false;
};
