#pragma once

#include "XqBase/common/String.h"
#include "controller/BoolParam.h"
#include "controller/FloatParam.h"
#include "controller/Signal.h"
#include "controller/SliderScale.h"
#include "controller/Trackable.h"
#include "controller/ValueRange.h"
#include "glass/core/HostingView.h"
#include "glass/style/Color.h"

#include <memory>
#include <optional>

namespace Context {
class ContextBase;
}
namespace Controller {
class EqualizerViewControllerBase;
}
namespace Glass {
class LayoutContainer;
class Slider;
namespace Primitive {
class Label;
}
} // namespace Glass
namespace UI {
class Frame;
class SingleValueMeter;
class SingleValueReadout;
} // namespace UI

// The dynamics controls that only the built-in equalizer can fill, in the heads-up display's
// dynamics column: the band's threshold slider, its level meter, one strip for the gain it takes
// away (down from 0 dB) and adds (up from 0 dB), the peak-hold gain readout and the word for the
// band's dynamics mode. The meters read the built-in equalizer's per-band dynamic-EQ meters.
// UI thread only.
namespace UI {

struct SingleValueMeterOptions {
    XqCore::Private::String name;
    Glass::Color tickColor;
    SliderScaleType meterScale = SliderScaleType::Linear;
    value_range<float> range{0.0f, 1.0f};
    std::optional<float> startValue;
    // Absolute position when either is given.
    std::optional<float> left;
    std::optional<float> top;
    bool drawCenterLine = false;
    bool drawTrack = false;
};

// A 4 x 61 meter window in `frame`, hosted as a view, named and styled by the options.
std::shared_ptr<Vuzizi::View<SingleValueMeter>>
MakeSingleValueMeterView(Context::ContextBase& context, Frame& frame, const SingleValueMeterOptions& options);

class BuiltInEQOnlyControlsAndMeters {
public:
    // Adds its views to `parent`; their canvas windows live in `frame`.
    BuiltInEQOnlyControlsAndMeters(Context::ContextBase& context, Frame& frame,
                                   const std::shared_ptr<Glass::View>& parent);
    ~BuiltInEQOnlyControlsAndMeters();
    BuiltInEQOnlyControlsAndMeters(BuiltInEQOnlyControlsAndMeters&&) noexcept;
    BuiltInEQOnlyControlsAndMeters& operator=(BuiltInEQOnlyControlsAndMeters&&) noexcept;

    // The slider to `threshold`, the meters reset and fed by band `bandIndex` (from 0); meters whose
    // provider the equalizer lacks stay at their start values.
    void Bind(int bandIndex, Controller::EqualizerViewControllerBase& equalizer,
              Controller::FloatParam* threshold);
    // Enabled with the band's dynamic mode, disabled and greyed without it.
    void SetActive(bool active);
    // "Down" while `down` reads true, "Up" otherwise, from now on; the connection ends with `owner`.
    void SetUpCompExpLabelConnection(const Trackable& owner, Controller::BoolParam& down);

    const std::shared_ptr<Glass::Slider>& GetThresholdSlider() const { return m_slider; }
    const std::shared_ptr<Vuzizi::View<SingleValueMeter>>& GetGainMeter() const { return m_gainMeter; }
    const std::shared_ptr<Vuzizi::View<SingleValueMeter>>& GetGainReductionMeter() const
    {
        return m_reductionMeter;
    }
    const std::shared_ptr<Vuzizi::View<SingleValueMeter>>& GetGainAdditionMeter() const
    {
        return m_additionMeter;
    }
    const std::shared_ptr<Vuzizi::View<SingleValueReadout>>& GetGainReadout() const { return m_readout; }
    const std::shared_ptr<Glass::Primitive::Label>& GetDirectionLabel() const { return m_label; }

private:
    // Every view leaves the parent.
    void release();

    std::shared_ptr<Glass::Slider> m_slider;
    std::shared_ptr<Vuzizi::View<SingleValueMeter>> m_gainMeter;
    std::shared_ptr<Vuzizi::View<SingleValueMeter>> m_reductionMeter;
    std::shared_ptr<Vuzizi::View<SingleValueMeter>> m_additionMeter;
    std::shared_ptr<Vuzizi::View<SingleValueReadout>> m_readout;
    std::shared_ptr<Glass::Primitive::Label> m_label;
    std::shared_ptr<Glass::LayoutContainer> m_labelRow;
    // Ended when the next one is made, or with its owner.
    Connection m_labelConnection;
};

// The heads-up display's colours (RGB, opaque).
namespace HUDColors {
Glass::Color LabelGrey();
Glass::Color Light();
Glass::Color DimLight();
Glass::Color DisabledGrey();
} // namespace HUDColors

} // namespace UI
