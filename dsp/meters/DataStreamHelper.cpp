#include "dsp/meters/DataStreamHelper.h"

#include "dsp/filters/BlockProcessor.h"
#include "dsp/meters/ChannelBufferLayout.h"

#include <algorithm>
#include <utility>

namespace DSP::Meter {

std::unique_ptr<DataStreamHelper> MakeDataStreamHelper(DataStreamHelper::Options&& options)
{
    auto helper = std::make_unique<DataStreamHelper>(std::move(options));
    options = DataStreamHelper::Options{};
    return helper;
}

namespace {

// A combined view holds at most kMaxViewChannels channels; streams beyond them are not published.
std::uint32_t TotalChannels(const std::map<std::uint32_t, std::uint32_t>& counts)
{
    std::uint64_t total = 0;
    for (const auto& entry : counts) {
        total += entry.second;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, kMaxViewChannels));
}

} // namespace

DataStreamHelper::DataStreamHelper(Options&& options)
    : m_delegate(std::move(options.delegate)), m_consumer(std::move(options.consumer)),
      m_totalChannels(TotalChannels(options.channelCounts)),
      m_blockSize(options.blockSize > 0 ? static_cast<std::uint32_t>(options.blockSize) : 1024),
      m_blocks(std::make_unique<BlockProcessor>(m_totalChannels, m_blockSize)),
      m_workBuffer(m_totalChannels, 0)
{
    std::uint32_t first = 0;
    for (const auto& entry : options.channelCounts) {
        Stream s;
        s.channels = entry.second;
        s.firstChannel = first;
        s.delays.resize(s.channels);
        for (SampleDelay& d : s.delays) {
            d.Reserve(options.delayCapacity);
        }
        first += s.channels;
        m_streams.push_back(std::move(s));
    }
    if (!m_consumer && options.delegatePointer != nullptr) {
        m_consumer = std::make_shared<MeterResultDelegateDataStreamConsumer>(options.delegatePointer);
    }
}

DataStreamHelper::~DataStreamHelper()
{
    ReleasePoolBlock();
}

std::uint32_t DataStreamHelper::GetFirstChannel(std::uint32_t stream) const
{
    return stream < m_streams.size() ? m_streams[stream].firstChannel : 0;
}

std::uint32_t DataStreamHelper::GetPendingFrames() const
{
    return m_blocks->GetFillPosition();
}

void DataStreamHelper::SetMaxBlockSize(std::uint32_t frames)
{
    m_workBuffer.Resize(frames);
}

std::uint32_t DataStreamHelper::GetMemoryRequirement(std::uint32_t frames) const
{
    return ChannelBufferBytes(m_totalChannels, frames);
}

DataStreamHelper::BlockWriter DataStreamHelper::BeginBlock(std::uint32_t frames,
                                                           std::optional<std::int64_t> sampleTime)
{
    m_workBuffer.SetFrameCount(frames);
    m_blockFrames = frames;
    m_blockPending = true;
    return BlockWriter(this, false, sampleTime);
}

DataStreamHelper::BlockWriter DataStreamHelper::BeginBlock(std::uint32_t frames, ElementHost* pool,
                                                           std::optional<std::int64_t> sampleTime)
{
    const std::uint32_t bytes = GetMemoryRequirement(frames);
    void* block = bytes != 0 && pool != nullptr ? pool->Allocate(bytes) : nullptr;
    float** table = LayoutChannelBuffers(block, m_totalChannels, frames);
    ReleasePoolBlock();
    m_pool = pool;
    m_poolBlockSize = block != nullptr ? bytes : 0;
    m_poolBlock = block;
    m_poolTable = table;
    m_poolBlockInUse = block != nullptr;
    m_blockFrames = block != nullptr ? frames : 0;
    m_blockPending = true;
    return BlockWriter(this, true, sampleTime);
}

void DataStreamHelper::ReleasePoolBlock()
{
    if (m_poolBlock != nullptr && m_pool != nullptr) {
        m_pool->Free(m_poolBlock, m_poolBlockSize);
    }
    m_poolBlock = nullptr;
    m_poolTable = nullptr;
    m_poolBlockSize = 0;
    m_poolBlockInUse = false;
}

MultichannelBufferView<float> DataStreamHelper::CombinedView(bool usesPool) const
{
    if (usesPool) {
        if (m_poolTable == nullptr) {
            return {};
        }
        return MultichannelBufferView<float>(m_totalChannels, m_blockFrames, m_poolTable);
    }
    return MultichannelBufferView<float>(m_totalChannels, m_blockFrames, m_workBuffer.channelPointers.data());
}

void DataStreamHelper::EndBlock(bool usesPool, std::optional<std::int64_t> sampleTime)
{
    if (!m_blockPending) {
        return;
    }
    ProcessCombinedStream(CombinedView(usesPool), sampleTime);
    ReleasePoolBlock();
    m_blockPending = false;
}

void DataStreamHelper::ProcessCombinedStream(const MultichannelBufferView<float>& view,
                                             std::optional<std::int64_t> sampleTime)
{
    if (!m_consumer || !m_consumer->IsActive()) {
        return;
    }
    for (Stream& s : m_streams) {
        if (!s.needsDelay) {
            continue;
        }
        for (std::uint32_t c = 0; c < s.channels && s.firstChannel + c < view.ChannelCount(); ++c) {
            s.delays[c].Process(view.frames, view.ChannelPointers()[s.firstChannel + c]);
        }
    }
    // Without pre-roll the block processor's latency is its window: the block size.
    const std::int32_t latency = static_cast<std::int32_t>(m_maxLatency + m_blocks->GetLatency());
    // End position of each completed block: the frames of the view consumed up to its last frame.
    std::uint32_t end = m_blocks->GetBufferLength() - m_blocks->GetFillPosition();
    m_blocks->Analyse(
        view.frames, view.ChannelPointers(),
        [&](const BlockProcessor::Block<const float>& b, BlockProcessor::BlockMetaData& metadata) {
            const MultichannelBufferView<const float> block(b.count, b.frames, b.channels);
            const std::uint32_t blockEnd = end;
            end += metadata.hop;
            const std::int32_t offset = static_cast<std::int32_t>(blockEnd) - latency;
            const MultichannelBufferView<const float>* blockView = &block;
            DataStreamFillFunction fill([this, sampleTime, offset, blockView](DataStreamResult& r) {
                r.m_runningSettleCount = m_settleCount;
                if (sampleTime) {
                    r.sampleTime =
                        static_cast<std::uint64_t>(*sampleTime + static_cast<std::int64_t>(offset));
                }
                // Looked up without inserting: a result lacking a stream gets nothing and allocates nothing.
                for (std::uint32_t i = 0; i < m_streams.size(); ++i) {
                    const Stream& s = m_streams[i];
                    const auto found = r.m_mapIndexToData.find(i);
                    if (found == r.m_mapIndexToData.end()) {
                        continue;
                    }
                    const MultichannelBuffer& target = *found->second;
                    if (target.channelCount != s.channels || target.frameCount != m_blockSize) {
                        continue;
                    }
                    for (std::uint32_t c = 0; c < s.channels; ++c) {
                        std::copy_n(blockView->ChannelPointers()[s.firstChannel + c], m_blockSize,
                                    target.channelPointers[c]);
                    }
                }
            });
            m_consumer->Consume(blockEnd, fill);
        });
}

void DataStreamHelper::SetStreamLatency(std::uint32_t stream, std::uint32_t samples)
{
    if (stream >= m_streams.size()) {
        return;
    }
    m_streams[stream].requestedLatency = samples;
    m_streams[stream].latencyPending = true;
}

bool DataStreamHelper::IsStreamLatencyPending(std::uint32_t stream) const
{
    if (stream >= m_streams.size()) {
        return false;
    }
    const Stream& s = m_streams[stream];
    return s.latencyPending && s.requestedLatency != s.currentLatency;
}

void DataStreamHelper::Reset()
{
    ++m_settleCount;
    bool changed = false;
    for (Stream& s : m_streams) {
        if (s.latencyPending && s.requestedLatency != s.currentLatency) {
            s.currentLatency = s.requestedLatency;
            changed = true;
        }
        s.latencyPending = false;
    }
    if (changed) {
        m_maxLatency = 0;
        for (const Stream& s : m_streams) {
            m_maxLatency = std::max(m_maxLatency, s.currentLatency);
        }
        for (Stream& s : m_streams) {
            s.needsDelay = m_maxLatency != s.currentLatency;
            if (s.needsDelay) {
                for (SampleDelay& d : s.delays) {
                    d.SetLength(m_maxLatency - s.currentLatency);
                }
            }
        }
    }
    m_blocks->Reset();
    for (Stream& s : m_streams) {
        for (SampleDelay& d : s.delays) {
            d.Clear();
        }
    }
}

DataStreamHelper::BlockWriter& DataStreamHelper::BlockWriter::operator=(BlockWriter&& other) noexcept
{
    if (this != &other) {
        End();
        m_helper = std::exchange(other.m_helper, nullptr);
        m_usesPool = other.m_usesPool;
        m_sampleTime = other.m_sampleTime;
    }
    return *this;
}

MultichannelBufferView<float> DataStreamHelper::BlockWriter::GetView() const
{
    if (m_helper == nullptr || m_helper->m_streams.empty()) {
        return {};
    }
    const MultichannelBufferView<float> all = m_helper->CombinedView(m_usesPool);
    if (all.ChannelCount() == 0) {
        return {};
    }
    const Stream& first = m_helper->m_streams[0];
    return MultichannelBufferView<float>(std::min(first.channels, all.ChannelCount()), all.frames,
                                         all.ChannelPointers() + first.firstChannel);
}

void DataStreamHelper::BlockWriter::End()
{
    if (m_helper != nullptr) {
        DataStreamHelper* helper = std::exchange(m_helper, nullptr);
        helper->EndBlock(m_usesPool, m_sampleTime);
    }
}

} // namespace DSP::Meter
