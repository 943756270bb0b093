#pragma once

#include <cstdint>
#include <vector>

namespace Util {

// First-in first-out buffer of interleaved sample frames (channels x bytesPerSample bytes each). Data
// moves only when a write does not fit, and then only the unread frames. One thread at a time; Write
// may allocate (growth), Read never does.
class InterleavedFrameBuffer {
public:
    InterleavedFrameBuffer() : buffer(4096) {}

    void Write(const void* frames, uint32_t frameCount);
    // Copies at most `maxFrames` frames; returns how many.
    uint32_t Read(void* destination, uint32_t maxFrames);
    uint32_t GetAvailableFrames() const;

    uint32_t channels = 2;
    uint32_t bytesPerSample = 2;
    uint32_t readOffset = 0;
    uint32_t writeOffset = 0;
    std::vector<uint8_t> buffer;

private:
    uint32_t FrameSize() const { return channels * bytesPerSample; }
};

} // namespace Util
