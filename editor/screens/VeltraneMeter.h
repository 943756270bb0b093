#pragma once

#include "PluginCore/TargetCurve.h"
#include "canvas/meters/SmoothMeterWindow.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "glass/draw/DrawContext.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Controller {
class BoolParam;
class EnumParam;
} // namespace Controller
namespace DSP {
class ErbSmoother;
class SmoothSpectrumCalculator;
class SpectrumAveragerSet;
} // namespace DSP
namespace UI {
class AGGInlineRenderer;
class Box;
class DIBits;
class FreqScale;
class MagScale;
class MouseOverPixmapButton;
class OffscreenMemoryDrawContext;
} // namespace UI

namespace Veltrane {

// The spectral-balance meter: the analysis stream's averaged, frequency-smoothed spectrum,
// normalised to its sum as the targets are, against the selected target. Curve and Delta Mode
// draw the target as a gradient band between its bounds with the measured curve over it;
// Acceptable Ranges Mode draws each of the four bands' allowed energy range and measured level.
// Every band has a label, a divider, a momentary solo button shown on hover and a dimmer shown
// while another band is soloed. UI thread only: construction, properties, signals, pointer events
// and the animation hooks. Per frame nothing allocates unless the bin count changes.
class Meter : public UI::SmoothMeterWindow, public Glass::DrawsWithSkia {
public:
    enum Mode : int { CurveMode = 0, AcceptableRangesMode = 1, DeltaMode = 2 };
    static constexpr int kBandCount = 4;
    static constexpr float kSilencePeak = 0.0001f;
    static constexpr float kBandFloor = 0.0316228f; // -30 dB as an amplitude

    // The frequency scale belongs to the caller and must outlive the meter.
    Meter(UI::Frame* frame, UI::Window* parent, String name, UI::FreqScale& freqScale, float sampleRate,
          int channelCount);
    ~Meter() override;

    // Binds the band-solo module's enable and index; the buttons and dimmers follow them.
    void SetSoloControllers(Controller::BoolParam& enabled, Controller::EnumParam& index);
    void SetTarget(const std::optional<Plumbline::TargetCurve>& target);
    void SetTargetCurve(const std::optional<Plumbline::TargetCurve>& target) { SetTarget(target); }
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    // An index outside 0..5 is ignored: the previous size and averager stay.
    void SetAverageWindowSize(int index);
    int GetAverageWindowSize() const { return m_averageWindow; }
    float GetFrameRate() const;
    float GetUpdateRate() const { return GetFrameRate(); }
    void UpdateFrameRate();

    // The FFT size for a sample rate: the smallest power of two of at least 8 and 0.07 s of
    // samples, then the first of 512..8192 not below it, else 8192.
    static unsigned FFTSizeFor(float sampleRate);

    // Averaged, smoothed and converted spectrum of one block of the stream.
    void ProcessStreamData(DSP::MultichannelBufferView<const float> view);
    // Only what the next block builds on (the analysis and its average); what is drawn from the
    // average (normalised, smoothed, in dB, the bands' energies) is made when drawn or read, so a
    // meter whose frames are not drawn (a hidden editor) derives nothing.
    void TakeStreamData(DSP::MultichannelBufferView<const float> view);
    // Derives the last block taken, if not yet done; it runs before the mode, the target or the
    // analysis change, so a block is derived as it would have been when taken.
    void DeriveSpectrum() const;
    void UpdateTargetPoints();
    void UpdateMeasuredPoints() const;
    // The points of the last spectrum with a signal, made when they are drawn or read: a meter
    // whose frames are not drawn (a hidden editor) processes every block but lays out none.
    void RefreshMeasuredPoints() const
    {
        DeriveSpectrum();
        if (m_measuredStale && !m_noSignal)
            UpdateMeasuredPoints();
    }
    void RebuildCurveBits();
    // While its host hides it the meter keeps neither the target's layer nor the gradient under
    // it: both are made again when it is drawn next.
    void WatchHostShowing();
    void ReleasePictures();
    void RenderCurveBits(UI::AGGInlineRenderer& renderer);
    // The whole picture, or with `areas` (logical pixels, inside the clip) the target's layer only
    // there and the rest within the clip.
    void DrawMeter(UI::DrawContext& context, const std::vector<UI::Rect>* areas = nullptr);

    // The smooth-meter base's hooks under the names the meter's own text uses.
    FrameUpdate DrawWithNewData(UI::DrawContext& context, const UI::StreamViewMap& streams);
    void ConsumeNewData(const UI::StreamViewMap& streams);
    FrameUpdate RedrawWithoutNewData(UI::DrawContext& context);
    void ResetAnalysis();

    FrameUpdate DrawMeterData(UI::DrawContext& dc, UI::StreamViewMap frames) override
    {
        return DrawWithNewData(dc, frames);
    }
    void ConsumeMeterData(UI::StreamViewMap frames) override { ConsumeNewData(frames); }
    FrameUpdate RedrawMeter(UI::DrawContext& dc) override { return RedrawWithoutNewData(dc); }
    void ResetMeterData() override { ResetAnalysis(); }
    // Without a signal only the target and the bands' last levels show, and they change only with
    // a forced redraw.
    bool IsAtRest() const override { return m_noSignal; }

    void OnResized() override;
    void OnScaleFactorChanged() override;
    bool OnMouseMove(UI::Point point, int modifiers) override;

    // For inspection.
    const std::vector<float>& GetSpectrum() const { return DeriveSpectrum(), FinishSpectrum(), m_spectrum; }
    // The averaged spectrum of the last block with a signal (at rates other than 44.1 kHz).
    const std::vector<float>& GetAveraged() const { return DeriveSpectrum(), m_averaged; }
    const std::vector<float>& GetBinFrequencies() const { return m_binFrequencies; }
    const std::vector<float>& GetBandEnergies() const { return DeriveSpectrum(), m_bandEnergies; }
    const std::vector<float>& GetMeasuredX() const { return RefreshMeasuredPoints(), m_measuredX; }
    const std::vector<float>& GetMeasuredY() const { return RefreshMeasuredPoints(), m_measuredY; }
    const std::vector<float>& GetUpperY() const { return m_upperY; }
    const std::vector<float>& GetLowerY() const { return m_lowerY; }
    const std::vector<float>& GetTargetX() const { return m_targetX; }
    const std::vector<float>& GetTargetY() const { return m_targetY; }
    const std::vector<std::pair<int, int>>& GetBandExtents() const { return m_bandExtents; }
    bool HasNoSignal() const { return m_noSignal; }
    UI::MagScale& GetMagScale() const { return *m_magScale; }
    UI::FreqScale& GetFreqScale() const { return m_freqScale; }
    const DSP::SmoothSpectrumCalculator& GetCalculator() const { return *m_calculator; }
    const DSP::ErbSmoother& GetSmoother() const { return *m_smoother; }
    const DSP::SpectrumAveragerSet* GetAverager() const { return m_averager.get(); }
    const std::shared_ptr<UI::DIBits>& GetCurveBits() const { return m_curveBits; }
    UI::MouseOverPixmapButton* GetSoloButton(int band) const { return m_soloButtons[static_cast<std::size_t>(band)]; }
    UI::Box* GetDimmer(int band) const { return m_dimmers[static_cast<std::size_t>(band)]; }
    static const char* BandName(int band);
    // The label width the layout and the labels use: the name's advance in the meter's font.
    static int LabelWidth(int band);

    String GetTypeName() override { return String("VeltraneMeter"); }

private:
    void MakeCalculator();
    void RebuildAverager();
    // Marks the target's gradient image for drawing again; RenderStaleCurveBits draws it.
    void ReRenderCurveBits();
    void RenderStaleCurveBits();
    void UpdateDimmers(bool enabled, unsigned index);
    void OnSoloButtonState(int band, bool pressed);
    int BandCount() const;
    float Px(float hz) const;
    int Column(float hz) const;
    float Py(float dB) const;
    // The lines between the bands: how many, their columns and their colour.
    struct Dividers {
        int count = 0;
        std::array<int, kBandCount> columns{};
        std::uint32_t colour = 0;
        bool operator==(const Dividers&) const = default;
    };
    Dividers CurrentDividers() const;
    void DrawDividers(UI::AGGInlineRenderer& renderer, const Dividers& dividers) const;
    // The target's image and bounds (Curve and Delta Mode) with the lines between the bands, which
    // nothing else lies under, drawn into `context` as a frame draws them over a cleared layer.
    void DrawTargetLayer(UI::DrawContext& context, std::uint32_t colour, const Dividers& dividers);
    // Whether the copy of the target's layer writes every pixel of `context`.
    bool TargetLayerCoversContext(const UI::DrawContext& context) const;
    // The band ranges, level lines and dividers (Acceptable Ranges Mode; the other modes' dividers
    // are in the target's layer), or with `names` only the band names, which are drawn last so
    // that no curve covers them; with `areas` only the names that reach one of them.
    void DrawBandLayer(UI::DrawContext& context, UI::AGGInlineRenderer& renderer, bool names,
                       const std::vector<UI::Rect>* areas = nullptr);
    // A band's name is lit while a signal's level lies in the band's range.
    bool NameLit(std::size_t band) const;
    // The column a band's name is centred on: the middle of the band's visible part.
    int NameCentre(std::size_t band) const;
    // Where band `band`'s name may put ink (logical pixels, not cut to the meter).
    UI::Rect NameInk(std::size_t band, unsigned labelPosition) const;
    void DrawMeasuredLayer(UI::AGGInlineRenderer& renderer);
    // Lays out m_stroke from the measured points, if not yet done for them, the bounds and the scale.
    void LayOutStroke() const;
    // The smoothing and levels of the spectrum that the resampled curve is not drawn from, made when read.
    void FinishSpectrum() const;
    // Whether the measured curve is resampled at the target's frequencies rather than drawn at the bins.
    bool DrawsResampled() const;
    // Everything a frame's picture is drawn from besides the measured curve's points.
    struct FrameKey {
        const void* pixels = nullptr;
        int pixelWidth = 0, pixelHeight = 0;
        int width = 0, height = 0;
        float scale = 0.0f;
        int mode = -1;
        bool continuous = false, target = false, covered = false;
        unsigned targetVersion = 0;
        std::uint32_t targetColour = 0, sourceIn = 0, sourceOut = 0, labelActive = 0, labelNormal = 0,
                      divider = 0;
        unsigned labelPosition = 0;
        std::array<bool, kBandCount> inside{};
        std::pair<float, float> frequencies{}, levels{};
        float x1k = 0.0f;
        bool operator==(const FrameKey&) const = default;
    };
    FrameKey CurrentFrameKey(const UI::DrawContext& context) const;
    // Per strip of kStripWidth columns, the rows the measured curve's strokes may touch (first >
    // second: none), as it is drawn now: from the points stroked.
    void MeasureCurveRows(std::vector<std::pair<int, int>>& rows) const;
    // A multiple of 4, so that at every quarter-step scale each strip's edges are whole device columns.
    static constexpr int kStripWidth = 16;
    static_assert(kStripWidth % 4 == 0);
    // The measured points' columns for their frequencies, kept while the frequencies and the scale
    // stay; true when they were placed anew.
    bool PlaceMeasuredPoints(const float* frequencies, std::size_t count) const;
    // The analysis's bin spacing, fs / FFT size.
    float BinWidth() const;
    // The bins at or below the target's highest frequency (all without a target).
    std::size_t CoveredBins() const;

    std::optional<Plumbline::TargetCurve> m_target;
    std::vector<float> m_upperX, m_upperY;
    std::vector<float> m_lowerX, m_lowerY;
    std::vector<float> m_targetX, m_targetY;
    mutable std::vector<float> m_measuredX, m_measuredY;
    mutable bool m_measuredStale = false;
    mutable unsigned m_measuredVersion = 0;
    struct PlacedScale {
        std::pair<float, float> range{};
        int type = -1, extent = -1, lanes = -1, gap = -1;
        bool operator==(const PlacedScale&) const = default;
    };
    mutable std::optional<PlacedScale> m_placedScale;
    mutable std::vector<float> m_placedFrequencies;
    // Where a resampled point reads the bins: between `bin` and the next, or at the last bin alone;
    // `counted` when it lies within the analysed band, whose points sum to 1.
    struct Tap {
        std::uint32_t bin = 0;
        float fraction = 0.0f;
        bool last = false, counted = false;
    };
    mutable std::vector<Tap> m_taps;
    mutable std::size_t m_tapBins = 0;
    UI::FreqScale& m_freqScale;
    std::unique_ptr<UI::MagScale> m_magScale;
    // The average until DeriveSpectrum runs, then what is drawn; the rest of the derived data
    // beside it. A block's average is taken into m_nextAverage, so that a pending block can still
    // be derived when the next proves silent.
    mutable std::vector<float> m_spectrum;
    std::vector<float> m_nextAverage;
    mutable std::vector<float> m_resampling;
    // The averaged spectrum before smoothing and normalisation, beside the resampling spectrum.
    mutable std::vector<float> m_averaged;
    std::vector<float> m_binFrequencies;
    mutable std::vector<float> m_targetAtBins;
    mutable std::vector<float> m_bandEnergies;
    mutable bool m_derivePending = false;
    mutable bool m_spectrumUnfinished = false;
    float m_sampleRate;
    int m_channelCount;
    int m_mode = AcceptableRangesMode;
    std::array<std::pair<float, float>, kBandCount> m_bandRanges{};
    std::vector<std::pair<int, int>> m_bandExtents;
    std::unique_ptr<DSP::SmoothSpectrumCalculator> m_calculator;
    std::unique_ptr<DSP::ErbSmoother> m_smoother;
    Connection m_frameRateConnection;
    Connection m_shownConnection;
    std::uint32_t m_sourceColor = 0x64EBEBEBu;
    std::uint32_t m_sourceOutColor = 0x64A5ACB2u;
    std::uint32_t m_targetColor = 0x64566068u;
    std::uint32_t m_bandColor = 0x64566068u;
    std::uint32_t m_bandOutColor = 0x64A5ACB2u;
    std::uint32_t m_bandBoundsColor = 0x64566068u;
    std::uint32_t m_gradientOutside = 0xFF132328u;
    std::uint32_t m_gradientInside = 0xFF14383Fu;
    bool m_noSignal = true;
    std::shared_ptr<UI::DIBits> m_curveBits;
    // The target layer as DrawTargetLayer drew it last, copied into each frame while what it was
    // drawn from stays: the version (bumped by every change of the target's points and image),
    // the layer's size and scale, the bounds' colour, the zero line's place and the dividers.
    struct TargetLayerKey {
        unsigned version = 0;
        int width = 0, height = 0;
        float scale = 0.0f;
        int mode = -1;
        std::uint32_t colour = 0;
        float zeroY = 0.0f;
        Dividers dividers;
        bool operator==(const TargetLayerKey&) const = default;
    };
    std::unique_ptr<UI::OffscreenMemoryDrawContext> m_targetLayer;
    std::optional<TargetLayerKey> m_targetLayerKey;
    unsigned m_targetVersion = 0;
    // What the last frame was drawn from and where its curve lay, while the layer holds it.
    std::optional<FrameKey> m_drawnKey;
    std::vector<std::pair<int, int>> m_drawnCurveRows, m_curveRows;
    std::vector<UI::Rect> m_damage;
    // The measured curve as it is stroked: the points kept, in runs on one side of the bounds, each
    // stroked as one polyline, and between two runs of a piece the segment that crosses a bound,
    // stroked with a gradient from the end of one to the start of the next. Laid out once for the
    // points, the bounds, the scale and the size it was laid out for.
    struct StrokeRun {
        std::uint32_t begin = 0, count = 0;
        bool inside = true;
        // Joined to the run before by the segment that crosses a bound.
        bool crossing = false;
    };
    struct StrokeKey {
        unsigned measured = 0, target = 0;
        bool bounds = false;
        float tolerance = 0.0f;
        int width = 0, height = 0;
        bool operator==(const StrokeKey&) const = default;
    };
    mutable std::vector<float> m_strokeX, m_strokeY;
    mutable std::vector<StrokeRun> m_strokeRuns;
    mutable std::vector<std::uint8_t> m_strokeSides;
    mutable std::optional<StrokeKey> m_strokeKey;
    bool m_curveBitsStale = false;
    std::array<bool, kBandCount> m_soloHeld{};
    std::array<UI::MouseOverPixmapButton*, kBandCount> m_soloButtons{};
    std::array<UI::Box*, kBandCount> m_dimmers{};
    Controller::BoolParam* m_soloEnabled = nullptr;
    Controller::EnumParam* m_soloIndex = nullptr;
    bool m_soloOn = false;
    unsigned m_soloBand = 0;
    int m_averageWindow = 4;
    std::unique_ptr<DSP::SpectrumAveragerSet> m_averager;
};

} // namespace Veltrane
