#pragma once

#include "dsp/fft/IPPVector.h"

#include <cstdint>
#include <vector>

// Per-channel sample stores that keep earlier blocks: DataTail as a linear store with history at
// its front, DataTailCirc as a ring with a delayed read position. Set up on the UI thread (under
// the processing lock where an element owns it), then used only by the processing thread; the
// per-block operations (Write, Advance, Drop, PopFront, the circular reads and writes) never
// allocate. Setup, ReserveChannels, SetLength, SetExtra, CopyFrom and Load allocate.
namespace DSP {

class DataTail {
public:
    DataTail() = default;
    DataTail(std::int32_t channels, std::int32_t length);
    DataTail(std::int32_t channels, std::int32_t length, std::int32_t extra);
    DataTail(const DataTail& other) { CopyFrom(other); }
    DataTail& operator=(const DataTail& other);
    virtual ~DataTail() = default;

    void Setup(std::int32_t channels, std::int32_t sampleRate, std::int32_t length, std::int32_t extra,
               bool reset);
    std::int32_t SetupFull(std::int32_t channels, std::int32_t sampleRate, std::int32_t length,
                           std::int32_t extra, bool reset);
    void ReserveChannels(std::int32_t channels, std::int32_t samples);
    virtual void SetLength(std::int32_t length);
    void SetExtra(std::int32_t extra);

    void Reset();
    void Reset(float value);
    void ClearHistory();
    // The caller guarantees fill + count <= length + extra.
    void Write(const float* const* source, std::uint32_t count, std::uint32_t sourceOffset = 0);
    void Advance(std::int32_t consumed);
    void Drop(std::uint32_t count);
    void PopFront(float* const* destination, std::uint32_t count, std::uint32_t destinationOffset = 0);
    float* const* PointersAt(std::uint32_t offset);
    float* const* Pointers() const { return m_pointers.data(); }
    std::uint32_t ChannelCapacity() const;
    void CopyFrom(const DataTail& other);

    std::uint32_t SavedSize() const;
    std::uint32_t Save(std::uint8_t* out, std::uint32_t capacity) const;
    // Returns the bytes read; 0 (tail unchanged) for short or implausible records.
    std::uint32_t Load(const std::uint8_t* in, std::uint32_t size);

    std::int32_t GetChannels() const { return m_channels; }
    std::int32_t GetSampleRate() const { return m_sampleRate; }
    std::int32_t GetLength() const { return m_length; }
    std::int32_t GetExtra() const { return m_extra; }
    std::int32_t GetFill() const { return m_fill; }

protected:
    std::uint32_t Total() const;
    void RefreshPointers();

    std::int32_t m_channels = 0;
    std::int32_t m_sampleRate = 0;
    std::int32_t m_length = 0;
    std::int32_t m_extra = 0;
    std::int32_t m_fill = 0;
    std::vector<IPP::Vector<float>> m_buffers;
    std::vector<float*> m_pointers;
    std::vector<float*> m_offsetPointers;
};

class DataTailCirc : public DataTail {
public:
    DataTailCirc() = default;
    DataTailCirc(std::int32_t channels, std::int32_t length) : DataTail(channels, length) {}
    DataTailCirc(std::int32_t channels, std::int32_t length, std::int32_t extra)
        : DataTail(channels, length, extra)
    {
    }
    DataTailCirc(const DataTailCirc& other) : DataTail() { CopyFrom(other); }
    DataTailCirc& operator=(const DataTailCirc& other);

    void WriteCircular(const float* const* source, std::uint32_t count, std::uint32_t sourceOffset = 0);
    // channel -1: every channel.
    void ReadCircular(float* const* destination, std::uint32_t count, std::int32_t relativeStart,
                      std::uint32_t destinationOffset = 0, std::int32_t channel = -1) const;
    void ReadDelayed(float* const* destination, std::uint32_t count, std::uint32_t destinationOffset = 0,
                     std::int32_t channel = -1) const;
    void CopyFrom(const DataTailCirc& other);
};

} // namespace DSP
