/*
 * A growable byte buffer that keeps its storage size apart from the count of valid bytes, m_avail,
 * which never exceeds it. Shrinking the content leaves the storage allocated for reuse.
 */
#include "common_types.h"
#include <algorithm>

bool CBaseBuffer::SetBufferSize(uint32_t size) {
    if (size > m_data.size())
        m_data.resize(size);
    return true;
}

bool CBaseBuffer::SetAvailSize(uint32_t avail) {
    if (avail > m_data.size())
        return false;
    m_avail = avail;
    return true;
}

bool CBaseBuffer::AppendBuffer(const void* data, uint32_t length) {
    if (length == 0)
        return true;
    if (!data)
        return false;
    // Summed in 64 bits, since a 32-bit sum could wrap and pass the size check.
    const uint64_t needed = uint64_t(m_avail) + length;
    if (needed > UINT32_MAX)
        return false;
    if (needed > m_data.size()) {
        // Geometric growth keeps appending amortised O(1); data may point into our own storage.
        const uint8_t* src = static_cast<const uint8_t*>(data);
        // The resize may move the storage, so a source inside it is remembered as an offset and
        // pointed to again afterwards. With 8 bytes stored, 6 valid and 4 to append, the storage
        // grows to 16.
        const bool inside = src >= m_data.data() && src < m_data.data() + m_data.size();
        const size_t offset = inside ? size_t(src - m_data.data()) : 0;
        m_data.resize(std::max<uint64_t>(needed, m_data.size() * 2));
        if (inside)
            data = m_data.data() + offset;
    }
    std::memmove(m_data.data() + m_avail, data, length);
    m_avail += length;
    return true;
}

bool CBaseBuffer::SetBuffer(const void* data, uint32_t length) {
    if (length == 0) {
        m_avail = 0;
        return true;
    }
    if (!data)
        return false;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // Source and destination may overlap here, which memmove allows and memcpy does not.
    if (src >= m_data.data() && src < m_data.data() + m_data.size()) {
        std::memmove(m_data.data(), src, length);  // a tail of our own contents moving to the front
    } else {
        if (length > m_data.size())
            m_data.resize(length);
        std::memcpy(m_data.data(), src, length);
    }
    m_avail = length;
    return true;
}

// Moves the remaining bytes to the front; a count beyond the content just empties it.
void CBaseBuffer::Consume(uint32_t count) {
    if (count >= m_avail) {
        m_avail = 0;
        return;
    }
    std::memmove(m_data.data(), m_data.data() + count, m_avail - count);
    m_avail -= count;
}
