/*
 * Collects stream bytes in one vector and lends that vector to a consumer as a DataBlock. handOut
 * moves it into m_handedOut and puts another in its place; takeBack finds it there by the block's
 * pReserved and keeps it for reuse. Bytes arriving while a block is out therefore go to a
 * different vector.
 */
#include "stream_buffer.h"

namespace korvel_link {
namespace {

// About a minute of the fastest report stream; a consumer further behind has stopped reading.
constexpr size_t kStreamLimit = 16 * 1024 * 1024;
constexpr size_t kSpareBuffers = 4;

}  // namespace

StreamBuffer::StreamBuffer() : m_filling(std::make_unique<std::vector<uint8_t>>()) {}

std::unique_ptr<std::vector<uint8_t>> StreamBuffer::fresh() {
    if (m_spare.empty()) return std::make_unique<std::vector<uint8_t>>();
    auto buffer = std::move(m_spare.back());
    m_spare.pop_back();
    return buffer;
}

void StreamBuffer::setStreaming(bool on) {
    m_streaming = on;
    m_filling->clear();
}

bool StreamBuffer::append(const uint8_t* data, size_t size) {
    if (!m_streaming || size == 0) return true;
    if (m_filling->size() + size > kStreamLimit) return false;
    m_filling->insert(m_filling->end(), data, data + size);
    return true;
}

// Moving the unique_ptr leaves the vector itself where it is, so pBuffer and pReserved stay valid
// until takeBack. kStreamLimit keeps the size well inside 32 bits.
bool StreamBuffer::handOut(DataBlock* block) {
    if (m_filling->empty()) return false;
    std::vector<uint8_t>* bytes = m_filling.get();
    block->pBuffer = bytes->data();
    block->nLength = uint32_t(bytes->size());
    block->pReserved = bytes;
    m_handedOut[bytes] = std::move(m_filling);
    m_filling = fresh();
    return true;
}

// An unknown or already returned block gives false and is left unchanged.
bool StreamBuffer::takeBack(DataBlock* block) {
    auto it = m_handedOut.find(block->pReserved);
    if (it == m_handedOut.end()) return false;
    std::unique_ptr<std::vector<uint8_t>> bytes = std::move(it->second);
    m_handedOut.erase(it);
    if (m_spare.size() < kSpareBuffers) {
        bytes->clear();
        // clear() keeps the capacity, so a buffer grown past 1 MiB is asked to release it before
        // it joins the spares.
        if (bytes->capacity() > 1024 * 1024) bytes->shrink_to_fit();
        m_spare.push_back(std::move(bytes));
    }
    *block = DataBlock{};
    return true;
}

}  // namespace korvel_link
