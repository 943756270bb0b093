#pragma once

#include "XqBase/common/String.h"
#include "canvas/widgets/audio/ScaleRange.h"
#include "controller/FloatParam.h"
#include "controller/Object.h"
#include "controller/Signal.h"
#include "controller/ValueRange.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace UI {

enum MagScaleType : int {
    MagScaleDecibel = 0,
    MagScale90DbInf = 1,
    MagScale120DbInf = 2,
    MagScaleLinear = 3,
    MagScaleMirrorLog = 4,
    MagScaleNone = 5,
};

// The level axis of the spectrum, meter and equalizer displays: maps decibels (or linear amplitude)
// to pixel positions and back, over a visible range held in two float parameters so that every view
// sharing the scale follows any change. Pixel centres are integers; the axis runs from -0.4999 (the
// maximum) to (extent - 1) + 0.4999 (the minimum). Also turns a level into a colour of one of the
// built-in colour maps. UI thread only; the mappings allocate nothing.
class MagScale : public Object {
public:
    static constexpr unsigned int kColorMapCount = 16;

    explicit MagScale(XqCore::Private::String name);
    // The parameters are not owned and must outlive the scale.
    MagScale(XqCore::Private::String name, Controller::FloatParam* minParam, Controller::FloatParam* maxParam);

    virtual double ValueAtPosition(double position, bool clamp) const { return PixelToDb(position, clamp); }
    virtual double PositionOfValue(double dB, bool clamp) const { return DbToPixel(dB, clamp); }
    virtual double PixelToDb(double pixel, bool clamp) const;
    virtual double DbToPixel(double dB, bool clamp) const;
    // MagScale::DbToPixel(dB[i], false) as a float for each of `count` levels (in place if the
    // arrays are one), the range read once for all.
    void DbToPixels(const float* dB, float* pixels, std::size_t count) const;
    virtual double PixelToAmplitude(double pixel, bool clamp) const;
    virtual double AmplitudeToPixel(double amplitude, bool clamp) const;

    // Ignored unless > 0.
    void SetPixelExtent(int extent);
    // Stores any non-zero extent.
    void SetPixelExtentNonZero(int extent);
    int GetPixelExtent() const { return m_extent; }
    std::pair<int, int> GetPixelSpan() const { return {0, m_extent - 1}; }

    std::pair<float, float> GetRange() const;
    // A pair with max < min stores the empty range (1, 0); spans under 1 dB are ignored.
    void SetRange(std::pair<float, float> range, bool force = false, bool notify = true);
    std::pair<float, float> GetLimits() const;
    // Owned parameters only.
    void SetLimits(value_range<float> limits);
    void SetDefaultRange(std::pair<float, float> range);
    std::optional<std::pair<float, float>> GetDefaultRange() const;
    void ResetRange();

    int GetScaleType() const { return m_type; }
    void SetScaleType(int type);
    // A positive delta moves the visible range towards higher levels.
    void ScrollByPixels(float deltaPixels, bool force = false, bool notify = true);
    void SetScrollLock(bool locked) { m_scrollLock = locked; }
    bool GetScrollLock() const { return m_scrollLock; }
    void Recompute();

    unsigned int GetColorMap() const { return m_colorMap; }
    // Ignored when unchanged or not below kColorMapCount.
    void SetColorMap(unsigned int index);
    // 0xFFRRGGBB; 0 for "Linear".
    std::uint32_t ColorForDb(float dB) const;
    // The colour table's entry, channels 0-255 (tests and legends).
    std::array<float, 3> GetTableColor(int index) const;

    Controller::FloatParam* GetMinParam() const { return m_range.GetMinParam(); }
    Controller::FloatParam* GetMaxParam() const { return m_range.GetMaxParam(); }

    Signal<>& RangeChanged() { return m_rangeChanged; }
    Signal<>& ScaleTypeChanged() { return m_scaleTypeChanged; }
    Signal<>& ColorMapChanged() { return m_colorMapChanged; }

private:
    void Initialise();
    void OnParamChanged();
    void BuildColorTable();
    double Top() const { return -0.4999; }
    double Bottom() const { return (m_extent - 1) + 0.4999; }

    Signal<> m_rangeChanged;
    Signal<> m_scaleTypeChanged;
    Signal<> m_colorMapChanged;
    int m_extent = 1;
    int m_type = MagScaleNone;
    float m_minLin = 1.0f;
    float m_maxLin = 0.0f;
    double m_offset = 0.0;
    double m_slope = 0.0;
    double m_inverseSlope = 0.0;
    double m_intercept = 0.0;
    std::vector<float> m_red;
    std::vector<float> m_green;
    std::vector<float> m_blue;
    bool m_scrollLock = false;
    unsigned int m_colorMap = 1;
    ScaleRange m_range;
};

} // namespace UI
