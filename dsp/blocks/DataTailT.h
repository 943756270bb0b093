/*
 * Joins each channel's kept samples with the next block in one contiguous buffer. Setup sizes the
 * buffers and caches their addresses, Clear fills them and marks the history as present, and
 * Append adds samples at m_fill, the write position shared by all channels. Setup with clear false
 * leaves m_fill as it was, so the first use needs a clearing call.
 */
#pragma once

#include "dsp/fft/IPPVector.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Per-channel buffers of [tail history][room for one block], for block processors that work on
// the joined samples. Owned by one processor: Setup, SetMaxBlockFrames and construction allocate;
// Append and Clear never do.
namespace DSP {

template <typename T> class DataTailT {
public:
    DataTailT() = default;
    DataTailT(std::int32_t channels, std::int32_t maxBlock) { Setup(channels, 0, maxBlock, 0, true); }
    virtual ~DataTailT() = default;

    void Setup(std::int32_t channels, std::int32_t option, std::int32_t maxBlock, std::int32_t tail,
               bool clear)
    {
        m_channels = std::max(channels, 0);
        m_option = option;
        m_maxBlock = maxBlock;
        m_tail = tail;
        const auto count = static_cast<std::size_t>(m_channels);
        m_pointers.resize(count);
        m_buffers.resize(count);
        // Summed in 64 bits so that two large 32-bit values cannot overflow; a negative sum
        // becomes an empty buffer.
        const std::int64_t length = std::max<std::int64_t>(static_cast<std::int64_t>(maxBlock) + tail, 0);
        for (std::size_t c = 0; c < count; ++c) {
            m_buffers[c].resize(static_cast<std::size_t>(length));
            // Resizing may move the storage, so the cached address is taken again on every Setup.
            m_pointers[c] = length ? m_buffers[c].data() : nullptr;
        }
        if (clear) {
            Clear();
        }
    }

    void Clear() { Clear(T{}); }
    void Clear(T value)
    {
        // The cleared history counts as filled. With a tail of 64 and a block of 256, the next
        // Append writes from index 64 and may reach 319.
        m_fill = m_tail;
        for (auto& b : m_buffers) {
            std::fill(b.begin(), b.end(), value);
        }
    }

    // The caller guarantees fill + count <= maximum block + tail.
    void Append(const T* const* source, std::uint32_t count, std::uint32_t offset = 0)
    {
        if (count == 0) {
            return;
        }
        for (std::int32_t c = 0; c < m_channels; ++c) {
            std::memcpy(m_pointers[static_cast<std::size_t>(c)] + m_fill, source[c] + offset,
                        count * sizeof(T));
        }
        m_fill += static_cast<std::int32_t>(count);
    }

    virtual void SetMaxBlockFrames(std::int32_t maxBlock)
    {
        if (static_cast<std::int64_t>(maxBlock) + m_tail < 1) {
            maxBlock = 1;
        }
        if (m_tail == 0) {
            Setup(m_channels, m_option, maxBlock, 0, true);
            return;
        }
        // Setup below wipes the buffers, so the first m_tail samples wait in a temporary that has
        // no tail of its own. Samples after them are not carried over.
        DataTailT saved;
        saved.Setup(m_channels, 0, m_tail, 0, true);
        saved.m_fill = 0;
        saved.Append(m_pointers.data(), static_cast<std::uint32_t>(std::max(m_tail, 0)));
        Setup(m_channels, m_option, maxBlock, m_tail, true);
        // Clearing left m_fill at m_tail; rewinding puts the saved history back at the front, and
        // Append then returns m_fill to m_tail.
        m_fill = 0;
        Append(saved.m_pointers.data(), static_cast<std::uint32_t>(std::max(m_tail, 0)));
    }

    T* const* Pointers() const { return m_pointers.data(); }
    T* Channel(std::uint32_t c) const { return m_pointers[c]; }
    std::int32_t GetTail() const { return m_tail; }
    std::int32_t GetFill() const { return m_fill; }
    std::int32_t GetMaxBlock() const { return m_maxBlock; }
    std::int32_t GetChannels() const { return m_channels; }

private:
    std::vector<T*> m_pointers;
    std::vector<IPP::Vector<T>> m_buffers;
    std::int32_t m_tail = 0;
    std::int32_t m_fill = 0;
    std::int32_t m_maxBlock = 0;
    std::int32_t m_channels = 0;
    std::int32_t m_option = 0;
};

extern template class DataTailT<float>;
extern template class DataTailT<double>;

} // namespace DSP
