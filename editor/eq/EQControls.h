#pragma once

#include "XqBase/common/String.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "glass/draw/Typeface.h"
#include "glass/style/Color.h"
#include "glass/style/Geometry.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Glass {
class AltSoloView;
class BandSoloView;
class Button;
class EQCurveView;
class NodeView;
class RulerView;
class SpectrumViewServices;
class View;
} // namespace Glass
namespace Pellmar {
class EQCurveViewReporterImpl;
}
namespace Rodedo {
class AddNodeButton;
class EQController;
class SelectedBandsController;
} // namespace Rodedo
namespace UI {
class EqualizerHUDBase;
class EqualizerViewDelegate;
class FreqScale;
class MagScale;
} // namespace UI

class EqualizerNodeViewDelegate;

// Everything that draws and edits one set of equalizer bands inside the EQ display: the composite
// and per-band curves (and the auxiliary curve when the equalizer has one), the draggable nodes
// with their delegate, the add-node layer behind them with the magnitude, phase and delay rulers
// and the extra-curve selector, the alternative-solo and band-solo overlays and the heads-up
// display of the selected band. Built empty with the display and filled once by Initialize; the
// display owns it, and the members are its parts for the display and for tests to reach. Handlers
// hold the equalizer's view controller weakly. UI thread only.
class EQControls {
public:
    using String = XqCore::Private::String;
    using BandColorFunction = std::function<Glass::Color(int band)>;
    using SelectedNode = std::optional<std::pair<int, Glass::Geometry::RectType<float>>>;

    // Which extra curves the set draws, as the display's visibility rule decides.
    struct ExtraCurves {
        bool on = false;
        bool phase = false;
        bool phaseDelay = false;
        bool groupDelay = false;
    };

    static constexpr float kRulerWidth = 25.0f;
    static constexpr float kExtraRulerWidth = 45.0f;

    EQControls();
    ~EQControls();
    EQControls(const EQControls&) = delete;
    EQControls& operator=(const EQControls&) = delete;

    // Absolute, all four edges 0: the view covers its parent.
    static void PlaceAbsolute(Glass::View& view);

    // Once; a later call changes nothing. `main` picks the equalizer's first band set (else its
    // second) and leaves the announcement without "Aux ".
    void Initialize(bool main, const std::shared_ptr<Controller::EqualizerViewControllerBase>& controller,
                    std::shared_ptr<UI::MagScale> curveScale, std::shared_ptr<UI::FreqScale> freqScale,
                    std::shared_ptr<Glass::SpectrumViewServices> services,
                    std::shared_ptr<UI::EqualizerViewDelegate> delegate, std::optional<Glass::Color> selectedTextColor,
                    BandColorFunction bandColor, std::shared_ptr<UI::MagScale> phaseScale, Glass::Typeface rulerFont);
    bool IsInitialized() const { return m_initialized; }

    // Shows or hides the curves and the node view with all it holds; the heads-up display only
    // while a band is shown and the heads-up switch is on.
    void SetVisible(bool visible);
    void SetHUDEnabled(bool enabled);
    // Before Initialize; the display's CreateHUDs hands it.
    void SetHUD(std::shared_ptr<UI::EqualizerHUDBase> hud);
    void SetName(String name) { m_name = std::move(name); }
    // The set's rulers, selector and curve views for the extra curves the display shows; the aux
    // curve view draws them when `onAux`, and the main one then draws none.
    void ApplyExtraCurves(const ExtraCurves& curves, bool onAux);
    // Every band changed, for the curve views to evaluate again.
    void RefreshMainReporter();
    void RefreshAuxReporter();
    // Removes the selected node when exactly one is selected.
    void RemoveSelectedNode();

    // The band announcement after a drag of the heads-up display's band: name, "Aux " for the
    // second set, band number, frequency and gain.
    Signal<String> Announcement;

    std::shared_ptr<Glass::EQCurveView> mainCurveView;
    std::shared_ptr<Glass::EQCurveView> auxCurveView;
    std::shared_ptr<Pellmar::EQCurveViewReporterImpl> mainReporter;
    std::shared_ptr<Pellmar::EQCurveViewReporterImpl> auxReporter;
    std::shared_ptr<Glass::AltSoloView> altSoloView;
    std::shared_ptr<Glass::BandSoloView> bandSoloView;
    std::shared_ptr<Glass::NodeView> nodeView;
    std::shared_ptr<EqualizerNodeViewDelegate> nodeDelegate;
    std::shared_ptr<Rodedo::AddNodeButton> addNodeButton;
    std::shared_ptr<Glass::View> overlay;
    std::shared_ptr<UI::EqualizerHUDBase> hud;
    std::optional<int> hudBand;
    bool hudEnabled = true;
    std::shared_ptr<Glass::RulerView> magnitudeRuler;
    std::shared_ptr<Glass::RulerView> phaseRuler;
    std::shared_ptr<Glass::RulerView> delayRuler;
    std::shared_ptr<Glass::View> extraCurveSelector;
    std::shared_ptr<Glass::View> extraCurveRow;
    // Phase response, phase delay, group delay.
    std::array<std::shared_ptr<Glass::Button>, 3> extraCurveButtons;

private:
    void setUpMagnitudeRuler(const UI::MagScale& curveScale, const Glass::Typeface& font);
    void setUpExtraCurveSelector(Controller::EqualizerViewControllerBase& controller);
    void configureCurveView(Glass::EQCurveView& view, const Glass::Color& line, float width);
    void updateAddNodeColors();
    void onSelection(const SelectedNode& node);
    void onDrag(int band, int mode);
    void refresh(Pellmar::EQCurveViewReporterImpl* reporter);

    bool m_initialized = false;
    bool m_main = true;
    String m_name;
    std::weak_ptr<Controller::EqualizerViewControllerBase> m_controller;
    std::shared_ptr<Rodedo::EQController> m_equalizer;
    std::shared_ptr<Rodedo::SelectedBandsController> m_selection;
    Controller::BandSoloControllers m_bandSolo;
    bool m_bandSoloSupported = false;
    BandColorFunction m_bandColor;
    Trackable m_tracker;
};
