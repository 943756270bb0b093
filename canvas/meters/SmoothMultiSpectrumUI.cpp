/*
 * Draws one spectrum per named stream into a shared window, optionally with a difference between
 * the first two spectra and a separate difference curve. ProcessOnly feeds each stream to its own
 * calculator, ProcessAndDraw then derives the difference data, and Redraw paints from that stored
 * state without needing new frames. Redraw also records what was visible and audible, and both its
 * next call and IsAtRest depend on those records. Setters change calculators, settings or
 * renderers in the shared Impl; some of them request a redraw and others take effect with the next
 * drawing.
 */
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "PluginCore/SpectrumConstants.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/VeruzorAruzovInterface.h"
#include "canvas/meters/SmoothAcrossFrequency.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/blocks/AmpToDB.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace UI {

namespace {

// -180 dB: quieter spectra are not redrawn.

std::span<const float> SpanOf(const std::vector<float>& v)
{
    // The span borrows the vector's storage, so it must not be kept across a resize of the vector.
    return {v.data(), v.size()};
}

} // namespace

// The size of 100 by 100 is provisional; EnableDifferenceCurve sets the window's size right after
// construction.
SpectrumDifferenceCurve::SpectrumDifferenceCurve(MagScale* scale, float sampleRate)
    : magScale(scale), renderer(std::make_unique<SpectrumCurveRenderer>(sampleRate, 0, Size{100, 100}))
{
    // Drawn against the given scale; the renderer rebuilds its bin-to-column mapping first.
    renderer->SetMagScale(scale);
}

// State shared by the methods of the window. The vectors settings, calculators, visible,
// previouslyVisible and previouslyAudible run parallel to streamNames: index i means the same
// stream in each, and spectrumCount is their common length.
class SmoothMultiSpectrumUI::Impl {
public:
    // The initialisers depend on the order in which the members are declared. settings and
    // spectrumCount read names before it is moved into streamNames, and the three flag vectors
    // then take their size from streamNames.
    Impl(const String& name, float rate, int channels, std::vector<String> names)
        : renderer(std::make_unique<SpectrumCurveRenderer>(rate, 0, Size{100, 100})),
          settings(names.size()), spectrumCount(static_cast<int>(names.size())),
          ownMagScale(std::make_unique<MagScale>(String(name.StdString() + " Mag Scale"))),
          ownFreqScale(std::make_unique<FreqScale>(String("Freq Scale"))), sampleRate(rate), channelCount(channels),
          streamNames(std::move(names)), visible(streamNames.size(), true), previouslyVisible(streamNames.size(), true),
          previouslyAudible(streamNames.size(), true)
    {
        // Three gradient colours at 0, 0.5 and 1: the outer two belong to the curve's ends and the
        // middle one to the zero line, which is how the property handlers address them.
        differenceCurveSettings.fillMode = 1;
        differenceCurveSettings.gradientColors = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
        differenceCurveSettings.gradientStops = {0.0f, 0.5f, 1.0f};
        ownMagScale->SetScaleType(MagScaleDecibel);
        ownMagScale->SetRange({-90.0f, 0.0f}, true);
        ownFreqScale->SetRange({20.0f, 20000.0f}, true);
        ownFreqScale->SetScaleType(FREQ_SCALE_LOG_PLUS_100);
        ownFreqScale->SetLaneCount(1);
        magScale = ownMagScale.get();
        freqScale = ownFreqScale.get();
        // One calculator per stream, in stream order, because ProcessOnly pairs them by index.
        for (std::size_t i = 0; i < streamNames.size(); ++i)
            calculators.push_back(std::make_unique<DSP::SmoothSpectrumCalculator>(rate, static_cast<unsigned>(channels)));
    }

    // Checks the signed index, so that the casts to size_t in the callers never see a negative
    // value.
    bool Valid(int index) const { return index >= 0 && index < spectrumCount; }

    std::unique_ptr<SpectrumCurveRenderer> renderer;
    std::vector<SpectrumDrawSettings> settings;
    SpectrumDrawSettings differenceCurveSettings;
    int spectrumCount;
    std::unique_ptr<MagScale> ownMagScale;
    std::unique_ptr<FreqScale> ownFreqScale;
    // These two point either to the scales owned above or to ones set from outside, which are not
    // owned.
    MagScale* magScale;
    FreqScale* freqScale;
    float sampleRate;
    int channelCount;
    std::vector<String> streamNames;
    std::vector<std::unique_ptr<DSP::SmoothSpectrumCalculator>> calculators;
    std::vector<bool> visible;
    // What the last Redraw saw. Both start out true, so a spectrum that is silent from the
    // beginning is still drawn once.
    std::vector<bool> previouslyVisible;
    std::vector<bool> previouslyAudible;
    bool differenceSpectrum = false;
    // The spectrum that is drawn with the difference values; A is the divisor and B the dividend
    // of the ratio.
    int differenceTarget = 1;
    int differenceA = 0;
    int differenceB = 1;
    std::optional<SpectrumDifferenceCurve> curve;
    // Asks the next Redraw to report a full frame even if it draws nothing, so that a removed
    // curve disappears from the screen.
    bool clearRequest = false;
    // The layer's buffer while it is known to hold nothing: clearing it again each frame of
    // silence would write a whole layer for nothing.
    std::weak_ptr<Native::DIBSection> clearBuffer;
    // Decibel values of B over A per bin, refreshed by ProcessAndDraw but not by Redraw.
    std::vector<float> differenceValues;
    // Makes the next Redraw treat its first spectrum as audible. It is separate from the base
    // class's dirty flag, which only brings the redraw about.
    bool forceRedraw = false;
    // In milliseconds, with 0 standing for an unlimited hold.
    int peakHoldTime = 0;
    std::unique_ptr<Trackable> frameConnection;
};

// The base class is initialised first and gets a copy of the stream names, so moving them into
// Impl afterwards is fine.
SmoothMultiSpectrumUI::SmoothMultiSpectrumUI(Frame* frame, Window*, String name, float sampleRate, int channelCount,
                                             std::vector<String> streamNames)
    : SmoothMeterWindow(frame, nullptr, name, Options{sampleRate, streamNames}),
      m_impl(std::make_unique<Impl>(name, sampleRate, channelCount, std::move(streamNames)))
{
    RegisterProperties();
    auto followFrame = [this] {
        // The calculators update once per animation frame of this window's frame.
        float rate = 60.0f;
        // The fallback of 60 stays in use while there is no frame or the frame has no renderer.
        if (Frame* f = GetFrame())
            if (const VeruzorAruzov::VeruzorAruzovInterface* renderer = f->GetAnimationRenderer())
                rate = renderer->GetFrameRate();
        for (auto& c : m_impl->calculators)
            c->SetUpdateRate(rate);
    };
    FrameChangedSignal().Connect(*this, followFrame);
    // The signal reports later changes of frame, so the rate for the present frame has to be set
    // here.
    followFrame();
}

SmoothMultiSpectrumUI::~SmoothMultiSpectrumUI() = default;

// Publishes the drawing settings as named properties. Each property of a spectrum ends in its
// index, as in "Fill Color 0", starts with the value held in settings, and has a handler that
// copies changes back into settings and invalidates the window.
void SmoothMultiSpectrumUI::RegisterProperties()
{
    for (int i = 0; i < m_impl->spectrumCount; ++i) {
        const std::string n = std::to_string(i);
        // Registers one colour property for spectrum i. The handler captures the name, index and
        // member pointer by value, since it outlives both this lambda and the loop. A value that
        // cannot be read becomes 0.
        auto colour = [this, i, n](const char* base, std::uint32_t SpectrumDrawSettings::*field) {
            const String name(std::string(base) + " " + n);
            AddProperty<std::uint32_t>(name, String("Color"), m_impl->settings[static_cast<std::size_t>(i)].*field);
            GetPropertyChangedSignal(name).Connect(*this, [this, i, name, field] {
                m_impl->settings[static_cast<std::size_t>(i)].*field = GetValue<std::uint32_t>(name).ValueOr(0u);
                Invalidate();
            });
        };
        // The same scheme for ranges; here an unreadable value becomes the pair 1 and 0, with the
        // bounds in reverse order.
        auto range = [this, i, n](const char* base, value_range<float> SpectrumDrawSettings::*field) {
            const String name(std::string(base) + " " + n);
            AddProperty(name, String("Float Range"), m_impl->settings[static_cast<std::size_t>(i)].*field);
            GetPropertyChangedSignal(name).Connect(*this, [this, i, name, field] {
                m_impl->settings[static_cast<std::size_t>(i)].*field =
                    GetValue<value_range<float>>(name).ValueOr(value_range<float>{1.0f, 0.0f});
                Invalidate();
            });
        };
        colour("Peak Hold Color", &SpectrumDrawSettings::peakHoldColor);
        colour("Fill Color", &SpectrumDrawSettings::fillColor);
        colour("Line Color", &SpectrumDrawSettings::lineColor);
        colour("Difference Color", &SpectrumDrawSettings::differenceColor);
        colour("Negative Difference Color", &SpectrumDrawSettings::negativeDifferenceColor);
        range("Difference Range", &SpectrumDrawSettings::differenceRange);
        range("Negative Difference Range", &SpectrumDrawSettings::negativeDifferenceRange);
        const String radius("Difference Smoothing Radius " + n);
        AddProperty<float>(radius, String("Float"), m_impl->settings[static_cast<std::size_t>(i)].differenceSmoothingRadius);
        GetPropertyChangedSignal(radius).Connect(*this, [this, i, radius] {
            m_impl->settings[static_cast<std::size_t>(i)].differenceSmoothingRadius = GetValue<float>(radius).ValueOr(0.0f);
            Invalidate();
        });
        const String mirrored("Draw Mirrored Spectrum " + n);
        AddProperty<bool>(mirrored, String("Bool"), m_impl->settings[static_cast<std::size_t>(i)].mirrored);
        GetPropertyChangedSignal(mirrored).Connect(*this, [this, i, mirrored] {
            m_impl->settings[static_cast<std::size_t>(i)].mirrored = GetValue<bool>(mirrored).ValueOr(false);
            Invalidate();
        });
        colour("Mid Line Color", &SpectrumDrawSettings::midLineColor);
    }
    // This reference supplies initial values only; the handlers below go through m_impl because
    // they run after this function has returned.
    SpectrumDrawSettings& curve = m_impl->differenceCurveSettings;
    AddProperty<std::uint32_t>(String("Difference Curve Fill Color At Curve"), String("Color"), curve.gradientColors[0]);
    GetPropertyChangedSignal(String("Difference Curve Fill Color At Curve")).Connect(*this, [this] {
        const std::uint32_t c = GetValue<std::uint32_t>(String("Difference Curve Fill Color At Curve")).ValueOr(0u);
        // One property drives both outer stops, which keeps the gradient symmetric about the zero
        // line in the middle.
        m_impl->differenceCurveSettings.gradientColors[0] = c;
        m_impl->differenceCurveSettings.gradientColors[2] = c;
        Invalidate();
    });
    AddProperty<std::uint32_t>(String("Difference Curve Fill Color At Zero"), String("Color"), curve.gradientColors[1]);
    GetPropertyChangedSignal(String("Difference Curve Fill Color At Zero")).Connect(*this, [this] {
        m_impl->differenceCurveSettings.gradientColors[1] =
            GetValue<std::uint32_t>(String("Difference Curve Fill Color At Zero")).ValueOr(0u);
        Invalidate();
    });
    AddProperty<std::uint32_t>(String("Difference Curve Line Color"), String("Color"), 0xFFFFFFFFu);
    GetPropertyChangedSignal(String("Difference Curve Line Color")).Connect(*this, [this] {
        m_impl->differenceCurveSettings.lineColor = GetValue<std::uint32_t>(String("Difference Curve Line Color")).ValueOr(0u);
        Invalidate();
    });
    // These two have no handler. ProcessAndDraw looks them up by name for every set of frames, so
    // the strings there must match these exactly, and a change shows with the next frames
    // processed.
    AddProperty<float>(String("Difference Curve Smoothing Length (Octaves)"), String("Float"), 1.0f);
    AddProperty<float>(String("Difference Curve Smoothing Slope (Higher values smooth high frequencies more)"),
                       String("Float"), 0.0f);
}

// Replaces each calculator with one constructed from its predecessor plus the current sample rate
// and channel count. References obtained from GetCalculator before this call are dangling
// afterwards.
void SmoothMultiSpectrumUI::RebuildCalculators()
{
    // The clamp keeps a negative channel count from turning into a huge unsigned one.
    for (auto& c : m_impl->calculators)
        c = std::make_unique<DSP::SmoothSpectrumCalculator>(*c, m_impl->sampleRate,
                                                            static_cast<unsigned>(std::max(m_impl->channelCount, 0)));
    // Forgetting the last state makes the next Redraw draw the curve even if it is flat.
    if (m_impl->curve)
        m_impl->curve->lastDrawnFlat.reset();
    m_impl->clearRequest = false;
}

void SmoothMultiSpectrumUI::SetSampleRate(float rate)
{
    // Not a number, infinite, zero and negative rates are ignored. An unchanged rate is ignored
    // too, since going on would replace the calculators for nothing.
    if (!std::isfinite(rate) || rate <= 0.0f || rate == m_impl->sampleRate)
        return;
    m_impl->sampleRate = rate;
    m_impl->renderer->SetSampleRate(rate);
    if (m_impl->curve)
        m_impl->curve->renderer->SetSampleRate(rate);
    RebuildCalculators();
}
float SmoothMultiSpectrumUI::GetSampleRate() const { return m_impl->sampleRate; }

void SmoothMultiSpectrumUI::SetChannelCount(int count)
{
    // Same reasoning as for the sample rate: an unchanged count must not cost a rebuild.
    if (count < 1 || count == m_impl->channelCount)
        return;
    m_impl->channelCount = count;
    RebuildCalculators();
}
int SmoothMultiSpectrumUI::GetChannelCount() const { return m_impl->channelCount; }
int SmoothMultiSpectrumUI::GetSpectrumCount() const { return m_impl->spectrumCount; }

// The scale is shared with the difference curve, if there is one. It is not owned and must stay
// alive while it is set, because OnResized calls through the pointer.
void SmoothMultiSpectrumUI::SetFreqScale(FreqScale* scale)
{
    m_impl->freqScale = scale;
    m_impl->renderer->SetFreqScale(scale);
    if (m_impl->curve)
        m_impl->curve->renderer->SetFreqScale(scale);
}
FreqScale* SmoothMultiSpectrumUI::GetFreqScale() const { return m_impl->freqScale; }

// Leaves the difference curve alone, which keeps the scale given to EnableDifferenceCurve.
void SmoothMultiSpectrumUI::SetMagScale(MagScale* scale)
{
    m_impl->magScale = scale;
    m_impl->renderer->SetMagScale(scale);
}
MagScale* SmoothMultiSpectrumUI::GetMagScale() const { return m_impl->magScale; }

void SmoothMultiSpectrumUI::SetFFTSize(FFTSize size)
{
    for (auto& c : m_impl->calculators)
        c->SetFFTSize(size);
}
SmoothMultiSpectrumUI::FFTSize SmoothMultiSpectrumUI::GetFFTSize() const
{
    // The setter treats all calculators alike, so the first one answers for the rest; with no
    // streams a default value is returned.
    return m_impl->calculators.empty() ? FFTSize() : m_impl->calculators[0]->GetFFTSize();
}

void SmoothMultiSpectrumUI::SetFFTWindow(FFTWindow window)
{
    for (auto& c : m_impl->calculators)
        c->SetFFTWindow(window);
}
SmoothMultiSpectrumUI::FFTWindow SmoothMultiSpectrumUI::GetFFTWindow() const
{
    return m_impl->calculators.empty() ? FFTWindow() : m_impl->calculators[0]->GetFFTWindow();
}

// The calculators and both renderers have to agree on the type, so it is passed to each of them.
// The getter reads it back from the main renderer, which exists even when there are no
// calculators.
void SmoothMultiSpectrumUI::SetSpectrumType(SpectrumType type)
{
    for (auto& c : m_impl->calculators)
        c->SetSpectrumType(type);
    m_impl->renderer->SetSpectrumType(static_cast<int>(type));
    if (m_impl->curve)
        m_impl->curve->renderer->SetSpectrumType(static_cast<int>(type));
}
SmoothMultiSpectrumUI::SpectrumType SmoothMultiSpectrumUI::GetSpectrumType() const
{
    return static_cast<SpectrumType>(m_impl->renderer->GetSpectrumType());
}

// Set per spectrum, unlike the FFT settings; an index out of range is ignored, and the getter then
// returns a default value.
void SmoothMultiSpectrumUI::SetAverageWindowSize(int index, AverageWindowSize size)
{
    if (m_impl->Valid(index))
        m_impl->calculators[static_cast<std::size_t>(index)]->SetAverageWindowSize(size);
}
SmoothMultiSpectrumUI::AverageWindowSize SmoothMultiSpectrumUI::GetAverageWindowSize(int index) const
{
    return m_impl->Valid(index) ? m_impl->calculators[static_cast<std::size_t>(index)]->GetAverageWindowSize()
                                : AverageWindowSize();
}

void SmoothMultiSpectrumUI::SetProcessingMethod(int index, ProcessingMethod method)
{
    if (m_impl->Valid(index))
        m_impl->calculators[static_cast<std::size_t>(index)]->SetProcessingMethod(method);
}
SmoothMultiSpectrumUI::ProcessingMethod SmoothMultiSpectrumUI::GetProcessingMethod(int index) const
{
    return m_impl->Valid(index) ? m_impl->calculators[static_cast<std::size_t>(index)]->GetProcessingMethod()
                                : ProcessingMethod();
}

void SmoothMultiSpectrumUI::SetPeakHoldTime(int milliseconds)
{
    DSP::SmoothSpectrumCalculator::PeakHoldSetting setting;
    // Zero does not mean "no hold" but an infinite one. Other values are converted to seconds, so
    // 1500 becomes 1.5. Hiding the hold is the task of SetPeakHoldVisible.
    if (milliseconds == 0)
        setting = DSP::SmoothSpectrumCalculator::InfinitePeakHold{};
    else
        setting = std::chrono::duration<float>(static_cast<float>(milliseconds) / 1000.0f);
    for (auto& c : m_impl->calculators)
        c->SetPeakHold(setting);
    m_impl->peakHoldTime = milliseconds;
}
int SmoothMultiSpectrumUI::GetPeakHoldTime() const { return m_impl->peakHoldTime; }

// The flag does more than hide the line: Redraw and IsAtRest count held peaks as content only
// while they are drawn, so a visible hold can keep a silent spectrum from resting.
void SmoothMultiSpectrumUI::SetPeakHoldVisible(int index, bool visible)
{
    if (m_impl->Valid(index))
        m_impl->settings[static_cast<std::size_t>(index)].drawPeakHold = visible;
}
bool SmoothMultiSpectrumUI::GetPeakHoldVisible(int index) const
{
    return m_impl->Valid(index) && m_impl->settings[static_cast<std::size_t>(index)].drawPeakHold;
}

// Applies to the spectra but not to the difference curve, and does not request a redraw itself.
void SmoothMultiSpectrumUI::SetSlope(float slope)
{
    for (auto& s : m_impl->settings)
        s.slope = slope;
}

// The mode is kept with spectrum 1, the one that EnableDifferenceSpectrum makes the target, so
// fewer than two spectra leave nothing to set.
void SmoothMultiSpectrumUI::SetOverlappingDiffCalculation(OverlappingDiffCalculation mode)
{
    if (m_impl->spectrumCount >= 2)
        m_impl->settings[1].overlappingDiffCalculation = mode;
}
OverlappingDiffCalculation SmoothMultiSpectrumUI::GetOverlappingDiffCalculation(int index) const
{
    return m_impl->Valid(index) ? m_impl->settings[static_cast<std::size_t>(index)].overlappingDiffCalculation
                                : OverlappingDiffCalculation::Max;
}

// The two overloads split the gradient by element type: this one accepts only the colour component
// and the next only the stops. A mismatching component or a bad index is ignored. Colours and
// stops are therefore set in two calls and may differ in length in between.
void SmoothMultiSpectrumUI::SetFillGradient(int index, int which, const std::vector<std::uint32_t>& colours)
{
    if (m_impl->Valid(index) && SpectrumGradientComponent::IsValid(which) &&
        which == SpectrumGradientComponent::GradientColors)
        m_impl->settings[static_cast<std::size_t>(index)].gradientColors = colours;
}
void SmoothMultiSpectrumUI::SetFillGradient(int index, int which, const std::vector<float>& stops)
{
    if (m_impl->Valid(index) && SpectrumGradientComponent::IsValid(which) &&
        which == SpectrumGradientComponent::GradientPoints)
        m_impl->settings[static_cast<std::size_t>(index)].gradientStops = stops;
}

// Switches spectrum 0; the others have no switch here. Two flags are needed: the one in Impl makes
// Redraw paint even a silent spectrum, and ForceRedraw makes the next animation step call for a
// redraw at all.
void SmoothMultiSpectrumUI::SetSpectrumVisible(bool visible)
{
    if (m_impl->spectrumCount < 1)
        return;
    m_impl->visible[0] = visible;
    m_impl->forceRedraw = true;
    ForceRedraw();
}

bool SmoothMultiSpectrumUI::IsSpectrumVisible(int index) const
{
    return index >= 0 && index < m_impl->spectrumCount && m_impl->visible[static_cast<std::size_t>(index)];
}

// The pair is fixed: spectrum 1 is compared with spectrum 0 and carries the result. The values are
// computed when the next frames are processed; until then Redraw uses whatever differenceValues
// holds.
void SmoothMultiSpectrumUI::EnableDifferenceSpectrum()
{
    if (m_impl->spectrumCount < 2)
        return;
    m_impl->differenceTarget = 1;
    m_impl->differenceA = 0;
    m_impl->differenceB = 1;
    m_impl->differenceSpectrum = true;
    ForceRedraw();
}
void SmoothMultiSpectrumUI::DisableDifferenceSpectrum()
{
    m_impl->differenceSpectrum = false;
    ForceRedraw();
}
bool SmoothMultiSpectrumUI::IsDifferenceSpectrumEnabled() const { return m_impl->differenceSpectrum; }

// The two index arguments are ignored. The scale is not owned and must outlive the curve.
void SmoothMultiSpectrumUI::EnableDifferenceCurve(int, int, MagScale* scale)
{
    if (m_impl->spectrumCount < 2 || scale == nullptr)
        return;
    // An existing curve is replaced outright, so its ratios and its record of the last drawing
    // start afresh.
    SpectrumDifferenceCurve& curve = m_impl->curve.emplace(scale, m_impl->sampleRate);
    // A scale set from outside is handed over; the window's own one is not.
    if (m_impl->freqScale != m_impl->ownFreqScale.get())
        curve.renderer->SetFreqScale(m_impl->freqScale);
    curve.renderer->SetSpectrumType(m_impl->renderer->GetSpectrumType());
    curve.renderer->SetDisplaySize({Width(), Height()});
    scale->SetPixelExtent(Height());
    ForceRedraw();
}

void SmoothMultiSpectrumUI::DisableDifferenceCurve()
{
    if (!m_impl->curve)
        return;
    // Once the curve is gone nothing else might be drawn, for instance when the spectra are
    // silent. The request makes Redraw report a full frame anyway, which wipes the curve's last
    // picture.
    m_impl->clearRequest = true;
    m_impl->forceRedraw = true;
    m_impl->curve.reset();
    ForceRedraw();
}

bool SmoothMultiSpectrumUI::HasDifferenceCurve() const { return m_impl->curve.has_value(); }
// Null without a curve. The pointer dies when the curve is disabled or enabled anew.
const SpectrumCurveRenderer* SmoothMultiSpectrumUI::GetDifferenceCurveRenderer() const
{
    return m_impl->curve ? m_impl->curve->renderer.get() : nullptr;
}

// Replaces the bound providers with a single null one.
void SmoothMultiSpectrumUI::DisconnectDataStream()
{
    GetDataStreamUI().GetMeterUI().resetResultProviders({nullptr});
}

void SmoothMultiSpectrumUI::ProcessOnly(const StreamViewMap& streams)
{
    // Each calculator is run on every call. A stream missing from the map gives its calculator an
    // empty view, so no calculator is left out of a step.
    for (std::size_t i = 0; i < m_impl->streamNames.size(); ++i) {
        const auto it = streams.find(m_impl->streamNames[i]);
        const DSP::MultichannelBufferView<const float> view =
            it != streams.end() ? it->second : DSP::MultichannelBufferView<const float>();
        m_impl->calculators[i]->Process(view);
    }
}

// Advances the calculators, derives the difference data from their new spectra and then draws. The
// order matters because Redraw only reads what is stored.
SmoothAnimationWindow::FrameUpdate SmoothMultiSpectrumUI::ProcessAndDraw(DrawContext& dc, StreamViewMap streams)
{
    ProcessOnly(streams);
    Impl& m = *m_impl;
    if (m.differenceSpectrum && m.Valid(m.differenceA) && m.Valid(m.differenceB)) {
        const std::vector<float>& a = m.calculators[static_cast<std::size_t>(m.differenceA)]->GetSpectrum();
        const std::vector<float>& b = m.calculators[static_cast<std::size_t>(m.differenceB)]->GetSpectrum();
        // Sized after A; bins that B lacks count as 0.
        m.differenceValues.resize(a.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            const float bk = k < b.size() ? b[k] : 0.0f;
            // The offset of 1e-4 prevents a division by zero and settles silence: with both bins 0
            // the ratio is 1, which is no difference. With A at 0 and B at 0.01 it is 0.0101 /
            // 0.0001 = 101 instead of infinity.
            m.differenceValues[k] = DSP::AmpToDB((bk + 1e-4f) / (a[k] + 1e-4f));
        }
    }
    if (m.curve) {
        const float length = GetValue<float>(String("Difference Curve Smoothing Length (Octaves)")).ValueOr(0.0f);
        const float slope =
            GetValue<float>(String("Difference Curve Smoothing Slope (Higher values smooth high frequencies more)"))
                .ValueOr(0.0f);
        const DifferenceSmoothingParams params{length, slope};
        // Both spectra are smoothed before the division, with the same parameters, and the results
        // are copies: the calculators' own spectra stay as they are for the normal drawing.
        const std::vector<float> a =
            SmoothAcrossFrequency(params, m.calculators[static_cast<std::size_t>(m.curve->referenceIndex)]->GetSpectrum());
        const std::vector<float> b =
            SmoothAcrossFrequency(params, m.calculators[static_cast<std::size_t>(m.curve->comparedIndex)]->GetSpectrum());
        // Kept as plain ratios, not decibels. Equal spectra go through identical arithmetic and
        // give exactly 1, which the test for a flat curve in Redraw relies on.
        std::vector<float>& ratios = m.curve->ratios;
        ratios.resize(a.size());
        for (std::size_t k = 0; k < a.size(); ++k)
            ratios[k] = ((k < b.size() ? b[k] : 0.0f) + 1e-4f) / (a[k] + 1e-4f);
    }
    return Redraw(dc);
}

// Paints the current state into the memory buffer and returns either an empty update or a full
// frame. It also changes state: it uses up the redraw and clear requests and records visibility
// and audibility for the next call.
SmoothAnimationWindow::FrameUpdate SmoothMultiSpectrumUI::Redraw(DrawContext& dc)
{
    Impl& m = *m_impl;
    dc.SetClipRect({0, 9999, 0, 99999});
    auto* memory = dynamic_cast<BaseMemoryDrawContext*>(&dc);
    const std::shared_ptr<Native::DIBSection> buffer = memory != nullptr ? memory->GetBuffer() : nullptr;
    // Leaves before any request is used up, so they stay pending for a usable buffer. Past this
    // point memory cannot be null, because a buffer was obtained from it.
    if (buffer == nullptr || buffer->bits == nullptr || buffer->size.width <= 0 || buffer->size.height <= 0)
        return {};
    // An expired or different buffer fails the comparison and is cleared. A weak pointer neither
    // keeps an old buffer alive nor mistakes a new one at the same address for it.
    if (m.clearBuffer.lock() != buffer)
        dc.Clear();
    // Dropped before drawing starts; the mark is set again below if the buffer stays untouched.
    m.clearBuffer.reset();
    const float scale = dc.GetScaleFactor();
    const Point offset = dc.GetOffset();
    // The edges are inclusive, hence the - 1: a width of 200 at offset 0 spans 0 to 199 before
    // scaling.
    const Rect window = Rect{offset.x, offset.x + Width() - 1, offset.y, offset.y + Height() - 1}.Scale(scale);
    SpectrumCanvas canvas(buffer->bits, buffer->size, buffer->stride, scale, offset, window);

    bool drawn = false;
    for (int i = 0; i < m.spectrumCount; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        const DSP::SmoothSpectrumCalculator& calc = *m.calculators[u];
        const std::vector<float>& values = calc.GetSpectrum();
        const auto [peakData, peakCount] = calc.GetPeakHoldSpectrum();
        // True for a spectrum that takes part in either kind of difference, as target or as
        // operand.
        const bool inDifference =
            (m.differenceSpectrum && (i == m.differenceTarget || i == m.differenceA || i == m.differenceB)) ||
            (m.curve && (i == m.curve->referenceIndex || i == m.curve->comparedIndex));
        bool audible = false;
        // The request is spent on the first spectrum of the loop; later ones are judged by their
        // content.
        if (m.forceRedraw) {
            audible = true;
            m.forceRedraw = false;
        } else if (inDifference) {
            // Silence does not count here: a silent spectrum still matters as long as its partner
            // differs from it, so having values is enough.
            audible = !values.empty();
        } else {
            audible = PluginCore::HasSpectrumContent(SpanOf(values)) ||
                      (m.settings[u].drawPeakHold &&
                       PluginCore::HasSpectrumContent(std::span<const float>(peakData, peakCount)));
        }
        // The previous state adds one more drawing after a spectrum falls silent. For audible,
        // silent, silent it draws in the first two calls and not in the third, so the last picture
        // shows the silence.
        if (m.visible[u] && (audible || m.previouslyAudible[u])) {
            const bool target = m.differenceSpectrum && i == m.differenceTarget;
            // Only the target receives the difference values; the other spectra get an empty span
            // and are drawn plainly.
            m.renderer->Draw(canvas, SpanOf(values), m.settings[u],
                             target ? SpanOf(m.differenceValues) : std::span<const float>(),
                             std::span<const float>(peakData, peakCount));
            drawn = true;
        }
        // A spectrum just hidden draws nothing, yet its disappearance has to reach the screen, so
        // the change itself counts as a drawing.
        if (m.visible[u] != m.previouslyVisible[u])
            drawn = true;
        // Recorded for hidden spectra as well, so that showing or hiding is noticed exactly once.
        m.previouslyVisible[u] = m.visible[u];
        m.previouslyAudible[u] = audible;
    }
    if (m.curve) {
        SpectrumDifferenceCurve& curve = *m.curve;
        // Also true when there are no ratios yet, as all_of holds for an empty range.
        const bool flat = std::all_of(curve.ratios.begin(), curve.ratios.end(), [](float r) { return r == 1.0f; });
        // lastDrawnFlat may be unset, false or true. Unset and false both lead to a drawing, so a
        // curve that turns flat is drawn flat once and then skipped until a ratio leaves 1.
        if (!flat || curve.lastDrawnFlat != true) {
            curve.renderer->Draw(canvas, SpanOf(curve.ratios), m.differenceCurveSettings, {}, {});
            curve.lastDrawnFlat = flat;
            drawn = true;
        }
    }
    // Nothing was painted after the clearing, so the next call with the same buffer can do without
    // it. Contexts that clear to an alpha of one are excluded.
    if (!drawn && !memory->ClearsToAlphaOne())
        m.clearBuffer = buffer;
    // Reports the full frame whether or not anything was drawn, since the point is to replace what
    // the screen still shows.
    if (m.clearRequest) {
        if (!drawn)
            canvas.Clear();
        m.clearRequest = false;
        return FullFrameUpdate();
    }
    // An empty update leaves the shown picture alone and is also one of the conditions for the
    // base class to start resting.
    if (!drawn)
        return {};
    return FullFrameUpdate();
}

// Tells whether further frames would leave the picture unchanged. The audibility test mirrors the
// one in Redraw, and the two must be changed together: a looser test here would stop drawing while
// Redraw still had something to show.
bool SmoothMultiSpectrumUI::IsAtRest() const
{
    const Impl& m = *m_impl;
    // With a difference spectrum or curve in use the window never rests, however silent the
    // streams are.
    if (m.forceRedraw || m.clearRequest || m.differenceSpectrum || m.curve)
        return false;
    for (int i = 0; i < m.spectrumCount; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        // A switch of visibility that has not been drawn yet must reach the screen first.
        if (m.visible[u] != m.previouslyVisible[u])
            return false;
        if (!m.visible[u])
            continue;
        const DSP::SmoothSpectrumCalculator& calc = *m.calculators[u];
        const auto [peakData, peakCount] = calc.GetPeakHoldSpectrum();
        const bool audible = PluginCore::HasSpectrumContent(SpanOf(calc.GetSpectrum())) ||
                             (m.settings[u].drawPeakHold &&
                              PluginCore::HasSpectrumContent(std::span<const float>(peakData, peakCount)));
        // The second condition waits for the drawing that shows the silence. After the first
        // silent frames previouslyAudible is still true; Redraw then draws once more and sets it
        // to false, and from then on the spectrum may rest.
        if (audible || m.previouslyAudible[u])
            return false;
    }
    return true;
}

// Drops values derived from the former stream so that they are not drawn against the new one, and
// makes the next Redraw paint even silence. The ratios of the difference curve are kept until the
// next frames are processed.
void SmoothMultiSpectrumUI::OnDataStreamChanged()
{
    m_impl->differenceValues.clear();
    m_impl->forceRedraw = true;
}

// Horizontal extent follows the width and the curve's magnitude scale the height. The curve has a
// renderer of its own, so it needs the new size separately.
void SmoothMultiSpectrumUI::OnResized()
{
    m_impl->freqScale->SetPixelExtent(Width());
    m_impl->renderer->SetDisplaySize({Width(), Height()});
    if (m_impl->curve) {
        m_impl->curve->renderer->SetDisplaySize({Width(), Height()});
        m_impl->curve->magScale->SetPixelExtent(Height());
    }
}

// An index out of range throws std::out_of_range, a negative one too, as the cast makes it huge.
// The reference holds until the calculators are rebuilt by a new sample rate or channel count.
const DSP::SmoothSpectrumCalculator& SmoothMultiSpectrumUI::GetCalculator(int index) const
{
    return *m_impl->calculators.at(static_cast<std::size_t>(index));
}
const SpectrumCurveRenderer& SmoothMultiSpectrumUI::GetRenderer() const { return *m_impl->renderer; }
// Throws like GetCalculator, but the reference lasts as long as the window, since settings is
// never resized.
const SpectrumDrawSettings& SmoothMultiSpectrumUI::GetSettings(int index) const
{
    return m_impl->settings.at(static_cast<std::size_t>(index));
}
const std::vector<float>& SmoothMultiSpectrumUI::GetDifferenceValues() const { return m_impl->differenceValues; }
const std::vector<float>& SmoothMultiSpectrumUI::GetDifferenceCurveRatios() const
{
    // Lets the function return a valid reference when there is no curve. A reference to real
    // ratios ends with the curve it came from.
    static const std::vector<float> none;
    return m_impl->curve ? m_impl->curve->ratios : none;
}

} // namespace UI
