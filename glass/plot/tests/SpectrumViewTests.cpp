/*
 * Checks how a spectrum view passes its properties, scales and stream path on to the objects it is
 * made of: a grid, a renderer window with one calculator per spectrum, and two rulers. Most tests
 * start from Fixture, which makes a view, optionally writes properties, then calls Initialize with
 * three scales. That order matters, because the rulers exist from the start while the grid and
 * renderer appear with Initialize, and some settings written earlier do not reach the renderer.
 * Others arrive through attachment to a window, through layout or through changes of the scales.
 * Results are read back from the child objects, so a test covers the whole path of a write.
 */
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/Properties/PropertySerializer.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/Grid.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/RulerView.h"
#include "glass/plot/SpectrumView.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SpectrumViewTest {
namespace {

using namespace Glass;
namespace SP = SpectrumProperties;
namespace GP = GridProperties;
namespace RP = RulerViewProperties;
namespace SSC = DSP::SmoothSpectrumCalculatorConstants;
using XqCore::Private::String;
using Direction = DirectionalFloatInterval::Direction;

// The spectrum and the grid have magnitude scales of their own with different ranges, -100 to 0
// and -24 to 24, so a range that reaches the wrong child shows up.
struct Scales {
    std::shared_ptr<UI::FreqScale> freq = std::make_shared<UI::FreqScale>(String("f"));
    std::shared_ptr<UI::MagScale> spectrum = std::make_shared<UI::MagScale>(String("s"));
    std::shared_ptr<UI::MagScale> grid = std::make_shared<UI::MagScale>(String("g"));
    Scales()
    {
        freq->SetLimits({0.0f, 20000.0f});
        freq->SetRange({20.0f, 20000.0f}, true);
        freq->SetScaleType(UI::FREQ_SCALE_LOG_PLUS_100);
        freq->SetLaneCount(1);
        spectrum->SetRange({-100.0f, 0.0f}, true);
        grid->SetRange({-24.0f, 24.0f}, true);
    }
};

// Registers the property types before the view is made. It runs for each fixture, so the
// registration has to bear being repeated.
std::shared_ptr<SpectrumView> MakeView()
{
    RegisterPlotPropertyTypes();
    return View::Make<SpectrumView>(View::Rect(0, 0, 100, 100));
}

// The callback runs on a view that is made but not yet initialised, the state in which a style
// sheet would store its values. Without names, Initialize makes two streams of its own.
struct Fixture {
    Scales scales;
    std::shared_ptr<SpectrumView> view = MakeView();

    explicit Fixture(std::vector<String> names = {}, const std::function<void(SpectrumView&)>& before = {})
    {
        if (before)
            before(*view);
        view->Initialize(nullptr, scales.freq, scales.spectrum, scales.grid, std::move(names));
    }
    UI::SmoothMultiSpectrumUI& Window() const { return *view->GetRendererWindow(); }
    Grid& GridView() const { return *view->GetGrid(); }
    // Reads a renderer setting by its display name. When the lookup gives nothing the result is
    // T{}, so a check that expects 0 or false cannot tell a wrong name from a right value.
    template <class T> T Renderer(const std::string& name) const
    {
        return Window().GetValue<T>(String(name)).ValueOr(T{});
    }
};

std::uint32_t Argb(const Color& c)
{
    return c.ToARGB();
}

// The fraction of the visible range [lo, hi] at which the spectra draw f for a scale type whose
// warp is log(f + c) (the mel warp is one with c = 700), in double.
double WarpedFraction(double f, double c, double lo, double hi)
{
    // Gives 0 at lo and 1 at hi. For 1000 Hz with c = 100 over 20 to 20000 Hz it is ln(1100 / 120)
    // / ln(20100 / 120), about 2.216 / 5.121 = 0.433.
    return std::log((f + c) / (lo + c)) / std::log((hi + c) / (lo + c));
}

// A grid's or ruler's scaling and interval put each frequency where the spectra do.
void ExpectPlacedLikeTheSpectra(const FloatScale& scale, const DirectionalFloatInterval& range, double c, float lo,
                                float hi, const std::string& what)
{
    EXPECT_EQ(range, (DirectionalFloatInterval{Direction::Increasing, lo, hi})) << what;
    // The probes include both ends, where the fraction is 0 and 1. When lo is 100 Hz the 60 Hz
    // probe lies outside and expects a negative fraction, so the scaling has to continue past its
    // ends instead of clamping.
    for (const float f : {lo, 60.0f, 1000.0f, 8000.0f, hi})
        EXPECT_NEAR(scale.ToNormalized(f, {range.min, range.max}), WarpedFraction(f, c, lo, hi), 2e-5)
            << what << " at " << f << " Hz";
}

// The parameter of an exponential scale, read back from its name.
double ExpParameter(const FloatScale& scale)
{
    const std::string& name = scale.GetName();
    // A scale named otherwise gives NaN, and a comparison with NaN fails, so a linear scale cannot
    // pass as an exponential one.
    return name.rfind("exp_", 0) == 0 ? std::stod(name.substr(4)) : std::nan("");
}

Util::PropertySerializer& Serializer()
{
    static Util::PropertySerializer serializer;
    // The static's initialiser runs once, at the first call. The comma expression registers the
    // plot types first, then fills the serializer from the global data, and yields true just to
    // have a value to store.
    static const bool registered =
        (RegisterPlotPropertyTypes(), Private::GlobalPropertyData::RegisterAllTypes(serializer), true);
    (void)registered;
    return serializer;
}

// The table of names, types, default texts and layout marks, kept as its own fixture file.
TEST(SpectrumView, DefaultsTypesAndOrderMatchTheTable)
{
    std::ifstream in(std::string(XqTest::ConfiguredPath("XQ_TEST_DIR")) + "/spectrum-view-defaults.json");
    ASSERT_TRUE(in) << "spectrum-view-defaults.json";
    const nlohmann::json table = nlohmann::json::parse(in);
    ASSERT_EQ(table.size(), 44u);

    auto view = MakeView();
    const auto definitions = HasProperties<SpectrumView, SP::List>::MakeDefinitions(view.get());
    ASSERT_EQ(definitions.size(), 44u);
    for (std::size_t i = 0; i < 44; ++i) {
        // The definitions run against the table's order: definition 0 is checked against row 43,
        // and definition 43 against row 0. A property added in the middle has to take the same
        // place in the table.
        const nlohmann::json& row = table[43 - i]; // registered last tag first
        const auto& d = *definitions[i];
        SCOPED_TRACE(row["name"].get<std::string>());
        EXPECT_EQ(d.GetName(), row["name"].get<std::string>());
        EXPECT_EQ(d.GetTypeName(), row["type"].get<std::string>());
        ASSERT_TRUE(Serializer().IsTypeRegistered(String(d.GetTypeName())));
        const auto text = Serializer().SerializeValue(String(d.GetTypeName()), d.GetDefaultValue().value);
        ASSERT_TRUE(text.valid);
        EXPECT_EQ(text.value.StdString(), row["text"].get<std::string>());
        EXPECT_TRUE(view->GetPropertyHolder()->FindProperty(String(d.GetName())));
        // Just two Float properties carry no layout mark, the grid line width and the tilt slope;
        // the remaining ones do, other Floats included. WritesRedrawAndAskForLayout checks the
        // behaviour behind the mark.
        EXPECT_EQ(row["layout"].get<bool>(),
                  d.GetTypeName() != "Float" ||
                      (d.GetName() != "Grid Line Width (float)" && d.GetName() != "Tilt Slope Db Octave"));
    }
}

TEST(SpectrumView, TextFormsOfItsTypes)
{
    Util::PropertySerializer& s = Serializer();
    // An empty result means that the serializer refused the text; it is not a value of the
    // interval itself.
    const auto interval = [&](const char* text) -> std::optional<value_range<float>> {
        const auto r = s.Deserialize(String("FloatInterval"), String(text));
        if (!r)
            return std::nullopt;
        return boost::any_cast<value_range<float>>(r->value);
    };
    EXPECT_EQ(interval("1 20"), (value_range<float>{1, 20}));
    EXPECT_EQ(interval(" #1 20 "), (value_range<float>{1, 20}));
    EXPECT_EQ(interval("-12 0"), (value_range<float>{-12, 0}));
    // Refused are equal or reversed ends, one number or three, a doubled space or a comma as
    // separator, and parts that are no number, nan included. Spaces around the text and a leading
    // "#" are accepted above.
    for (const char* bad : {"5 5", "20 1", "1", "1 20 30", "1  20", "1,20", "a 20", "nan 1"})
        EXPECT_FALSE(interval(bad)) << bad;
    // Writing rounds, so a value does not survive text unchanged: 0.123456 comes back as 0.12346.
    EXPECT_EQ(FloatIntervalPropertyType::serialize({0.123456f, 1}), "0.12346 1");

    using Dim = std::optional<Private::Float4Dim>;
    // Two optionals are nested here. The outer one says whether the text was accepted, the inner
    // one whether it held a value, so "nullopt" is a valid text whose result is an empty inner
    // optional.
    const auto dim = [&](const char* text) -> std::optional<Dim> {
        const auto r = s.Deserialize(String("Optional: Float4Dim"), String(text));
        if (!r)
            return std::nullopt;
        return boost::any_cast<Dim>(r->value);
    };
    const Dim four = Private::Float4Dim(std::array<float, 4>{1, 2, 3, 4});
    EXPECT_TRUE(dim("1,2,3,4") == four);
    EXPECT_TRUE(dim("1 2 3 4") == four);
    EXPECT_TRUE(dim("x") == Dim(Private::Float4Dim(0.0f)));
    const std::optional<Dim> none = dim("nullopt");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
    EXPECT_FALSE(dim("1 2 3"));

    const auto colours = s.Deserialize(String("vector<Glass::Color>"), String("vector(313a42 0.3, 566068)"));
    ASSERT_TRUE(colours);
    EXPECT_EQ(boost::any_cast<std::vector<Color>>(colours->value), SP::DefaultLineColors());
    EXPECT_FALSE(s.Deserialize(String("vector<Glass::Color>"), String("vector(313a42 0.3, nocolour)")));

    const String position("Enum: FreqRulerPositionType");
    // Names match without regard to case, but not loosely: the trailing space in "Top " and the
    // empty text are refused below.
    for (const char* text : {"Top", "top", "TOP"}) {
        const auto r = s.Deserialize(position, String(text));
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(boost::any_cast<FreqRulerPositionType>(r->value), FreqRulerPositionType::Top);
    }
    for (const char* bad : {"Middle", "Top ", ""})
        EXPECT_FALSE(s.Deserialize(position, String(bad))) << bad;
    // A number that belongs to no name is written as an empty text, which the check above shows
    // cannot be read back.
    EXPECT_EQ(FreqRulerPositionPropertyType::serialize(FreqRulerPositionType(2)), "");
    const auto size = s.Deserialize(String("Enum: FFTSize"), String("size_4096"));
    ASSERT_TRUE(size);
    EXPECT_EQ(boost::any_cast<SSC::FFTSize>(size->value), SSC::FFTSize::SIZE_4096);
}

// A "$react(" text binds a property to a reporter of its value type: each new value runs the hook.
TEST(SpectrumView, PropertiesFollowReportersOfTheirType)
{
    Fixture fx;
    using Range = value_range<float>;
    ::Controller::Param<SSC::FFTSize> size(
        std::make_unique<::Controller::ParamMemoryStorage<SSC::FFTSize>>(SSC::FFTSize::SIZE_1024));
    ::Controller::Param<Range> range(std::make_unique<::Controller::ParamMemoryStorage<Range>>(Range{3, 9}));
    ::Controller::KeyValueCodingMap root;
    root.emplace(String("size"), ::Controller::KVCAny(static_cast<::Controller::KVCObject*>(&size)));
    root.emplace(String("range"), ::Controller::KVCAny(static_cast<::Controller::KVCObject*>(&range)));
    // A separate serializer, because the context set on it points to a map on this test's stack;
    // the shared static one would keep that pointer after the test.
    Util::PropertySerializer local;
    Private::GlobalPropertyData::RegisterAllTypes(local);
    // The names inside "$react(...)" are looked up from this root, so it has to be set before the
    // first property is read.
    local.SetContext<::Controller::KeyValueCoding*>(&root);
    Util::PropertyHolder& holder = *fx.view->GetPropertyHolder();
    EXPECT_TRUE(
        local.DeserializeProperty(holder, String("FFT Size"), String("Enum: FFTSize"), String("$react(size)"))
            .IsValid());
    EXPECT_TRUE(local
                    .DeserializeProperty(holder, String("Diff Spectrum Range"), String("FloatInterval"),
                                         String("$react(range)"))
                    .IsValid());
    // A reporter of another type is refused.
    EXPECT_FALSE(
        local.DeserializeProperty(holder, String("Sampling Rate"), String("Float"), String("$react(range)"))
            .IsValid());
    // Binding alone already carries the reporters' current values over; neither has been written
    // since.
    EXPECT_EQ(fx.Window().GetFFTSize(), SSC::FFTSize::SIZE_1024);
    EXPECT_EQ(fx.Renderer<Range>("Difference Range 1"), (Range{3, 9}));
    size.SetValue(SSC::FFTSize::SIZE_8192);
    range.SetValue(Range{1, 2});
    // Read from calculator 1 and not from the window, so the new size is shown to have gone
    // through to a calculator.
    EXPECT_EQ(fx.Window().GetCalculator(1).GetFFTSize(), SSC::FFTSize::SIZE_8192);
    EXPECT_EQ(fx.Renderer<Range>("Difference Range 1"), (Range{1, 2}));
}

// The scaling places f where the scale type's warp log(f + c) puts it over the full range.
TEST(SpectrumView, FrequencyScalingByScaleType)
{
    const value_range<float> full{0, 20000};
    for (const auto& [type, offset] : std::vector<std::pair<int, double>>{{1, 700}, {3, 100}, {4, 20}}) {
        const FloatScale scale = Private::MakeFrequencyScale(type, 0, 20000);
        // With x = f / 20000, the fraction ln((f + c) / c) / k equals ln(1 + x * (e^k - 1)) / k
        // for k = ln((20000 + c) / c), so one exponent describes the whole warp. For c = 700, k is
        // ln(20700 / 700) = 3.3868.
        const double exponent = std::log((20000 + offset) / offset);
        EXPECT_EQ(scale.GetName(), FloatScale::ExpScale(static_cast<float>(exponent)).GetName()) << type;
        for (const double f : {50.0, 1000.0, 15000.0})
            EXPECT_NEAR(scale.ToNormalized(static_cast<float>(f), full),
                        std::log((f + offset) / offset) / exponent, 1e-5)
                << type << " at " << f;
    }
    EXPECT_NEAR(ExpParameter(Private::MakeFrequencyScale(1, 0, 20000)), 3.3868, 1e-4);
    // The tolerance is tight enough to separate two close cases: ln(20020 / 20) = ln(1001) =
    // 6.9088 here, and ln(1000) = 6.9078 for the plain logarithm that starts at 20 Hz.
    EXPECT_NEAR(ExpParameter(Private::MakeFrequencyScale(4, 0, 20000)), 6.9088, 1e-4);
    // A plain logarithm from 0 Hz starts at 20 Hz.
    EXPECT_EQ(Private::MakeFrequencyScale(5, 0, 20000).GetName(),
              FloatScale::ExpScale(std::log(1000.0f)).GetName());
    // Types without a logarithmic warp, and the negative number among them, give the linear scale.
    for (const int linear : {0, 2, 6, -1})
        EXPECT_EQ(Private::MakeFrequencyScale(linear, 0, 20000).GetName(), "linear") << linear;
}

TEST(SpectrumView, GridLineGradientFadesItsEnds)
{
    const Color c{0.2f, 0.4f, 0.6f, 0.8f};
    // Returns each stop's alpha as a share of the colour's own alpha, so the expected lists do not
    // depend on the 0.8 of the test colour.
    const auto alphas = [&](float a, float b) {
        std::vector<float> out;
        const LinearGradient g = Private::MakeGridLineGradient(270, c, a, b);
        EXPECT_EQ(g.angle, 270.0f);
        for (const auto& stop : g.stops) {
            EXPECT_EQ(stop.color.red, c.red);
            out.push_back(stop.color.alpha / c.alpha);
        }
        return out;
    };
    const std::vector<float> faded = alphas(0.2f, 0.8f);
    // The 11 stops lie 0.1 apart. Fading in ends at 0.2, so the stop at 0.1 has 0.1 / 0.2 = 0.5;
    // fading out starts at 0.8, so the stop at 0.9 has (1 - 0.9) / (1 - 0.8) = 0.5.
    const std::vector<float> expected{0, 0.5f, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0};
    ASSERT_EQ(faded.size(), 11u);
    for (std::size_t k = 0; k < 11; ++k)
        EXPECT_NEAR(faded[k], expected[k], 1e-5f) << k;
    // With 0 and 1 both fades have no width. The end stops must then keep full alpha, although the
    // formula for a fade would divide zero by zero there.
    for (const float a : alphas(0, 1))
        EXPECT_EQ(a, 1.0f);
    // A first value above the second fades in only up to the second.
    EXPECT_NEAR(alphas(0.9f, 0.5f)[2], 0.4f, 1e-5f);
}

TEST(SpectrumView, InitializeBuildsTheChildrenAndTheRenderer)
{
    for (const std::size_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        std::vector<String> names;
        for (std::size_t i = 0; i < count; ++i)
            names.emplace_back(fmt::format("stream {}", i));
        Fixture fx(names);
        SpectrumView& v = *fx.view;
        // An empty list of names still gives a pre and post pair, two spectra with generated
        // stream names.
        const std::size_t spectra = count == 0 ? 2 : count;
        ASSERT_EQ(v.GetStreamNames().size(), spectra);
        if (count == 0) {
            EXPECT_EQ(v.GetStreamNames()[1], String("SmoothNDimAudioDataStream 1"));
        }
        EXPECT_EQ(fx.Window().GetSpectrumCount(), static_cast<int>(spectra));

        // The view itself has two children. The rulers sit in the overlay, which is a child of the
        // renderer, and the comparisons fix the order of each list as well.
        EXPECT_EQ(v.GetChildren(), (std::vector<std::shared_ptr<View>>{v.GetGrid(), v.GetRenderer()}));
        EXPECT_EQ(v.GetRenderer()->GetChildren(), (std::vector<std::shared_ptr<View>>{v.GetOverlay()}));
        EXPECT_EQ(v.GetOverlay()->GetChildren(),
                  (std::vector<std::shared_ptr<View>>{v.GetMagRuler(), v.GetFreqRuler()}));

        const Grid& grid = fx.GridView();
        EXPECT_EQ(grid.GetPropertyValue<GP::XAxisValues>(), SP::DefaultFrequencyTicks());
        EXPECT_EQ(grid.GetPropertyValue<GP::YAxisScaleRange>(),
                  (DirectionalFloatInterval{Direction::Increasing, -24, 24}));
        ExpectPlacedLikeTheSpectra(grid.GetPropertyValue<GP::XAxisScale>(),
                                   grid.GetPropertyValue<GP::XAxisScaleRange>(), 100, 20, 20000, "grid");
        // The ruler takes its interval when attached; its scaling now.
        ExpectPlacedLikeTheSpectra(v.GetFreqRuler()->GetPropertyValue<RP::FloatScale>(),
                                   DirectionalFloatInterval{Direction::Increasing, 20, 20000}, 100, 20, 20000,
                                   "ruler");
        EXPECT_EQ(std::get<Color>(grid.GetPropertyValue<GP::VerticalLineColor>()),
                  SP::GridLineColor::DefaultValue());

        // Peak holds of the first two spectra; every spectrum's line and fill, the last colour lent on.
        const auto& lines = SP::DefaultLineColors();
        const auto& fills = SP::DefaultFillColors();
        for (std::size_t i = 0; i < spectra; ++i) {
            const std::string n = std::to_string(i);
            // The default lists have two colours. For i = 2 the index stays at 1, so the third
            // line and fill repeat the second colour, while its peak hold keeps the renderer's
            // opaque white.
            const std::size_t c = std::min<std::size_t>(i, 1);
            EXPECT_EQ(fx.Renderer<std::uint32_t>("Line Color " + n), Argb(lines[c])) << i;
            EXPECT_EQ(fx.Renderer<std::uint32_t>("Fill Color " + n), Argb(fills[c])) << i;
            EXPECT_EQ(fx.Renderer<std::uint32_t>("Peak Hold Color " + n),
                      i < 2 ? Argb(lines[c]) : 0xFFFFFFFFu)
                << i;
            EXPECT_EQ(fx.Window().GetAverageWindowSize(static_cast<int>(i)), SSC::AverageWindowSize::SIZE_1);
        }
        EXPECT_EQ(fx.Renderer<float>("Difference Curve Smoothing Length (Octaves)"), 1.0f);
        EXPECT_EQ(fx.Renderer<std::uint32_t>("Difference Curve Line Color"),
                  Argb(SP::DifferenceCurveLineColor::DefaultValue()));
        EXPECT_FALSE(fx.Window().IsDifferenceSpectrumEnabled());
        EXPECT_FALSE(fx.Window().HasDifferenceCurve());
        // Untouched: the window's own FFT size.
        EXPECT_EQ(fx.Window().GetFFTSize(), SSC::FFTSize::SIZE_2048);
        EXPECT_EQ(fx.Window().GetFreqScale(), fx.scales.freq.get());
        EXPECT_EQ(fx.Window().GetMagScale(), fx.scales.spectrum.get());

        // A second call changes nothing.
        const auto renderer = v.GetRenderer();
        v.Initialize(nullptr, fx.scales.freq, fx.scales.spectrum, fx.scales.grid, {});
        EXPECT_EQ(v.GetRenderer(), renderer);
        EXPECT_EQ(v.GetChildren().size(), 2u);
    }
}

// What Initialize sends the renderer it builds: the rate and channel count it is made with, the
// colours, the difference display and curve; other settings stored before (a style sheet's) keep
// the renderer's own values until they are set again.
TEST(SpectrumView, InitializeSendsTheRendererOnlyItsOwnSettings)
{
    // The untouched view is the reference. Comparing with it instead of with fixed numbers keeps
    // the test valid when a default of the renderer changes.
    Fixture plain;
    Fixture styled({}, [](SpectrumView& v) {
        (void)SetProperty<SP::AverageWindowSize>(v, SSC::AverageWindowSize::SIZE_5);
        (void)SetProperty<SP::FFTSize>(v, SSC::FFTSize::SIZE_8192);
        (void)SetProperty<SP::PeakHoldTime>(v, 1500);
        (void)SetProperty<SP::ProcessingMethod>(v, SSC::ProcessingMethod::Side);
        (void)SetProperty<SP::ShowPostSpectrumPeakHold>(v, true);
        (void)SetProperty<SP::SpectrumType>(v, SSC::SpectrumType::CRITICAL);
        (void)SetProperty<SP::FFTWindowType>(v, SSC::FFTWindow::BLACKMAN);
        (void)SetProperty<SP::DiffSpectrumSmoothingSlope>(v, 2.0f);
        (void)SetProperty<SP::SpectrumViewSpectra>(v, SpectrumViewSpectraType::Difference);
        (void)SetProperty<SP::DifferenceCurveView>(v, DifferenceCurveViewType::ShowCurve);
        (void)SetProperty<SP::BackgroundColor>(v, Color{1, 0, 0, 1});
        (void)SetProperty<SP::SamplingRate>(v, 48000.0f);
    });
    UI::SmoothMultiSpectrumUI& own = plain.Window();
    UI::SmoothMultiSpectrumUI& w = styled.Window();
    EXPECT_EQ(w.GetAverageWindowSize(1), SSC::AverageWindowSize::SIZE_1);
    EXPECT_EQ(w.GetFFTSize(), own.GetFFTSize());
    EXPECT_EQ(w.GetCalculator(0).GetEffectiveFFTLength(), own.GetCalculator(0).GetEffectiveFFTLength());
    EXPECT_EQ(w.GetPeakHoldTime(), own.GetPeakHoldTime());
    EXPECT_EQ(w.GetProcessingMethod(1), own.GetProcessingMethod(1));
    EXPECT_EQ(w.GetPeakHoldVisible(1), own.GetPeakHoldVisible(1));
    EXPECT_EQ(w.GetSpectrumType(), own.GetSpectrumType());
    EXPECT_EQ(w.GetCalculator(1).GetSpectrumType(), own.GetCalculator(1).GetSpectrumType());
    EXPECT_EQ(w.GetCalculator(0).GetFFTWindow(), own.GetCalculator(0).GetFFTWindow());
    EXPECT_EQ(styled.Renderer<float>("Difference Curve Smoothing Slope (Higher values smooth high frequencies more)"),
              plain.Renderer<float>("Difference Curve Smoothing Slope (Higher values smooth high frequencies more)"));

    // The settings from here on were written before Initialize as well, and did arrive. The
    // difference colour was never written, so what is read here is the property's default, with an
    // alpha of 0x4D, about 30%.
    EXPECT_TRUE(w.IsDifferenceSpectrumEnabled());
    EXPECT_EQ(styled.Renderer<std::uint32_t>("Difference Color 1"), 0x4DF8A529u);
    EXPECT_TRUE(w.HasDifferenceCurve());
    EXPECT_EQ(w.GetSampleRate(), 48000.0f);
    EXPECT_EQ(styled.GridView().GetPropertyValue<GP::BackgroundColor>(), (Color{1, 0, 0, 1}));

    // Set again, they reach it.
    (void)SetProperty<SP::AverageWindowSize>(*styled.view, SSC::AverageWindowSize::SIZE_5);
    (void)SetProperty<SP::FFTSize>(*styled.view, SSC::FFTSize::SIZE_8192);
    // The writes repeat the stored values, so storing an equal value must still be passed on to
    // the renderer.
    EXPECT_EQ(w.GetAverageWindowSize(1), SSC::AverageWindowSize::SIZE_5);
    EXPECT_EQ(w.GetFFTSize(), SSC::FFTSize::SIZE_8192);
}

// Each write and what it reaches, on an initialised view with two spectra.
TEST(SpectrumView, WritesReachTheirChild)
{
    Fixture fx;
    SpectrumView& v = *fx.view;
    UI::SmoothMultiSpectrumUI& w = fx.Window();
    const Color red{1, 0, 0, 1};

    (void)SetProperty<SP::DiffSpectrumColor>(v, red);
    EXPECT_EQ(fx.Renderer<std::uint32_t>("Difference Color 1"), 0xFFFF0000u);
    (void)SetProperty<SP::NegativeDiffSpectrumColor>(v, Color{0, 0, 1, 0.5f});
    // Colours are packed as alpha, red, green, blue. An alpha of 0.5 is 127.5 of 255 and rounds to
    // 0x80.
    EXPECT_EQ(fx.Renderer<std::uint32_t>("Negative Difference Color 1"), 0x800000FFu);
    (void)SetProperty<SP::DiffSpectrumRange>(v, value_range<float>{2, 9});
    EXPECT_EQ(fx.Renderer<value_range<float>>("Difference Range 1"), (value_range<float>{2, 9}));
    (void)SetProperty<SP::NegativeDiffSpectrumRange>(v, value_range<float>{-6, -1});
    EXPECT_EQ(fx.Renderer<value_range<float>>("Negative Difference Range 1"), (value_range<float>{-6, -1}));
    (void)SetProperty<SP::OverlappingDiffCalc>(v, UI::OverlappingDiffCalculation::Mean);
    EXPECT_EQ(w.GetOverlappingDiffCalculation(1), UI::OverlappingDiffCalculation::Mean);
    // The difference settings belong to the second spectrum, index 1; the first one keeps Max.
    EXPECT_EQ(w.GetOverlappingDiffCalculation(0), UI::OverlappingDiffCalculation::Max);

    // The vertical lines fade in over the first value and out from the second, along angle 0; the
    // horizontal ones by the third and fourth, along angle 270.
    const Color line{0.2f, 0.4f, 0.6f, 0.8f};
    (void)SetProperty<SP::GridLineColor>(v, line);
    (void)SetProperty<SP::GridLineVignette>(v,
                                            Private::Float4Dim(std::array<float, 4>{0.2f, 0.6f, 0.4f, 0.7f}));
    // An ASSERT that fails in here leaves the lambda but not the test, so the checks after the
    // call still run.
    const auto expectFaded = [&](const ColorOrGradient& value, float angle, double in, double out) {
        ASSERT_TRUE(std::holds_alternative<LinearGradient>(value)) << angle;
        const LinearGradient& g = std::get<LinearGradient>(value);
        EXPECT_EQ(g.angle, angle);
        ASSERT_EQ(g.stops.size(), 11u) << angle;
        for (std::size_t k = 0; k < 11; ++k) {
            const double f = 0.1 * static_cast<double>(k);
            // The alpha is the smallest of full, fade in and fade out. For 0.2 and 0.6, the stop
            // at 0.1 has 0.1 / 0.2 = 0.5 and the stop at 0.8 has 0.2 / 0.4 = 0.5; times the line's
            // alpha of 0.8, both give 0.4.
            const double alpha = line.alpha * std::min({1.0, f / in, (1.0 - f) / (1.0 - out)});
            EXPECT_NEAR(g.stops[k].color.alpha, alpha, 1e-5) << angle << " stop " << k;
            EXPECT_EQ(g.stops[k].color.green, line.green) << angle << " stop " << k;
        }
    };
    expectFaded(fx.GridView().GetPropertyValue<GP::VerticalLineColor>(), 0.0f, 0.2, 0.6);
    expectFaded(fx.GridView().GetPropertyValue<GP::HorizontalLineColor>(), 270.0f, 0.4, 0.7);
    (void)SetProperty<SP::GridLineVignette>(v, std::nullopt);
    (void)SetProperty<SP::GridLineColor>(v, red);
    // Once the vignette is removed the lines hold a plain colour again. std::get throws if a
    // gradient were still stored.
    EXPECT_EQ(std::get<Color>(fx.GridView().GetPropertyValue<GP::HorizontalLineColor>()), red);

    (void)SetProperty<SP::SpectraLineColors>(v,
                                             std::vector<Color>{red, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}});
    // Three colours were given for two spectra. The second one goes to index 1, and the peak hold
    // of that spectrum follows the line colour.
    EXPECT_EQ(fx.Renderer<std::uint32_t>("Line Color 1"), 0xFF00FF00u);
    EXPECT_EQ(fx.Renderer<std::uint32_t>("Peak Hold Color 1"), 0xFF00FF00u);
    (void)SetProperty<SP::SpectraFillColors>(v, std::vector<Color>{red});
    // One colour was given for two spectra, so the last entry of the list also serves the second.
    EXPECT_EQ(fx.Renderer<std::uint32_t>("Fill Color 1"), 0xFFFF0000u);
    (void)SetProperty<SP::DifferenceCurveFillColorAtZero>(v, red);
    EXPECT_EQ(fx.Renderer<std::uint32_t>("Difference Curve Fill Color At Zero"), 0xFFFF0000u);
    (void)SetProperty<SP::DiffSpectrumSmoothingLength>(v, 0.5f);
    EXPECT_EQ(fx.Renderer<float>("Difference Curve Smoothing Length (Octaves)"), 0.5f);
    (void)SetProperty<SP::DiffSpectrumSmoothingSlope>(v, 2.0f);
    EXPECT_EQ(
        fx.Renderer<float>("Difference Curve Smoothing Slope (Higher values smooth high frequencies more)"),
        2.0f);

    // Both rulers take the text colour and the font at once.
    (void)SetProperty<SP::TextColor>(v, red);
    EXPECT_EQ(v.GetMagRuler()->GetPropertyValue<RP::TextColor>(), red);
    EXPECT_EQ(v.GetFreqRuler()->GetPropertyValue<RP::TextColor>(), red);
    const Typeface big(FontType::SansSerif, 20.0f);
    (void)SetProperty<SP::RulerFont>(v, big);
    EXPECT_EQ(v.GetMagRuler()->GetPropertyValue<RP::Font>(), big);
    EXPECT_EQ(v.GetFreqRuler()->GetPropertyValue<RP::Font>(), big);

    (void)SetProperty<SP::FrequencyTicks>(v, std::vector<float>{});
    // An empty list is a value of its own: it clears the lines and does not bring back the default
    // ticks.
    EXPECT_TRUE(fx.GridView().GetPropertyValue<GP::XAxisValues>().empty());
    (void)SetProperty<SP::FrequencyTicksLabels>(v, std::vector<float>{100});
    EXPECT_EQ(v.GetFreqRuler()->GetLabelValues(), (RulerView::LabelValues{{0.0f, {100}}}));
    (void)SetProperty<SP::SpectrumMagnitudeTicks>(v, std::vector<float>{-6});
    EXPECT_EQ(v.GetMagRuler()->GetLabelValues(), (RulerView::LabelValues{{0.0f, {-6}}}));
    (void)SetProperty<SP::GridMagnitudeTicks>(v, std::vector<float>{-12, 12});
    EXPECT_EQ(fx.GridView().GetPropertyValue<GP::YAxisValues>(), (std::vector<float>{-12, 12}));
    (void)SetProperty<SP::GridLineWidth>(v, 2.0f);
    // A single property sets the width of both line directions.
    EXPECT_EQ(fx.GridView().GetPropertyValue<GP::HorizontalLineWidth>(), 2.0f);
    EXPECT_EQ(fx.GridView().GetPropertyValue<GP::VerticalLineWidth>(), 2.0f);
    (void)SetProperty<SP::BackgroundColor>(v, red);
    EXPECT_EQ(fx.GridView().GetPropertyValue<GP::BackgroundColor>(), red);

    (void)SetProperty<SP::ShowRulerBackground>(v, false);
    EXPECT_FALSE(v.GetMagRuler()->GetPropertyValue<RP::ShowRulerBackground>());
    EXPECT_FALSE(v.GetFreqRuler()->GetPropertyValue<RP::ShowRulerBackground>());
    (void)SetProperty<SP::ShowMagRuler>(v, false);
    EXPECT_FALSE(v.GetMagRuler()->GetBackingView()->IsVisible());
    (void)SetProperty<SP::ShowMagRuler>(v, true);
    EXPECT_TRUE(v.GetMagRuler()->GetBackingView()->IsVisible());

    (void)SetProperty<SP::FreqRulerUnitBackDropColor>(v, red);
    EXPECT_EQ(v.GetFreqRuler()->GetPropertyValue<RP::UnitBackdropColor>(), red);
    (void)SetProperty<SP::MagRulerBackgroundColorOrGradient>(v, ColorOrGradient(red));
    // The property holds either a colour or a gradient, and the kind it holds decides the ruler's
    // background mode too. Both have to change together, or the ruler would paint the value of the
    // other mode.
    EXPECT_EQ(v.GetMagRuler()->GetPropertyValue<RP::Background>(), RulerViewBackgroundMode::Solid);
    EXPECT_EQ(v.GetMagRuler()->GetPropertyValue<RP::BackgroundColor>(), red);
    const LinearGradient fade = Private::MakeGridLineGradient(90, red, 0.5f, 0.5f);
    (void)SetProperty<SP::FreqRulerBackgroundColorOrGradient>(v, ColorOrGradient(fade));
    EXPECT_EQ(v.GetFreqRuler()->GetPropertyValue<RP::Background>(), RulerViewBackgroundMode::Gradient);
    EXPECT_EQ(v.GetFreqRuler()->GetPropertyValue<RP::BackgroundGradientColor>().ToString(), fade.ToString());
    (void)SetProperty<SP::FreqRulerPosition>(v, FreqRulerPositionType::Top);
    EXPECT_EQ(v.GetFreqRuler()->GetPropertyValue<RP::Orientation>(), RulerViewOrientation::Top);
    (void)SetProperty<SP::FreqRulerPosition>(v, FreqRulerPositionType(7));
    // A position outside the enum counts as Bottom. The ruler stood at Top just before, so this
    // write did change it.
    EXPECT_EQ(v.GetFreqRuler()->GetPropertyValue<RP::Orientation>(), RulerViewOrientation::Bottom);

    (void)SetProperty<SP::SpectrumViewSpectra>(v, SpectrumViewSpectraType::Difference);
    EXPECT_TRUE(w.IsDifferenceSpectrumEnabled());
    (void)SetProperty<SP::SpectrumViewSpectra>(v, SpectrumViewSpectraType::PreAndPost);
    EXPECT_FALSE(w.IsDifferenceSpectrumEnabled());
    (void)SetProperty<SP::DifferenceCurveView>(v, DifferenceCurveViewType::ShowCurve);
    EXPECT_TRUE(w.HasDifferenceCurve());
    (void)SetProperty<SP::DifferenceCurveView>(v, DifferenceCurveViewType::HideCurve);
    EXPECT_FALSE(w.HasDifferenceCurve());

    (void)SetProperty<SP::SpectrumType>(v, SSC::SpectrumType::CRITICAL);
    EXPECT_EQ(w.GetCalculator(1).GetSpectrumType(), SSC::SpectrumType::CRITICAL);
    // The type has to reach the window as well as each calculator, so both are read.
    EXPECT_EQ(w.GetSpectrumType(), SSC::SpectrumType::CRITICAL);
    (void)SetProperty<SP::AverageWindowSize>(v, SSC::AverageWindowSize::SIZE_10);
    EXPECT_EQ(w.GetAverageWindowSize(1), SSC::AverageWindowSize::SIZE_10);
    (void)SetProperty<SP::ProcessingMethod>(v, SSC::ProcessingMethod::Side);
    EXPECT_EQ(w.GetProcessingMethod(1), SSC::ProcessingMethod::Side);
    (void)SetProperty<SP::ShowPostSpectrumPeakHold>(v, true);
    // The post spectrum is index 1 and the pre spectrum index 0, and each has a peak hold switch
    // of its own.
    EXPECT_TRUE(w.GetPeakHoldVisible(1));
    EXPECT_FALSE(w.GetPeakHoldVisible(0));
    (void)SetProperty<SP::ShowPreSpectrumPeakHold>(v, true);
    EXPECT_TRUE(w.GetPeakHoldVisible(0));
    (void)SetProperty<SP::FFTWindowType>(v, SSC::FFTWindow::BLACKMAN);
    EXPECT_EQ(w.GetCalculator(0).GetFFTWindow(), SSC::FFTWindow::BLACKMAN);
    (void)SetProperty<SP::TiltSlopeDbOctave>(v, 3.0f);
    EXPECT_EQ(w.GetSettings(1).slope, 3.0f);

    // The mid line takes its colour whatever it was.
    (void)w.SetValue<std::uint32_t>(String("Mid Line Color 0"), 0x12345678u);
    (void)SetProperty<SP::DrawMirroredSpectrum>(v, true);
    EXPECT_TRUE(fx.Renderer<bool>("Draw Mirrored Spectrum 1"));
    // The colour put in beforehand differs from this one, so the match shows that switching the
    // mirror on wrote it.
    EXPECT_EQ(fx.Renderer<std::uint32_t>("Mid Line Color 0"), 0xFF74828Cu);
}

TEST(SpectrumView, PeakHoldsAndFFTSizeReachTheCalculators)
{
    Fixture fx;
    UI::SmoothMultiSpectrumUI& w = fx.Window();
    (void)SetProperty<SP::PeakHoldTime>(*fx.view, 0);
    // A hold time of 0 means no limit, not no hold: the calculator gets the infinite kind.
    const auto infinite = w.GetCalculator(0).GetPeakHold();
    ASSERT_TRUE(infinite);
    EXPECT_TRUE(boost::get<DSP::SmoothSpectrumCalculator::InfinitePeakHold>(&*infinite));
    (void)SetProperty<SP::PeakHoldTime>(*fx.view, 1500);
    const auto timed = w.GetCalculator(1).GetPeakHold();
    ASSERT_TRUE(timed);
    // boost::get on a pointer gives null when the variant holds the other kind, which the next
    // check catches. The property counts milliseconds and the calculator seconds, so 1500 becomes
    // 1.5.
    const auto* hold = boost::get<std::chrono::duration<float>>(&*timed);
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->count(), 1.5f);

    // At LINEAR the size applies at once; at THIRD_OCTAVE it waits for the next re-initialisation.
    (void)SetProperty<SP::FFTSize>(*fx.view, SSC::FFTSize::SIZE_1024);
    EXPECT_EQ(w.GetCalculator(0).GetEffectiveFFTLength(), 1024u);
    (void)SetProperty<SP::SpectrumType>(*fx.view, SSC::SpectrumType::THIRD_OCTAVE);
    // The length in use at THIRD_OCTAVE is recorded, not assumed, because the test is about its
    // staying the same when a new size is written.
    const unsigned banded = w.GetCalculator(0).GetEffectiveFFTLength();
    (void)SetProperty<SP::FFTSize>(*fx.view, SSC::FFTSize::SIZE_512);
    EXPECT_EQ(w.GetCalculator(0).GetEffectiveFFTLength(), banded);
    (void)SetProperty<SP::SpectrumType>(*fx.view, SSC::SpectrumType::LINEAR);
    // Going back to LINEAR re-initialises the calculator, which now picks up the 512 that was
    // stored but not applied.
    EXPECT_EQ(w.GetCalculator(0).GetEffectiveFFTLength(), 512u);
}

TEST(SpectrumView, RateAndChannelChangesRebuildOnlyWhenReal)
{
    Fixture fx;
    UI::SmoothMultiSpectrumUI& w = fx.Window();
    // The calculator's address stands for the renderer's whole set: while it is the same, nothing
    // has been rebuilt.
    const auto* first = &w.GetCalculator(0);
    // The first two writes repeat the current rate and channel count; the other three, a NaN rate,
    // a negative rate and zero channels, are refused. None may cost a rebuild, which would throw
    // away the calculators' state.
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { (void)SetProperty<SP::SamplingRate>(*fx.view, 44100.0f); },
             [&] { (void)SetProperty<SP::ChannelCount>(*fx.view, 2); },
             [&] { (void)SetProperty<SP::SamplingRate>(*fx.view, std::nanf("")); },
             [&] { (void)SetProperty<SP::SamplingRate>(*fx.view, -1.0f); },
             [&] { (void)SetProperty<SP::ChannelCount>(*fx.view, 0); }}) {
        write();
        EXPECT_EQ(&w.GetCalculator(0), first);
    }
    EXPECT_EQ(w.GetSampleRate(), 44100.0f);
    EXPECT_EQ(w.GetChannelCount(), 2);
    // The refused writes leave the properties as they were.
    EXPECT_EQ(fx.view->GetPropertyValue<SP::SamplingRate>(), 44100.0f);
    EXPECT_EQ(fx.view->GetPropertyValue<SP::ChannelCount>(), 2);
    (void)SetProperty<SP::SamplingRate>(*fx.view, 48000.0f);
    // A rate that is valid and new does replace the calculators, and the new rate has to be found
    // in the window and in its renderer.
    EXPECT_NE(&w.GetCalculator(0), first);
    EXPECT_EQ(w.GetSampleRate(), 48000.0f);
    EXPECT_EQ(w.GetRenderer().GetSampleRate(), 48000.0f);
    // The address is taken again, since the rate change has just replaced the calculators and the
    // old one says nothing about the next step.
    const auto* second = &w.GetCalculator(0);
    (void)SetProperty<SP::ChannelCount>(*fx.view, 1);
    EXPECT_NE(&w.GetCalculator(0), second);
    EXPECT_EQ(w.GetChannelCount(), 1);
}

TEST(SpectrumView, OpacityScalesLinesAndFillsOnly)
{
    Fixture fx;
    fx.view->SetSpectraOpacity(0.0f);
    for (const char* name : {"Line Color 0", "Line Color 1", "Fill Color 0", "Fill Color 1"})
        EXPECT_EQ(fx.Renderer<std::uint32_t>(name) >> 24, 0u) << name;
    // The peak hold colour keeps its full alpha, although it comes from the same list as the line
    // colour.
    EXPECT_EQ(fx.Renderer<std::uint32_t>("Peak Hold Color 1"), Argb(SP::DefaultLineColors()[1]));
    fx.view->SetSpectraOpacity(1.0f);
    // The opacity is applied to the stored colours and not to the last result. Otherwise the alpha
    // of 0 set before could not come back.
    EXPECT_EQ(fx.Renderer<std::uint32_t>("Fill Color 1"), Argb(SP::DefaultFillColors()[1]));
    // Above 1 the alpha stays opaque instead of wrapping.
    fx.view->SetSpectraOpacity(10.0f);
    EXPECT_EQ(fx.Renderer<std::uint32_t>("Line Color 0") >> 24, 0xFFu);
}

TEST(SpectrumView, WritesBeforeInitializeTouchOnlyTheRulers)
{
    auto view = MakeView();
    const Color red{1, 0, 0, 1};
    (void)SetProperty<SP::BackgroundColor>(*view, red);
    (void)SetProperty<SP::TextColor>(*view, red);
    (void)SetProperty<SP::SamplingRate>(*view, 48000.0f);
    // With no grid and no renderer yet, these two calls have nothing to act on and must return
    // without using the missing children.
    view->SetSpectraOpacity(0.5f);
    view->LayoutIfNeeded();
    EXPECT_EQ(view->GetMagRuler()->GetPropertyValue<RP::TextColor>(), red);
    EXPECT_FALSE(view->GetGrid());
    EXPECT_FALSE(view->GetRendererWindow());
    EXPECT_TRUE(view->GetChildren().empty());
    // A refused type changes nothing.
    EXPECT_FALSE(view->GetPropertyHolder()->SetValue(String("Sampling Rate"), 48000));
    // The holder wants the exact value type: an int is not converted for the float rate, nor a
    // float for the int channel count.
    EXPECT_FALSE(view->GetPropertyHolder()->SetValue(String("Channel Count"), 2.0f));
}

TEST(SpectrumView, ForeignChildrenGoIntoTheOverlay)
{
    Fixture fx;
    auto label = View::Make<View>(View::Rect(0, 0, 10, 10));
    // After Initialize, a child added from outside is passed on to the overlay. It lands behind
    // the two rulers in the list, which makes three, and the view keeps its own two children.
    fx.view->AddChild(label);
    const auto overlay = fx.view->GetOverlay()->GetChildren();
    ASSERT_EQ(overlay.size(), 3u);
    EXPECT_EQ(overlay.back(), label);
    EXPECT_EQ(fx.view->GetChildren().size(), 2u);
    // The view's own parts are exempt from that: adding the grid again leaves it under the view
    // instead of moving it to the overlay.
    fx.view->AddChild(fx.view->GetGrid());
    EXPECT_EQ(fx.view->GetGrid()->GetParent().lock(), fx.view);
    EXPECT_EQ(fx.view->GetOverlay()->GetChildren().size(), 3u);
}

TEST(SpectrumView, LayoutHandsItsSizeToTheScales)
{
    Fixture fx;
    fx.view->SetFrame(View::Rect(0, 0, 640, 300));
    fx.view->LayoutIfNeeded();
    // The width goes to the frequency scale and the height to both magnitude scales. Pixel
    // mappings of the spectra depend on these extents, so they are correct just after a layout.
    EXPECT_EQ(fx.scales.freq->GetPixelExtent(), 640);
    EXPECT_EQ(fx.scales.spectrum->GetPixelExtent(), 300);
    EXPECT_EQ(fx.scales.grid->GetPixelExtent(), 300);
    EXPECT_EQ(fx.view->GetGrid()->GetFrame().Width(), 640.0f);
    EXPECT_EQ(fx.view->GetRenderer()->GetFrame().Height(), 300.0f);
    // The grid's lines fall within a pixel of where the spectra place their frequencies.
    for (const int type : {1, 3, 4, 5}) {
        // No layout runs inside the loop, so the grid has to take the new scaling from the scale's
        // change itself.
        fx.scales.freq->SetScaleType(type);
        for (const float hz : {60.0f, 1000.0f, 10000.0f})
            EXPECT_NEAR(fx.view->GetGrid()->MapPoint({hz, 0}).x, fx.scales.freq->HzToLocalPixel(hz), 1.0)
                << type << " at " << hz;
    }
    // An empty frame must not reach the scales; they keep the last extents, 640 and 300, so their
    // mappings stay usable.
    fx.view->SetFrame(View::Rect(0, 0, 0, 0));
    fx.view->LayoutIfNeeded();
    EXPECT_EQ(fx.scales.freq->GetPixelExtent(), 640);
    EXPECT_EQ(fx.scales.grid->GetPixelExtent(), 300);
}

TEST(SpectrumView, ScaleChangesReachTheGridAndTheRulers)
{
    Fixture fx;
    // This changes the grid's own magnitude scale, and the vertical range of the grid follows
    // without a call on the view.
    fx.scales.grid->SetRange({-60.0f, 6.0f}, true);
    EXPECT_EQ(fx.GridView().GetPropertyValue<GP::YAxisScaleRange>(),
              (DirectionalFloatInterval{Direction::Increasing, -60, 6}));
    const auto expectPlaced = [&](double c, float lo, float hi, const std::string& what) {
        ExpectPlacedLikeTheSpectra(fx.GridView().GetPropertyValue<GP::XAxisScale>(),
                                   fx.GridView().GetPropertyValue<GP::XAxisScaleRange>(), c, lo, hi, what + ": grid");
        // The view is not attached to a window here, so the ruler can have its interval just from
        // the change of the frequency scale.
        ExpectPlacedLikeTheSpectra(fx.view->GetFreqRuler()->GetPropertyValue<RP::FloatScale>(),
                                   fx.view->GetFreqRuler()->GetPropertyValue<RP::DirectionalFloatInterval>(), c, lo,
                                   hi, what + ": ruler");
    };
    fx.scales.freq->SetScaleType(UI::FREQ_SCALE_MEL);
    expectPlaced(700, 20, 20000, "mel");
    // New bounds move both intervals and rescale both.
    fx.scales.freq->SetRange({100.0f, 10000.0f});
    // New bounds change the exponent as well as the interval. For 1000 Hz the fraction is now
    // ln(1700 / 800) / ln(10700 / 800), about 0.291; an interval moved without a new scaling would
    // miss it.
    expectPlaced(700, 100, 10000, "mel over new bounds");
    fx.scales.freq->SetScaleType(UI::FREQ_SCALE_LOG_PLUS_20);
    expectPlaced(20, 100, 10000, "log plus 20 over new bounds");
}

// A data-stream provider the test drives.
class StreamProvider : public DSP::Meter::MeterResultProvider<DSP::Meter::DataStreamResult> {
public:
    // Tells subscribers that the provider is going away while its members still exist, so they can
    // let go of it.
    ~StreamProvider() override { destroyedSignal.Emit(); }
    void AddSubscriber() override { ++subscribers; }
    void RemoveSubscriber() override { --subscribers; }
    String GetName() const override { return String("SmoothNDimAudioDataStream"); }
    DSP::ChannelConfig GetChannelConfig() const override { return DSP::kConfigStereo; }
    float GetSamplingRate() const override { return 48000.0f; }
    std::uint32_t GetDecimation() const override { return 1; }
    // A count and not a flag, so that a second subscription or a missing release shows as a number
    // other than 1 or 0.
    int subscribers = 0;
};

TEST(SpectrumView, AttachmentSetsUpTheRulersAndConnectsTheStream)
{
    GlassTest::Scene scene;
    StreamProvider local, remote;
    ::Controller::KeyValueCodingMap meter, remotes;
    // Builds the tree that the key paths walk: the window's values hold "EQ Meter" and "remote",
    // and each is a map with one provider in it.
    meter.emplace(String("SmoothNDimAudioDataStream"),
                  ::Controller::KVCAny(static_cast<::Controller::KVCObject*>(&local)));
    scene.frame.emplace(String("EQ Meter"),
                        ::Controller::KVCAny(static_cast<::Controller::KVCObject*>(&meter)));
    remotes.emplace(String("Other"), ::Controller::KVCAny(static_cast<::Controller::KVCObject*>(&remote)));
    scene.frame.emplace(String("remote"),
                        ::Controller::KVCAny(static_cast<::Controller::KVCObject*>(&remotes)));

    Fixture fx({}, [](SpectrumView& v) {
        (void)SetProperty<SP::DelegateKeyPath>(v, std::string("EQ Meter"));
        (void)SetProperty<SP::MagRulerBackgroundColorOrGradient>(v, ColorOrGradient(Color{0, 0, 1, 1}));
        (void)SetProperty<SP::ShowFreqRuler>(v, false);
        (void)SetProperty<SP::TiltSlopeDbOctave>(v, 4.5f);
    });
    const String delegate("Meter Data Stream Result Delegate");
    // The path was stored before Initialize, but without a window there is no value tree to
    // search, so nothing is subscribed yet.
    EXPECT_EQ(local.subscribers, 0);
    scene.window->GetRootView()->AddChild(fx.view);
    // The path as written names the meter; the view adds the name of the data stream before it
    // hands the path to the renderer.
    EXPECT_EQ(fx.Window().GetValue<String>(delegate).ValueOr(String()),
              String("EQ Meter.SmoothNDimAudioDataStream"));
    EXPECT_EQ(local.subscribers, 1);
    // Unlike the settings that wait for a second write, the tilt stored before Initialize has
    // reached the renderer by the time the view is attached.
    EXPECT_EQ(fx.Window().GetSettings(0).slope, 4.5f);

    RulerView& mag = *fx.view->GetMagRuler();
    RulerView& freq = *fx.view->GetFreqRuler();
    EXPECT_EQ(mag.GetPropertyValue<RP::Units>(), std::optional<std::string>("dB"));
    EXPECT_EQ(freq.GetPropertyValue<RP::Units>(), std::optional<std::string>("Hz"));
    EXPECT_EQ(mag.GetPropertyValue<RP::DirectionalFloatInterval>(),
              (DirectionalFloatInterval{Direction::Increasing, -100, 0}));
    // Units, interval, tick labels and orientation are read after the attachment, which is when
    // the rulers are set up from the view's properties and scales.
    EXPECT_EQ(mag.GetLabelValues(), (RulerView::LabelValues{{0.0f, SP::DefaultSpectrumMagnitudeTicks()}}));
    EXPECT_EQ(freq.GetPropertyValue<RP::Orientation>(), RulerViewOrientation::Bottom);
    EXPECT_EQ(freq.GetPropertyValue<RP::UnitBackdropColor>(), SP::FreqRulerUnitBackDropColor::DefaultValue());
    // The stored solid colour survives the attachment's gradient mode.
    EXPECT_EQ(mag.GetPropertyValue<RP::Background>(), RulerViewBackgroundMode::Solid);
    EXPECT_FALSE(freq.GetBackingView()->IsVisible());

    // "remote..." unchanged, case counts; an empty path disconnects.
    (void)SetProperty<SP::DelegateKeyPath>(*fx.view, std::string("remote.Other"));
    EXPECT_EQ(fx.Window().GetValue<String>(delegate).ValueOr(String()), String("remote.Other"));
    // Changing the path moves the subscription: the new provider gains it and the old one gives it
    // up, so two streams are never fed at once here.
    EXPECT_EQ(remote.subscribers, 1);
    EXPECT_EQ(local.subscribers, 0);
    // "Remote" with a capital is not the prefix that keeps a path as written, so it gets the
    // stream name added like "EQ". Neither path leads to a provider in this tree, and just the
    // text is checked.
    for (const char* path : {"Remote.Other", "EQ"}) {
        (void)SetProperty<SP::DelegateKeyPath>(*fx.view, std::string(path));
        EXPECT_EQ(fx.Window().GetValue<String>(delegate).ValueOr(String()),
                  String(std::string(path) + ".SmoothNDimAudioDataStream"));
    }
    (void)SetProperty<SP::DelegateKeyPath>(*fx.view, std::string());
    EXPECT_EQ(remote.subscribers, 0);
    EXPECT_EQ(local.subscribers, 0);
    // Taken out by hand while the scene, the maps and the providers are still alive, since the
    // locals are destroyed when the test ends.
    fx.view->RemoveFromParent();
}

// The magnitude ruler runs the whole height, so its lowest label (-100 at the bottom edge) would
// sit in a bottom frequency ruler's row; it is left out there, and drawn when that row is free.
TEST(SpectrumView, MagnitudeLabelsStayOutOfABottomFrequencyRulersRow)
{
    GlassTest::Scene scene;
    // With the ruler background off, text is what remains to be counted as ink.
    Fixture fx({}, [](SpectrumView& v) { (void)SetProperty<SP::ShowRulerBackground>(v, false); });
    auto root = scene.window->GetRootView();
    // Flex layout is switched off so that the frame of 200 by 160 set next is the one the rulers
    // are laid out in.
    root->SetFlexEnabled(false);
    root->AddChild(fx.view);
    fx.view->SetFrame(View::Rect(0, 0, 200, 160));
    scene.frame.LayoutGlassViewsIfNeeded();
    RulerView& mag = *fx.view->GetMagRuler();
    ASSERT_EQ(mag.GetFrame().size.height, 160.0f);
    ASSERT_EQ(fx.view->GetFreqRuler()->GetFrame().size.height, 25.0f);

    // Text pixels the magnitude ruler alone draws in the view's bottom 25 rows.
    const auto inkInBottomRow = [&] {
        UI::BaseMemoryDrawContext target{String("mag ruler")};
        target.Resize({200, 160}, 1.0f);
        UI::DrawWindow(target, mag.GetBackingView());
        const auto surface = target.GetBuffer();
        int ink = 0;
        // The frequency ruler is 25 high, so its row covers y from 160 - 25 = 135 to 159. A pixel
        // counts as ink when its alpha is not 0.
        for (int y = 135; y < 160; ++y)
            for (int x = 0; x < 45; ++x)
                ink += (surface->bits[y * surface->stride + x] >> 24) != 0;
        return ink;
    };
    // The margin equals the ruler's height while it is shown at the bottom, and is 0 when it sits
    // on top or is hidden. The last case repeats the first to show that the margin comes back
    // after having been 0.
    const struct {
        FreqRulerPositionType position;
        bool shown;
        float margin;
    } cases[] = {
        {FreqRulerPositionType::Bottom, true, 25.0f},
        {FreqRulerPositionType::Top, true, 0.0f},
        {FreqRulerPositionType::Bottom, false, 0.0f},
        {FreqRulerPositionType::Bottom, true, 25.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.position)) + (c.shown ? " shown" : " hidden"));
        (void)SetProperty<SP::FreqRulerPosition>(*fx.view, c.position);
        (void)SetProperty<SP::ShowFreqRuler>(*fx.view, c.shown);
        scene.frame.LayoutGlassViewsIfNeeded();
        EXPECT_EQ(mag.GetPropertyValue<RP::YBottomExclusionMargin>(), c.margin);
        // The second branch guards the first: the label does leave ink when the row is free, so an
        // empty row means it was left out and not that drawing failed.
        if (c.margin > 0)
            EXPECT_EQ(inkInBottomRow(), 0);
        else
            EXPECT_GT(inkInBottomRow(), 20);
    }
    // A new attachment keeps it.
    fx.view->RemoveFromParent();
    root->AddChild(fx.view);
    // Attaching sets the rulers up again, which must not reset the margin to 0 while the frequency
    // ruler is still shown at the bottom.
    EXPECT_EQ(mag.GetPropertyValue<RP::YBottomExclusionMargin>(), 25.0f);
    fx.view->RemoveFromParent();
}

// Every write asks for a redraw; all but the two display-only ones also mark the parent for layout.
TEST(SpectrumView, WritesRedrawAndAskForLayout)
{
    Fixture fx;
    auto parent = View::Make<View>(View::Rect(0, 0, 200, 200));
    parent->AddChild(fx.view);
    // Adding the child marks both for layout. Both are laid out first and checked, so a mark found
    // later comes from the property write.
    parent->LayoutIfNeeded();
    fx.view->LayoutIfNeeded();
    ASSERT_FALSE(parent->NeedsLayout());
    ASSERT_FALSE(fx.view->NeedsLayout());
    (void)SetProperty<SP::GridLineWidth>(*fx.view, 3.0f);
    EXPECT_FALSE(parent->NeedsLayout());
    EXPECT_FALSE(fx.view->NeedsLayout());
    (void)SetProperty<SP::TiltSlopeDbOctave>(*fx.view, 1.0f);
    // These two writes change just how something is drawn, not where it goes, so neither the view
    // nor its parent has to be laid out again.
    EXPECT_FALSE(parent->NeedsLayout());
    // The same value again runs the hook again.
    (void)SetProperty<SP::FrequencyTicks>(*fx.view, SP::DefaultFrequencyTicks());
    EXPECT_TRUE(parent->NeedsLayout());
    // The view is marked along with its parent: the parent may have to place it anew, and the view
    // its own children.
    EXPECT_TRUE(fx.view->NeedsLayout());
}

} // namespace
} // namespace SpectrumViewTest
