#pragma once

#include "XqBase/common/String.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/meters/ResultBase.h"

#include <cstdint>
#include <map>
#include <memory>

// A meter result carrying named sample streams, channels by frames. Set up on the UI thread when
// the record pool is made; filled on the processing thread (views only, no allocation); read on the
// UI thread during delivery.
namespace DSP::Meter {

using StreamViewMap = std::map<XqCore::Private::String, MultichannelBufferView<const float>>;

class DataStreamResult : public ResultBase {
public:
    DataStreamResult() = default;
    // Deep copy, for readers that keep a result beyond its delivery.
    DataStreamResult(const DataStreamResult& other);
    DataStreamResult& operator=(const DataStreamResult&) = delete;
    DataStreamResult(DataStreamResult&&) noexcept = default;
    DataStreamResult& operator=(DataStreamResult&&) noexcept = default;

    // Samples held: channels times frames over all streams.
    std::uint32_t GetDataSize() const override;

    // Names replaced; a buffer per channel-count entry unless the index already has one.
    void Setup(std::map<std::uint32_t, XqCore::Private::String> names,
               const std::map<std::uint32_t, std::uint32_t>& channelCounts, std::uint32_t frames);

    // An absent index gets an empty buffer (allocates; not on the processing path then).
    MultichannelBufferView<float> GetStreamView(std::uint32_t index);
    // The first stream of that name, in index order; an empty view when none has it.
    MultichannelBufferView<float> GetStreamView(const XqCore::Private::String& name);
    // Throws std::out_of_range when a data index has no name.
    StreamViewMap GetStreamViewsByName() const;

    std::map<std::uint32_t, XqCore::Private::String> m_mapIndexToID;
    std::map<std::uint32_t, std::unique_ptr<MultichannelBuffer>> m_mapIndexToData;
    std::uint64_t m_runningSettleCount = 0;
};

} // namespace DSP::Meter
