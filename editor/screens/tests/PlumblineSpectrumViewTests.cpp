/*
 * Checks the spectrum pane on a default UI state: how its meter, two rulers and frequency scale
 * follow the parameters, and how range changes get back to them. The fixture owns the frame, the
 * state and the optional solo parameters. Each test calls Make to build a pane, drives it through
 * parameters, geometry or emitted signals, and reads the outcome from the pane's children. What
 * the pane picks up while it is built, such as a stored range or the solo module, must be in place
 * before Make. The last test also applies the embedded layout.
 */
#include "PluginCore/Context/PlumblineUIState.h"
#include "canvas/controls/Box.h"
#include "canvas/controls/MouseOverPixmapButton.h"
#include "canvas/core/Menu.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/meters/SingleValueMeterUI.h"
#include "canvas/widgets/audio/AudioCanvas.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MarigalFreqRuler.h"
#include "canvas/widgets/audio/PianoRollFreqRuler.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/SettableValueReporter.h"
#include "dsp/meters/SpectrumAverager.h"
#include "editor/screens/PlumblineSpectrumView.h"
#include "editor/screens/VeltraneMeter.h"

#include <gtest/gtest.h>

namespace {

using XqCore::Private::String;

// The pane on a default UI state, with a target reporter and, when asked, the band-solo module's
// parameters in the frame's value tree.
struct SpectrumPane : ::testing::Test {
    CanvasTest::Scene scene;
    // Declared before ui, which is constructed with its address and so must not outlive it.
    XqCore::Private::ConfigFileImpl settings{String("SOFTWARE/Korvane/SpectrumPaneTest")};
    Context::PlumblineUIState ui{String("Plumb Line UI"), &settings};
    UI::AudioCanvas audio{44100.0f};
    Controller::BoolParamMemory soloEnabled{false};
    Controller::EnumParamMemory soloIndex{0, {0, 3}, std::vector<String>{}};
    Controller::KeyValueCodingMap soloModule;
    Controller::KeyValueCodingMap dsp;
    std::vector<std::string> scaleSignals;
    // Owns the signal connections made in Make. As the last member it is destroyed first, while
    // scaleSignals, which the connected lambdas write to, still exists.
    Trackable tracker;

    // Make parents the pane to this root window, so it has to exist before a test body runs.
    SpectrumPane() { scene.frame.SetRootWindow(new CanvasTest::TestWindow(&scene.frame, nullptr, "root")); }

    // Builds the path dsp, Band Solo, parameter out of nested maps that point at the fixture's own
    // members. Call it before Make: a pane built earlier goes without solo controls.
    void OfferBandSolo()
    {
        soloModule.emplace(String("Band Solo Enabled"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&soloEnabled)));
        soloModule.emplace(String("Band Solo Index"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&soloIndex)));
        dsp.emplace(String("Band Solo"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&soloModule)));
        scene.frame.emplace(String("dsp"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&dsp)));
    }
    // The name and T must both match a parameter of ui, because the lookup result is dereferenced
    // at once.
    template <class T> T& Param(const char* name) { return *Controller::GetParam<T>(ui, String(name)); }
    UI::PlumblineSpectrumView* Make()
    {
        UI::PlumblineSpectrumView::Sources sources;
        sources.uiState = &ui;
        sources.samplingRate = 48000.0f;
        sources.channelCount = 2;
        auto* pane = new UI::PlumblineSpectrumView(&scene.frame, String("Plumb Line Spectrum View"), sources, &audio);
        pane->SetParent(scene.frame.GetRootWindow());
        // Connected only after construction, so scaleSignals holds nothing that fired while the
        // pane was being built. The strings keep the order in which the two signals arrive.
        pane->GetFreqScale().RangeChanged().Connect(tracker, [this] { scaleSignals.push_back("range"); });
        pane->GetFreqScale().ScaleTypeChanged().Connect(tracker, [this] { scaleSignals.push_back("type"); });
        return pane;
    }
};

TEST_F(SpectrumPane, TheStoredTypeAppliesAtTheFirstResizeAndPianoRollSwapsOnlyTheRulers)
{
    UI::PlumblineSpectrumView* pane = Make();
    EXPECT_EQ(pane->GetFreqScale().GetScaleType(), UI::FREQ_SCALE_LOG_PLUS_100);
    // The first resize is what applies the stored scale type; until then the scale keeps the
    // mapping checked above.
    pane->SetGeometry(0, 0, 600, 200);
    EXPECT_EQ(pane->GetFreqScale().GetScaleType(), UI::FREQ_SCALE_LOG_PLUS_20); // "Ext Log"
    EXPECT_TRUE(pane->GetFreqRuler()->IsVisible());
    EXPECT_FALSE(pane->GetPianoRollRuler()->IsVisible());
    // The meter over the pane but its last 25 rows; both rulers in the bottom 30.
    EXPECT_EQ(pane->GetMeter()->GetRect(), (UI::Rect{0, 599, 0, 174}));
    // Rect lists left, right, top, bottom with inclusive edges: rows 170 to 199 are 30 rows of the
    // 200, and the first five of them overlap the meter, which ends at row 174. The casts give the
    // list one element type.
    for (UI::Window* ruler : {static_cast<UI::Window*>(pane->GetFreqRuler()), static_cast<UI::Window*>(pane->GetPianoRollRuler())})
        EXPECT_EQ(ruler->GetRect(), (UI::Rect{0, 599, 170, 199}));

    struct Step {
        unsigned type;
        int mapping;
        bool pianoRoll;
        std::vector<std::string> signals;
    };
    // The order matters, as each step starts from the state the one before left. The pane already
    // maps with LOG_PLUS_20, so type 5 swaps the rulers without a scale signal; 4 then changes the
    // mapping, and 3 changes it back.
    const Step steps[] = {{5, UI::FREQ_SCALE_LOG_PLUS_20, true, {}},
                          {4, UI::FREQ_SCALE_LOG, false, {"range", "type"}},
                          {3, UI::FREQ_SCALE_LOG_PLUS_20, false, {"range", "type"}}};
    for (const Step& s : steps) {
        // Cleared so that the comparison below sees the signals of this step alone.
        scaleSignals.clear();
        Param<Controller::EnumParam>("Spectrum Freq Scale Type").SetValue(s.type);
        EXPECT_EQ(pane->GetFreqScale().GetScaleType(), s.mapping) << s.type;
        EXPECT_EQ(pane->GetPianoRollRuler()->IsVisible(), s.pianoRoll) << s.type;
        EXPECT_EQ(pane->GetFreqRuler()->IsVisible(), !s.pianoRoll) << s.type;
        // Range changes are written back; the type change's range signal writes the same range.
        EXPECT_EQ(scaleSignals, s.signals) << s.type;
    }
    // The rulers do not pan the scale.
    pane->GetFreqScale().SetRange({100.0f, 5000.0f});
    const auto range = pane->GetFreqScale().GetRange();
    // A press, a move of 100 pixels to the left and a release would shift the range if the ruler
    // handled drags.
    pane->GetFreqRuler()->OnLeftMouseDown({300, 10}, 0);
    EXPECT_FALSE(pane->GetFreqRuler()->IsDragging());
    pane->GetFreqRuler()->OnMouseMove({200, 10}, 0);
    pane->GetFreqRuler()->OnLeftMouseUp({200, 10}, 0);
    EXPECT_EQ(pane->GetFreqScale().GetRange(), range);
}

TEST_F(SpectrumPane, TheRulerMenuListsTheTypesAndMarksTheCurrentOne)
{
    // Item texts as windows named after their text.
    scene.canvas.GetControlCreators().SetTextCreator([](UI::Frame* f, UI::Window* parent, String, String text) -> UI::Window* {
        // Naming the window after its text lets the test read the labels back through GetName.
        return new CanvasTest::TestWindow(f, parent, text.StdString().c_str());
    });
    // Created without a parent, so the test deletes it itself, after the frame has been told to
    // forget it.
    auto* menu = new UI::Menu(&scene.frame, nullptr, String("Shared Context Menu"), UI::Plain);
    scene.frame.SetContextMenu(menu);
    UI::PlumblineSpectrumView* pane = Make();
    pane->SetGeometry(0, 0, 600, 200);
    // Rows count from 0 and types here from 3, so type 4 is row 1: that row gets the angle
    // brackets and the highlight.
    Param<Controller::EnumParam>("Spectrum Freq Scale Type").SetValue(4);
    pane->GetFreqRuler()->RightClicked.Emit();
    std::vector<std::string> labels;
    for (const UI::Menu::Item& item : menu->GetItems())
        labels.push_back(item.text->GetName().StdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"Ext Log", "< Flat Log >", "Piano Roll"}));
    EXPECT_EQ(menu->GetHighlight(), std::optional<unsigned>(1u));
    // Choosing row 2 must store type 5, the same offset of three.
    menu->GetItems()[2].chosen->Emit();
    EXPECT_EQ(Param<Controller::EnumParam>("Spectrum Freq Scale Type").GetValue(), 5u);
    EXPECT_TRUE(pane->GetMeter()->IsDirty());
    // Without a shared menu a right click does nothing.
    scene.frame.SetContextMenu(nullptr);
    // Nothing is expected afterwards; the check is that the handler copes with a frame that has no
    // menu.
    pane->GetPianoRollRuler()->RightClicked.Emit();
    delete menu;
}

TEST_F(SpectrumPane, TheStoredVisibleRangeSurvivesConstructionAndChangesAreWrittenBack)
{
    // Set before Make, because the pane reads the range while it is built. If construction wrote
    // the scale's initial range back first, these two values would be lost.
    Param<Controller::FloatParam>("Spectrum Min Visible Freq").SetValue(100.0f);
    Param<Controller::FloatParam>("Spectrum Max Visible Freq").SetValue(5000.0f);
    UI::PlumblineSpectrumView* pane = Make();
    EXPECT_EQ(pane->GetFreqScale().GetRange(), std::make_pair(100.0f, 5000.0f));
    EXPECT_EQ(Param<Controller::FloatParam>("Spectrum Min Visible Freq").GetValue(), 100.0f);
    EXPECT_EQ(Param<Controller::FloatParam>("Spectrum Max Visible Freq").GetValue(), 5000.0f);
    // The pane has had no geometry yet, so writing back does not depend on a resize.
    pane->GetFreqScale().SetRange({200.0f, 8000.0f});
    EXPECT_EQ(Param<Controller::FloatParam>("Spectrum Min Visible Freq").GetValue(), 200.0f);
    EXPECT_EQ(Param<Controller::FloatParam>("Spectrum Max Visible Freq").GetValue(), 8000.0f);
}

TEST_F(SpectrumPane, TheMeterFollowsTheUIStateAndGetsSoloControlsOnlyWithTheModule)
{
    // Built before OfferBandSolo, so this pane serves as the case without the module.
    UI::PlumblineSpectrumView* plain = Make();
    Veltrane::Meter* meter = plain->GetMeter();
    EXPECT_EQ(meter->GetName(), String("Target Curve UI"));
    EXPECT_EQ(meter->GetAverageWindowSize(), 3); // the UI state's default, 5 s
    EXPECT_EQ(meter->GetValue<String>(String("Solo Button Normal Image")).value, String());
    EXPECT_EQ(meter->GetValue<String>(String("Meter Data Stream Result Delegate")).value,
              String("meter.Smooth Audio Streamer.SmoothAudioDataStream"));
    // Kept in a local so that begin and end below belong to the same container.
    const auto children = meter->GetChildren();
    EXPECT_TRUE(std::any_of(children.begin(), children.end(), [](UI::Window* w) {
        return w->GetName() == String("Crest Factor Meter") && dynamic_cast<UI::SingleValueMeterUI*>(w) != nullptr;
    }));
    // Used only for comparison: a new window size must replace the averager set, not just change a
    // number.
    const DSP::SpectrumAveragerSet* before = meter->GetAverager();
    Param<Controller::EnumParam>("Spectrum Average Window Size").SetValue(5);
    EXPECT_EQ(meter->GetAverageWindowSize(), 5);
    EXPECT_NE(meter->GetAverager(), before);
    Param<Controller::EnumParam>("Plumb Line Mode").SetValue(2);
    EXPECT_EQ(meter->GetMode(), Veltrane::Meter::DeltaMode);
    EXPECT_TRUE(meter->IsDirty());

    OfferBandSolo();
    UI::PlumblineSpectrumView* solo = Make();
    EXPECT_EQ(solo->GetMeter()->GetValue<String>(String("Solo Button Pressed Image")).value,
              String("UI/png/common/solo-active.png"));
    EXPECT_EQ(solo->GetMeter()->GetSoloButton(1)->GetValue<String>(String("Image Button Not Pressed With Mouse Over")).value,
              String("UI/png/common/solo-hover.png"));
    // Bounds lie 5 dB either side of the curve, for example -55 and -45 around -50. The four bands
    // meet edge to edge at 250, 2000 and 8000 Hz, and each entry pairs a frequency range with an
    // energy range.
    Plumbline::TargetCurve target;
    target.frequencies = {20.0f, 20000.0f};
    target.magnitudesSmoothed = {-50.0f, -70.0f};
    target.magnitudesLow = {-55.0f, -75.0f};
    target.magnitudesHigh = {-45.0f, -65.0f};
    target.energyBounds = {{{0.0f, 250.0f}, {0.3f, 0.9f}}, {{250.0f, 2000.0f}, {0.1f, 0.5f}},
                           {{2000.0f, 8000.0f}, {0.02f, 0.2f}}, {{8000.0f, 22500.0f}, {0.1f, 0.6f}}};
    solo->SetGeometry(0, 0, 600, 200);
    solo->GetMeter()->SetTarget(target);
    // With solo on and index 1, band 0 is dimmed while band 1, the soloed one, stays clear.
    soloEnabled.SetValue(true);
    soloIndex.SetValue(1);
    EXPECT_TRUE(solo->GetMeter()->GetDimmer(0)->IsVisible());
    EXPECT_FALSE(solo->GetMeter()->GetDimmer(1)->IsVisible());
    // The first pane stays undimmed although the same parameters changed, since the module was not
    // in the tree when it was built.
    EXPECT_FALSE(meter->GetDimmer(0)->IsVisible());
}

} // namespace

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Bitmap.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "canvas/widgets/StandardWidgets.h"

namespace {

// The shipped layout configures the pane's children by name and adds the crest markers and the
// band tool-tip holder.
TEST_F(SpectrumPane, TheShippedLayoutConfiguresTheChildren)
{
    // The resources, the layout loader and the widget classes are set up before LoadLayout, which
    // draws on them to find the layout and create its children.
    Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    UI::LayoutFileLoader::Install();
    UI::RegisterStandardWidgetClasses(scene.canvas.GetWindowFactory());
    UI::PlumblineSpectrumView* pane = Make();
    ASSERT_TRUE(pane->LoadLayout(String("Layout_PlumblineSpectrumView")));
    Veltrane::Meter* meter = pane->GetMeter();
    // The mask drops the top byte, so only the three colour bytes are compared.
    EXPECT_EQ(meter->GetValue<unsigned int>(String("Gradient Inside Color")).value & 0xFFFFFFu, 0x0D4A54u);
    EXPECT_EQ(meter->GetValue<bool>(String("Ignore source curve color alpha channel")).value, false);
    // Looks through direct children only and returns the first match, or null when there is none.
    const auto child = [](UI::Window* parent, const char* name) -> UI::Window* {
        for (UI::Window* w : parent->GetChildren())
            if (w->GetName() == String(name))
                return w;
        return nullptr;
    };
    UI::Window* crest = child(meter, "Crest Factor Meter");
    ASSERT_NE(crest, nullptr);
    // The right edge is inclusive too: 54 + 137 = 191, which makes 138 columns, and rows 33 to 44
    // make 12.
    EXPECT_EQ(crest->GetRect(), (UI::Rect{54, 54 + 137, 33, 44}));
    // Its bindings are key paths: a property of another type would be dropped, and the dot would
    // never move.
    const std::pair<const char*, const char*> bindings[] = {
        {"Crest Factor Result Delegate", "meter.Crest Factor Meter.Crest Factor Stream"},
        {"Crossover Enable Controller", "dsp.Crest Factor Meter.Use Crossover"},
        {"Crossover Frequency Controller", "dsp.Crest Factor Meter.Crossover Frequency"}};
    // A missing property falls back to an empty string, which differs from the path and fails
    // under the property's name.
    for (const auto& [property, path] : bindings)
        EXPECT_EQ(crest->GetValue<String>(String(property)).ValueOr(String()), String(path)) << property;
    // The cast of a null pointer is null, so the assertion below catches both a missing child and
    // one of another class.
    auto* dynamic = dynamic_cast<UI::Bitmap*>(child(meter, "Crest Dynamic"));
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->GetValue<String>(String("Image")).value, String("UI/png/VeltraneGauge/crest-dynamic.png"));
    EXPECT_NE(child(meter, "Crest Squashed"), nullptr);
    EXPECT_NE(child(pane, "Band Indicator Tooltip Holder"), nullptr);
    EXPECT_EQ(pane->GetFreqRuler()->GetValue<int>(String("Label Y Offset")).value, 4);
    // The pane's own rule still places the ruler once the layout is loaded: the bottom 30 of 220
    // rows are 190 to 219.
    pane->SetGeometry(0, 0, 640, 220);
    EXPECT_EQ(pane->GetFreqRuler()->GetRect(), (UI::Rect{0, 639, 190, 219}));
}

} // namespace
