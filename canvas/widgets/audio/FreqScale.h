#pragma once

#include "XqBase/common/String.h"
#include "canvas/widgets/audio/ScaleRange.h"
#include "controller/FloatParam.h"
#include "controller/Object.h"
#include "controller/Signal.h"
#include "controller/ValueRange.h"

#include <memory>
#include <optional>
#include <utility>

namespace UI {

enum FreqScaleType : int {
    FREQ_SCALE_LINEAR = 0,
    FREQ_SCALE_MEL = 1,
    FREQ_SCALE_BARK = 2,
    FREQ_SCALE_LOG_PLUS_100 = 3,
    FREQ_SCALE_LOG_PLUS_20 = 4,
    FREQ_SCALE_LOG = 5,
};

// The frequency axis shared by rulers, spectrum displays and equalizer curves: maps hertz to pixel
// positions and back under one of six warps, over a visible range held in two float parameters.
// The axis may be split into equal lanes separated by a gap (one per channel), and may run
// reversed (low frequencies at the far end). Nothing is cached: every mapping reads the current
// range. UI thread only; the mappings allocate nothing.
class FreqScale : public Object {
public:
    explicit FreqScale(XqCore::Private::String name, bool reversed = false);
    // The parameters are not owned and must outlive the scale.
    FreqScale(XqCore::Private::String name, bool reversed, Controller::FloatParam* minParam,
              Controller::FloatParam* maxParam);

    std::pair<float, float> GetRange() const;
    std::pair<float, float> GetLimits() const;
    void SetLimits(value_range<float> limits);
    void SetDefaultRange(std::pair<float, float> range);
    std::optional<std::pair<float, float>> GetDefaultRange() const;
    void ResetRange();
    // A pair with max < min stores the empty range (1, 0); spans under 1 Hz are ignored.
    void SetRange(std::pair<float, float> range, bool force = false);
    // A positive delta moves the range towards lower frequencies (higher ones when reversed).
    void ScrollByPixels(float delta);
    // Keeps the anchor's relative place in the visible range.
    void ZoomToSpan(float span, float anchorHz, bool force = false);

    int GetScaleType() const { return m_type; }
    // Ignored above 5 or when unchanged.
    void SetScaleType(int type);
    bool IsReversed() const { return m_reversed; }

    void SetPixelExtent(int extent);
    int GetPixelExtent() const { return m_extent; }
    // Written directly by the owning view during layout; no signal follows.
    void SetLaneCount(int count) { m_laneCount = count; }
    int GetLaneCount() const { return m_laneCount; }
    void SetLaneGap(int gap) { m_laneGap = gap; }
    int GetLaneGap() const { return m_laneGap; }
    // Absolute first and last pixel; (1, 0) for a lane at or beyond the lane count.
    std::pair<int, int> GetLaneExtent(unsigned int lane) const;

    double HzToLocalPixel(double hz) const;
    double LocalPixelToHz(double pixel, bool clamp) const;
    std::pair<int, bool> HzToLocalPixelInt(double hz, bool clamp) const;
    std::pair<double, bool> HzToPixel(unsigned int lane, double hz) const;
    std::pair<int, bool> HzToPixelInt(unsigned int lane, double hz, bool clamp) const;
    double PixelToHz(unsigned int lane, double absolutePixel, bool clamp) const;

    // Same name, direction, type, lane count and extent, on the same parameters; the copy does not
    // listen to the parameters.
    std::shared_ptr<FreqScale> Clone() const;

    Controller::FloatParam* GetMinParam() const { return m_range.GetMinParam(); }
    Controller::FloatParam* GetMaxParam() const { return m_range.GetMaxParam(); }

    Signal<>& RangeChanged() { return m_rangeChanged; }
    Signal<>& Changed() { return m_changed; }
    Signal<>& ScaleTypeChanged() { return m_scaleTypeChanged; }

private:
    struct Lane {
        int start;
        int width;
    };
    struct CloneTag {};
    FreqScale(CloneTag, const FreqScale& other);

    void OnParamChanged() { m_rangeChanged.Emit(); }
    Lane LaneAt(unsigned int lane) const;
    // Last local pixel: integer results use last = 0 without lanes, the continuous mapping -1.
    int LocalLast(bool continuous) const;
    double Warp(double hz) const;
    double Unwarp(double w) const;

    Signal<> m_rangeChanged;
    Signal<> m_changed;
    Signal<> m_scaleTypeChanged;
    bool m_reversed = false;
    int m_type = FREQ_SCALE_MEL;
    int m_laneCount = 0;
    int m_laneGap = 1;
    int m_extent = 1;
    ScaleRange m_range;
};

} // namespace UI
