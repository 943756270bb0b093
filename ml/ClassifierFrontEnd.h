#pragma once

#include "XqBase/Util/Error.h"
#include "XqBase/Util/Expected.h"
#include "XqBase/Util/NumpyArchive.h"
#include "dsp/filters/XqResamplerImpl.h"
#include "ml/ClassifierNeuralNet.h"
#include "ml/MelFeatureExtractor.h"

#include <boost/container/static_vector.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace NeuralNet {

enum class ClassifierType : int32_t { Instrument = 0, Genre = 1, Vocal = 2, Drum = 3 };

struct ClassifierFrontEndConfig {
    // Labels in network output order; kept for GetClassNames only.
    const char* const* classNames = nullptr;
    uint64_t numClasses = 0;
    ClassifierType classifierType = ClassifierType::Instrument;
    // True: the network runs in Process as soon as a group is buffered. False: Process keeps only the
    // first 150 frames and Finish evaluates them.
    bool evaluateWhileStreaming = false;
    // True: each group's outputs count with the mean linear amplitude of its frames.
    bool weightByLevel = false;
    float resamplerQuality = 0.5f;
};

// Refusals of Create: code 0 a configuration that cannot be served, 1 weights that do not fit the
// network (the message names the array).
class ClassifierError : public Util::BasicError<ClassifierError> {
public:
    ClassifierError() = default;
    ClassifierError(int code, const XqCore::Private::String& message)
        : BasicError<ClassifierError>("Classifier", code, message.c_str())
    {
    }
};

// 32000 for every type.
uint32_t ClassifierSampleRate(ClassifierType type);
// Frames per group: 31, 150, 31, 17; 0 for a value outside the enumeration.
uint32_t ClassifierFramesPerGroup(ClassifierType type);
// The network of the type with the archive's weights.
XqCore::expected<std::shared_ptr<ClassifierNeuralNet>, ClassifierError>
MakeClassifierNetwork(ClassifierType type, const Util::NumpyArchive& archive, int32_t numClasses);

// Mono audio at any rate to class scores: resampled to 32 kHz, cut into 80-band mel frames in dB,
// buffered (150 frames at most), run through the network group by group (groups do not overlap)
// and averaged, plainly or weighted by level. Made, used and destroyed by one analysis task on one
// worker thread; nothing is locked. Create and Prepare allocate; Process and Finish allocate only
// when a block outgrows the reserved queues; the results allocate nothing.
class ClassifierFrontEnd {
public:
    static constexpr int kMaxFrames = 150;
    static constexpr int kBands = MelFeatureExtractor::kNumBands;
    static constexpr int kHop = MelFeatureExtractor::kHopSize;
    static constexpr std::size_t kMaxClasses = 20;
    using Scores = boost::container::static_vector<float, kMaxClasses>;
    using Created = XqCore::expected<std::unique_ptr<ClassifierFrontEnd>, ClassifierError>;

    // Builds the type's network from the archive. Refuses a type outside the enumeration, a class
    // count outside 1..20 or unlike the archive's, a rate below 1 Hz or one the resampler cannot
    // serve.
    static Created Create(float sampleRate, const Util::NumpyArchive* archive,
                          const ClassifierFrontEndConfig& config);
    // Shares a network whose outputs and frames match the config; front ends sharing one must not
    // process at the same time.
    static Created CreateWithNetwork(float sampleRate, std::shared_ptr<ClassifierNeuralNet> network,
                                     const ClassifierFrontEndConfig& config);

    ~ClassifierFrontEnd();
    ClassifierFrontEnd(const ClassifierFrontEnd&) = delete;
    ClassifierFrontEnd& operator=(const ClassifierFrontEnd&) = delete;

    // Reserves the queues for ordinary block sizes.
    void Prepare();
    // Back to the start of a stream.
    void Reset();
    void Process(uint32_t count, const float* samples);
    // Evaluates what was only buffered, then flushes the resampler and evaluates the rest.
    void Finish();

    // One score per class; zeros when nothing was evaluated.
    Scores GetResult() const;
    // The first highest score's class, none when that score is 0.
    std::optional<std::size_t> GetTopClass() const;
    // The largest single output of the class over all groups (0 for an index out of range).
    float GetClassMaximum(std::size_t index) const;
    std::pair<const char* const*, uint64_t> GetClassNames() const { return {m_classNames, m_numClasses}; }
    uint64_t GetEvaluationCount() const { return m_evaluations; }

private:
    ClassifierFrontEnd(uint32_t inputRate, std::shared_ptr<ClassifierNeuralNet> network,
                       const ClassifierFrontEndConfig& config);
    void Pump(bool evaluate);
    uint64_t EvaluateBufferedFrames();
    float* Row(std::size_t index) { return m_frames.data() + index * kBands; }

    XqResampler::XqResamplerImpl m_engine;
    uint32_t m_latencyToDrop = 0;
    std::vector<float> m_input;
    std::vector<float> m_resampled;
    std::unique_ptr<MelFeatureExtractor> m_mel;
    alignas(16) std::array<float, kMaxFrames * kBands> m_frames{};
    uint64_t m_framesInBuffer = 0;
    uint32_t m_framesPerGroup = 0;
    uint32_t m_hopFrames = 0;
    const char* const* m_classNames = nullptr;
    uint64_t m_numClasses = 0;
    std::shared_ptr<ClassifierNeuralNet> m_network;
    std::vector<double> m_sums;
    std::vector<float> m_maxima;
    uint64_t m_evaluations = 0;
    bool m_evaluateWhileStreaming = false;
    bool m_weightByLevel = false;
    double m_weightSum = 0.0;
};

} // namespace NeuralNet
