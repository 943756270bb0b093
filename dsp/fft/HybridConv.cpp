/*
 * Splits the convolution in two: the head handles the first P taps of a response directly, while
 * the later taps run on blocks of P input samples and their results are queued. Setup sizes the
 * buffers, SetImpulseResponses cuts the responses at P, and Process passes pieces of bounded
 * length to ProcessChunk, which adds head and queue. The input collector and the tail queue depend
 * on each other: between calls their counts add up to P, which keeps the tails aligned with the
 * head.
 */
#include "dsp/fft/HybridConv.h"

#include <algorithm>
#include <cstring>

void HybridConv::Setup(std::uint32_t numChannels, std::uint32_t blockSize, std::uint32_t maxBlockSize,
                       std::int32_t mode, std::uint32_t numResponses, std::int32_t qualityShift)
{
    m_numChannels = numChannels;
    m_mode = mode;
    m_partitionSize = 1;
    // Rounds the block size up to a power of two: 100 gives 128, while 0 and 1 give 1.
    while (m_partitionSize < blockSize) {
        m_partitionSize *= 2;
    }
    const std::uint32_t p = m_partitionSize;
    m_maxBlockSize = std::max(maxBlockSize, 1u);
    // Each tail yields numChannels outputs, so 2 channels with 3 responses in mode 2 need 3 tails
    // and 6 output channels.
    const std::uint32_t tails = mode == 2 ? numResponses : (mode == 3 ? numChannels : 1);
    m_inputCollector.Setup(numChannels, p);
    m_pointerScratch.assign(std::max<std::size_t>({numResponses, numChannels, tails * numChannels}), nullptr);
    m_chunkInput.assign(numChannels, nullptr);
    m_chunkOutput.assign(std::max<std::size_t>(numChannels, tails * numChannels), nullptr);
    // The tail output starts with P samples of silence: the tails' share begins P samples late.
    m_tailOutput.Setup(tails * numChannels, p + std::max(p, m_maxBlockSize));
    m_tailOutput.SetCount(p);
    m_headOutput.Setup(tails * numChannels, m_maxBlockSize);
    m_head.SetChannels(numChannels);
    m_head.SetBlockSize(blockSize);
    m_tails.clear();
    for (std::uint32_t t = 0; t < tails; ++t) {
        auto stage = std::make_unique<PartConv>();
        stage->SetQuality(qualityShift);
        stage->Prepare(static_cast<std::int32_t>(numChannels), 0, static_cast<std::int32_t>(p));
        m_tails.push_back(std::move(stage));
    }
    m_hasTails = false;
}

void HybridConv::SetImpulseResponses(const float* const* responses, std::uint32_t length, std::uint32_t count)
{
    const std::uint32_t p = m_partitionSize;
    // A response shorter than P is read only as far as it goes.
    std::vector<float> head(p, 0.0f);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::fill(head.begin(), head.end(), 0.0f);
        std::copy(responses[i], responses[i] + std::min(length, p), head.begin());
        m_head.SetFilter(i, head.data(), count, p);
    }
    m_hasTails = p < length;
    if (!m_hasTails || m_tails.empty()) {
        return;
    }
    // Responses are grouped by tail: in mode 3 with 2 channels and 4 responses, tail 0 takes 0 and
    // 1, tail 1 takes 2 and 3. The count must be a multiple of the number of tails for each
    // response to get its later taps.
    const std::size_t perTail = count / m_tails.size();
    std::vector<const float*> rest(perTail);
    for (std::size_t t = 0; t < m_tails.size(); ++t) {
        for (std::size_t r = 0; r < perTail; ++r) {
            rest[r] = responses[t * perTail + r] + p;
        }
        m_tails[t]->SetImpulseResponse(rest.data(), static_cast<std::int32_t>(length - p),
                                       static_cast<std::int32_t>(perTail));
    }
    if (m_tails.size() > 1) {
        // The tails all receive the same input block, so the others are pointed at tail 0 for
        // their spectra. ProcessChunk therefore has to run tail 0 first.
        m_tails[0]->SetSpectraExport(true);
        for (std::size_t t = 1; t < m_tails.size(); ++t) {
            m_tails[t]->SetSpectraSource(true, m_tails[0].get());
        }
    }
    Reset();
}

void HybridConv::Process(const float* const* input, std::uint32_t numFrames, float* const* output)
{
    if (output == nullptr) {
        output = const_cast<float* const*>(input);
    }
    // The work areas hold one maximum block: longer calls go through in pieces of it.
    for (std::uint32_t done = 0; done < numFrames;) {
        const std::uint32_t n = std::min(m_maxBlockSize, numFrames - done);
        for (std::uint32_t c = 0; c < m_numChannels; ++c) {
            m_chunkInput[c] = input[c] + done;
        }
        const std::size_t outs = m_hasTails ? m_tailOutput.ChannelCount() : m_chunkOutput.size();
        // When the input table doubles as output, it needs an entry for each output channel, which
        // is more than numChannels with several tails.
        for (std::size_t j = 0; j < outs && j < m_chunkOutput.size(); ++j) {
            m_chunkOutput[j] = output[j] + done;
        }
        ProcessChunk(m_chunkInput.data(), n, m_chunkOutput.data());
        done += n;
    }
}

void HybridConv::ProcessChunk(const float* const* input, std::uint32_t n, float* const* output)
{
    if (n == 0) {
        return;
    }
    // With tails the head writes to its own buffer, because output may be the input table and the
    // collector below still has to read the input.
    float* const* headTable[1] = {m_hasTails ? m_headOutput.Channels() : output};
    m_head.Process(input, n, headTable, 0, m_mode, false);
    if (!m_hasTails) {
        return;
    }
    const std::uint32_t p = m_partitionSize;
    for (std::uint32_t done = 0; done < n;) {
        // A step stops at the end of a partition: with P = 4, 3 samples collected and n = 3, the
        // steps are 1 and 2.
        const std::uint32_t m = std::min(p - m_inputCollector.Count(), n - done);
        m_inputCollector.Write(input, done, m);
        if (m_inputCollector.Count() == p) {
            for (std::size_t t = 0; t < m_tails.size(); ++t) {
                for (std::uint32_t c = 0; c < m_numChannels; ++c) {
                    m_pointerScratch[c] = m_tailOutput.Channel(t * m_numChannels + c) + m_tailOutput.Count();
                }
                m_tails[t]->Process(m_inputCollector.Channels(), static_cast<std::int32_t>(p),
                                    m_pointerScratch.data());
            }
            m_inputCollector.SetCount(0);
            // The queue grows to at most P + n samples before Consume, which the capacity chosen
            // in Setup covers.
            m_tailOutput.SetCount(m_tailOutput.Count() + p);
        }
        done += m;
    }
    // More than n samples are queued by now. In the example above the queue went from 1 to 5; it
    // gives up 3 and keeps 2, next to 2 collected samples.
    for (std::size_t j = 0; j < m_tailOutput.ChannelCount(); ++j) {
        const float* headPart = m_headOutput.Channel(j);
        const float* tailPart = m_tailOutput.Channel(j);
        for (std::uint32_t i = 0; i < n; ++i) {
            output[j][i] = headPart[i] + tailPart[i];
        }
    }
    m_tailOutput.Consume(n);
}

void HybridConv::Reset()
{
    m_inputCollector.Clear();
    m_tailOutput.Clear();
    // An empty collector calls for P queued samples, or the next chunk could read beyond the
    // queue.
    m_tailOutput.SetCount(m_partitionSize);
    m_head.SetChannels(m_numChannels);
    for (auto& stage : m_tails) {
        stage->Reset();
    }
}
