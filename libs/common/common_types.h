#pragma once
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using CBaseStringA = std::string;
using CBaseStringW = std::string;  // UTF-8 as well: one text form throughout

// Growable byte buffer. "Avail" is the count of valid bytes; "size" the capacity.
class CBaseBuffer {
public:
    CBaseBuffer() = default;
    uint8_t* GetBuffer() { return m_data.data(); }
    const uint8_t* GetBuffer() const { return m_data.data(); }
    uint32_t GetAvailSize() const { return m_avail; }
    uint32_t GetBufferSize() const { return static_cast<uint32_t>(m_data.size()); }
    // Grows (never shrinks) the capacity; keeps the valid bytes.
    bool SetBufferSize(uint32_t size);
    // Sets the valid count; false when it exceeds the capacity.
    bool SetAvailSize(uint32_t avail);
    bool AppendBuffer(const void* data, uint32_t length);
    // Replaces the contents with the given bytes (data may point into this buffer).
    bool SetBuffer(const void* data, uint32_t length);
    // Drops the first count valid bytes.
    void Consume(uint32_t count);
    void Clear() { m_avail = 0; }

private:
    std::vector<uint8_t> m_data;
    uint32_t m_avail = 0;
};

class CBaseLock {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

class CAutoBaseLock {
public:
    explicit CAutoBaseLock(CBaseLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CAutoBaseLock() { m_lock.Unlock(); }
    CAutoBaseLock(const CAutoBaseLock&) = delete;
    CAutoBaseLock& operator=(const CAutoBaseLock&) = delete;

private:
    CBaseLock& m_lock;
};

// List of owned texts, as the enumeration and file-list functions fill them.
using CPtrListCtrl = std::vector<std::string>;
using CPtrArrayCtrl = std::vector<std::string>;
