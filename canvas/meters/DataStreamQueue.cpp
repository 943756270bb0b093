/*
 * Holds unread frames for a fixed set of named streams and hands them on in portions. Append
 * copies new frames in behind the unread ones, Read returns views and moves one shared read
 * position, and Push combines the two to drain a backlog through a consumer. Frames already read
 * stay in the buffers until a later Append shifts them out.
 */
#include "canvas/meters/DataStreamQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace UI {

// Adds half a unit away from zero and lets the cast cut the fraction: -2.5 becomes -3.0 and gives
// -3, while -2.4 becomes -2.9 and gives -2. Infinities and NaN give 0.
std::int64_t NearestFrames(float x)
{
    if (!std::isfinite(x))
        return 0;
    return static_cast<std::int64_t>(x < 0.0f ? x - 0.5f : x + 0.5f);
}

namespace {

std::unique_ptr<DSP::MultichannelBuffer> EmptyBuffer(std::uint32_t channels, std::uint32_t capacity)
{
    auto buffer = std::make_unique<DSP::MultichannelBuffer>(channels, capacity);
    buffer->SetFrameCount(0);
    return buffer;
}

} // namespace

DataStreamQueue::DataStreamQueue(std::uint32_t capacity, const std::vector<String>& streamNames) : m_capacity(capacity)
{
    // The set of names is fixed here: Append passes over streams with other names.
    for (const String& name : streamNames)
        m_buffers[name] = EmptyBuffer(0, capacity);
}

std::uint32_t DataStreamQueue::GetFrameCount() const
{
    return m_buffers.empty() ? 0 : m_buffers.begin()->second->frameCount;
}

std::uint32_t DataStreamQueue::GetUnreadCount() const
{
    const std::uint32_t frames = GetFrameCount();
    return frames > m_readPosition ? frames - m_readPosition : 0;
}

std::uint32_t DataStreamQueue::GetChannelCount(const String& stream) const
{
    const auto it = m_buffers.find(stream);
    return it == m_buffers.end() ? 0 : it->second->channelCount;
}

std::uint32_t DataStreamQueue::Append(const StreamViewMap& streams, FrameRange range)
{
    if (streams.empty())
        return 0;
    const std::uint32_t length = streams.begin()->second.frames;
    for (const auto& [name, view] : streams) {
        if (view.frames != length)
            return 0;
    }
    std::uint32_t overflow = 0;
    bool first = true;
    // The first matching stream settles the overflow for the others too. With a capacity of 100,
    // 90 frames held, 20 of them read and 50 arriving, unread is 70 and overflow 20: drop is 40,
    // kept 50, and the buffer ends at exactly 100.
    for (auto& [name, buffer] : m_buffers) {
        const auto incoming = streams.find(name);
        if (incoming == streams.end())
            continue;
        const DSP::MultichannelBufferView<const float> view =
            incoming->second.Offset(std::min(length, range.first)).Prefix(range.count);
        // A new channel count replaces the buffer, and what this stream had queued goes with it.
        if (view.ChannelCount() != buffer->channelCount)
            buffer = EmptyBuffer(view.ChannelCount(), m_capacity);
        DSP::MultichannelBuffer& b = *buffer;
        const std::uint32_t unread = b.frameCount > m_readPosition ? b.frameCount - m_readPosition : 0;
        if (first) {
            const std::uint64_t total = static_cast<std::uint64_t>(unread) + view.frames;
            overflow = total > m_capacity ? static_cast<std::uint32_t>(total - m_capacity) : 0;
            first = false;
        }
        const std::uint32_t droppedUnread = std::min(unread, overflow);
        const std::uint32_t drop = std::min(b.frameCount, m_readPosition + droppedUnread);
        const std::uint32_t kept = b.frameCount - drop;
        // When the new frames alone exceed the capacity, their oldest part is skipped: with a
        // capacity of 100, 70 unread and 130 arriving, overflow is 100, all 70 go and skip is 30.
        const std::uint32_t skip = std::min(view.frames, overflow - droppedUnread);
        const std::uint32_t added = view.frames - skip;
        b.Resize(kept + added);
        for (std::uint32_t c = 0; c < b.channelCount; ++c) {
            float* samples = b.channelPointers[c];
            // Source and target can overlap, hence memmove. It reads up to the old frame count, so
            // Resize must leave the existing samples in place.
            if (drop != 0 && kept != 0)
                std::memmove(samples, samples + drop, kept * sizeof(float));
            if (added != 0 && view.pointers[c] != nullptr)
                std::memcpy(samples + kept, view.pointers[c] + skip, added * sizeof(float));
        }
        b.SetFrameCount(kept + added);
    }
    // Reset after the loop, since each stream's drop is worked out from the old position.
    m_readPosition = 0;
    return overflow;
}

StreamViewMap DataStreamQueue::Read(std::uint32_t frames)
{
    StreamViewMap out;
    std::uint32_t advanced = 0;
    bool first = true;
    std::vector<const float*> pointers;
    for (const auto& [name, buffer] : m_buffers) {
        const std::uint32_t unread = buffer->frameCount > m_readPosition ? buffer->frameCount - m_readPosition : 0;
        const std::uint32_t n = std::min(unread, frames);
        pointers.clear();
        for (std::uint32_t c = 0; c < buffer->channelCount; ++c)
            pointers.push_back(buffer->channelPointers[c] + m_readPosition);
        // The vector is refilled for the next stream, so the view has to keep its own copy of the
        // channel pointers.
        out.emplace(name, DSP::MultichannelBufferView<const float>(static_cast<std::uint32_t>(pointers.size()), n,
                                                                   pointers.data()));
        if (first) {
            advanced = n;
            first = false;
        }
    }
    m_readPosition += advanced;
    return out;
}

void DataStreamQueue::Push(const StreamViewMap& streams, FrameRange range, bool hidden, std::uint32_t lag,
                           std::uint32_t perFrame, const Consumer& consume)
{
    if (hidden || static_cast<std::uint64_t>(GetUnreadCount()) + range.count > m_capacity) {
        for (;;) {
            // Take a hidden window, capacity 100, lag 10, perFrame 20 and 90 frames arriving on an
            // empty queue: all 90 are appended, then four reads of 20 leave 10 and the loop ends.
            const std::uint64_t pending = static_cast<std::uint64_t>(GetUnreadCount()) + range.count;
            if (!(pending > lag && pending > perFrame))
                break;
            bool progressed = false;
            if (GetUnreadCount() > perFrame) {
                // The consumer must be done with the views when it returns, because the next
                // Append moves the samples under them.
                consume(Read(perFrame));
                progressed = true;
            }
            if (range.count != 0) {
                // Room counts unread frames alone, since Append frees the read ones, so n frames
                // fit without a drop.
                const std::uint32_t room = m_capacity > GetUnreadCount() ? m_capacity - GetUnreadCount() : 0;
                const std::uint32_t n = std::min(range.count, room);
                if (n != 0) {
                    Append(streams, {range.first, n});
                    range.first += n;
                    range.count -= n;
                    progressed = true;
                }
            }
            // One animation frame's worth no smaller than the queue: the rest is appended below,
            // dropping the oldest frames.
            if (!progressed)
                break;
        }
    }
    if (range.count != 0)
        Append(streams, range);
}

} // namespace UI
