#pragma once

#include "XqBase/common/String.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/element/ElementHost.h"
#include "dsp/meters/DataStreamConsumer.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/SampleDelay.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Publishes an element's sample streams as data-stream results: the streams' channels side by
// side in one combined block, aligned for latency, cut into fixed blocks and handed to a consumer.
// - MakeDataStreamHelper, SetMaxBlockSize, destruction: with the element's construction and
//   destruction, never while it processes (allocate).
// - BeginBlock, the writer, ProcessCombinedStream, SetStreamLatency, Reset: processing thread;
//   no allocation within the prepared block size and latencies (Reset resizes delays it grew).
namespace DSP {
class BlockProcessor;
}

namespace DSP::Meter {

class DataStreamHelper {
public:
    struct Options {
        std::map<std::uint32_t, std::uint32_t> channelCounts;
        std::int32_t blockSize = 1024;
        std::uint32_t delayCapacity = 0;
        std::shared_ptr<MeterResultDelegate<DataStreamResult>> delegate;
        MeterResultDelegate<DataStreamResult>* delegatePointer = nullptr;
        std::shared_ptr<DataStreamConsumer> consumer;

        // A delegate for the element whose records each hold the streams at 1024 frames.
        template <class E>
        Options& NewMeterDelegate(E* element, std::map<std::uint32_t, XqCore::Private::String> names,
                                  std::map<std::uint32_t, std::uint32_t> counts,
                                  XqCore::Private::String resultName, std::uint32_t = 0)
        {
            channelCounts = counts;
            blockSize = 1024;
            auto setup = [names = std::move(names), counts = std::move(counts)](DataStreamResult* r) {
                r->Setup(names, counts, 1024);
            };
            delegate = std::make_shared<MeterResultDelegate<DataStreamResult>>(element, std::move(resultName),
                                                                               std::move(setup));
            delegatePointer = delegate.get();
            return *this;
        }
    };

    // Marks where the element writes one block; ending it processes the block.
    class BlockWriter {
    public:
        BlockWriter() = default;
        BlockWriter(DataStreamHelper* helper, bool usesPool, std::optional<std::int64_t> sampleTime)
            : m_helper(helper), m_usesPool(usesPool), m_sampleTime(sampleTime)
        {
        }
        BlockWriter(BlockWriter&& other) noexcept { *this = std::move(other); }
        BlockWriter& operator=(BlockWriter&& other) noexcept;
        BlockWriter(const BlockWriter&) = delete;
        BlockWriter& operator=(const BlockWriter&) = delete;
        ~BlockWriter() { End(); }

        // The first stream's channels of the block (empty without a block).
        MultichannelBufferView<float> GetView() const;
        void End();

    private:
        DataStreamHelper* m_helper = nullptr;
        bool m_usesPool = false;
        std::optional<std::int64_t> m_sampleTime;
    };

    explicit DataStreamHelper(Options&& options);
    ~DataStreamHelper();
    DataStreamHelper(const DataStreamHelper&) = delete;
    DataStreamHelper& operator=(const DataStreamHelper&) = delete;

    void SetMaxBlockSize(std::uint32_t frames);
    // total channels * (frames + 2) * 4 + 12, or 0.
    std::uint32_t GetMemoryRequirement(std::uint32_t frames) const;
    BlockWriter BeginBlock(std::uint32_t frames, std::optional<std::int64_t> sampleTime = std::nullopt);
    BlockWriter BeginBlock(std::uint32_t frames, ElementHost* pool, std::optional<std::int64_t> sampleTime);
    // view: every combined channel; sampleTime: the view's first frame, when known.
    void ProcessCombinedStream(const MultichannelBufferView<float>& view,
                               std::optional<std::int64_t> sampleTime);
    void SetStreamLatency(std::uint32_t stream, std::uint32_t samples);
    bool IsStreamLatencyPending(std::uint32_t stream) const;
    void Reset();

    std::uint32_t GetTotalChannels() const { return m_totalChannels; }
    std::uint32_t GetFirstChannel(std::uint32_t stream) const;
    std::uint32_t GetMaxLatency() const { return m_maxLatency; }
    std::uint64_t GetSettleCount() const { return m_settleCount; }
    std::uint32_t GetBlockSize() const { return m_blockSize; }
    MeterResultDelegate<DataStreamResult>* GetDelegate() const { return m_delegate.get(); }
    // Frames gathered towards the next block.
    std::uint32_t GetPendingFrames() const;

private:
    struct Stream {
        std::uint32_t channels = 0;
        bool latencyPending = false;
        std::uint32_t requestedLatency = 0;
        std::uint32_t currentLatency = 0;
        bool needsDelay = false;
        std::vector<SampleDelay> delays;
        std::uint32_t firstChannel = 0;
    };

    MultichannelBufferView<float> CombinedView(bool usesPool) const;
    void ReleasePoolBlock();
    void EndBlock(bool usesPool, std::optional<std::int64_t> sampleTime);

    std::shared_ptr<MeterResultDelegate<DataStreamResult>> m_delegate;
    std::shared_ptr<DataStreamConsumer> m_consumer;
    std::vector<Stream> m_streams;
    std::uint32_t m_totalChannels = 0;
    std::uint32_t m_maxLatency = 0;
    std::uint32_t m_blockSize;
    std::unique_ptr<BlockProcessor> m_blocks;
    MultichannelBuffer m_workBuffer;
    std::uint32_t m_blockFrames = 0;
    bool m_blockPending = false;
    bool m_poolBlockInUse = false;
    ElementHost* m_pool = nullptr;
    std::uint32_t m_poolBlockSize = 0;
    void* m_poolBlock = nullptr;
    float** m_poolTable = nullptr;
    std::uint64_t m_settleCount = 0;
};

std::unique_ptr<DataStreamHelper> MakeDataStreamHelper(DataStreamHelper::Options&& options);

} // namespace DSP::Meter
