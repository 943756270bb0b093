#pragma once

#include "controller/Trackable.h"
#include "glass/core/Pane.h"

#include <functional>
#include <memory>
#include <optional>

namespace Context {
class PlumblineContextBase;
struct ConnectionInfo;
} // namespace Context
namespace Glass {
class AltSoloView;
}

// The main window's EQ pane: the equalizer the instance is connected to (its own built-in one or
// a sibling's, reached as remote values) as an EQ display rebuilt from nothing at every connection
// change, with the instance's alternative-solo view over it. It styles the display for the
// product, feeds its pre-spectrum from "SmoothAudioDataStream", gives new nodes their shape and
// reports them to the action store, and follows the "Show Spectrum" switch. Does nothing until
// Initialize. UI thread only.
namespace UI {

class Canvas;
class EqualizerHUDBase;
class EqualizerView;
class Frame;
class FreqScale;
class MagScale;

class PlumblineEQView : public Glass::Pane {
public:
    // Makes one heads-up display for the pane's context; the EQ display asks it twice.
    using HUDFactory = std::function<std::shared_ptr<EqualizerHUDBase>(Context::PlumblineContextBase&)>;

    static constexpr float kAltSoloMinDb = -10.0f;
    static constexpr float kAltSoloMaxDb = 5.0f;

    PlumblineEQView(MVTag tag, const Rect& frame);
    ~PlumblineEQView() override;

    // Once, after construction; a second call changes nothing.
    void Initialize(Context::PlumblineContextBase* context, std::shared_ptr<FreqScale> freqScale,
                    Canvas* canvas, Frame* frame);
    // Before Initialize; the product's heads-up display unless replaced.
    void SetHUDFactory(HUDFactory factory);

    // Null while no equalizer is connected.
    const std::shared_ptr<EqualizerView>& GetEQView() const { return m_eqView; }
    const std::shared_ptr<Glass::AltSoloView>& GetAltSoloView() const { return m_altSoloView; }
    const MagScale* GetAltSoloMagScale() const { return m_altSoloMagScale.get(); }

protected:
    void layoutChildren() override;

private:
    void onConnectionChanged(const Context::ConnectionInfo& info,
                             const std::shared_ptr<FreqScale>& freqScale);
    void showSpectrum(bool show);

    Context::PlumblineContextBase* m_context = nullptr;
    Canvas* m_canvas = nullptr;
    Frame* m_frame = nullptr;
    HUDFactory m_hudFactory;
    // Before the views: the alternative-solo view's services point at it.
    std::unique_ptr<MagScale> m_altSoloMagScale;
    std::shared_ptr<EqualizerView> m_eqView;
    std::shared_ptr<Glass::AltSoloView> m_altSoloView;
    // The current display's subscriptions (its delegate's signal, "Show Spectrum"), ended at
    // every rebuild.
    std::optional<Trackable> m_eqTracker;
    // Last, so that it goes first: no handler runs while the rest is destroyed.
    Trackable m_tracker;
};

// The product's heads-up display for a context's EQ display.
std::shared_ptr<EqualizerHUDBase> MakePlumblineHUD(Context::PlumblineContextBase& context);

} // namespace UI
