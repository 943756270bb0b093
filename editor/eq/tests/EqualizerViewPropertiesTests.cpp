/*
 * Follows the display's properties from their defaults and style sheet values to the views that
 * use them. Writes go through Glass::SetProperty on the EqualizerView, and the results are read
 * back from the spectrum view, the curve reporters, the composite curve and the nodes. Binding the
 * display comes first wherever those parts are checked. StyledProbe registers the same property
 * list on a plain view, so that did-set calls can be counted. The name tables of three
 * enumerations are checked at the end.
 */
#include "editor/eq/EqualizerView.h"

#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/StyleSheet.h"
#include "editor/eq/EQCurveViewReporterImpl.h"
#include "editor/rodedo/EQNode.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/EQCurveView.h"
#include "glass/plot/NodeView.h"
#include "glass/plot/SpectrumView.h"

#include "EQDisplayScene.h"

#include <gtest/gtest.h>

namespace EqualizerViewPropertiesTest {

using namespace EQDisplayTest;
using Glass::Color;
using XqCore::Private::String;
namespace EVP = UI::EqualizerViewProperties;
namespace SP = Glass::SpectrumProperties;
namespace NP = Rodedo::EQNodeProperties;

TEST(EqualizerViewPropertiesThreaded, AFreshDisplayHasTheDefaults)
{
    Display d;
    const UI::EqualizerView& v = *d.view;
    EXPECT_EQ(v.GetPropertyValue<EVP::SamplingRate>(), 44100.0f);
    EXPECT_EQ(v.GetPropertyValue<EVP::ChannelCount>(), 2);
    EXPECT_FALSE(v.GetPropertyValue<EVP::EnableHoverEffect>());
    EXPECT_TRUE(v.GetPropertyValue<EVP::ShowRulerBackground>());
    // The value is an optional, so this tests that it is empty, as does the next line.
    EXPECT_FALSE(v.GetPropertyValue<EVP::SpectrumDelegateKeyPath>());
    EXPECT_FALSE(v.GetPropertyValue<EVP::NodeSelectedTextColor>());
    EXPECT_EQ(v.GetPropertyValue<EVP::PreSpectrumLineColor>(), (Color{49 / 255.0f, 58 / 255.0f, 66 / 255.0f, 1.0f}));
    EXPECT_EQ(v.GetPropertyValue<EVP::PreSpectrumFillColor>(), (Color{49 / 255.0f, 58 / 255.0f, 66 / 255.0f, 0.3f}));
    EXPECT_EQ(v.GetPropertyValue<EVP::RulerFont>(),
              Glass::Typeface(Glass::FontResource{"UI/fonts/Roboto-Regular.ttf"}, 12.0f));
    EXPECT_FALSE(v.IsPointerInside());

    // Names and type names as layouts and style sheets know them, registered last tag first.
    const auto definitions = Glass::HasProperties<UI::EqualizerView, EVP::List>::MakeDefinitions(d.view.get());
    std::vector<std::string> names;
    for (const auto& definition : definitions) {
        names.push_back(definition->GetName() + "|" + definition->GetTypeName());
        EXPECT_TRUE(definition->GetDidSet()) << definition->GetName();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Show Ruler Background|Bool", "Ruler Font|Glass::Font",
                                               "Enable Hover Effect|Bool",
                                               "Node Selected Text Color|Optional: Glass::Color",
                                               "Pre Spectrum Fill Color|Glass::Color",
                                               "Pre Spectrum Line Color|Glass::Color", "Channel Count|Int",
                                               "Sampling Rate|Float", "Spectrum Delegate Key Path|Optional: std::string"}));
}

// The display's definitions registered on a holder with a style sheet: the sheet's value for the
// holder's class is the initial one, and no did-set action runs for it.
class StyledProbe : public Glass::View,
                    public Glass::HasPropertiesBase,
                    public Glass::HasProperties<StyledProbe, EVP::List> {
public:
    // Bases are constructed in the order they are declared, so the holder is handed over before
    // HasProperties registers the definitions on it.
    StyledProbe(MVTag tag, const Rect& frame, Util::PropertyHolder* holder)
        : View(tag, frame), HasPropertiesBase(holder), HasProperties(this)
    {
    }
    // A template on the tag, so one counter serves the whole property list.
    template <class Tag> void didSet(Tag) { ++runs; }
    // Static, because calls made while the probe is being constructed must be counted too, before
    // the test has an object to ask. The test therefore resets it before making the probe.
    static inline int runs = 0;
};

TEST(EqualizerViewPropertiesThreaded, AStyleSheetValueIsTheInitialOneWithoutADidSet)
{
    Util::PropertySerializer serializer;
    Glass::Private::GlobalPropertyData::RegisterAllTypes(serializer);
    auto sheet = std::make_shared<Util::StyleSheet>(&serializer);
    sheet->AddProperty("eq", "Sampling Rate", "Float", "48000");
    sheet->AddProperty("eq", "Show Ruler Background", "Bool", "false");
    Util::PropertyHolder holder;
    holder.SetStyleSheet(sheet);
    // The class has to be on the holder before the probe is made, since the sheet's values are
    // looked up as the initial ones. Setting it later would not test the same path.
    holder.SetValue(String("Class"), Util::ClassList("eq"));
    StyledProbe::runs = 0;
    auto probe = Glass::View::Make<StyledProbe>(Rect(0, 0, 10, 10), &holder);
    EXPECT_EQ(probe->GetPropertyValue<EVP::SamplingRate>(), 48000.0f);
    EXPECT_FALSE(probe->GetPropertyValue<EVP::ShowRulerBackground>());
    EXPECT_EQ(probe->GetPropertyValue<EVP::ChannelCount>(), 2);
    EXPECT_EQ(StyledProbe::runs, 0);
    // Shows that the did-set action is connected at all; without this the zero above would prove
    // little.
    EXPECT_TRUE(Glass::SetProperty<EVP::ChannelCount>(*probe, 1));
    EXPECT_EQ(StyledProbe::runs, 1);
}

TEST(EqualizerViewPropertiesThreaded, ChangesReachThePreSpectrumAndTheReporters)
{
    Display d(48000.0f, true, [](FeaturedEqualizer& c) { c.aux = true; });
    d.Bind();
    UI::EqualizerView& v = *d.view;
    Glass::SpectrumView& spectrum = *v.GetSpectrumView();
    EXPECT_EQ(spectrum.GetPropertyValue<SP::SamplingRate>(), 48000.0f) << "the controller's rate";
    // One channel after binding, so the write of 2 further down is a visible change.
    EXPECT_EQ(spectrum.GetPropertyValue<SP::ChannelCount>(), 1);

    // Each reporter's latency follows its own rate: 511 samples at 48 kHz, 1023 at 96 kHz.
    std::vector<Pellmar::EQCurveViewReporterImpl*> reporters;
    // Two sets with a main and an aux reporter each give four reporters; the aux ones exist
    // because the controller was set up with aux on.
    for (int set = 0; set < 2; ++set)
        for (const auto& r : {d.Set(set).mainReporter, d.Set(set).auxReporter}) {
            ASSERT_TRUE(r);
            reporters.push_back(r.get());
            EXPECT_EQ(r->GetDelaySamples(), 511.0f);
        }
    ASSERT_TRUE(Glass::SetProperty<EVP::SamplingRate>(v, 96000.0f));
    EXPECT_EQ(spectrum.GetPropertyValue<SP::SamplingRate>(), 96000.0f);
    // The pointers were taken before the rate changed, so the existing reporters themselves must
    // have been updated. The count goes from 512 - 1 to 1024 - 1 as the rate doubles.
    for (Pellmar::EQCurveViewReporterImpl* r : reporters)
        EXPECT_EQ(r->GetDelaySamples(), 1023.0f);

    ASSERT_TRUE(Glass::SetProperty<EVP::ChannelCount>(v, 2));
    EXPECT_EQ(spectrum.GetPropertyValue<SP::ChannelCount>(), 2);
    ASSERT_TRUE(Glass::SetProperty<EVP::SpectrumDelegateKeyPath>(v, std::string("meter.Spectrum")));
    EXPECT_EQ(spectrum.GetPropertyValue<SP::DelegateKeyPath>(), "meter.Spectrum");
    ASSERT_TRUE(Glass::SetProperty<EVP::SpectrumDelegateKeyPath>(v, std::nullopt));
    EXPECT_EQ(spectrum.GetPropertyValue<SP::DelegateKeyPath>(), "");

    // The pre colour replaces the first; the second stays or takes the default; no third.
    const Color a{0.1f, 0.2f, 0.3f, 1.0f}, b{0.4f, 0.5f, 0.6f, 1.0f}, c{0.7f, 0.8f, 0.9f, 1.0f}, e{1, 1, 1, 1};
    const Color lineDefault{0.3373f, 0.3765f, 0.4078f, 1.0f}, fillDefault{0.3373f, 0.3765f, 0.4078f, 0.15f};
    struct Case {
        std::vector<Color> before, afterLine, afterFill;
    };
    // With {a, b, e} the result is {c, b}: c takes the first place, b stays and e is dropped. With
    // {a} or an empty list the second place is filled from the defaults, which differ between line
    // and fill in alpha alone, 1 against 0.15.
    const Case cases[] = {
        {{a, b}, {c, b}, {c, b}},
        {{a}, {c, lineDefault}, {c, fillDefault}},
        {{a, b, e}, {c, b}, {c, b}},
        {{}, {c, lineDefault}, {c, fillDefault}},
    };
    // The display is given the same colour c in each case. From the second case on its own
    // property does not change, yet the spectrum's list, reset to before, must still be rewritten.
    for (const Case& k : cases) {
        ASSERT_TRUE(Glass::SetProperty<SP::SpectraLineColors>(spectrum, k.before));
        ASSERT_TRUE(Glass::SetProperty<SP::SpectraFillColors>(spectrum, k.before));
        ASSERT_TRUE(Glass::SetProperty<EVP::PreSpectrumLineColor>(v, c));
        ASSERT_TRUE(Glass::SetProperty<EVP::PreSpectrumFillColor>(v, c));
        EXPECT_EQ(spectrum.GetPropertyValue<SP::SpectraLineColors>(), k.afterLine) << k.before.size();
        EXPECT_EQ(spectrum.GetPropertyValue<SP::SpectraFillColors>(), k.afterFill) << k.before.size();
    }

    // Every change relays out and redraws the display, a property without a handler too, the
    // same value again included.
    for (int round = 0; round < 2; ++round)
        for (const auto& set : {std::function<bool()>([&] { return Glass::SetProperty<EVP::RulerFont>(v, UI::MakeDefaultTypeface(9.0f)); }),
                                std::function<bool()>([&] { return Glass::SetProperty<EVP::ShowRulerBackground>(v, true); }),
                                std::function<bool()>([&] { return Glass::SetProperty<EVP::NodeSelectedTextColor>(v, std::nullopt); })}) {
            // Starts from a laid-out view without dirty rectangles, so that what is found
            // afterwards comes from the one write.
            d.Layout();
            d.scene.frame.ClearDirtyRects();
            ASSERT_FALSE(v.NeedsLayout());
            // Showing the ruler background and the empty text colour are already the defaults, so
            // these two repeat the value in force even in the first round; the font does so in the
            // second.
            ASSERT_TRUE(set());
            EXPECT_TRUE(v.NeedsLayout());
            EXPECT_FALSE(d.scene.frame.GetDirtyRects().empty());
        }
    // A value of another type changes nothing.
    EXPECT_FALSE(v.GetPropertyHolder()->SetValue<double>(String("Sampling Rate"), 22050.0));
    // The property is a Float, so the double is refused and the 96000 set earlier stays.
    EXPECT_EQ(spectrum.GetPropertyValue<SP::SamplingRate>(), 96000.0f);
}

// Outside the display with the hover effect on, curves, nodes and spectrum dim to 0.3; entering
// restores them; with the effect off pointer moves change nothing, and switching it off keeps what
// is in force.
TEST(EqualizerViewPropertiesThreaded, TheHoverEffectDimsTheContentWhileThePointerIsOutside)
{
    Display d;
    Configure(d.Bands(), {{0, 300.0f, 4.0f, 1.0f}, {0, 3000.0f, -4.0f, 1.0f}});
    // An alpha of 0.8 tells scaling from replacing: a dimmed node must have 0.8 * 0.3 = 0.24, not
    // 0.3.
    d.view->SetBandColorFunction([](int band) { return Color{0.2f, 0.4f, 0.6f * static_cast<float>(band + 1) / 2, 0.8f}; });
    d.Bind();
    UI::EqualizerView& v = *d.view;
    const auto compositeAlpha = [&] {
        return d.Set(0).mainCurveView->GetCompositeCurve()->GetPropertyValue<Glass::CurveViewProperties::LineColor>().alpha;
    };
    Glass::Event event;
    v.MouseEntered(event);
    v.MouseExited(event);
    EXPECT_FLOAT_EQ(compositeAlpha(), 1.0f) << "the effect is off";

    ASSERT_TRUE(Glass::SetProperty<EVP::EnableHoverEffect>(v, true));
    // The pointer is already outside, so switching the effect on dims at once, without waiting for
    // a pointer event.
    EXPECT_FLOAT_EQ(compositeAlpha(), 0.3f);
    for (const auto& view : d.Set(0).nodeView->GetNodes()) {
        auto* node = dynamic_cast<Rodedo::EQNode*>(view.get());
        EXPECT_FLOAT_EQ(node->GetPropertyValue<NP::EnabledColor>().alpha, 0.8f * 0.3f);
        EXPECT_EQ(node->GetPropertyValue<NP::DisabledColor>(), (Color{0.6471f, 0.6745f, 0.6980f, 0.3f}));
    }
    // A second entry applies nothing more; an exit without an entry nothing at all.
    v.MouseEntered(event);
    EXPECT_FLOAT_EQ(compositeAlpha(), 1.0f);
    EXPECT_TRUE(v.IsPointerInside());
    (void)Glass::SetProperty<Glass::CurveViewProperties::LineColor>(*d.Set(0).mainCurveView->GetCompositeCurve(),
                                                                    Color{0.75f, 0.75f, 0.75f, 0.5f});
    v.MouseEntered(event);
    // The 0.5 was put on the curve by hand as a marker. A second entry that applied the colours
    // again would bring it back to 1.
    EXPECT_FLOAT_EQ(compositeAlpha(), 0.5f);
    v.MouseExited(event);
    // Dimming starts from the full colour and not from the one on the curve, otherwise 0.5 would
    // give 0.15.
    EXPECT_FLOAT_EQ(compositeAlpha(), 0.3f);
    v.MouseExited(event);
    EXPECT_FLOAT_EQ(compositeAlpha(), 0.3f);

    ASSERT_TRUE(Glass::SetProperty<EVP::EnableHoverEffect>(v, false));
    EXPECT_FLOAT_EQ(compositeAlpha(), 0.3f);
    v.MouseEntered(event);
    // With the effect on, this entry would have restored 1.
    EXPECT_FLOAT_EQ(compositeAlpha(), 0.3f);
}

} // namespace EqualizerViewPropertiesTest

#include "editor/eq/EQDisplayEnumerations.h"

namespace EqualizerViewPropertiesTest {

template <class E> std::string Names()
{
    std::string text;
    // A comma follows each name, the last one too, so an empty or extra entry would change the
    // text.
    for (const char* name : XqCore::EnumNames<E>())
        text += std::string(name) + ",";
    return text;
}

TEST(EQDisplayEnumerations, TheThreeNameTables)
{
    EXPECT_EQ(Names<Rodedo::EQNodeButtonState>(), "Up,UpDisabled,Down,DownDisabled,Hidden,");
    EXPECT_EQ(Names<Rodedo::EQNodeAction>(), "BandSolo,SetToDefault,");
    EXPECT_EQ(Names<Rodedo::ShowHideState>(), "Show,Hide,");
    // The last enumerator's number ties the values to the table: Hidden is the fifth name, so
    // counting from 0 it must be 4. The next two lines do the same for tables of two.
    EXPECT_EQ(static_cast<int>(Rodedo::EQNodeButtonState::Hidden), 4);
    EXPECT_EQ(static_cast<int>(Rodedo::EQNodeAction::SetToDefault), 1);
    EXPECT_EQ(static_cast<int>(Rodedo::ShowHideState::Hide), 1);
}

} // namespace EqualizerViewPropertiesTest
