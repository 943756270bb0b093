#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

// Owning multichannel sample buffers and the non-owning views that every process call receives.
// A buffer grows outside the audio thread's hot path (Resize and SetFrameCount may allocate);
// views are fixed-size values that never allocate, safe to build per block on the audio thread.
namespace DSP {

inline constexpr std::uint32_t kMaxViewChannels = 24;

namespace detail {

// At most kMaxViewChannels entries; one more throws std::bad_alloc.
template <typename E> class FixedList {
public:
    void push_back(const E& e)
    {
        if (m_count == kMaxViewChannels) {
            throw std::bad_alloc();
        }
        m_items[m_count++] = e;
    }
    std::uint32_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    E& operator[](std::uint32_t i) { return m_items[i]; }
    const E& operator[](std::uint32_t i) const { return m_items[i]; }
    E* data() { return m_items; }
    const E* data() const { return m_items; }
    E* begin() { return m_items; }
    E* end() { return m_items + m_count; }
    const E* begin() const { return m_items; }
    const E* end() const { return m_items + m_count; }

private:
    E m_items[kMaxViewChannels]{};
    std::uint32_t m_count = 0;
};

} // namespace detail

template <typename T> struct ChannelSpan {
    T* data = nullptr;
    std::uint64_t length = 0;
};

class MultichannelBuffer {
public:
    MultichannelBuffer(std::uint32_t channels, std::uint32_t frames);
    // Takes over channels * frames samples, channel after channel (capacity = frames); samples beyond
    // them are dropped. Throws std::invalid_argument when fewer are given.
    MultichannelBuffer(std::uint32_t channels, std::uint32_t frames, std::vector<float> planarSamples);
    MultichannelBuffer(const MultichannelBuffer&) = delete;
    MultichannelBuffer& operator=(const MultichannelBuffer&) = delete;

    // Grows the capacity to at least frames, keeping every channel's valid samples; never shrinks.
    void Resize(std::uint32_t frames);
    void SetFrameCount(std::uint32_t frames);

    std::uint32_t channelCount = 0;
    std::uint32_t capacity = 0;
    std::uint32_t frameCount = 0;
    std::vector<float> samples;
    std::vector<float*> channelPointers;
    std::vector<ChannelSpan<float>> channelSpans;

private:
    void Rebuild();
};

template <typename T> class MultichannelBufferView {
public:
    MultichannelBufferView() = default;
    virtual ~MultichannelBufferView() = default;

    MultichannelBufferView(std::uint32_t count, std::uint32_t frameCount, T* const* channels)
        : frames(frameCount)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            spans.push_back({channels[i], frameCount});
            pointers.push_back(channels[i]);
        }
    }

    template <typename U = T, typename = std::enable_if_t<std::is_same_v<std::remove_const_t<U>, float>>>
    explicit MultichannelBufferView(const MultichannelBuffer& buffer) : frames(buffer.frameCount)
    {
        for (const ChannelSpan<float>& s : buffer.channelSpans) {
            spans.push_back({s.data, s.length});
            pointers.push_back(s.length != 0 ? s.data : nullptr);
        }
    }

    MultichannelBufferView(const MultichannelBufferView&) = default;
    MultichannelBufferView& operator=(const MultichannelBufferView&) = default;

    // float -> float const.
    template <typename U, typename = std::enable_if_t<std::is_same_v<T, const U>>>
    MultichannelBufferView(const MultichannelBufferView<U>& other) : frames(other.frames)
    {
        for (const ChannelSpan<U>& s : other.spans) {
            spans.push_back({s.data, s.length});
            pointers.push_back(s.length != 0 ? s.data : nullptr);
        }
    }

    std::uint32_t ChannelCount() const { return spans.size(); }
    T* const* ChannelPointers() const { return pointers.data(); }

    MultichannelBufferView Offset(std::uint32_t count) const
    {
        MultichannelBufferView view(*this);
        const std::uint32_t c = count < frames ? count : frames;
        for (ChannelSpan<T>& s : view.spans) {
            s.data += c;
            s.length -= c;
        }
        for (T*& p : view.pointers) {
            p += c;
        }
        view.frames -= c;
        return view;
    }

    MultichannelBufferView Prefix(std::uint32_t count) const
    {
        MultichannelBufferView view(*this);
        const std::uint32_t k = count < frames ? count : frames;
        for (ChannelSpan<T>& s : view.spans) {
            s.length -= frames - k;
        }
        view.frames = k;
        return view;
    }

    detail::FixedList<ChannelSpan<T>> spans;
    detail::FixedList<T*> pointers;
    std::uint32_t frames = 0;
};

// The name under which blocks are handed from the capture device to the program.
template <typename T> using MultichannelBufferRef = MultichannelBufferView<T>;

extern template class MultichannelBufferView<float>;
extern template class MultichannelBufferView<const float>;
extern template class MultichannelBufferView<int>;

} // namespace DSP
