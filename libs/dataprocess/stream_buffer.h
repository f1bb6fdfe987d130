#pragma once
// Stream bytes waiting for FetchDataBuffer. Fetch hands out the filled buffer itself and puts
// a recycled one in its place, so bytes are copied once, from the port into the buffer.
// Not locked: its owner guards it.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Korvel_DataProcess.h"

namespace korvel_link {

class StreamBuffer {
public:
    StreamBuffer();
    bool streaming() const { return m_streaming; }
    void setStreaming(bool on);  // either way the bytes so far are dropped
    // Appends while streaming; false when the bytes were dropped because nobody fetches.
    bool append(const uint8_t* data, size_t size);
    bool empty() const { return m_filling->empty(); }
    void clear() { m_filling->clear(); }
    // Moves the buffered bytes into block; false when there are none.
    bool handOut(DataBlock* block);
    bool takeBack(DataBlock* block);

private:
    std::unique_ptr<std::vector<uint8_t>> fresh();

    bool m_streaming = false;
    std::unique_ptr<std::vector<uint8_t>> m_filling;
    std::map<void*, std::unique_ptr<std::vector<uint8_t>>> m_handedOut;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_spare;
};

}  // namespace korvel_link
