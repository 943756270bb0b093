/*
 * Supplies default answers and shared helpers for equalizer view controllers. The base class
 * replies to optional features with null, empty or false, except band solo, so a derived
 * controller overrides just what differs. Its interval and view-state methods all build on
 * GetIntervalController. The second class adds fixed choices for a family of controllers: the same
 * coefficients for both channels, gain functions taken from the shape rules, and parameters kept
 * as its own members. EqualizerLatencySamples stands apart and uses only its arguments.
 */
#include "editor/eqcontrol/EqualizerViewControllerBase.h"

#include "editor/eqcontrol/BandShapeRules.h"

#include <array>
#include <bit>
#include <cmath>

namespace Controller {

EqualizerViewControllerBase::EqualizerViewControllerBase() = default;
EqualizerViewControllerBase::~EqualizerViewControllerBase() = default;

std::optional<DSP::Filter::Coefficients> EqualizerViewControllerBase::GetFirstChannelAuxCoefficients(int, float, float,
                                                                                                   DSP::IIRDesign*)
{
    return std::nullopt;
}

std::optional<DSP::Filter::Coefficients> EqualizerViewControllerBase::GetSecondChannelAuxCoefficients(int, float,
                                                                                                    float,
                                                                                                    DSP::IIRDesign*)
{
    return std::nullopt;
}

EnumParam* EqualizerViewControllerBase::GetLatencyModeController()
{
    return nullptr;
}

BoolParam* EqualizerViewControllerBase::GetShowExtraCurvesController()
{
    return nullptr;
}

FloatParam* EqualizerViewControllerBase::GetReservedControllerB()
{
    return nullptr;
}

FloatParam* EqualizerViewControllerBase::GetReservedControllerC()
{
    return nullptr;
}

// On by default, unlike the other features here; a controller without solo has to override it.
bool EqualizerViewControllerBase::HasBandSolo()
{
    return true;
}

std::shared_ptr<Glass::AltSoloController> EqualizerViewControllerBase::GetAltSoloController()
{
    return {};
}

std::shared_ptr<Glass::Controller::LogicalFloatIntervalController>
EqualizerViewControllerBase::GetIntervalController() const
{
    return {};
}

std::shared_ptr<Glass::Controller::LogicalFloatIntervalController>
EqualizerViewControllerBase::GetSecondIntervalController() const
{
    return {};
}

std::shared_ptr<Glass::Controller::LogicalFloatIntervalController>
EqualizerViewControllerBase::GetThirdIntervalController() const
{
    return {};
}

BoolParam* EqualizerViewControllerBase::GetShowPhaseResponseController()
{
    return nullptr;
}

BoolParam* EqualizerViewControllerBase::GetShowPhaseDelayController()
{
    return nullptr;
}

BoolParam* EqualizerViewControllerBase::GetShowGroupDelayController()
{
    return nullptr;
}

BoolParam* EqualizerViewControllerBase::GetAuxCurveController()
{
    return nullptr;
}

bool EqualizerViewControllerBase::SupportsDynamics()
{
    return false;
}

std::optional<value_range<float>> EqualizerViewControllerBase::GetIntervalValue() const
{
    // Goes through the virtual getter, so overriding GetIntervalController is enough to make this,
    // SetIntervalValue and the view state work.
    const auto interval = GetIntervalController();
    if (!interval)
        return std::nullopt;
    return interval->GetValue();
}

void EqualizerViewControllerBase::SetIntervalValue(value_range<float> value)
{
    if (const auto interval = GetIntervalController())
        interval->SetValue(value);
}

std::optional<std::uint64_t> EqualizerViewControllerBase::GetViewState() const
{
    const std::optional<value_range<float>> interval = GetIntervalValue();
    if (!interval)
        return std::nullopt;
    // The minimum's bits fill the low half and the maximum's the high half: [0.5, 1.0] packs as
    // 0x3F8000003F000000. The widening to 64 bits comes before the shift, as shifting a 32-bit
    // value by 32 is undefined.
    return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(interval->min)) |
           static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(interval->max)) << 32;
}

void EqualizerViewControllerBase::SetViewState(std::uint64_t state)
{
    const float min = std::bit_cast<float>(static_cast<std::uint32_t>(state));
    const float max = std::bit_cast<float>(static_cast<std::uint32_t>(state >> 32));
    // Some bit patterns decode to NaN or infinity; such a state is dropped whole and the interval
    // stays as it was.
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    SetIntervalValue({min, max});
}

DSP::Filter::Coefficients PlumblineEqualizerViewControllerBase::GetSecondChannelBandCoefficients(int band, float gain,
                                                                                               float frequency,
                                                                                               DSP::IIRDesign* design)
{
    return GetFirstChannelBandCoefficients(band, gain, frequency, design);
}

std::function<float(float, unsigned int)> PlumblineEqualizerViewControllerBase::GetAppliedGainFunction() const
{
    return [](float gain, unsigned int mode) { return AppliedBandGain(gain, mode); };
}

std::function<bool(int)> PlumblineEqualizerViewControllerBase::GetIsShapeResponseUnityAtZeroGainFn() const
{
    // The integer is read as a BandShape first, so an unknown value answers as Bell does.
    return [](int shape) { return ShapeHasGain(ReadBandShape(shape)); };
}

bool PlumblineEqualizerViewControllerBase::IsReservedFeatureSupported()
{
    return false;
}

EnumParam* PlumblineEqualizerViewControllerBase::GetSelectedChannelController()
{
    return &m_selectedChannel;
}

EnumParam* PlumblineEqualizerViewControllerBase::GetProcessingMethodController()
{
    return &m_processingMethod;
}

EnumParam* PlumblineEqualizerViewControllerBase::GetEQModeController()
{
    return &m_eqMode;
}

BoolParam* PlumblineEqualizerViewControllerBase::GetBandSoloLatchController()
{
    // The latch and the three reserved switches below are one and the same parameter, so a
    // listener on one hears changes made through another.
    return &m_alwaysFalse;
}

BoolParam* PlumblineEqualizerViewControllerBase::GetReservedBoolControllerA()
{
    return &m_alwaysFalse;
}

BoolParam* PlumblineEqualizerViewControllerBase::GetReservedBoolControllerB()
{
    return &m_alwaysFalse;
}

BoolParam* PlumblineEqualizerViewControllerBase::GetReservedBoolControllerC()
{
    return &m_alwaysFalse;
}

// Scales 0.7 times the rate down by the mode's divisor, rounds up to a power of two of at least 8,
// and returns half of that less one. At 48000 Hz mode 0 gives about 700, then 1024, so 511; mode 4
// gives about 11200, then 16384, so 8191.
std::uint32_t EqualizerLatencySamples(const EnumParam* latencyMode, std::optional<float> samplingRate)
{
    constexpr std::array<float, 5> kDivisors = {48.0f, 24.0f, 12.0f, 6.0f, 3.0f};
    // The mode is checked against the table before it serves as an index. A missing mode or rate
    // also gives 0, while a known pair gives at least 3.
    if (!latencyMode || !samplingRate || latencyMode->GetValue() >= kDivisors.size())
        return 0;
    // A rate that is not finite counts as none at all: the smallest latency, as at 0 Hz.
    if (!std::isfinite(*samplingRate))
        return 3;
    const float v = 1.0f / kDivisors[latencyMode->GetValue()] * 0.7f * *samplingRate;
    std::uint32_t n = 8;
    // Bounded, so an infinite rate cannot run the doubling past the type.
    while (v > static_cast<float>(n) && n < (1u << 31))
        n *= 2;
    return n / 2 - 1;
}

} // namespace Controller
