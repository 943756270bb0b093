#pragma once

#include "XqBase/common/String.h"
#include "controller/Signal.h"
#include "editor/eq/DefaultTypeface.h"
#include "glass/core/HasProperties.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/draw/Typeface.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Context {
class ContextBase;
}
namespace Controller {
class EqualizerViewControllerBase;
}
namespace Glass {
class SpectrumView;
namespace Primitive {
class Label;
}
} // namespace Glass

class EQControls;

// The interactive display of one equalizer on the EQ screen: from back to front the incoming
// spectrum, the equalizer's curves, the rulers and extra-curve selector, the band nodes, the
// alternative-solo, band-solo and heads-up overlays, and a channel label. Two control sets share
// the view's scales; an equalizer that treats two channels apart (mid and side, left and right)
// shows one set at a time. The view follows the controller's zoom, channel and extra-curve
// parameters, and relays the band the user finished dragging as a text. UI thread only.
namespace UI {

class EqualizerHUDBase;
class EqualizerViewDelegate;
class Frame;
class FreqScale;
class MagScale;

namespace EqualizerViewProperties {
XQ_GLASS_UI_PROPERTY(SpectrumDelegateKeyPath, Glass::OptionalProperty<Glass::StringPropertyType>,
                     "Spectrum Delegate Key Path", std::nullopt);
XQ_GLASS_UI_PROPERTY(SamplingRate, Glass::FloatPropertyType, "Sampling Rate", 44100.0f);
XQ_GLASS_UI_PROPERTY(ChannelCount, Glass::IntPropertyType, "Channel Count", 2);
XQ_GLASS_UI_PROPERTY(PreSpectrumLineColor, Glass::ColorPropertyType, "Pre Spectrum Line Color",
                     Glass::Color{49.0f / 255.0f, 58.0f / 255.0f, 66.0f / 255.0f, 1.0f});
XQ_GLASS_UI_PROPERTY(PreSpectrumFillColor, Glass::ColorPropertyType, "Pre Spectrum Fill Color",
                     Glass::Color{49.0f / 255.0f, 58.0f / 255.0f, 66.0f / 255.0f, 0.3f});
XQ_GLASS_UI_PROPERTY(NodeSelectedTextColor, Glass::OptionalProperty<Glass::ColorPropertyType>,
                     "Node Selected Text Color", std::nullopt);
XQ_GLASS_UI_PROPERTY(EnableHoverEffect, Glass::BoolPropertyType, "Enable Hover Effect", false);
XQ_GLASS_UI_PROPERTY(RulerFont, Glass::FontPropertyType, "Ruler Font", MakeDefaultTypeface(12.0f));
XQ_GLASS_UI_PROPERTY(ShowRulerBackground, Glass::BoolPropertyType, "Show Ruler Background", true);
// Registered last tag first.
using List = Glass::PropertyList<SpectrumDelegateKeyPath, SamplingRate, ChannelCount, PreSpectrumLineColor,
                                 PreSpectrumFillColor, NodeSelectedTextColor, EnableHoverEffect, RulerFont,
                                 ShowRulerBackground>;
} // namespace EqualizerViewProperties

class EqualizerView : public Glass::Pane, public Glass::HasProperties<EqualizerView, EqualizerViewProperties::List> {
public:
    using String = XqCore::Private::String;
    using BandColorFunction = std::function<Glass::Color(int band)>;
    using HUDFactory = std::function<std::shared_ptr<EqualizerHUDBase>()>;

    // While the pointer is outside the view with the hover effect on.
    static constexpr float kDimmedOpacity = 0.3f;

    EqualizerView(MVTag tag, const Rect& frame);
    ~EqualizerView() override;

    // Binds the display to one equalizer, after the setters below. Once: a later call is ignored,
    // since it would bind both control sets a second time.
    void SetController(const std::shared_ptr<Controller::EqualizerViewControllerBase>& controller);
    // Before SetController.
    void SetFreqScale(std::shared_ptr<FreqScale> scale);
    // The pre-spectrum's streams (empty: the default pair), its grid and look; adds it to the view.
    void SetupSpectrum(const std::vector<String>& streamNames);
    std::shared_ptr<Glass::SpectrumView> GetSpectrumView() const;
    void SetDelegate(std::shared_ptr<EqualizerViewDelegate> delegate);
    // Two displays, the first for the first control set.
    void CreateHUDs(const HUDFactory& factory);
    // An empty function restores the default grey.
    void SetBandColorFunction(BandColorFunction function);
    void SetHUDContext(Context::ContextBase& context, Frame& frame);
    void SetBandLabelPrefix(const String& prefix);
    void SetHUDEnabled(bool enabled);
    // The visible set's selected node, when exactly one is selected.
    void RemoveSelectedNode();

    // The band announcements of both control sets, unchanged.
    Signal<String> Announcement;

    // The scales and the control sets, for the EQ screen and tests.
    const std::shared_ptr<FreqScale>& GetFreqScale() const;
    const std::shared_ptr<MagScale>& GetSpectrumMagScale() const;
    const std::shared_ptr<MagScale>& GetCurveMagScale() const;
    const std::shared_ptr<MagScale>& GetPhaseScale() const;
    const std::shared_ptr<MagScale>& GetDelayScale() const;
    EQControls& GetControls(int index) const;
    const std::shared_ptr<Glass::Primitive::Label>& GetChannelLabel() const;
    Glass::Color BandColor(int band) const;
    bool IsPointerInside() const { return m_pointerInside; }

    void MouseEntered(Glass::Event& event) override;
    void MouseExited(Glass::Event& event) override;
    // Curves, nodes and pre-spectrum with their alpha times the factor.
    void SetContentOpacity(float factor);

    void didSet(EqualizerViewProperties::SpectrumDelegateKeyPath);
    void didSet(EqualizerViewProperties::SamplingRate);
    void didSet(EqualizerViewProperties::ChannelCount);
    void didSet(EqualizerViewProperties::PreSpectrumLineColor);
    void didSet(EqualizerViewProperties::PreSpectrumFillColor);
    void didSet(EqualizerViewProperties::NodeSelectedTextColor);
    void didSet(EqualizerViewProperties::EnableHoverEffect);
    void didSet(EqualizerViewProperties::RulerFont);
    void didSet(EqualizerViewProperties::ShowRulerBackground);

    struct Impl;

protected:
    void layoutChildren() override;

private:
    void relayout();
    void applyChannelSelection();
    void applyExtraCurves();
    void refreshAllCurves();

    bool m_pointerInside = false;
    std::unique_ptr<Impl> m_impl;
};

} // namespace UI
