/*
 * A separation model for tests whose output can be worked out by hand. The caller fills the input
 * buffer, calls Invoke and reads the output buffers, which have the input's size and order. The
 * configuration sets the gains and can make a run slow, fail, throw or do nothing. All buffers are
 * allocated at construction, so Invoke only writes into them.
 */
#pragma once

#include "ml/SeparationModelRunner.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// A model that costs nothing: output j is the input times fractions[j][value], element by element.
// Fractions that sum to one over the stems make masks that sum to one.
struct FakeRunnerConfig {
    std::int32_t frames = 4;
    std::int32_t bins = 200;
    std::int32_t values = 2;
    std::vector<std::string> names{"vocals_spectrogram/mul", "drums_spectrogram/mul", "bass_spectrogram/mul",
                                   "other_spectrogram/mul"};
    // Each inner list needs at least `values` entries. With fewer lists than names, the lists
    // repeat over the outputs.
    std::vector<std::vector<float>> fractions{{0.4f, 0.4f}, {0.3f, 0.3f}, {0.2f, 0.2f}, {0.1f, 0.1f}};
    bool failInvoke = false;
    bool throwInvoke = false;
    bool cloneable = true;
    bool noWork = false; // Invoke leaves the outputs as they are (a model that costs nothing)
    std::chrono::milliseconds delay{0};
    // Copies of a configuration share this counter, so runs of a runner and its clones add up in
    // one place.
    std::shared_ptr<std::atomic<int>> invocations = std::make_shared<std::atomic<int>>(0);
};

class FakeSeparationRunner : public SourceSepTFLite::ModelRunner {
public:
    explicit FakeSeparationRunner(FakeRunnerConfig config)
        : m_config(std::move(config)),
          m_input(static_cast<std::size_t>(m_config.frames * m_config.bins * m_config.values), 0.0f),
          m_outputs(m_config.names.size(), std::vector<float>(m_input.size(), 0.0f))
    {
    }

    std::array<std::int32_t, 4> InputDimensions() const override
    {
        return {1, m_config.frames, m_config.bins, m_config.values};
    }
    std::span<float> InputBuffer() override { return m_input; }
    bool Invoke() override
    {
        // Counted before the delay and the failures, so failed runs count too.
        m_config.invocations->fetch_add(1);
        if (m_config.delay.count() > 0)
            std::this_thread::sleep_for(m_config.delay);
        if (m_config.throwInvoke)
            throw std::runtime_error("model failed");
        if (m_config.failInvoke)
            return false;
        if (m_config.noWork)
            return true;
        const auto values = static_cast<std::size_t>(m_config.values);
        // The remainder i % values picks the gain by position within a bin: with the defaults, an
        // input of 2.0 becomes 0.6 in output 1.
        for (std::size_t j = 0; j < m_outputs.size(); ++j)
            for (std::size_t i = 0; i < m_input.size(); ++i)
                m_outputs[j][i] = m_input[i] * m_config.fractions[j % m_config.fractions.size()][i % values];
        return true;
    }
    std::size_t OutputCount() const override { return m_outputs.size(); }
    std::string_view OutputName(std::size_t index) const override { return m_config.names[index]; }
    std::span<float> OutputBuffer(std::size_t index) override { return m_outputs[index]; }
    std::unique_ptr<SourceSepTFLite::ModelRunner> Clone() const override
    {
        // A clone takes the configuration but not the buffer contents, so it starts from zeros.
        return m_config.cloneable ? std::make_unique<FakeSeparationRunner>(m_config) : nullptr;
    }

private:
    FakeRunnerConfig m_config;
    // Declared ahead of m_outputs, whose buffers take their size from it during construction.
    std::vector<float> m_input;
    std::vector<std::vector<float>> m_outputs;
};
