#include "XqBase/Util/InterleavedFrameBuffer.h"

#include <cstring>

namespace Util {

void InterleavedFrameBuffer::Write(const void* frames, uint32_t frameCount)
{
    const std::size_t frameSize = FrameSize();
    if (frameSize == 0 || frameCount == 0) {
        return;
    }
    const std::size_t bytes = frameSize * frameCount;
    if (writeOffset + bytes >= buffer.size()) {
        const std::size_t unread = (writeOffset - readOffset) / frameSize;
        std::memmove(buffer.data(), buffer.data() + readOffset, unread * frameSize);
        readOffset = 0;
        writeOffset = static_cast<uint32_t>(unread * frameSize);
        const std::size_t needed = frameSize * (frameCount + unread);
        if (buffer.size() < needed) {
            std::size_t size = buffer.empty() ? 1 : buffer.size();
            while (size <= needed) {
                size *= 2;
            }
            buffer.resize(size);
        }
    }
    std::memcpy(buffer.data() + writeOffset, frames, bytes);
    writeOffset += static_cast<uint32_t>(bytes);
}

uint32_t InterleavedFrameBuffer::Read(void* destination, uint32_t maxFrames)
{
    const uint32_t available = GetAvailableFrames();
    const uint32_t frames = maxFrames < available ? maxFrames : available;
    if (frames != 0) {
        std::memcpy(destination, buffer.data() + readOffset, static_cast<std::size_t>(frames) * FrameSize());
        readOffset += frames * FrameSize();
    }
    return frames;
}

uint32_t InterleavedFrameBuffer::GetAvailableFrames() const
{
    const uint32_t frameSize = FrameSize();
    return frameSize == 0 ? 0 : (writeOffset - readOffset) / frameSize;
}

} // namespace Util
