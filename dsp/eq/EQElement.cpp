/*
 * Presents one hybrid dynamic equalizer engine as an eight-band element. The engine, the output
 * stream, the merged meter map and the engine's shape parameters live in one record, which must
 * exist before the parameters are registered because their bindings reach the engine through it.
 * Audio runs through the engine in place and is then copied into the stream. Shape changes come
 * through OnShapeChanged, which translates the value before handing it to the engine.
 */
#include "dsp/eq/EQElement.h"

#include "XqBase/Util/ChannelConfig.h"
#include "dsp/eq/HybridDynamicEQ.h"
#include "dsp/meters/EQStreamPublisher.h"

#include <algorithm>
#include <array>

namespace PlumblineDSP {

using XqCore::Private::String;

namespace {

// The frequency, gain and Q limits equal the ranges of the element's own parameters, so every
// value the element offers fits the engine; change both together.
EQElement::Engine::Options EngineOptions()
{
    EQElement::Engine::Options options;
    options.numBands = EQElement::kNumBands;
    options.frequencyRange = {20.0f, 20000.0f};
    options.defaultQRange = {0.2f, 12.0f};
    options.qRanges.clear();
    options.gainRange = {-30.0f, 15.0f};
    options.learnedThresholdSink = nullptr;
    // Idle bands skip level detection.
    options.skipIdleDetection = true;
    options.aux = false;
    return options;
}

} // namespace

struct EQElement::EQEngine {
    // Without a host to ask, the stream is sized for blocks of 8192 frames.
    EQEngine(EQElement* owner, DSP::ElementHost* host, float fs, DSP::ChannelConfig config)
        : engine(host, fs, config, EngineOptions()),
          stream(owner, DSP::GetNumChannels(config), host != nullptr ? host->GetMaxBlockSize() : 8192)
    {
    }

    Engine engine;
    DSP::Meter::EQStreamPublisher stream;
    DelegateMap delegates;
    // The engine's per-band shape parameters, found once so that a shape change looks nothing up.
    std::array<DSP::ElementParamVariant, kNumBands> engineShapes;
};

EQElement::EQElement(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config, String name)
    : DSP::ElementDispatcher(host, std::move(name), samplingRate, config)
{
    m_engine = std::make_unique<EQEngine>(this, host, samplingRate, config);
    EQEngine& e = *m_engine;
    // The own stream goes into the base table first, so that the merge below picks it up too.
    MeterResultProviders()[e.stream.GetDelegate()->GetName()] = e.stream.GetDelegate();
    e.delegates = e.engine.GetMeterResultProviders();
    // The qualified call reads the base class's table; the override would return the very map
    // being filled. Since emplace keeps an existing key, the engine's entry wins.
    for (const auto& [resultName, provider] : ElementDispatcher::GetMeterResultProviders()) {
        e.delegates.emplace(resultName, provider);
    }
    AddChild(&e.engine);
    // The engine counts bands from 1, so band 0 here is its "Band 1 Shape".
    for (std::uint32_t b = 0; b < kNumBands; ++b) {
        e.engineShapes[b] = e.engine.FindParam(String("Band %1 Shape").Arg(b + 1));
    }

    DSP::RegisterParams(this, getParamRegistrationData());
    FinishParamRegistration();

    // Link threshold off and absolute level mode on every band; the element does not expose them.
    for (std::uint32_t b = 0; b < kNumBands; ++b) {
        const DSP::ElementParamVariant link = e.engine.FindParam(String("Band %1 Link Threshold").Arg(b + 1));
        const DSP::ElementParamVariant mode = e.engine.FindParam(String("Band %1 Level Mode").Arg(b + 1));
        // The values are set for the processing and the UI thread alike, so both sides agree.
        for (DSP::ElementThreadID thread : {DSP::DSPThread, DSP::UIThread}) {
            (void)link.Apply(thread, DSP::ParamValue(std::in_place_index<1>, false));
            (void)mode.Apply(thread, DSP::ParamValue(std::in_place_index<2>, 1u));
        }
    }
}

EQElement::~EQElement()
{
    // The stream's delegate goes with the engine record; the element's own table outlives it.
    MeterResultProviders().erase(m_engine->stream.GetDelegate()->GetName());
}

const EQElement::DelegateMap& EQElement::GetMeterResultProviders() const
{
    return m_engine->delegates;
}

EQElement::Engine& EQElement::GetEngine()
{
    return m_engine->engine;
}

DSP::ElementDispatcher* EQElement::GetEngineDispatcher()
{
    return &m_engine->engine;
}

DSP::Meter::EQStreamPublisher& EQElement::GetStreamPublisher()
{
    return m_engine->stream;
}

// Passes a shape on in the engine's numbering: Bell is 0 here and 10 there. A shape or band out of
// range leaves the engine as it was and does not mark the host's state as changed.
void EQElement::OnShapeChanged(std::uint32_t band, unsigned int shape)
{
    const std::optional<std::uint32_t> engineShape = ShapeToEngineShape(shape);
    if (!engineShape || band >= kNumBands) {
        return;
    }
    (void)m_engine->engineShapes[band].Apply(DSP::DSPThread,
                                             DSP::ParamValue(std::in_place_index<2>, *engineShape));
    if (DSP::ElementHost* host = GetHost()) {
        (void)host->MarkStateChanged();
    }
}

std::uint32_t EQElement::GetLatencyInternal(DSP::ElementThreadID thread) const
{
    // The engine alone determines the latency; copying its output to the stream delays nothing.
    return m_engine->engine.GetLatency(thread);
}

std::uint32_t EQElement::GetMaxLatencyInternal() const
{
    return m_engine->engine.GetMaxLatency();
}

void EQElement::ResetInternal()
{
    m_engine->engine.Reset();
    m_engine->stream.Reset();
}

void EQElement::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    EQEngine& e = *m_engine;
    DSP::Meter::DataStreamHelper::BlockWriter writer = e.stream.BeginBlock(frames);
    const std::uint32_t n = GetNumChannels();
    // The engine is called even for an empty block, and an element without channels hands it null.
    e.engine.ProcessInPlace(frames, n != 0 ? channels : nullptr);
    if (frames == 0 || channels == nullptr) {
        return;
    }
    const DSP::MultichannelBufferView<float> view = writer.GetView();
    // The smaller count bounds the copy, so neither channel list is read past its end. Copying
    // after the engine has run is what makes the stream carry the equalized signal.
    const std::uint32_t copied = std::min(n, view.ChannelCount());
    for (std::uint32_t c = 0; c < copied; ++c) {
        std::copy_n(channels[c], frames, view.ChannelPointers()[c]);
    }
}

} // namespace PlumblineDSP
