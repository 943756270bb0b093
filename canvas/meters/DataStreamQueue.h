#pragma once

#include "XqBase/common/String.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/meters/DataStreamResult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace UI {

using DSP::Meter::StreamViewMap;

// Frames [first, first + count) of every stream of a map.
struct FrameRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// A bounded frame queue per stream name, all streams advancing together. Frames are copied once,
// into contiguous buffers reserved to the capacity; reading hands out views that stay valid until
// the next append. UI thread only; appending allocates only when a stream's channel count changes.
class DataStreamQueue {
public:
    using String = XqCore::Private::String;
    using Consumer = std::function<void(StreamViewMap)>;

    DataStreamQueue(std::uint32_t capacity, const std::vector<String>& streamNames);

    // Drops the oldest frames that do not fit; answers how many were dropped. A map whose streams
    // differ in length is ignored.
    std::uint32_t Append(const StreamViewMap& streams, FrameRange range);
    // Up to `frames` unread frames of every stream.
    StreamViewMap Read(std::uint32_t frames);
    // Queues a range; when the window is hidden or the queue would overflow, hands whole animation
    // frames' worth to `consume` until at most max(lag, perFrame) frames are pending.
    void Push(const StreamViewMap& streams, FrameRange range, bool hidden, std::uint32_t lag, std::uint32_t perFrame,
              const Consumer& consume);

    std::uint32_t GetCapacity() const { return m_capacity; }
    std::uint32_t GetFrameCount() const;
    std::uint32_t GetUnreadCount() const;
    std::uint32_t GetChannelCount(const String& stream) const;

private:
    std::uint32_t m_capacity;
    std::map<String, std::unique_ptr<DSP::MultichannelBuffer>> m_buffers;
    std::uint32_t m_readPosition = 0;
};

// To the nearest integer, halves away from zero.
std::int64_t NearestFrames(float x);

} // namespace UI
