#pragma once

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Frame.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "editor/eq/EQControls.h"
#include "editor/eq/EqualizerHUDBase.h"
#include "editor/eq/EqualizerView.h"
#include "editor/eqcontrol/tests/BuiltInEqualizerFixture.h"
#include "editor/rodedo/EQBandController.h"
#include "glass/core/tests/GlassScene.h"

#include "FeaturedEqualizer.h"
#include "GestureHost.h"

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// An EQ display over a real instance's built-in equalizer (or the featured test controller over
// it) in a headless Glass window, bands set as a test lists them, with heads-up displays that log
// what the display tells them.
namespace EQDisplayTest {

using Rect = Glass::View::Rect;

// One band as a test sets it: shape number, frequency, gain, Q.
struct BandSetting {
    unsigned int shape;
    float hz;
    float db;
    float q;
};

// The first `settings.size()` bands shown and enabled as listed, the rest hidden and off.
inline void Configure(Rodedo::EQController& eq, const std::vector<BandSetting>& settings)
{
    for (int i = 0; i < eq.GetNumBands(); ++i) {
        Rodedo::EQBandController& band = *eq.GetBand(i);
        const bool used = i < static_cast<int>(settings.size());
        if (used) {
            const BandSetting& s = settings[static_cast<std::size_t>(i)];
            band.GetOptions().shape->SetValue(s.shape);
            band.SetFrequency(s.hz);
            band.SetGain(s.db);
            band.SetQ(s.q);
        }
        band.SetEnabled(used);
        band.SetVisible(used);
    }
}

// Bells, shelves, passes and the two Baxandall shapes.
inline std::vector<BandSetting> SeveralShapes()
{
    return {{0, 1000.0f, 6.0f, 1.0f},  {4, 120.0f, 4.0f, 0.7f},    {7, 6000.0f, -5.0f, 0.7f},
            {12, 40.0f, 0.0f, 0.7f},   {10, 15000.0f, 0.0f, 0.7f}, {14, 80.0f, 3.0f, 0.7f},
            {15, 10000.0f, 2.0f, 0.7f}, {0, 3000.0f, -8.0f, 4.0f}};
}

// Logs every call but the reference point, which comes at every layout and is kept.
class RecordingHUD : public UI::EqualizerHUDBase {
public:
    RecordingHUD(MVTag tag, const Rect& frame, std::vector<std::string>* log)
        : EqualizerHUDBase(tag, frame), m_log(log)
    {
    }

    void SetEQBandController(Rodedo::EQBandController* band, std::optional<int> index) override
    {
        note(band ? fmt::format("band {}", index ? std::to_string(*index) : "?") : std::string("band none"));
    }
    void SetNodePosition(const Point& p) override
    {
        position = p;
        note("position");
    }
    void SetReferencePoint(const Point& p) override { reference = p; }
    void SetDragging(bool dragging) override { note(dragging ? "dragging on" : "dragging off"); }
    void SetRemoveBandCallback(std::function<void()> callback) override { remove = std::move(callback); }
    void SetHUDMode(bool mode) override { note(mode ? "mode on" : "mode off"); }
    void SetBandSoloControllers(Glass::BandSoloControllers controllers) override
    {
        solo = controllers;
        note("solo");
    }
    void SetControlSetIndex(int index) override { setIndex = index; }

    Point position{-1.0f, -1.0f};
    std::optional<Point> reference;
    std::function<void()> remove;
    std::optional<Glass::BandSoloControllers> solo;
    int setIndex = -1;

private:
    void note(std::string text)
    {
        if (m_log)
            m_log->push_back(fmt::format("{}: {}", setIndex, text));
    }
    std::vector<std::string>* m_log;
};

struct Display {
    using Instance = EqControlTest::BasicBuiltInEqualizer<EQDisplayTest::GestureHost>;

    // `featured` wraps the built-in controller in the test controller, which `configure` sets up
    // before the display binds to it.
    explicit Display(float rate = 48000.0f, bool featuredController = false,
                     const std::function<void(FeaturedEqualizer&)>& configure = {}, Rect frame = Rect(0, 0, 1000, 400),
                     bool withHUDs = true)
        : instance(rate), scene(Rect(0, 0, frame.Width(), frame.Height()))
    {
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        if (featuredController) {
            featured = std::make_shared<FeaturedEqualizer>(instance.controller);
            if (configure)
                configure(*featured);
        }
        view = Glass::View::Make<UI::EqualizerView>(frame);
        if (withHUDs)
            view->CreateHUDs([this] {
                auto hud = Glass::View::Make<RecordingHUD>(Rect(0, 0, 100, 100), &log);
                huds.push_back(hud);
                return hud;
            });
        scene.window->GetRootView()->SetFlexEnabled(false);
        scene.window->GetRootView()->AddChild(view);
    }

    std::shared_ptr<Controller::EqualizerViewControllerBase> ViewController() const
    {
        if (featured)
            return featured;
        return instance.controller;
    }
    Rodedo::EQController& Bands() const { return *instance.controller->GetFirstEQController(); }

    // The spectrum set up, the display bound, laid out.
    void Bind()
    {
        view->SetupSpectrum({});
        view->SetController(ViewController());
        Layout();
    }
    void Layout()
    {
        view->SetNeedsLayout();
        scene.frame.LayoutGlassViewsIfNeeded();
        view->LayoutIfNeeded();
    }
    EQControls& Set(int i) const { return view->GetControls(i); }

    Instance instance;
    std::shared_ptr<FeaturedEqualizer> featured;
    GlassTest::Scene scene;
    std::shared_ptr<UI::EqualizerView> view;
    std::vector<std::string> log;
    std::vector<std::shared_ptr<RecordingHUD>> huds;
};

// The frequency scale the main window shares with its EQ pane, as its spectrum pane sets it up.
inline std::shared_ptr<UI::FreqScale> MainWindowFreqScale()
{
    auto scale = std::make_shared<UI::FreqScale>(XqCore::Private::String("Freq Scale"), false);
    scale->SetLaneCount(1);
    scale->SetLimits({20.0f, 20000.0f});
    scale->SetDefaultRange({20.0f, 20000.0f});
    scale->SetRange({20.0f, 20000.0f}, false);
    scale->SetScaleType(UI::FREQ_SCALE_LOG_PLUS_100);
    return scale;
}

// A view's origin in its window: the sum of its and its ancestors' frame origins.
inline Glass::View::Point WindowOrigin(const Glass::View& view)
{
    Glass::View::Point p(view.GetFrame().X(), view.GetFrame().Y());
    for (std::shared_ptr<Glass::View> parent = view.GetParent().lock(); parent; parent = parent->GetParent().lock()) {
        p.x += parent->GetFrame().X();
        p.y += parent->GetFrame().Y();
    }
    return p;
}

} // namespace EQDisplayTest
