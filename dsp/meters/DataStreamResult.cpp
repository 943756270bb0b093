#include "dsp/meters/DataStreamResult.h"

#include <algorithm>
#include <stdexcept>

namespace DSP::Meter {

DataStreamResult::DataStreamResult(const DataStreamResult& other)
    : ResultBase(other), m_mapIndexToID(other.m_mapIndexToID),
      m_runningSettleCount(other.m_runningSettleCount)
{
    for (const auto& [index, buffer] : other.m_mapIndexToData) {
        auto copy = std::make_unique<MultichannelBuffer>(buffer->channelCount, buffer->frameCount);
        for (std::uint32_t c = 0; c < buffer->channelCount; ++c) {
            std::copy_n(buffer->channelPointers[c], buffer->frameCount, copy->channelPointers[c]);
        }
        m_mapIndexToData.emplace(index, std::move(copy));
    }
}

std::uint32_t DataStreamResult::GetDataSize() const
{
    std::uint64_t total = 0;
    for (const auto& entry : m_mapIndexToData) {
        total += static_cast<std::uint64_t>(entry.second->channelCount) * entry.second->frameCount;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
}

void DataStreamResult::Setup(std::map<std::uint32_t, XqCore::Private::String> names,
                             const std::map<std::uint32_t, std::uint32_t>& channelCounts,
                             std::uint32_t frames)
{
    m_mapIndexToID = std::move(names);
    for (const auto& [index, channels] : channelCounts) {
        if (m_mapIndexToData.count(index) == 0) {
            m_mapIndexToData.emplace(index, std::make_unique<MultichannelBuffer>(channels, frames));
        }
    }
}

MultichannelBufferView<float> DataStreamResult::GetStreamView(std::uint32_t index)
{
    auto it = m_mapIndexToData.find(index);
    if (it == m_mapIndexToData.end()) {
        it = m_mapIndexToData.emplace(index, std::make_unique<MultichannelBuffer>(0, 0)).first;
    }
    const MultichannelBuffer& b = *it->second;
    return MultichannelBufferView<float>(b.channelCount, b.frameCount, b.channelPointers.data());
}

MultichannelBufferView<float> DataStreamResult::GetStreamView(const XqCore::Private::String& name)
{
    for (const auto& [index, id] : m_mapIndexToID) {
        if (id == name) {
            return GetStreamView(index);
        }
    }
    return {};
}

StreamViewMap DataStreamResult::GetStreamViewsByName() const
{
    StreamViewMap views;
    for (const auto& [index, buffer] : m_mapIndexToData) {
        auto name = m_mapIndexToID.find(index);
        if (name == m_mapIndexToID.end()) {
            throw std::out_of_range("invalid map<K, T> key");
        }
        if (views.count(name->second) == 0) {
            views.emplace(name->second,
                          MultichannelBufferView<const float>(buffer->channelCount, buffer->frameCount,
                                                              buffer->channelPointers.data()));
        }
    }
    return views;
}

} // namespace DSP::Meter
