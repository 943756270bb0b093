#include "editor/screens/VeltraneMeter.h"

#include "PluginCore/SpectrumConstants.h"
#include "canvas/controls/Box.h"
#include "canvas/controls/MouseOverPixmapButton.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/VeruzorAruzovInterface.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "dsp/filters/ErbSmoother.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "dsp/meters/SpectrumAverager.h"
#include "glass/draw/TypefaceConstants.h"
#include "platform/draw2d/Font.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace Veltrane {

namespace {

using XqCore::Private::String;

using DSP::SmoothSpectrumCalculatorConstants::AverageWindowSize;
using DSP::SmoothSpectrumCalculatorConstants::FFTSize;

const char* const kBandNames[Meter::kBandCount] = {"Low", "Low-Mid", "High-Mid", "High"};
// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read it, also when the core was loaded after that handler was set.
const String& kStreamName = *new String("SmoothAudioDataStream");
constexpr std::uint32_t kDurationsMs[5] = {0, 1000, 3000, 5000, 10000};
constexpr float kStrokeGamma = 1.0f;
// How far, in device pixels, the stroked measured curve may pass from a point it leaves out.
constexpr float kSimplifyTolerance = 0.02f;

float DB(float v)
{
    return v < 1e-20f ? -400.0f : 8.685889f * std::log(v);
}

std::uint32_t WithAlpha(std::uint32_t colour, std::uint32_t alpha)
{
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

Glass::Color ToGlass(std::uint32_t argb)
{
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

std::uint32_t FromGlassRounded(const Glass::Color& c)
{
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(c.alpha) << 24 | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

std::uint32_t FromGlassTruncated(const Glass::Color& c)
{
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return byte(c.alpha) << 24 | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

int RoundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

const Glass::Color kDividerDefault{0.1882353f, 0.2274510f, 0.2588235f, 1.0f};
const Glass::Color kLabelNormalDefault{0.3372549f, 0.3764706f, 0.4078431f, 1.0f};
const Glass::Color kLabelActiveDefault{0.9215686f, 0.9215686f, 0.9215686f, 1.0f};

// Appends to `ox`, `oy` the run's points without those that lie within `tolerance`, measured
// upright, of the segment between the points kept on either side, so that the kept polyline passes
// within `tolerance` of every point dropped: the spectrum's upper bins lie a small part of a pixel
// apart on a log scale. One pass: while the points go on to the right, the slopes from the last
// kept point that pass near every point since narrow to a range, and the first point whose own
// slope leaves it ends the segment at the point before. A point that is not finite is kept, as the
// break in the line it makes.
void AppendSimplified(const float* xs, const float* ys, std::size_t n, float tolerance, std::vector<float>& ox,
                      std::vector<float>& oy)
{
    const auto finite = [&](std::size_t i) { return std::isfinite(xs[i]) && std::isfinite(ys[i]); };
    std::size_t i = 0;
    while (i < n) {
        ox.push_back(xs[i]);
        oy.push_back(ys[i]);
        if (!finite(i) || i + 1 == n) {
            ++i;
            continue;
        }
        float low = -std::numeric_limits<float>::infinity(), high = std::numeric_limits<float>::infinity();
        std::size_t end = i + 1;
        for (std::size_t j = i + 1; j < n && finite(j); ++j) {
            const float dx = xs[j] - xs[i], dy = ys[j] - ys[i];
            if (!(dx > 0.0f))
                break;
            const float slope = dy / dx;
            if (slope < low || slope > high)
                break;
            end = j;
            low = std::max(low, (dy - tolerance) / dx);
            high = std::min(high, (dy + tolerance) / dx);
        }
        i = end;
        if (i + 1 == n) {
            ox.push_back(xs[i]);
            oy.push_back(ys[i]);
            break;
        }
    }
}

} // namespace

const char* Meter::BandName(int band)
{
    return band >= 0 && band < kBandCount ? kBandNames[band] : "";
}

int Meter::LabelWidth(int band)
{
    if (band < 0 || band >= kBandCount)
        return 0;
    // The font never changes: each name is shaped once, on the UI thread.
    static const std::array<int, kBandCount> widths = [] {
        const Glass::Typeface& typeface = Glass::Typefaces::kMeterFont;
        const Draw2D::Font font(Glass::Private::ResolveTypeface(typeface), typeface.size);
        std::array<int, kBandCount> w{};
        for (int b = 0; b < kBandCount; ++b)
            w[static_cast<std::size_t>(b)] = static_cast<int>(std::lround(font.Advance(kBandNames[b])));
        return w;
    }();
    return widths[static_cast<std::size_t>(band)];
}

unsigned Meter::FFTSizeFor(float sampleRate)
{
    unsigned n = 8;
    while (static_cast<float>(n) < 0.07f * sampleRate && n < (1u << 30))
        n *= 2;
    for (unsigned size : {512u, 1024u, 2048u, 4096u, 8192u}) {
        if (size >= n)
            return size;
    }
    return 8192;
}

Meter::Meter(UI::Frame* frame, UI::Window* parent, String name, UI::FreqScale& freqScale, float sampleRate,
             int channelCount)
    : SmoothMeterWindow(frame, parent, std::move(name), Options{sampleRate, {kStreamName}}),
      m_freqScale(freqScale), m_magScale(std::make_unique<UI::MagScale>(String("VeltraneMeter MagScale"))),
      m_sampleRate(sampleRate), m_channelCount(channelCount)
{
    m_magScale->SetScaleType(UI::MagScaleDecibel);
    MakeCalculator();
    m_smoother = DSP::ErbSmoother::Create(sampleRate, FFTSizeFor(sampleRate), 1.0f);
    RebuildAverager();

    SetTrackMouseMoves(true);
    SetMode(CurveMode);

    AddProperty("Source Curve Color", "Color", 0x64EBEBEBu);
    AddProperty("Source Curve Out of Bounds Color", "Color", 0x64A5ACB2u);
    AddProperty("Target Curve Color", "Color", 0x64566068u);
    AddProperty("Ignore target curve color alpha channel", "Bool", true);
    AddProperty("Ignore source curve color alpha channel", "Bool", true);
    AddProperty("Discrete Bands Meter Color", "Color", 0x64566068u);
    AddProperty("Discrete Bands Meter Out of Bounds Color", "Color", 0x64A5ACB2u);
    AddProperty("Discrete Bands Meter Bounds Color", "Color", 0x64566068u);
    AddProperty("Gradient Outside Color", "Color", 0xFF132328u);
    AddProperty("Gradient Inside Color", "Color", 0xFF14383Fu);
    AddProperty("Solo Button Normal Image", "Image", String());
    AddProperty("Solo Button Pressed Image", "Image", String());
    AddProperty("Solo Button Hover Image", "Image", String());
    AddProperty("Solo Button Y Offset", "Float", 2.0f);
    AddProperty("Solo Button Position", "UInt", 0u);
    AddProperty("Show Solo Buttons", "Bool", true);
    AddProperty("Display spectrum in continuous mode even when target is missing", "Bool", false);
    AddProperty("Label Position", "UInt", 0u);
    AddProperty("Label Color Normal", "Color", FromGlassRounded(kLabelNormalDefault));
    AddProperty("Label Color Active", "Color", FromGlassRounded(kLabelActiveDefault));
    AddProperty("DividerLineColor", "Color", kDividerDefault);

    const Trackable& self = *this;
    const auto colourHandler = [this, &self](const char* property, std::uint32_t Meter::*member) {
        GetPropertyChangedSignal(String(property)).Connect(self, [this, property, member] {
            const auto value = GetValue<unsigned int>(String(property));
            if (value.valid)
                this->*member = value.value;
            Invalidate();
        });
    };
    colourHandler("Source Curve Color", &Meter::m_sourceColor);
    colourHandler("Source Curve Out of Bounds Color", &Meter::m_sourceOutColor);
    colourHandler("Target Curve Color", &Meter::m_targetColor);
    colourHandler("Discrete Bands Meter Color", &Meter::m_bandColor);
    colourHandler("Discrete Bands Meter Out of Bounds Color", &Meter::m_bandOutColor);
    colourHandler("Discrete Bands Meter Bounds Color", &Meter::m_bandBoundsColor);
    const auto gradientHandler = [this, &self](const char* property, std::uint32_t Meter::*member) {
        GetPropertyChangedSignal(String(property)).Connect(self, [this, property, member] {
            const auto value = GetValue<unsigned int>(String(property));
            if (value.valid)
                this->*member = value.value;
            UpdateTargetPoints();
            Invalidate();
        });
    };
    gradientHandler("Gradient Outside Color", &Meter::m_gradientOutside);
    gradientHandler("Gradient Inside Color", &Meter::m_gradientInside);
    // A value given by the style sheet replaced a default before the handlers existed.
    for (auto [property, member] : std::initializer_list<std::pair<const char*, std::uint32_t Meter::*>>{
             {"Source Curve Color", &Meter::m_sourceColor},
             {"Source Curve Out of Bounds Color", &Meter::m_sourceOutColor},
             {"Target Curve Color", &Meter::m_targetColor},
             {"Discrete Bands Meter Color", &Meter::m_bandColor},
             {"Discrete Bands Meter Out of Bounds Color", &Meter::m_bandOutColor},
             {"Discrete Bands Meter Bounds Color", &Meter::m_bandBoundsColor},
             {"Gradient Outside Color", &Meter::m_gradientOutside},
             {"Gradient Inside Color", &Meter::m_gradientInside}}) {
        const auto value = GetValue<unsigned int>(String(property));
        if (value.valid)
            this->*member = value.value;
    }
    const auto imageHandler = [this, &self](const char* property, std::vector<const char*> targets) {
        GetPropertyChangedSignal(String(property)).Connect(self, [this, property, targets] {
            const String path = GetValue<String>(String(property)).ValueOr(String());
            for (UI::MouseOverPixmapButton* button : m_soloButtons) {
                for (const char* target : targets)
                    (void)button->SetValue<String>(String(target), path);
            }
        });
    };
    imageHandler("Solo Button Normal Image", {"Image Button Not Pressed Without Mouse Over"});
    imageHandler("Solo Button Pressed Image",
                 {"Image Button Pressed Without Mouse Over", "Image Button Pressed With Mouse Over"});
    imageHandler("Solo Button Hover Image", {"Image Button Not Pressed With Mouse Over"});

    m_freqScale.RangeChanged().Connect(self, [this] {
        UpdateTargetPoints();
        UpdateMeasuredPoints();
        Invalidate();
    });
    FrameChangedSignal().Connect(self, [this] {
        m_frameRateConnection.Disconnect();
        if (GetFrame() != nullptr)
            UpdateFrameRate();
        WatchHostShowing();
    });
    WatchHostShowing();

    for (int i = 0; i < kBandCount; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        auto* dimmer = new UI::Box(frame, this, String(fmt::format("Band {} Dimmer", i + 1)), UI::Box::Filled, 4);
        (void)dimmer->SetValue<unsigned int>(String("Color"), 0xFF000000u);
        dimmer->SetAlpha(120);
        dimmer->SetDynamicLayout(4);
        dimmer->Hide();
        m_dimmers[u] = dimmer;
        auto* button = new UI::MouseOverPixmapButton(frame, this, String(fmt::format("{} Solo Button", kBandNames[i])));
        (void)button->SetValue<String>(String("ToolTip"), String("Momentarily solos this band"));
        (void)button->SetValue<bool>(String("Unpress automatically when mouse moves off button"), false);
        button->SetGeometry(button->GetRect().left, button->GetRect().top, 100, 15);
        button->Hide();
        button->GetStateSignal().Connect(self, [this, i](UI::MouseOverPixmapButton::State state) {
            OnSoloButtonState(i, state.pressed);
        });
        m_soloButtons[u] = button;
    }
}

Meter::~Meter()
{
    m_frameRateConnection.Disconnect();
}

void Meter::MakeCalculator()
{
    m_calculator = std::make_unique<DSP::SmoothSpectrumCalculator>(m_sampleRate, static_cast<unsigned>(std::max(m_channelCount, 0)));
    const unsigned size = FFTSizeFor(m_sampleRate);
    const auto index = static_cast<unsigned>(std::log2(static_cast<double>(size) / 512.0));
    m_calculator->SetFFTSize(XqCore::EnumFromIntegral<FFTSize>(index));
    m_calculator->SetAverageWindowSize(AverageWindowSize::SIZE_REALTIME);
    m_calculator->SetFFTWindow(m_calculator->GetFFTWindow());
}

void Meter::RebuildAverager()
{
    const std::uint32_t count = m_calculator->GetSpectrumSize();
    std::optional<float> seconds;
    if (m_averageWindow >= 0 && m_averageWindow < 5)
        seconds = static_cast<float>(kDurationsMs[m_averageWindow]) / 1000.0f;
    m_averager = DSP::MakeAverager(seconds, GetFrameRate(), count);
}

void Meter::SetAverageWindowSize(int index)
{
    if (index < 0 || index > 5)
        return;
    m_averageWindow = index;
    RebuildAverager();
}

float Meter::GetFrameRate() const
{
    const UI::Frame* frame = GetFrame();
    if (frame == nullptr)
        return 60.0f;
    const auto* renderer = frame->GetAnimationRenderer();
    return renderer != nullptr ? renderer->GetFrameRate() : 60.0f;
}

void Meter::UpdateFrameRate()
{
    m_calculator->SetUpdateRate(GetFrameRate());
    RebuildAverager();
}

void Meter::SetSoloControllers(Controller::BoolParam& enabled, Controller::EnumParam& index)
{
    m_soloEnabled = &enabled;
    m_soloIndex = &index;
    const Trackable& self = *this;
    enabled.DestroyedSignal().Connect(self, [this] { m_soloEnabled = nullptr; });
    index.DestroyedSignal().Connect(self, [this] { m_soloIndex = nullptr; });
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(
        self, [this](bool on, unsigned band) { UpdateDimmers(on, band); },
        static_cast<Controller::ValueReporter<bool>*>(&enabled),
        static_cast<Controller::ValueReporter<unsigned int>*>(&index));
    UpdateDimmers(enabled.GetValue(), index.GetValue());
}

void Meter::UpdateDimmers(bool enabled, unsigned index)
{
    m_soloOn = enabled;
    m_soloBand = index;
    // A band the target gives no bounds has no place, so no dimmer.
    const int placed = static_cast<int>(m_bandExtents.size());
    for (int i = 0; i < kBandCount; ++i)
        m_dimmers[static_cast<std::size_t>(i)]->SetVisible(enabled && index != static_cast<unsigned>(i) && i < placed);
}

void Meter::OnSoloButtonState(int band, bool pressed)
{
    const std::size_t u = static_cast<std::size_t>(band);
    if (m_soloEnabled == nullptr || m_soloIndex == nullptr)
        return;
    if (pressed && !m_soloHeld[u]) {
        m_soloIndex->SetValue(static_cast<unsigned>(band));
        m_soloEnabled->SetValue(true);
        m_soloHeld[u] = true;
    } else if (!pressed && m_soloHeld[u]) {
        m_soloEnabled->SetValue(false);
        m_soloHeld[u] = false;
    }
}

int Meter::BandCount() const
{
    return m_target ? static_cast<int>(std::min<std::size_t>(m_target->energyBounds.size(), kBandCount)) : 0;
}

float Meter::Px(float hz) const
{
    return static_cast<float>(m_freqScale.HzToPixel(0, hz).first);
}

int Meter::Column(float hz) const
{
    return m_freqScale.HzToPixelInt(0, hz, false).first;
}

float Meter::Py(float dB) const
{
    return static_cast<float>(m_magScale->DbToPixel(dB, false));
}

void Meter::SetTarget(const std::optional<Plumbline::TargetCurve>& target)
{
    DeriveSpectrum();
    FinishSpectrum();
    if (target) {
        m_target = target;
        UpdateTargetPoints();
        const int bands = BandCount();
        for (int b = 0; b < bands; ++b) {
            const auto& range = m_target->energyBounds[static_cast<std::size_t>(b)].energyRange;
            m_bandRanges[static_cast<std::size_t>(b)] = {range[0], range[1]};
        }
        m_bandEnergies.assign(static_cast<std::size_t>(bands), 0.0f);
        m_bandExtents.resize(static_cast<std::size_t>(bands));
        OnResized();
        UpdateDimmers(m_soloOn, m_soloBand);
    } else {
        m_target.reset();
        m_bandEnergies.clear();
    }
    Invalidate();
}

void Meter::SetMode(int mode)
{
    if (mode == m_mode)
        return;
    // What a frame in the old mode would have derived and laid out stays, drawn or not.
    RefreshMeasuredPoints();
    FinishSpectrum();
    m_mode = mode;
    std::pair<float, float> range{-100.0f, -20.0f};
    if (mode == AcceptableRangesMode)
        range = {-30.0f, 0.0f};
    else if (mode == DeltaMode)
        range = {-30.0f, 22.1f};
    if (m_magScale->GetMinParam() != nullptr && m_magScale->GetMaxParam() != nullptr)
        m_magScale->SetLimits({range.first, range.second});
    m_magScale->SetRange(range, true, true);
    if (mode == CurveMode || mode == DeltaMode) {
        UpdateTargetPoints();
        UpdateMeasuredPoints();
    }
    Invalidate();
}

void Meter::OnResized()
{
    if (GetFrame() == nullptr || Width() == 0 || Height() == 0)
        return;
    m_magScale->SetPixelExtent(Height());
    if (Width() > 0)
        m_freqScale.SetPixelExtent(Width());
    RebuildCurveBits();
    if (m_target) {
        UpdateTargetPoints();
        const auto [low, high] = m_freqScale.GetRange();
        const float highest = high >= low ? high : 0.0f;
        const int bands = BandCount();
        m_bandExtents.resize(static_cast<std::size_t>(bands));
        const float offset = GetValue<float>(String("Solo Button Y Offset")).ValueOr(0.0f);
        const unsigned position = GetValue<unsigned int>(String("Solo Button Position")).ValueOr(2u);
        for (int b = 0; b < bands; ++b) {
            const std::size_t u = static_cast<std::size_t>(b);
            const auto& freq = m_target->energyBounds[u].freqRange;
            const int x0 = Column(freq[0]);
            const int x1 = Column(std::min(freq[1], highest));
            // The button keeps its place beside the band's name: the lowest band's range starts
            // far left of the window, where the name, drawn over the visible part, is not.
            const int centre = NameCentre(u);
            const unsigned w = static_cast<unsigned>(LabelWidth(b));
            const int g = b == kBandCount - 1 ? 2 : 5;
            UI::MouseOverPixmapButton* button = m_soloButtons[u];
            int top = button->GetRect().top;
            if (position == 0)
                top = static_cast<int>(offset);
            else if (position == 1)
                top = Height() - static_cast<int>(offset);
            const int left = static_cast<int>(centre - 0.5 * w - 15.0 - g);
            button->SetGeometry(left, top, button->Width(), button->Height());
            m_bandExtents[u] = {x0, x1};
            m_dimmers[u]->SetGeometry(x0, 0, x1 - x0, Height());
        }
    }
    if ((m_mode == CurveMode || m_mode == DeltaMode) && !m_spectrum.empty())
        UpdateMeasuredPoints();
}

void Meter::OnScaleFactorChanged()
{
    RebuildCurveBits();
    if (m_target)
        UpdateTargetPoints();
}

bool Meter::OnMouseMove(UI::Point point, int)
{
    const bool show = GetValue<bool>(String("Show Solo Buttons")).ValueOr(false);
    for (std::size_t i = 0; i < m_bandExtents.size() && i < m_soloButtons.size(); ++i) {
        const auto [x0, x1] = m_bandExtents[i];
        m_soloButtons[i]->SetVisible(show && x0 <= point.x && point.x <= x1);
    }
    return false;
}

void Meter::ProcessStreamData(DSP::MultichannelBufferView<const float> view)
{
    TakeStreamData(view);
    DeriveSpectrum();
}

void Meter::TakeStreamData(DSP::MultichannelBufferView<const float> view)
{
    m_calculator->Process(view);
    const std::vector<float>& raw = m_calculator->GetSpectrum();
    const std::size_t n = raw.size();
    // Without a signal the averaged spectrum is kept as the averagers gave it; when the calculator
    // kept its spectrum and feeding it again changes no averager, it stays, and so does the rest.
    if (m_noSignal && m_calculator->KeptSpectrum() && m_averager != nullptr && m_averager->size() == n &&
        m_spectrum.size() == n && m_binFrequencies.size() == n && m_averager->Repeat())
        return;
    if (m_nextAverage.size() != n)
        m_nextAverage.resize(n);
    if (m_averager == nullptr || m_averager->size() != n)
        RebuildAverager();
    m_averager->Process(raw, m_nextAverage);
    const float peak = n == 0 ? 0.0f : *std::max_element(m_nextAverage.begin(), m_nextAverage.end());
    const bool silent = !(peak > kSilencePeak);
    // Silence leaves what the last block with a signal was derived into (the bands' levels and
    // its points stay), so that block is derived before its average is replaced.
    if (silent)
        RefreshMeasuredPoints();
    m_spectrumUnfinished = false;
    std::swap(m_spectrum, m_nextAverage);
    if (m_binFrequencies.size() != n) {
        m_binFrequencies.resize(n);
        if (m_sampleRate != 44100.0f) {
            m_resampling.resize(n);
            m_averaged.resize(n);
        }
        for (std::size_t i = 0; i < n; ++i)
            m_binFrequencies[i] = static_cast<float>(i) / static_cast<float>(n) * (m_sampleRate / 2.0f);
    }
    m_noSignal = silent;
    m_derivePending = !silent;
}

void Meter::DeriveSpectrum() const
{
    if (!m_derivePending)
        return;
    m_derivePending = false;
    if (m_sampleRate != 44100.0f) {
        std::copy(m_spectrum.begin(), m_spectrum.end(), m_averaged.begin());
        std::copy(m_spectrum.begin(), m_spectrum.end(), m_resampling.begin());
        m_smoother->Apply(m_resampling);
    }
    // A target's amplitudes sum to 1 over its frequencies (the reference analysis divides each
    // spectrum by its sum before smoothing), so the spectrum is divided by its sum over the bins a
    // target covers: its curve and band energies are then on the target's scale.
    const std::size_t covered = CoveredBins();
    double total = 0.0;
    for (std::size_t i = 0; i < covered; ++i)
        total += m_spectrum[i];
    if (!(total > 0.0))
        total = std::accumulate(m_spectrum.begin(), m_spectrum.end(), 0.0);
    const float scale = static_cast<float>(1.0 / total);
    for (float& v : m_spectrum)
        v *= scale;
    if (m_target) {
        const std::size_t bands = static_cast<std::size_t>(BandCount());
        if (m_bandEnergies.size() != bands)
            m_bandEnergies.resize(bands);
        // The bins of the reference analysis's bands: band b ends before the bin that holds its
        // upper frequency, which like the top bin belongs to no band.
        const float width = BinWidth();
        std::size_t bin = 0;
        for (std::size_t b = 0; b < bands; ++b) {
            float last = m_target->energyBounds[b].freqRange[1] / width;
            if (!(last >= 0.0f))
                last = 0.0f;
            const std::size_t edge = std::min(static_cast<std::size_t>(std::min(last, static_cast<float>(covered - 1))),
                                              covered - 1);
            float sum = 0.0f;
            for (; bin < edge; ++bin)
                sum += m_spectrum[bin];
            m_bandEnergies[b] = sum;
            bin = std::max(bin, edge + 1);
        }
    }
    // A curve resampled at the target's frequencies is drawn from the resampling spectrum: the
    // bins' own smoothing and levels are made when read.
    m_spectrumUnfinished = true;
    if (!DrawsResampled())
        FinishSpectrum();
    if (m_mode == CurveMode || m_mode == DeltaMode)
        m_measuredStale = true;
}

bool Meter::DrawsResampled() const
{
    return m_sampleRate != 44100.0f && m_target && !m_spectrum.empty() && !m_resampling.empty();
}

void Meter::FinishSpectrum() const
{
    if (!m_spectrumUnfinished)
        return;
    m_spectrumUnfinished = false;
    const std::size_t n = m_spectrum.size();
    m_smoother->Apply(m_spectrum);
    for (float& v : m_spectrum)
        v = DB(v);
    if (m_mode == DeltaMode && m_target && !m_target->frequencies.empty()) {
        if (m_targetAtBins.size() != n)
            m_targetAtBins.resize(n);
        const std::size_t count = std::min(m_target->frequencies.size(), m_target->magnitudesSmoothed.size());
        DSP::InterpolateCurve(m_binFrequencies, std::span<const float>(m_target->frequencies.data(), count),
                              std::span<const float>(m_target->magnitudesSmoothed.data(), count), m_targetAtBins);
        for (std::size_t i = 0; i < n; ++i)
            m_spectrum[i] -= m_targetAtBins[i];
    }
}

void Meter::UpdateTargetPoints()
{
    if (!m_target)
        return;
    ++m_targetVersion;
    const Plumbline::TargetCurve& t = *m_target;
    const std::size_t count = t.frequencies.size();
    m_upperX.resize(count);
    m_upperY.resize(count);
    m_lowerX.resize(count);
    m_lowerY.resize(count);
    m_targetX.resize(count);
    m_targetY.resize(count);
    const auto at = [](const std::vector<float>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0f; };
    for (std::size_t i = 0; i < count; ++i) {
        const float x = Px(t.frequencies[i]);
        float lo = at(t.magnitudesLow, i);
        float hi = at(t.magnitudesHigh, i);
        float mid = at(t.magnitudesSmoothed, i);
        if (m_mode == DeltaMode) {
            lo -= mid;
            hi -= mid;
            mid = 0.0f;
        }
        m_upperX[i] = m_lowerX[i] = m_targetX[i] = x;
        m_upperY[i] = Py(hi);
        m_lowerY[i] = Py(lo);
        m_targetY[i] = Py(mid);
    }
    ReRenderCurveBits();
}

void Meter::ReRenderCurveBits()
{
    // Drawn when a frame first shows it: opening the editor moves and sizes the meter many times,
    // and each would fill the whole gradient again.
    ++m_targetVersion;
    m_curveBitsStale = true;
}

void Meter::RenderStaleCurveBits()
{
    if (!m_curveBitsStale)
        return;
    m_curveBitsStale = false;
    if (m_curveBits == nullptr || !m_curveBits->pixels)
        return;
    for (int y = 0; y < m_curveBits->Height(); ++y)
        std::fill_n(m_curveBits->Row(y), m_curveBits->Width(), 0u);
    UI::AGGInlineRenderer renderer(*m_curveBits, {});
    RenderCurveBits(renderer);
}

void Meter::UpdateMeasuredPoints() const
{
    DeriveSpectrum();
    m_measuredStale = false;
    ++m_measuredVersion;
    const std::size_t n = m_spectrum.size();
    if (!DrawsResampled()) {
        FinishSpectrum();
        PlaceMeasuredPoints(m_binFrequencies.data(), std::min(n, m_binFrequencies.size()));
        m_taps.clear();
        m_measuredX.resize(n);
        m_measuredY.resize(n);
        m_magScale->DbToPixels(m_spectrum.data(), m_measuredY.data(), n);
        return;
    }
    const std::vector<float>& f = m_target->frequencies;
    const std::size_t count = f.size();
    const bool placed = PlaceMeasuredPoints(f.data(), count);
    m_measuredY.resize(count);
    const std::size_t bins = m_resampling.size();
    // Where each target frequency reads the spectrum, kept while the frequencies and the bins stay.
    if (placed || m_taps.size() != count || m_tapBins != bins) {
        m_tapBins = bins;
        m_taps.resize(count);
        const float width = (m_sampleRate * 0.5f) / static_cast<float>(bins);
        for (std::size_t i = 0; i < count; ++i) {
            float h = f[i] / width;
            Tap& tap = m_taps[i];
            tap.counted = h <= static_cast<float>(bins) - 1.0f;
            // A target frequency below 0 or not a number (a stored target is outside input) reads
            // the first bin rather than an index no vector has.
            if (!(h >= 0.0f))
                h = 0.0f;
            tap.last = h > static_cast<float>(bins) - 2.0f;
            const float k = tap.last ? static_cast<float>(bins - 1) : std::floor(h);
            tap.bin = static_cast<std::uint32_t>(k);
            tap.fraction = h - k;
        }
    }
    const auto at = [](const std::vector<float>& s, const Tap& tap) {
        if (tap.last)
            return s[tap.bin];
        const float r = tap.fraction;
        return (1.0f - r) * s[tap.bin] + r * s[tap.bin + 1];
    };
    // The target's points sum to 1: the spectrum taken at them, where it was analysed, is divided
    // by its sum there. At 48 kHz that is the sum over 0 to 22050 Hz in the target's bin spacing.
    double total = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const Tap& tap = m_taps[i];
        m_measuredY[i] = at(m_resampling, tap);
        if (tap.counted)
            total += at(m_averaged, tap);
    }
    const float scale = total > 0.0 ? static_cast<float>(1.0 / total) : 1.0f;
    const std::vector<float>& mid = m_target->magnitudesSmoothed;
    for (std::size_t i = 0; i < count; ++i) {
        float v = DB(m_measuredY[i] * scale);
        if (m_mode == DeltaMode && i < mid.size())
            v -= mid[i];
        m_measuredY[i] = v;
    }
    m_magScale->DbToPixels(m_measuredY.data(), m_measuredY.data(), count);
}

bool Meter::PlaceMeasuredPoints(const float* frequencies, std::size_t count) const
{
    // The columns change only with the frequencies or the scale, far less often than the frames.
    const PlacedScale scale{m_freqScale.GetRange(), m_freqScale.GetScaleType(), m_freqScale.GetPixelExtent(),
                            m_freqScale.GetLaneCount(), m_freqScale.GetLaneGap()};
    if (m_placedScale == scale && m_measuredX.size() == count && m_placedFrequencies.size() == count &&
        std::equal(frequencies, frequencies + count, m_placedFrequencies.begin()))
        return false;
    m_placedFrequencies.assign(frequencies, frequencies + count);
    m_placedScale = scale;
    m_measuredX.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        m_measuredX[i] = Px(frequencies[i]);
    return true;
}

float Meter::BinWidth() const
{
    const std::size_t n = m_spectrum.size();
    return n > 1 ? m_sampleRate / static_cast<float>(2 * (n - 1)) : m_sampleRate;
}

std::size_t Meter::CoveredBins() const
{
    const std::size_t n = m_binFrequencies.size();
    if (!m_target || m_target->frequencies.empty())
        return n;
    const float top = m_target->frequencies.back();
    const auto end = std::upper_bound(m_binFrequencies.begin(), m_binFrequencies.end(), top);
    return std::max<std::size_t>(static_cast<std::size_t>(end - m_binFrequencies.begin()), n > 0 ? 1 : 0);
}

void Meter::WatchHostShowing()
{
    m_shownConnection.Disconnect();
    if (UI::Frame* frame = GetFrame())
        m_shownConnection = frame->ShownByHostSignal().Connect(static_cast<const Trackable&>(*this), [this](bool showing) {
            if (!showing)
                ReleasePictures();
        });
}

void Meter::ReleasePictures()
{
    m_targetLayer.reset();
    m_targetLayerKey.reset();
    m_curveBits.reset();
}

void Meter::RebuildCurveBits()
{
    const UI::Frame* frame = GetFrame();
    if (frame == nullptr)
        return;
    const float scale = frame->GetScaleFactor();
    const int w = RoundHalfAway(static_cast<double>(Width()) * scale);
    const int h = RoundHalfAway(static_cast<double>(Height()) * scale);
    ++m_targetVersion;
    m_curveBits = UI::DIBits::Create({std::max(w, 0), std::max(h, 0)}, 0u);
    m_curveBits->hasAlpha = true;
    m_curveBits->scale = scale;
}

void Meter::RenderCurveBits(UI::AGGInlineRenderer& renderer)
{
    const std::size_t count = m_targetX.size();
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const int parts = i < 10 ? 8 : (i < 25 ? 4 : 1);
        const auto lerp = [parts, i](const std::vector<float>& v, std::size_t, int p) {
            const float t = static_cast<float>(p) / static_cast<float>(parts);
            return v[i] + (v[i + 1] - v[i]) * t;
        };
        for (int p = 0; p < parts; ++p) {
            const float xa = lerp(m_targetX, i, p) - 0.5f, xb = lerp(m_targetX, i, p + 1) + 0.5f;
            const float ua = lerp(m_upperY, i, p), ub = lerp(m_upperY, i, p + 1);
            const float ta = lerp(m_targetY, i, p), tb = lerp(m_targetY, i, p + 1);
            const float la = lerp(m_lowerY, i, p), lb = lerp(m_lowerY, i, p + 1);
            const float upperXs[4] = {xa, xb, xb, xa};
            const float upperYs[4] = {ua, ub, tb + 0.5f, ta + 0.5f};
            renderer.FillQuadWithVerticalGradient(upperXs, upperYs, m_gradientOutside, m_gradientInside);
            const float lowerYs[4] = {ta - 0.5f, tb - 0.5f, lb, la};
            renderer.FillQuadWithVerticalGradient(upperXs, lowerYs, m_gradientInside, m_gradientOutside);
        }
    }
}

void Meter::DrawMeter(UI::DrawContext& context, const std::vector<UI::Rect>* areas)
{
    DeriveSpectrum();
    const bool continuous =
        m_mode == CurveMode &&
        GetValue<bool>(String("Display spectrum in continuous mode even when target is missing")).ValueOr(false);
    UI::Frame* frame = GetFrame();
    if ((!m_target && !continuous) || frame == nullptr)
        return;
    if (m_target && (m_mode == CurveMode || m_mode == DeltaMode)) {
        if (m_curveBits == nullptr || frame->GetScaleFactor() != m_curveBits->scale) {
            RebuildCurveBits();
            ReRenderCurveBits();
        }
        std::uint32_t colour = m_targetColor;
        if (GetValue<bool>(String("Ignore target curve color alpha channel")).ValueOr(false))
            colour = WithAlpha(colour, 140);
        // The target changes far less often than the frames come: it is drawn into a layer of its
        // own once, and each frame, drawn over a cleared layer, starts as a copy of it.
        const TargetLayerKey key{m_targetVersion, Width(),  Height(),         context.GetScaleFactor(),
                                 m_mode,          colour,   Py(0.0f),         CurrentDividers()};
        if (!m_targetLayer)
            m_targetLayer = std::make_unique<UI::OffscreenMemoryDrawContext>(String("Target Curve layer"));
        RenderStaleCurveBits();
        if (m_targetLayerKey != key) {
            m_targetLayer->Resize({Width(), Height()}, context.GetScaleFactor());
            m_targetLayer->SetClipRect(UI::Rect{0, Width() - 1, 0, Height() - 1});
            m_targetLayer->Clear();
            DrawTargetLayer(*m_targetLayer, colour, key.dividers);
            m_targetLayerKey = key;
        }
        const UI::Rect whole{0, Width() - 1, 0, Height() - 1};
        if (areas) {
            const UI::Rect clip = context.GetClipRect();
            for (const UI::Rect& area : *areas) {
                context.SetClipRect(area);
                context.DrawLayer(*m_targetLayer, whole, UI::Point{0, 0}, false, 255);
            }
            context.SetClipRect(clip);
        } else {
            context.DrawLayer(*m_targetLayer, whole, UI::Point{0, 0}, false, 255);
        }
    }
    UI::AGGInlineRenderer renderer(String("Target Curve renderer"), &context);
    if (m_mode != CurveMode && m_mode != DeltaMode)
        DrawBandLayer(context, renderer, false);
    if (m_mode == CurveMode || m_mode == DeltaMode)
        RefreshMeasuredPoints();
    if ((m_mode == CurveMode || m_mode == DeltaMode) && !m_noSignal && m_measuredX.size() >= 2)
        DrawMeasuredLayer(renderer);
    DrawBandLayer(context, renderer, true, areas);
}

void Meter::DrawTargetLayer(UI::DrawContext& context, std::uint32_t colour, const Dividers& dividers)
{
    if (m_curveBits != nullptr)
        context.DrawBitmap(*m_curveBits, UI::Rect{0, Width() - 1, 0, Height() - 1}, UI::Point{0, 0}, 255);
    UI::AGGInlineRenderer renderer(String("Target Curve renderer"), &context);
    if (m_mode == DeltaMode)
        renderer.DrawLine(0.0f, Py(0.0f), static_cast<float>(Width()), Py(0.0f), 1.5f, colour);
    const unsigned count = static_cast<unsigned>(m_upperX.size());
    renderer.DrawPolyline(m_upperX.data(), m_upperY.data(), count, 1.5f, colour, kStrokeGamma);
    renderer.DrawPolyline(m_lowerX.data(), m_lowerY.data(), count, 1.5f, colour, kStrokeGamma);
    DrawDividers(renderer, dividers);
}

Meter::Dividers Meter::CurrentDividers() const
{
    Dividers dividers;
    if (!m_target)
        return dividers;
    const auto [low, high] = m_freqScale.GetRange();
    const auto colour = GetValue<Glass::Color>(String("DividerLineColor"));
    dividers.colour = colour.valid ? FromGlassTruncated(colour.value) : 0u;
    const std::size_t bands = std::min(m_bandEnergies.size(), static_cast<std::size_t>(BandCount()));
    for (std::size_t b = 0; b + 1 < bands; ++b) {
        const float right = std::min(m_target->energyBounds[b].freqRange[1], high >= low ? high : 0.0f);
        dividers.columns[static_cast<std::size_t>(dividers.count++)] = Column(right);
    }
    return dividers;
}

void Meter::DrawDividers(UI::AGGInlineRenderer& renderer, const Dividers& dividers) const
{
    for (int i = 0; i < dividers.count; ++i) {
        const float x = static_cast<float>(dividers.columns[static_cast<std::size_t>(i)]);
        renderer.DrawLine(x, static_cast<float>(Height()), x, 0.0f, 1.0f, dividers.colour);
    }
}

bool Meter::NameLit(std::size_t band) const
{
    // A name is lit while the band's level lies in its range; without a signal the meter shows
    // no level, so no name claims one.
    const auto [rangeMin, rangeMax] = m_bandRanges[band];
    return !m_noSignal && rangeMin <= m_bandEnergies[band] && m_bandEnergies[band] <= rangeMax;
}

int Meter::NameCentre(std::size_t band) const
{
    const auto [low, high] = m_freqScale.GetRange();
    const bool hasRange = high >= low;
    const auto& bound = m_target->energyBounds[band];
    return (Column(std::max(bound.freqRange[0], hasRange ? low : 1.0f)) +
            Column(std::min(bound.freqRange[1], hasRange ? high : 0.0f))) /
           2;
}

UI::Rect Meter::NameInk(std::size_t band, unsigned labelPosition) const
{
    const int c = NameCentre(band);
    const int w = LabelWidth(static_cast<int>(band));
    const int baseline = labelPosition == 0 ? 13 : labelPosition == 1 ? Height() - 13 : 0;
    // A name's ink lies well within a font size of its advance and twice that above its baseline.
    const int size = static_cast<int>(std::ceil(Glass::Typefaces::kMeterFont.size));
    return UI::Rect{c - w / 2 - size, c + w / 2 + size, baseline - 2 * size, baseline + size};
}

void Meter::DrawBandLayer(UI::DrawContext& context, UI::AGGInlineRenderer& renderer, bool names,
                          const std::vector<UI::Rect>* areas)
{
    if (!m_target)
        return;
    const auto [low, high] = m_freqScale.GetRange();
    const bool hasRange = high >= low;
    const unsigned labelPosition = GetValue<unsigned int>(String("Label Position")).ValueOr(2u);
    const std::uint32_t active = GetValue<unsigned int>(String("Label Color Active")).ValueOr(0u);
    const std::uint32_t normal = GetValue<unsigned int>(String("Label Color Normal")).ValueOr(0u);
    const Dividers dividers = names ? Dividers{} : CurrentDividers();
    const std::size_t bands = std::min(m_bandEnergies.size(), static_cast<std::size_t>(BandCount()));
    // Made only when a name is drawn: it wraps the layer's pixels for the text engine.
    std::optional<Vuzizi::DrawContext> text;
    for (std::size_t b = 0; b < bands; ++b) {
        const auto& bound = m_target->energyBounds[b];
        const auto [rangeMin, rangeMax] = m_bandRanges[b];
        const float energy = m_bandEnergies[b];
        const float hiDb = DB(rangeMax + kBandFloor);
        const float loDb = DB(rangeMin + kBandFloor);
        const float eDb = DB(energy + kBandFloor);
        const bool inside = rangeMin <= energy && energy <= rangeMax;
        const float left = std::max(bound.freqRange[0], hasRange ? low : 1.0f);
        const float right = std::min(bound.freqRange[1], hasRange ? high : 0.0f);
        const int xL = Column(left);
        const int xR = Column(right);
        if (m_mode == AcceptableRangesMode && !names) {
            const float yLo = Py(loDb), yHi = Py(hiDb);
            const float m = (yLo + yHi) / 2.0f;
            const float xs[4] = {static_cast<float>(xL + 1), static_cast<float>(xR), static_cast<float>(xR),
                                 static_cast<float>(xL + 1)};
            const float lowerYs[4] = {m - 0.5f, m - 0.5f, yLo, yLo};
            renderer.FillQuadWithVerticalGradient(xs, lowerYs, m_gradientInside, m_gradientOutside);
            const float upperYs[4] = {yHi, yHi, m + 0.5f, m + 0.5f};
            renderer.FillQuadWithVerticalGradient(xs, upperYs, m_gradientOutside, m_gradientInside);
            const std::uint32_t boundsColour = WithAlpha(m_bandBoundsColor, 200);
            renderer.DrawLine(static_cast<float>(xL), yHi, static_cast<float>(xR), yHi, 2.0f, boundsColour);
            renderer.DrawLine(static_cast<float>(xL), yLo, static_cast<float>(xR), yLo, 2.0f, boundsColour);
            if (!m_noSignal) {
                const float y = Py(eDb);
                renderer.DrawLine(static_cast<float>(Column(bound.freqRange[0])), y,
                                  static_cast<float>(Column(bound.freqRange[1])), y, 2.0f,
                                  WithAlpha(inside ? m_bandColor : m_bandOutColor, 200));
            }
        }
        const int c = NameCentre(b);
        const int w = LabelWidth(static_cast<int>(b));
        const float baseline = labelPosition == 0   ? 13.0f
                               : labelPosition == 1 ? static_cast<float>(Height() - 13)
                                                    : 0.0f;
        // A name outside every area drawn again is left as it is.
        const auto touched = [&] {
            const UI::Rect ink = NameInk(b, labelPosition);
            if (!areas)
                return !ink.Intersect(context.GetClipRect()).IsEmpty();
            return std::any_of(areas->begin(), areas->end(),
                               [&](const UI::Rect& a) { return !ink.Intersect(a).IsEmpty(); });
        };
        if (names && c >= 0 && c <= Width() && touched()) {
            if (!text)
                text.emplace(context);
            text->strokeColor = ToGlass(NameLit(b) ? active : normal);
            text->DrawText(Glass::Typefaces::kMeterFont, kBandNames[b],
                           {static_cast<float>(c - w / 2), baseline}, 0);
        }
        // Each band's divider before the next band's ranges, which may overlap it.
        if (!names && static_cast<int>(b) < dividers.count) {
            const float x = static_cast<float>(dividers.columns[b]);
            renderer.DrawLine(x, static_cast<float>(Height()), x, 0.0f, 1.0f, dividers.colour);
        }
    }
}

void Meter::LayOutStroke() const
{
    const UI::Frame* frame = GetFrame();
    const float tolerance = kSimplifyTolerance / (frame ? std::max(frame->GetScaleFactor(), 1.0f) : 1.0f);
    const StrokeKey key{m_measuredVersion, m_targetVersion, m_target.has_value(), tolerance, Width(), Height()};
    if (m_strokeKey == key)
        return;
    m_strokeKey = key;
    m_strokeX.clear();
    m_strokeY.clear();
    m_strokeRuns.clear();
    const std::size_t count = std::min(m_measuredX.size(), m_measuredY.size());
    if (count < 2)
        return;
    const float* const px = m_measuredX.data();
    const float* const py = m_measuredY.data();
    // Where a target has no bound point for a measured point, the point counts as inside.
    const std::size_t bounded = m_target ? std::min(m_upperY.size(), m_lowerY.size()) : 0;
    const auto inside = [&](std::size_t j) { return j >= bounded || (m_upperY[j] < py[j] && py[j] < m_lowerY[j]); };
    // A segment whose two points lie beyond the same side of the meter by more than a stroke's
    // width shows nothing, nor do the joins at its points: the curve is stroked in pieces without
    // such segments, which end where nothing shows (the upper bins past the scale's top, the first
    // below its bottom, the floor of a spectrum far below the lowest level drawn).
    constexpr float kMargin = 4.0f;
    const float left = -kMargin, right = static_cast<float>(Width()) + kMargin;
    const float top = -kMargin, bottom = static_cast<float>(Height()) + kMargin;
    // A bit for each side a point lies beyond.
    m_strokeSides.resize(count);
    for (std::size_t j = 0; j < count; ++j)
        m_strokeSides[j] = static_cast<std::uint8_t>((px[j] >= right ? 1 : 0) | (px[j] <= left ? 2 : 0) |
                                                     (py[j] >= bottom ? 4 : 0) | (py[j] <= top ? 8 : 0));
    const auto hidden = [&](std::size_t j) { return (m_strokeSides[j] & m_strokeSides[j + 1]) != 0; };
    // Runs of points on one side of the bounds go as one polyline, so a translucent curve is not
    // blended twice where segments meet; a segment that crosses a bound takes a gradient.
    std::size_t start = 0;
    bool current = true, crossing = false;
    const auto flush = [&](std::size_t last) {
        StrokeRun run{static_cast<std::uint32_t>(m_strokeX.size()), 0, current, crossing};
        const std::size_t points = last - start + 1;
        const float* xs = px + start;
        const float* ys = py + start;
        if (points <= 4) {
            m_strokeX.insert(m_strokeX.end(), xs, xs + points);
            m_strokeY.insert(m_strokeY.end(), ys, ys + points);
        } else {
            // The end segments stay as they are: they set the directions of the stroke's ends.
            m_strokeX.push_back(xs[0]);
            m_strokeY.push_back(ys[0]);
            AppendSimplified(xs + 1, ys + 1, points - 2, tolerance, m_strokeX, m_strokeY);
            m_strokeX.push_back(xs[points - 1]);
            m_strokeY.push_back(ys[points - 1]);
        }
        run.count = static_cast<std::uint32_t>(m_strokeX.size()) - run.begin;
        m_strokeRuns.push_back(run);
    };
    std::size_t j = 0;
    while (j + 1 < count) {
        if (hidden(j)) {
            ++j;
            continue;
        }
        // A piece: from point j to the point before the next hidden segment or the last point.
        start = j;
        current = inside(j);
        crossing = false;
        for (; j + 1 < count && !hidden(j); ++j) {
            const bool next = inside(j + 1);
            if (next == current)
                continue;
            flush(j);
            current = next;
            crossing = true;
            start = j + 1;
        }
        flush(j);
    }
}

void Meter::DrawMeasuredLayer(UI::AGGInlineRenderer& renderer)
{
    const bool ignoreAlpha = GetValue<bool>(String("Ignore source curve color alpha channel")).ValueOr(false);
    const std::uint32_t in = ignoreAlpha ? WithAlpha(m_sourceColor, 140) : m_sourceColor;
    const std::uint32_t out = ignoreAlpha ? WithAlpha(m_sourceOutColor, 140) : m_sourceOutColor;
    LayOutStroke();
    for (std::size_t k = 0; k < m_strokeRuns.size(); ++k) {
        const StrokeRun& run = m_strokeRuns[k];
        if (run.count >= 2)
            renderer.DrawPolyline(m_strokeX.data() + run.begin, m_strokeY.data() + run.begin, run.count, 2.0f,
                                  run.inside ? in : out, kStrokeGamma);
        if (k + 1 == m_strokeRuns.size() || !m_strokeRuns[k + 1].crossing)
            continue;
        const StrokeRun& next = m_strokeRuns[k + 1];
        const std::size_t a = run.begin + run.count - 1, b = next.begin;
        const float xs[2] = {m_strokeX[a], m_strokeX[b]};
        const float ys[2] = {m_strokeY[a], m_strokeY[b]};
        renderer.DrawLineWithGradient(xs, ys, 2.0f, run.inside ? in : out, next.inside ? in : out, kStrokeGamma);
    }
}

Meter::FrameUpdate Meter::DrawWithNewData(UI::DrawContext& context, const UI::StreamViewMap& streams)
{
    const auto it = streams.find(kStreamName);
    TakeStreamData(it != streams.end() ? it->second : DSP::MultichannelBufferView<const float>());
    return RedrawWithoutNewData(context);
}

void Meter::ConsumeNewData(const UI::StreamViewMap& streams)
{
    const auto it = streams.find(kStreamName);
    TakeStreamData(it != streams.end() ? it->second : DSP::MultichannelBufferView<const float>());
}

Meter::FrameUpdate Meter::RedrawWithoutNewData(UI::DrawContext& context)
{
    DeriveSpectrum();
    const UI::Rect whole{0, Width() - 1, 0, Height() - 1};
    context.SetClipRect(whole);
    const bool curveMode = m_mode == CurveMode || m_mode == DeltaMode;
    if (curveMode)
        RefreshMeasuredPoints();
    const FrameKey key = CurrentFrameKey(context);
    MeasureCurveRows(m_curveRows);
    // Rect::Scale rounds each rectangle on its own: in quarter steps a strip's edges fall on whole
    // device columns, so no column between two strips is left to neither, and the rows lost to
    // rounding lie within the strokes' margin, but for those at the meter's edges (see below).
    // Other scales could leave a device column that the curve crosses between two strips that
    // neither redraws.
    const float scale = context.GetScaleFactor();
    const bool quarterStep = scale >= 1.0f && scale <= 4.0f && std::floor(scale * 4.0f) == scale * 4.0f;
    // A band name that changes colour is drawn again where it lies.
    FrameKey sameNames = key;
    if (m_drawnKey)
        sameNames.inside = m_drawnKey->inside;
    if (!(DrawsOverLastPicture() && curveMode && quarterStep && m_drawnKey == sameNames &&
          m_drawnCurveRows.size() == m_curveRows.size())) {
        // A copy of the target's layer replaces every pixel: clearing them first is work for nothing.
        if (!key.covered)
            context.Clear();
        DrawMeter(context);
        m_drawnKey = key;
        std::swap(m_drawnCurveRows, m_curveRows);
        return FullFrameUpdate();
    }
    // Only the measured curve moved, and perhaps a name's colour: each strip is drawn again from
    // the rows the last curve and this one touch there, joined with its left neighbour where the
    // joined rectangle costs no more, and a name that changed colour where its ink may lie. Every
    // later pass (drawing, the layer's copies, compositing, the server's image requests) goes row
    // by row through each rectangle: a row costs about as much as this many pixels of it.
    constexpr int kRowCost = 64;
    const auto cost = [](const UI::Rect& r) { return r.Height() * (kRowCost + r.Width()); };
    m_damage.clear();
    for (std::size_t i = 0; i < m_curveRows.size(); ++i) {
        const auto [oldTop, oldBottom] = m_drawnCurveRows[i];
        const auto [newTop, newBottom] = m_curveRows[i];
        const bool hadCurve = oldTop <= oldBottom, hasCurve = newTop <= newBottom;
        if (!hadCurve && !hasCurve)
            continue;
        const int top = !hadCurve ? newTop : !hasCurve ? oldTop : std::min(oldTop, newTop);
        const int bottom = !hadCurve ? newBottom : !hasCurve ? oldBottom : std::max(oldBottom, newBottom);
        const int left = static_cast<int>(i) * kStripWidth;
        const int right = std::min(left + kStripWidth, Width()) - 1;
        const UI::Rect strip{left, right, top, bottom};
        if (!m_damage.empty() && m_damage.back().right == left - 1) {
            UI::Rect& last = m_damage.back();
            const UI::Rect joined{last.left, right, std::min(last.top, top), std::max(last.bottom, bottom)};
            if (cost(joined) <= cost(last) + cost(strip)) {
                last = joined;
                continue;
            }
        }
        m_damage.push_back(strip);
    }
    for (std::size_t b = 0; b < key.inside.size(); ++b) {
        if (key.inside[b] == m_drawnKey->inside[b] || b >= static_cast<std::size_t>(BandCount()))
            continue;
        const UI::Rect ink = NameInk(b, key.labelPosition).Intersect(whole);
        if (!ink.IsEmpty())
            m_damage.push_back(ink);
    }
    m_drawnKey = key;
    std::swap(m_drawnCurveRows, m_curveRows);
    if (m_damage.empty())
        return {};
    // Rect::Scale puts a rectangle's far device edges at its near ones plus its scaled size, so
    // one that ends at the meter's bottom or right may stop a device row or column short of the
    // buffer's, where the curve still draws: its near edge moves out until it reaches them.
    const std::shared_ptr<UI::Native::DIBSection> pixels = context.GetPixelBuffer();
    const UI::Rect buffer{0, pixels ? pixels->size.width - 1 : -1, 0, pixels ? pixels->size.height - 1 : -1};
    const auto reachEdges = [&](UI::Rect& r) {
        while (r.bottom == whole.bottom && r.top > 0 && r.Scale(scale).bottom < buffer.bottom)
            --r.top;
        while (r.right == whole.right && r.left > 0 && r.Scale(scale).right < buffer.right)
            --r.left;
    };
    for (UI::Rect& r : m_damage)
        reachEdges(r);
    UI::Rect bounds = m_damage.front();
    for (const UI::Rect& r : m_damage) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.right = std::max(bounds.right, r.right);
        bounds.top = std::min(bounds.top, r.top);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    if (!key.covered)
        for (const UI::Rect& r : m_damage)
            context.ClearRect(r);
    // The curve and the names are drawn once, through a clip whose device pixels hold every
    // area's; outside the areas the layer's pixels may take them twice, but they are not shown,
    // and an area is always drawn again from its background first. The device edges of the areas
    // may lie up to a device pixel past the bounds' (each rounds on its own; at scales of 1 or
    // more a logical pixel is at least one device pixel, and two leave room for both roundings),
    // and those at the meter's edges reach the buffer's as the areas do.
    UI::Rect clip =
        UI::Rect{bounds.left - 2, bounds.right + 2, bounds.top - 2, bounds.bottom + 2}.Intersect(whole);
    reachEdges(clip);
    context.SetClipRect(clip);
    DrawMeter(context, &m_damage);
    FrameUpdate update;
    for (const UI::Rect& r : m_damage) {
        const UI::Rect d = r.Scale(scale).Intersect(buffer);
        if (!d.IsEmpty())
            update.regions.push_back({d.left, d.top, d.Width(), d.Height(), d.left, d.top});
    }
    return update;
}

Meter::FrameKey Meter::CurrentFrameKey(const UI::DrawContext& context) const
{
    FrameKey key;
    const std::shared_ptr<UI::Native::DIBSection> pixels = context.GetPixelBuffer();
    key.pixels = pixels.get();
    key.pixelWidth = pixels ? pixels->size.width : 0;
    key.pixelHeight = pixels ? pixels->size.height : 0;
    key.width = Width();
    key.height = Height();
    key.scale = context.GetScaleFactor();
    key.mode = m_mode;
    key.continuous =
        GetValue<bool>(String("Display spectrum in continuous mode even when target is missing")).ValueOr(false);
    key.target = m_target.has_value();
    key.covered = TargetLayerCoversContext(context);
    key.targetVersion = m_targetVersion;
    key.targetColour = m_targetColor;
    if (GetValue<bool>(String("Ignore target curve color alpha channel")).ValueOr(false))
        key.targetColour = WithAlpha(key.targetColour, 140);
    const bool ignoreAlpha = GetValue<bool>(String("Ignore source curve color alpha channel")).ValueOr(false);
    key.sourceIn = ignoreAlpha ? WithAlpha(m_sourceColor, 140) : m_sourceColor;
    key.sourceOut = ignoreAlpha ? WithAlpha(m_sourceOutColor, 140) : m_sourceOutColor;
    key.labelActive = GetValue<unsigned int>(String("Label Color Active")).ValueOr(0u);
    key.labelNormal = GetValue<unsigned int>(String("Label Color Normal")).ValueOr(0u);
    const auto divider = GetValue<Glass::Color>(String("DividerLineColor"));
    key.divider = divider.valid ? FromGlassTruncated(divider.value) : 0u;
    key.labelPosition = GetValue<unsigned int>(String("Label Position")).ValueOr(2u);
    const std::size_t bands = std::min(m_bandEnergies.size(), static_cast<std::size_t>(BandCount()));
    for (std::size_t b = 0; b < bands; ++b)
        key.inside[b] = NameLit(b);
    key.frequencies = m_freqScale.GetRange();
    key.levels = {Py(0.0f), Py(-60.0f)};
    key.x1k = Px(1000.0f);
    return key;
}

void Meter::MeasureCurveRows(std::vector<std::pair<int, int>>& rows) const
{
    const int strips = std::max(0, (Width() + kStripWidth - 1) / kStripWidth);
    rows.assign(static_cast<std::size_t>(strips), {0, -1});
    const bool continuous =
        m_mode == CurveMode &&
        GetValue<bool>(String("Display spectrum in continuous mode even when target is missing")).ValueOr(false);
    if ((!m_target && !continuous) || (m_mode != CurveMode && m_mode != DeltaMode) || m_noSignal ||
        m_measuredX.size() < 2 || strips == 0)
        return;
    // The strokes are 2 wide with bevelled joins and butt ends: none reaches more than 1.01 from
    // its points, and antialiasing touches only pixels that the stroke covers in part.
    constexpr float kReach = 2.0f;
    const float height = static_cast<float>(Height());
    const float width = static_cast<float>(Width());
    const auto widen = [&rows](int s, int top, int bottom) {
        auto& [t, b] = rows[static_cast<std::size_t>(s)];
        if (t > b) {
            t = top;
            b = bottom;
        } else {
            t = std::min(t, top);
            b = std::max(b, bottom);
        }
    };
    int pending = -1, pendingTop = 0, pendingBottom = -1;
    const auto flushPending = [&] {
        if (pending >= 0)
            widen(pending, pendingTop, pendingBottom);
        pending = -1;
    };
    LayOutStroke();
    const auto segment = [&](std::size_t j) {
        const float xa = m_strokeX[j], xb = m_strokeX[j + 1];
        const float ya = m_strokeY[j], yb = m_strokeY[j + 1];
        if (!std::isfinite(xa) || !std::isfinite(xb) || !std::isfinite(ya) || !std::isfinite(yb))
            return;
        const float x0 = std::min(xa, xb) - kReach, x1 = std::max(xa, xb) + kReach;
        const float y0 = std::min(ya, yb) - kReach, y1 = std::max(ya, yb) + kReach;
        if (x1 < 0.0f || x0 >= width || y1 < 0.0f || y0 >= height)
            return;
        // Each is clamped to 0 or more, where truncation is the floor.
        const int first = static_cast<int>(std::max(x0, 0.0f)) / kStripWidth;
        const int last = std::min(static_cast<int>(std::min(x1, width - 1.0f)) / kStripWidth, strips - 1);
        const int top = static_cast<int>(std::max(y0, 0.0f));
        const int bottom = static_cast<int>(std::min(y1, height - 1.0f));
        // Most segments lie in the strip of the one before: they widen a pending range, and only a
        // segment in other strips puts it into the rows.
        if (first == last && first == pending) {
            pendingTop = std::min(pendingTop, top);
            pendingBottom = std::max(pendingBottom, bottom);
            return;
        }
        flushPending();
        if (first == last) {
            pending = first;
            pendingTop = top;
            pendingBottom = bottom;
            return;
        }
        for (int s = first; s <= last; ++s)
            widen(s, top, bottom);
    };
    // The segments stroked: those of each run, and the one that joins a run to the run before.
    for (const StrokeRun& run : m_strokeRuns) {
        for (std::size_t j = run.crossing && run.begin > 0 ? run.begin - 1 : run.begin; j + 1 < run.begin + run.count; ++j)
            segment(j);
    }
    flushPending();
}

bool Meter::TargetLayerCoversContext(const UI::DrawContext& context) const
{
    if (GetFrame() == nullptr || !m_target || (m_mode != CurveMode && m_mode != DeltaMode))
        return false;
    const std::shared_ptr<UI::Native::DIBSection> pixels = context.GetPixelBuffer();
    const float scale = context.GetScaleFactor();
    const auto* memory = dynamic_cast<const UI::BaseMemoryDrawContext*>(&context);
    return pixels && memory && !memory->ClearsToAlphaOne() && context.GetOffset() == UI::Point{0, 0} &&
           context.GetClipRect() == UI::Rect{0, Width() - 1, 0, Height() - 1} &&
           pixels->size == UI::Size{RoundHalfAway(static_cast<float>(Width()) * scale),
                                    RoundHalfAway(static_cast<float>(Height()) * scale)};
}

void Meter::ResetAnalysis()
{
    DeriveSpectrum();
    MakeCalculator();
    RebuildAverager();
    m_targetAtBins.assign(m_calculator->GetSpectrumSize(), 0.0f);
}

} // namespace Veltrane
