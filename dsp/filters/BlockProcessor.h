#pragma once

#include "dsp/blocks/MultichannelBuffer.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

// Re-blocks a stream of any block lengths into callbacks of one fixed hop, with optional history
// before (pre-roll) and room after (look-ahead) each block. The in/out form hands the callback's
// output back at a fixed latency of window + look-ahead frames.
// Construction and SetBlockSize beyond the largest size seen so far: set-up (allocate).
// Process, Reset and SetBlockSize within that size: the one processing thread, no allocation.
namespace DSP {

class BlockProcessor {
public:
    struct BlockOptions {
        std::uint32_t window = 0; // 0: the hop
        std::uint32_t preRoll = 0;
        std::uint32_t lookAhead = 0;
        std::uint32_t startEmpty = 0;
    };

    // What the analysis callback learns of its block; a callback may change hop for later blocks.
    struct BlockMetaData {
        std::uint32_t hop = 0;
    };

    template <typename T> struct Block {
        T* const* channels = nullptr;
        std::uint32_t frames = 0;
        std::uint32_t count = 0;
    };

    struct MarkedRange {
        std::uint32_t first = 1;
        std::uint32_t last = 0;
        bool Empty() const { return first > last; }
    };

    BlockProcessor(std::uint32_t inputChannels, std::uint32_t hop,
                   std::optional<std::uint32_t> outputChannels = std::nullopt,
                   std::optional<BlockOptions> options = std::nullopt);

    // Refused (false, nothing changed) when a window override is shorter than the hop or the hop is 0.
    bool SetBlockSize(std::uint32_t hop, std::optional<BlockOptions> options = std::nullopt);
    // Sizes both buffers for buffer lengths up to frames, so later block-size changes do not allocate.
    void Reserve(std::uint32_t frames);
    void Reset();

    // callback(Block<const float> input, Block<float> output) per completed hop.
    template <typename Callback>
    void Process(std::uint32_t frames, const float* const* input, float* const* output, Callback&& callback,
                 std::optional<MarkedRange> range = std::nullopt)
    {
        Run(frames, input, output, range, [&](BlockMetaData&) {
            callback(Block<const float>{m_inputTable.data(), m_hop, m_inputChannels},
                     Block<float>{m_outputTable.data(), m_hop, m_outputChannels});
        });
    }

    // Analysis form: callback(Block<const float> input, BlockMetaData& metadata).
    template <typename Callback>
    void Analyse(std::uint32_t frames, const float* const* input, Callback&& callback,
                 std::optional<MarkedRange> range = std::nullopt)
    {
        Run(frames, input, nullptr, range, [&](BlockMetaData& metadata) {
            callback(Block<const float>{m_inputTable.data(), m_hop, m_inputChannels}, metadata);
        });
    }

    std::uint32_t GetHop() const { return m_hop; }
    std::uint32_t GetWindow() const { return m_options.window != 0 ? m_options.window : m_hop; }
    std::uint32_t GetBufferLength() const { return GetWindow() + m_options.preRoll + m_options.lookAhead; }
    std::uint32_t GetLatency() const { return GetWindow() + m_options.lookAhead; }
    std::uint32_t GetFillPosition() const { return m_fill; }
    MarkedRange GetMarkedRange() const { return m_marked; }
    const BlockMetaData* GetCurrentMetaData() const { return m_current; }
    const BlockOptions& GetOptions() const { return m_options; }

private:
    template <typename Invoke>
    void Run(std::uint32_t frames, const float* const* input, float* const* output,
             std::optional<MarkedRange> range, Invoke&& invoke)
    {
        const MarkedRange inputRange =
            range ? *range : (frames > 0 ? MarkedRange{0, frames - 1} : MarkedRange{});
        const std::uint32_t length = GetBufferLength();
        std::uint32_t consumed = 0;
        while (consumed < frames) {
            const std::uint32_t room = length - m_fill;
            const std::uint32_t rest = frames - consumed;
            if (rest < room) {
                CopyChunk(input, output, consumed, rest, inputRange);
                m_fill += rest;
                consumed = frames;
                break;
            }
            BlockMetaData metadata{m_hop};
            CopyChunk(input, output, consumed, room, inputRange);
            consumed += room;
            m_fill = length - m_hop;
            for (std::uint32_t i = 0; i < m_inputChannels; ++i) {
                m_inputTable[i] = m_input.channelPointers[i] + m_options.preRoll;
            }
            for (std::uint32_t i = 0; i < m_outputChannels; ++i) {
                m_outputTable[i] = m_output.channelPointers[i] + (length - m_hop);
            }
            m_current = &metadata;
            invoke(metadata);
            m_current = nullptr;
            ShiftInput(length);
            // A new hop keeps the buffer length, so it needs a window override that covers it.
            if (metadata.hop != m_hop && metadata.hop != 0 && m_options.window != 0 &&
                metadata.hop <= m_options.window) {
                m_hop = metadata.hop;
            }
        }
    }

    void CopyChunk(const float* const* input, float* const* output, std::uint32_t offset, std::uint32_t count,
                   MarkedRange inputRange);
    void ShiftInput(std::uint32_t length);

    std::uint32_t m_fill = 0;
    std::uint32_t m_inputChannels;
    std::uint32_t m_outputChannels;
    MultichannelBuffer m_input;
    MarkedRange m_marked;
    MultichannelBuffer m_output;
    const BlockMetaData* m_current = nullptr;
    std::uint32_t m_hop = 0;
    BlockOptions m_options;
    std::vector<const float*> m_inputTable;
    std::vector<float*> m_outputTable;
};

} // namespace DSP
