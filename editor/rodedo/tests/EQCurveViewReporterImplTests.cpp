/*
 * Checks how the curve view's reporter turns parameter writes, meter signals and selection changes
 * into notifications, and what it answers when asked for a filter's values. Parameters feed an EQ
 * controller, the reporter listens to that controller and caches what it last saw, and the fixture
 * writes the reporter's signals into a text log. Tests first drain the log, then act, then
 * compare, so order and count both matter. A live flag read through a callback decides whether the
 * dynamic answers come from the metered tables or from the resting values.
 */
#include "controller/ParamMemory.h"
#include "dsp/filters/IIRDesign.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQCurveViewReporterImpl.h"
#include "editor/rodedo/SelectedBandsController.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ReporterTest {

using Log = std::vector<std::string>;
using XqCore::Private::String;

// The starting values matter to the expected numbers: a gain of -6 dB at mode 0 rests at -3 dB,
// and a static band must be switched before its dynamic rules apply.
struct BandParams {
    Controller::FloatParamMemory frequency{1000.0f, {20.0f, 20000.0f}};
    Controller::FloatParamMemory gain{-6.0f, {-30.0f, 15.0f}};
    Controller::FloatParamMemory q{1.0f, {0.1f, 10.0f}};
    Controller::EnumParamMemory shape{0, value_range<unsigned int>{0, 9}, std::vector<String>{}};
    Controller::BoolParamMemory enable{true};
    Controller::BoolParamMemory visible{true};
    Controller::BoolParamMemory dynamicFrequency{false};
    Controller::BoolParamMemory isStatic{true};
    Controller::EnumParamMemory mode{0, value_range<unsigned int>{0, 1}, std::vector<String>{}};
    Controller::FloatParamMemory extra{0.0f, {0.0f, 1.0f}};
};

// Two bands over parameters of the test's own, and the reporter's notifications as text. Shape 3
// is flat at 0 dB; the resting dynamic gain is gain / 2 + mode.
struct Fixture {
    explicit Fixture(Rodedo::EQCurveViewOptions options = Standard())
    {
        std::vector<Rodedo::EQBandControllerOptions> bands(2);
        // Each band's options point into params, so the controller reads and follows the very
        // objects the tests write to.
        for (std::size_t i = 0; i < 2; ++i) {
            BandParams& p = params[i];
            Rodedo::EQBandControllerOptions& o = bands[i];
            o.frequency = &p.frequency;
            o.gain = &p.gain;
            o.q = &p.q;
            o.shape = &p.shape;
            o.enable = &p.enable;
            o.visible = &p.visible;
            o.dynamicFrequency = &p.dynamicFrequency;
            o.isStatic = &p.isStatic;
            o.dynamicsMode = &p.mode;
            o.auxiliaryFloat = &p.extra;
        }
        eq = std::make_unique<Rodedo::EQController>(std::move(bands));
        // The callback reads live at the time of the call, so a test can flip the flag later
        // without rebuilding the reporter. It captures this, as the log slots do, so the fixture
        // must not move.
        reporter = std::make_shared<Rodedo::EQCurveViewReporterImpl>(std::move(options), eq.get(), &selection,
                                                                     [this] { return live; });
        Rodedo::EQCurveViewReporterImpl& r = *reporter;
        (void)r.FilterChanged.Connect(token, [this](int i) { log.push_back(fmt::format("changed {}", i)); });
        (void)r.DynamicFilterChanged.Connect(token, [this](int i) { log.push_back(fmt::format("dynamic {}", i)); });
        (void)r.FilterVisibilityChanged.Connect(
            token, [this](int i, bool on) { log.push_back(fmt::format("visible {} {}", i, on)); });
        (void)r.FilterSelectionChanged.Connect(
            token, [this](int i, bool on) { log.push_back(fmt::format("selected {} {}", i, on)); });
        (void)r.FilterEnabledChanged.Connect(
            token, [this](int i, bool on) { log.push_back(fmt::format("enabled {} {}", i, on)); });
    }
    static Rodedo::EQCurveViewOptions Standard()
    {
        Rodedo::EQCurveViewOptions o;
        // With a gain of -6 this gives -3 at mode 0 and -2 at mode 1, which makes a mode change
        // visible in the result.
        o.dynamicGainForMode = [](float gain, unsigned int mode) { return gain / 2.0f + static_cast<float>(mode); };
        o.isShapeFlatAtZeroGain = [](unsigned int shape) { return shape == 3; };
        return o;
    }
    // Hands over the log and leaves it empty, so the next call returns just what was heard since
    // this one.
    Log Take() { return std::exchange(log, {}); }

    // The order of the members is the order of dependence. In reverse destruction the reporter
    // goes before the selection and controller it points to, and the controller before these
    // parameters.
    BandParams params[2];
    std::unique_ptr<Rodedo::EQController> eq;
    Rodedo::SelectedBandsController selection;
    bool live = false;
    std::shared_ptr<Rodedo::EQCurveViewReporterImpl> reporter;
    Trackable token;
    Log log;
};

// Each case writes band 0 from the state that `prepare` leaves, quietly, and lists what is heard.
TEST(EQCurveViewReporterImpl, NotifiesOnlyRealChangesInTheirOrder)
{
    struct Case {
        const char* what;
        std::function<void(BandParams&)> prepare;
        std::function<void(BandParams&)> write;
        Log heard;
    };
    // The static curve's "changed" precedes "dynamic", and the enabled state comes last. Writing a
    // disabled band's frequency, mode, static switch or dynamic-frequency flag brings no
    // "dynamic", but the act of enabling or disabling does. The mode of a static band is silent
    // because such a band acts as set. An equal gain is filtered out, while the extra value is
    // passed on even when unchanged.
    const Case cases[] = {
        {"equal gain", {}, [](BandParams& p) { p.gain.SetValue(-6.0f); }, {}},
        {"new gain", {}, [](BandParams& p) { p.gain.SetValue(-3.0f); }, {"changed 0", "dynamic 0"}},
        {"frequency of a disabled band", [](BandParams& p) { p.enable.SetValue(false); },
         [](BandParams& p) { p.frequency.SetValue(500.0f); }, {"changed 0"}},
        {"Q", {}, [](BandParams& p) { p.q.SetValue(2.0f); }, {"changed 0", "dynamic 0"}},
        {"shape", {}, [](BandParams& p) { p.shape.SetValue(2); }, {"changed 0", "dynamic 0"}},
        {"extra value, even unchanged", {}, [](BandParams& p) { p.extra.NotifyValueChanged(); },
         {"changed 0", "dynamic 0"}},
        {"enabling", [](BandParams& p) { p.enable.SetValue(false); }, [](BandParams& p) { p.enable.SetValue(true); },
         {"changed 0", "dynamic 0", "enabled 0 true"}},
        {"disabling", {}, [](BandParams& p) { p.enable.SetValue(false); },
         {"changed 0", "dynamic 0", "enabled 0 false"}},
        {"hiding", {}, [](BandParams& p) { p.visible.SetValue(false); }, {"visible 0 false"}},
        {"dynamics on", {}, [](BandParams& p) { p.isStatic.SetValue(false); }, {"dynamic 0"}},
        {"dynamics on, disabled", [](BandParams& p) { p.enable.SetValue(false); },
         [](BandParams& p) { p.isStatic.SetValue(false); }, {}},
        {"mode of a static band", {}, [](BandParams& p) { p.mode.SetValue(1); }, {}},
        {"mode of a disabled dynamic band",
         [](BandParams& p) {
             p.isStatic.SetValue(false);
             p.enable.SetValue(false);
         },
         [](BandParams& p) { p.mode.SetValue(1); }, {}},
        {"mode of a dynamic band", [](BandParams& p) { p.isStatic.SetValue(false); },
         [](BandParams& p) { p.mode.SetValue(1); }, {"dynamic 0"}},
        {"dynamic-frequency flag set", {}, [](BandParams& p) { p.dynamicFrequency.SetValue(true); }, {}},
        {"dynamic-frequency flag cleared", [](BandParams& p) { p.dynamicFrequency.SetValue(true); },
         [](BandParams& p) { p.dynamicFrequency.SetValue(false); }, {"dynamic 0"}},
        {"flag of a disabled band", [](BandParams& p) { p.enable.SetValue(false); },
         [](BandParams& p) { p.dynamicFrequency.SetValue(true); }, {}},
    };
    // A new fixture per case keeps one case's parameter values out of the next.
    for (const Case& c : cases) {
        Fixture f;
        // Most cases leave prepare empty, and calling an empty std::function would throw.
        if (c.prepare)
            c.prepare(f.params[0]);
        // Discards what the preparation announced, so the comparison sees the write alone.
        f.Take();
        c.write(f.params[0]);
        EXPECT_EQ(f.Take(), c.heard) << c.what;
    }

}

// A storage that announces whatever it is told, NaN included, as a remote value might.
class AnnouncingStorage : public Controller::ParamStorage<float> {
public:
    // Stores before it emits, so a listener that reads the parameter back gets the new value.
    // There is no comparison with the old one, which leaves the filtering to the reporter.
    void SetValue(float value) override
    {
        m_value = value;
        ChangedSignal().Emit(value);
    }
    float GetValue() const override { return m_value; }

private:
    float m_value = -6.0f;
};

TEST(EQCurveViewReporterImpl, ANaNIsAlwaysAChange)
{
    auto storage = std::make_unique<AnnouncingStorage>();
    // The reference is taken before the pointer is moved into the parameter. The move transfers
    // ownership, not the object, so the reference stays valid while gain lives.
    AnnouncingStorage& announce = *storage;
    Controller::FloatParam gain(std::move(storage));
    Rodedo::EQBandControllerOptions band;
    band.gain = &gain;
    Rodedo::EQController eq({band});
    // No selection controller is passed; the reporter then answers with an empty list of selected
    // filters, as checked at the end.
    Rodedo::EQCurveViewReporterImpl reporter({}, &eq, nullptr, {});
    int changes = 0;
    Trackable token;
    (void)reporter.FilterChanged.Connect(token, [&](int) { ++changes; });
    // The storage does announce this one, but it equals the -6 that the reporter has cached, so no
    // change comes out.
    announce.SetValue(-6.0f);
    EXPECT_EQ(changes, 0);
    announce.SetValue(std::numeric_limits<float>::quiet_NaN());
    // A NaN compares unequal to itself, so the second one counts as a change too, giving 2 in all.
    announce.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(std::isnan(reporter.GetFilterGain(0)));
    EXPECT_TRUE(reporter.GetSelectedFilterIndices().empty());
}

TEST(EQCurveViewReporterImpl, AnswersFromTheCacheAndTheDynamicRules)
{
    Fixture f;
    Rodedo::EQCurveViewReporterImpl& r = *f.reporter;
    BandParams& p = f.params[0];
    EXPECT_EQ(r.GetFilterCount(), 2);
    EXPECT_EQ(r.GetFilterFrequency(0), 1000.0f);
    EXPECT_EQ(r.GetFilterGain(0), -6.0f);
    EXPECT_TRUE(r.IsFilterVisible(0));
    EXPECT_TRUE(r.IsFilterEnabled(0));

    // Flat: gain exactly 0 with a shape flat there, enabled or not.
    p.shape.SetValue(3);
    // The shape is flat at 0 dB, but the gain is still -6, so both conditions are needed.
    EXPECT_FALSE(r.IsFilterFlat(0));
    p.gain.SetValue(0.0f);
    EXPECT_TRUE(r.IsFilterFlat(0));
    p.enable.SetValue(false);
    EXPECT_TRUE(r.IsFilterFlat(0));
    EXPECT_TRUE(r.IsDynamicFilterFlat(0));
    // Restoring shape 0 and -6 dB removes the flatness of the curve itself; the dynamic curve
    // stays flat because the band is still disabled.
    p.shape.SetValue(0);
    p.gain.SetValue(-6.0f);
    EXPECT_TRUE(r.IsDynamicFilterFlat(0)) << "disabled";
    p.enable.SetValue(true);

    // A static band acts as set.
    EXPECT_EQ(r.GetDynamicFilterGain(0), -6.0f);
    EXPECT_TRUE(r.IsDynamicFilterSameAsStatic(0));
    // Dynamic, live values off: the resting gain follows the gain parameter at once.
    p.isStatic.SetValue(false);
    // The resting gain is -6 / 2 + 0 = -3, and after the next write -10 / 2 + 0 = -5.
    EXPECT_EQ(r.GetDynamicFilterGain(0), -3.0f);
    p.gain.SetValue(-10.0f);
    EXPECT_EQ(r.GetDynamicFilterGain(0), -5.0f);
    EXPECT_FALSE(r.IsDynamicFilterSameAsStatic(0));
    // Live: the dynamic gain table, which switching dynamics on filled with the resting gain of -6 dB.
    f.live = true;
    // The write of -10 did not touch the table, so the live answer is still -3 although the
    // resting one is -5.
    EXPECT_EQ(r.GetDynamicFilterGain(0), -3.0f);
    // The frequency follows the live value only with the flag set.
    EXPECT_EQ(r.GetDynamicFilterFrequency(0), 1000.0f);
    p.dynamicFrequency.SetValue(true);
    EXPECT_EQ(r.GetDynamicFilterFrequency(0), 1000.0f);
    p.frequency.SetValue(800.0f);
    EXPECT_EQ(r.GetDynamicFilterFrequency(0), 1000.0f) << "the cached dynamic frequency until a meter or flag";
    // The band's live meters land in the tables and announce the dynamic curves.
    f.Take();
    // Emitting on the band stands for its meters, so no element has to run. Each signal fills one
    // table and brings one "dynamic 0".
    f.eq->GetBand(0)->effectiveFrequencyChanged.Emit(1500.0f);
    f.eq->GetBand(0)->gainChanged.Emit(-2.0f);
    EXPECT_EQ(f.Take(), (Log{"dynamic 0", "dynamic 0"}));
    EXPECT_EQ(r.GetDynamicFilterFrequency(0), 1500.0f);
    EXPECT_EQ(r.GetDynamicFilterGain(0), -2.0f);
    f.live = false;
    // With live off the tables are passed over: the frequency parameter's 800 and -10 / 2 = -5
    // come back.
    EXPECT_EQ(r.GetDynamicFilterFrequency(0), 800.0f);
    EXPECT_EQ(r.GetDynamicFilterGain(0), -5.0f);

    // Indices without a band: flat, hidden and disabled rather than a throw.
    for (const int outside : {-1, 2, 99}) {
        EXPECT_TRUE(r.IsFilterFlat(outside));
        EXPECT_TRUE(r.IsDynamicFilterFlat(outside));
        EXPECT_FALSE(r.IsFilterVisible(outside));
        EXPECT_FALSE(r.IsFilterEnabled(outside));
        DSP::IIRDesign design(48000.0f);
        EXPECT_TRUE(r.GetFilterCoefficients(outside, &design).sections.empty());
    }

    // The shared selection is the reporter's, and its changes are forwarded.
    f.Take();
    f.selection.SetSelectedBands({1});
    // Compares addresses: the reporter returns a reference to the selection's own list, so it
    // cannot fall out of step with it.
    EXPECT_EQ(&r.GetSelectedFilterIndices(), &f.selection.GetSelectedBands());
    EXPECT_EQ(f.Take(), (Log{"selected 1 true"}));
}

// With default options nothing is flat and the resting dynamic gain is 1; the designer gets the
// band's values at the design's rate, and its cascade reaches the view normalised.
TEST(EQCurveViewReporterImpl, DesignsThroughTheOptionsFunction)
{
    // Declared before the fixture, as the design function holds a reference to it and lives inside
    // the fixture's reporter.
    std::vector<std::string> calls;
    Rodedo::EQCurveViewOptions options;
    options.designFilter = [&calls](unsigned int shape, double rate, double frequency, double gain, double q,
                                    bool isStatic, value_range<float> gainRange, value_range<float> qRange,
                                    DSP::IIRDesign&) {
        calls.push_back(fmt::format("{} {} {} {} {} {} {} {} {}", shape, rate, frequency, gain, q, isStatic,
                                    gainRange.min, gainRange.max, qRange.max));
        DSP::Filter::NonAllocatingIIRCoefficients<36> c;
        // The view gets these six values halved, {1, 0.2, 0.1, 1, -0.1, 0.05}, so that the leading
        // coefficients are 1.
        const double values[6] = {2.0, 0.4, 0.2, 2.0, -0.2, 0.1};
        c.Set(values, 6);
        return c;
    };
    Fixture f(std::move(options));
    Rodedo::EQCurveViewReporterImpl& r = *f.reporter;
    f.params[0].gain.SetValue(0.0f);
    f.params[0].shape.SetValue(3);
    // Shape 3 at a gain of 0 would be flat with the fixture's standard options; here no flatness
    // test is set, so it is not.
    EXPECT_FALSE(r.IsFilterFlat(0));
    f.params[0].isStatic.SetValue(false);
    EXPECT_EQ(r.GetDynamicFilterGain(0), 1.0f);
    DSP::IIRDesign design(44100.0f);
    const DSP::FilterResponse::Filter filter = r.GetFilterCoefficients(0, &design);
    EXPECT_EQ(filter.sections, (std::vector<double>{1.0, 0.2, 0.1, 1.0, -0.1, 0.05}));
    (void)r.GetDynamicFilterCoefficients(0, &design);
    // Both calls carry the design's 44100 and the ranges of the parameters. They differ in the
    // gain alone: 0 for the static curve, then the default resting gain of 1 for the dynamic one.
    EXPECT_EQ(calls, (std::vector<std::string>{"3 44100 1000 0 1 false -30 15 10", "3 44100 1000 1 1 false -30 15 10"}));
}

} // namespace ReporterTest
