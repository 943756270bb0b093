#pragma once

#include "PluginCore/ViewEnumerations.h"
#include "XqBase/common/String.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "glass/core/HasProperties.h"
#include "glass/core/HostingView.h"
#include "glass/core/Listeners.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/View.h"
#include "glass/draw/Typeface.h"
#include "glass/plot/FloatInterval.h"
#include "glass/style/FloatScale.h"
#include "glass/style/LinearGradient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace UI {
class Frame;
class FreqScale;
class MagScale;
class SmoothMultiSpectrumUI;
} // namespace UI

// The spectrum display behind an equalizer: a grid, a hosted canvas spectrum renderer fed by a
// meter data stream, and an overlay holding a magnitude ruler at the left edge and a frequency
// ruler at the top or bottom edge. Its 44 properties are copied into those children as they
// change; the three scales are shared with the owner. UI thread only.
namespace Glass {

class Grid;
class RulerView;

// Where the frequency ruler sits. Its text is the member's name, read in any ASCII case.
enum class FreqRulerPositionType : std::int32_t { Bottom = 0, Top = 1 };

struct FreqRulerPositionPropertyType {
    using ValueType = FreqRulerPositionType;
    static std::string TypeName();
    // "" for a value that is no member.
    static std::string serialize(const FreqRulerPositionType& value);
    static std::optional<FreqRulerPositionType> deserialize(const std::string& text);
    static std::vector<std::string> EnumValueNames() { return {"Bottom", "Top"}; }
};

namespace SpectrumProperties {
namespace SSC = DSP::SmoothSpectrumCalculatorConstants;
using ColorList = VectorProperty<ColorPropertyType>;
using FloatList = VectorProperty<FloatPropertyType>;
constexpr Color Rgb(int r, int g, int b, float alpha)
{
    return Color{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                 static_cast<float>(b) / 255.0f, alpha};
}
// Never destroyed: views that a host ends from an exit handler still reach them.
inline const std::vector<Color>& DefaultLineColors()
{
    static const auto* const colours =
        new std::vector<Color>{Rgb(0x31, 0x3A, 0x42, 0.3f), Rgb(0x56, 0x60, 0x68, 1.0f)};
    return *colours;
}
inline const std::vector<Color>& DefaultFillColors()
{
    static const auto* const colours =
        new std::vector<Color>{Rgb(0x31, 0x3A, 0x42, 0.3f), Rgb(0x56, 0x60, 0x68, 0.15f)};
    return *colours;
}
const std::vector<float>& DefaultFrequencyTicks();
const std::vector<float>& DefaultFrequencyTicksLabels();
const std::vector<float>& DefaultGridMagnitudeTicks();
const std::vector<float>& DefaultSpectrumMagnitudeTicks();

XQ_GLASS_UI_PROPERTY(BackgroundColor, ColorPropertyType, "Background", Rgb(0x13, 0x16, 0x1A, 1.0f));
XQ_GLASS_UI_PROPERTY(DiffSpectrumColor, ColorPropertyType, "Diff Spectrum", Rgb(0xF8, 0xA5, 0x29, 0.3f));
XQ_GLASS_UI_PROPERTY(NegativeDiffSpectrumColor, ColorPropertyType, "Negative Diff Spectrum",
                     Color{0.0f, 0.0f, 0.0f, 0.0f});
XQ_GLASS_UI_PROPERTY(DiffSpectrumRange, FloatIntervalPropertyType, "Diff Spectrum Range",
                     value_range<float>{1.0f, 20.0f});
XQ_GLASS_UI_PROPERTY(NegativeDiffSpectrumRange, FloatIntervalPropertyType, "Negative Diff Spectrum Range",
                     value_range<float>{-12.0f, 0.0f});
XQ_GLASS_UI_PROPERTY(OverlappingDiffCalc, PropertyType<UI::OverlappingDiffCalculation>,
                     "Overlapping Diff Calc", UI::OverlappingDiffCalculation::Max);
XQ_GLASS_UI_PROPERTY(GridLineColor, ColorPropertyType, "Grid Line", Rgb(0x31, 0x3A, 0x42, 1.0f));
XQ_GLASS_UI_PROPERTY(GridLineVignette, OptionalProperty<Float4DimPropertyType>, "Grid Line Vignette",
                     std::nullopt);
XQ_GLASS_UI_PROPERTY(SpectraLineColors, ColorList, "Spectra Line Colors", DefaultLineColors());
XQ_GLASS_UI_PROPERTY(SpectraFillColors, ColorList, "Spectra Fill Colors", DefaultFillColors());
XQ_GLASS_UI_PROPERTY(DifferenceCurveLineColor, ColorPropertyType, "Difference Curve Line Color",
                     Rgb(0x56, 0x60, 0x68, 0.15f));
XQ_GLASS_UI_PROPERTY(DifferenceCurveFillColorAtCurve, ColorPropertyType,
                     "Difference Curve Fill Color At Curve", Rgb(0xF8, 0xA5, 0x29, 0.3f));
XQ_GLASS_UI_PROPERTY(DifferenceCurveFillColorAtZero, ColorPropertyType, "Difference Curve Fill Color At Zero",
                     Rgb(0xF8, 0xA5, 0x29, 0.3f));
XQ_GLASS_UI_PROPERTY(DiffSpectrumSmoothingLength, FloatPropertyType, "Diff Spectrum Smoothing Length", 1.0f);
XQ_GLASS_UI_PROPERTY(DiffSpectrumSmoothingSlope, FloatPropertyType,
                     "Diff Spectrum Smoothing Slope (high values smooth high frequencies more)", 0.0f);
XQ_GLASS_UI_PROPERTY(TextColor, ColorPropertyType, "Text", Rgb(0x74, 0x82, 0x8C, 1.0f));
XQ_GLASS_UI_PROPERTY(ChannelCount, IntPropertyType, "Channel Count", 2);
XQ_GLASS_UI_PROPERTY(DelegateKeyPath, StringPropertyType, "Delegate Key Path", std::string());
XQ_GLASS_UI_PROPERTY(FrequencyTicks, FloatList, "Frequency Ticks", DefaultFrequencyTicks());
XQ_GLASS_UI_PROPERTY(FrequencyTicksLabels, FloatList, "Frequency Ticks Labels",
                     DefaultFrequencyTicksLabels());
XQ_GLASS_UI_PROPERTY(GridMagnitudeTicks, FloatList, "Grid Magnitude Ticks", DefaultGridMagnitudeTicks());
XQ_GLASS_UI_PROPERTY(RulerFont, FontPropertyType, "Ruler Font", Typeface(FontType::SansSerif, 12.0f));
XQ_GLASS_UI_PROPERTY(SamplingRate, FloatPropertyType, "Sampling Rate", 44100.0f);
XQ_GLASS_UI_PROPERTY(ShowFreqRuler, BoolPropertyType, "Show Freq Ruler", true);
XQ_GLASS_UI_PROPERTY(ShowMagRuler, BoolPropertyType, "Show Mag Ruler", true);
XQ_GLASS_UI_PROPERTY(ShowRulerBackground, BoolPropertyType, "Show Ruler Background", true);
XQ_GLASS_UI_PROPERTY(SpectrumMagnitudeTicks, FloatList, "Spectrum Magnitude Ticks",
                     DefaultSpectrumMagnitudeTicks());
XQ_GLASS_UI_PROPERTY(SpectrumViewSpectra, PropertyType<SpectrumViewSpectraType>, "Spectrum View Spectra",
                     SpectrumViewSpectraType::PreAndPost);
XQ_GLASS_UI_PROPERTY(DifferenceCurveView, PropertyType<DifferenceCurveViewType>, "Difference Curve View",
                     DifferenceCurveViewType::HideCurve);
XQ_GLASS_UI_PROPERTY(SpectrumType, PropertyType<SSC::SpectrumType>, "Spectrum Type",
                     SSC::SpectrumType::LINEAR);
XQ_GLASS_UI_PROPERTY(AverageWindowSize, PropertyType<SSC::AverageWindowSize>, "Average Time",
                     SSC::AverageWindowSize::SIZE_REALTIME);
XQ_GLASS_UI_PROPERTY(ShowPreSpectrumPeakHold, BoolPropertyType, "Show Pre Spectrum Peak Hold", false);
XQ_GLASS_UI_PROPERTY(ShowPostSpectrumPeakHold, BoolPropertyType, "Show Post Spectrum Peak Hold", false);
XQ_GLASS_UI_PROPERTY(PeakHoldTime, IntPropertyType, "Peak Hold Time", 0);
XQ_GLASS_UI_PROPERTY(ProcessingMethod, PropertyType<SSC::ProcessingMethod>, "Processing Method",
                     SSC::ProcessingMethod::MidOrSum);
XQ_GLASS_UI_PROPERTY(DrawMirroredSpectrum, BoolPropertyType, "Draw Mirrored Spectrum", false);
XQ_GLASS_UI_PROPERTY(FFTWindowType, PropertyType<SSC::FFTWindow>, "FFT Window Type", SSC::FFTWindow::HANN);
XQ_GLASS_UI_PROPERTY(FFTSize, PropertyType<SSC::FFTSize>, "FFT Size", SSC::FFTSize::SIZE_4096);
XQ_GLASS_DISPLAY_PROPERTY(GridLineWidth, FloatPropertyType, "Grid Line Width (float)", 1.0f);
XQ_GLASS_DISPLAY_PROPERTY(TiltSlopeDbOctave, FloatPropertyType, "Tilt Slope Db Octave", 0.0f);
XQ_GLASS_UI_PROPERTY(FreqRulerUnitBackDropColor, ColorPropertyType, "Freq Ruler Unit Backdrop Color",
                     Rgb(0x13, 0x16, 0x1A, 1.0f));
XQ_GLASS_UI_PROPERTY(FreqRulerBackgroundColorOrGradient, ColorOrGradientPropertyType,
                     "Freq Ruler Background Color Or Gradient", Rgb(0x13, 0x16, 0x1A, 0.0f));
XQ_GLASS_UI_PROPERTY(FreqRulerPosition, FreqRulerPositionPropertyType, "Freq Ruler Position",
                     FreqRulerPositionType::Bottom);
XQ_GLASS_UI_PROPERTY(MagRulerBackgroundColorOrGradient, ColorOrGradientPropertyType,
                     "Mag Ruler Background Color Or Gradient", Rgb(0x13, 0x16, 0x1A, 0.0f));

// Registered last tag first: "Mag Ruler Background Color Or Gradient" first, "Background" last.
using List =
    PropertyList<BackgroundColor, DiffSpectrumColor, NegativeDiffSpectrumColor, DiffSpectrumRange,
                 NegativeDiffSpectrumRange, OverlappingDiffCalc, GridLineColor, GridLineVignette,
                 SpectraLineColors, SpectraFillColors, DifferenceCurveLineColor,
                 DifferenceCurveFillColorAtCurve, DifferenceCurveFillColorAtZero, DiffSpectrumSmoothingLength,
                 DiffSpectrumSmoothingSlope, TextColor, ChannelCount, DelegateKeyPath, FrequencyTicks,
                 FrequencyTicksLabels, GridMagnitudeTicks, RulerFont, SamplingRate, ShowFreqRuler,
                 ShowMagRuler, ShowRulerBackground, SpectrumMagnitudeTicks, SpectrumViewSpectra,
                 DifferenceCurveView, SpectrumType, AverageWindowSize, ShowPreSpectrumPeakHold,
                 ShowPostSpectrumPeakHold, PeakHoldTime, ProcessingMethod, DrawMirroredSpectrum,
                 FFTWindowType, FFTSize, GridLineWidth, TiltSlopeDbOctave, FreqRulerUnitBackDropColor,
                 FreqRulerBackgroundColorOrGradient, FreqRulerPosition, MagRulerBackgroundColorOrGradient>;
} // namespace SpectrumProperties

using SpectrumRendererView = Vuzizi::View<UI::SmoothMultiSpectrumUI>;

class SpectrumView : public View,
                     public HasPropertiesBase,
                     public HasProperties<SpectrumView, SpectrumProperties::List>,
                     public ViewHierarchyListener {
public:
    using String = XqCore::Private::String;

    SpectrumView(MVTag tag, const Rect& frame);
    ~SpectrumView() override;

    // Makes the grid and the renderer, binds them to the scales and assembles the children. Once:
    // a later call, or one with a null scale, changes nothing. An empty name list stands for the
    // two default stream names. Throws std::bad_weak_ptr when no shared pointer holds the view.
    void Initialize(UI::Frame* frame, std::shared_ptr<UI::FreqScale> freqScale,
                    std::shared_ptr<UI::MagScale> spectrumMagScale,
                    std::shared_ptr<UI::MagScale> gridMagScale, std::vector<String> streamNames);
    bool IsInitialized() const;

    // Line and fill colours of every spectrum with their alpha times the factor, clamped to
    // [0, 1]; the peak-hold colours keep theirs.
    void SetSpectraOpacity(float factor);

    void ViewDidMoveToWindow() override;
    void DidAddSubview(const std::shared_ptr<View>& child) override;

    // The children, for the owner and tests; the grid and renderer are null before Initialize.
    std::shared_ptr<Grid> GetGrid() const;
    std::shared_ptr<SpectrumRendererView> GetRenderer() const;
    UI::SmoothMultiSpectrumUI* GetRendererWindow() const;
    std::shared_ptr<View> GetOverlay() const;
    std::shared_ptr<RulerView> GetMagRuler() const;
    std::shared_ptr<RulerView> GetFreqRuler() const;
    const std::vector<String>& GetStreamNames() const;

    // The property's change, pushed into the child it concerns; a layout property then marks the
    // parent and the view for layout.
    template <class Tag> void didSet(const Tag& tag)
    {
        apply(tag);
        if constexpr (std::is_base_of_v<LayoutProperty, Tag>) {
            if (const std::shared_ptr<View> parent = GetParent().lock())
                parent->SetNeedsLayout();
            SetNeedsLayout();
        }
    }

    struct Impl;

protected:
    void layoutChildren() override;

private:
    void apply(const SpectrumProperties::BackgroundColor&);
    void apply(const SpectrumProperties::DiffSpectrumColor&);
    void apply(const SpectrumProperties::NegativeDiffSpectrumColor&);
    void apply(const SpectrumProperties::DiffSpectrumRange&);
    void apply(const SpectrumProperties::NegativeDiffSpectrumRange&);
    void apply(const SpectrumProperties::OverlappingDiffCalc&);
    void apply(const SpectrumProperties::GridLineColor&);
    void apply(const SpectrumProperties::GridLineVignette&);
    void apply(const SpectrumProperties::SpectraLineColors&);
    void apply(const SpectrumProperties::SpectraFillColors&);
    void apply(const SpectrumProperties::DifferenceCurveLineColor&);
    void apply(const SpectrumProperties::DifferenceCurveFillColorAtCurve&);
    void apply(const SpectrumProperties::DifferenceCurveFillColorAtZero&);
    void apply(const SpectrumProperties::DiffSpectrumSmoothingLength&);
    void apply(const SpectrumProperties::DiffSpectrumSmoothingSlope&);
    void apply(const SpectrumProperties::TextColor&);
    void apply(const SpectrumProperties::ChannelCount&);
    void apply(const SpectrumProperties::DelegateKeyPath&);
    void apply(const SpectrumProperties::FrequencyTicks&);
    void apply(const SpectrumProperties::FrequencyTicksLabels&);
    void apply(const SpectrumProperties::GridMagnitudeTicks&);
    void apply(const SpectrumProperties::RulerFont&);
    void apply(const SpectrumProperties::SamplingRate&);
    void apply(const SpectrumProperties::ShowFreqRuler&);
    void apply(const SpectrumProperties::ShowMagRuler&);
    void apply(const SpectrumProperties::ShowRulerBackground&);
    void apply(const SpectrumProperties::SpectrumMagnitudeTicks&);
    void apply(const SpectrumProperties::SpectrumViewSpectra&);
    void apply(const SpectrumProperties::DifferenceCurveView&);
    void apply(const SpectrumProperties::SpectrumType&);
    void apply(const SpectrumProperties::AverageWindowSize&);
    void apply(const SpectrumProperties::ShowPreSpectrumPeakHold&);
    void apply(const SpectrumProperties::ShowPostSpectrumPeakHold&);
    void apply(const SpectrumProperties::PeakHoldTime&);
    void apply(const SpectrumProperties::ProcessingMethod&);
    void apply(const SpectrumProperties::DrawMirroredSpectrum&);
    void apply(const SpectrumProperties::FFTWindowType&);
    void apply(const SpectrumProperties::FFTSize&);
    void apply(const SpectrumProperties::GridLineWidth&);
    void apply(const SpectrumProperties::TiltSlopeDbOctave&);
    void apply(const SpectrumProperties::FreqRulerUnitBackDropColor&);
    void apply(const SpectrumProperties::FreqRulerBackgroundColorOrGradient&);
    void apply(const SpectrumProperties::FreqRulerPosition&);
    void apply(const SpectrumProperties::MagRulerBackgroundColorOrGradient&);

    // Operations shared by the hooks, the set-up and the attachment.
    void applyGridLineColors();
    void applyFrequencyScale();
    void applyFrequencyRange();
    void applyGridMagnitudeRange();
    void applyRulerBackground(RulerView& ruler, const ColorOrGradient& value);
    void applyFreqRulerPosition();
    // Keeps the magnitude labels out of a frequency ruler's row at the bottom.
    void applyMagRulerExclusion();
    void enableDifferenceCurve();
    void connectDataStream();
    void setLineColors(float factor, bool peakHolds);
    void setFillColors(float factor);

    std::unique_ptr<Impl> m_impl;
};

namespace Private {
// The frequency ruler's and grid's scaling for a frequency scale type over the range it spans:
// for the logarithmic types the scale's own warp, log(f + c).
FloatScale MakeFrequencyScale(int scaleType, float lowest, float highest);
// Eleven stops of the colour at 0, 0.1, ... 1 that fade in over [0, min(a, b)] and out over
// [b, 1].
LinearGradient MakeGridLineGradient(float angle, const Color& colour, float a, float b);
} // namespace Private

} // namespace Glass
