#include "controller/ParamMemory.h"
#include "controller/PersistentParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PersistentParamTests {

using namespace Controller;
using XqCore::Private::String;

namespace {

// Records every announcement of a parameter in order, as text.
template <class P> class Announcements {
public:
    explicit Announcements(P& param)
    {
        using T = typename P::ValueType;
        param.GetValueChangedSignal().Connect(m_tracker,
                                              [this](const T& v) { log.push_back("value " + Text(v)); });
        param.GetValueRangeChangedSignal().Connect(m_tracker, [this](const value_range<T>& r) {
            log.push_back("range " + Text(r.min) + ".." + Text(r.max));
        });
        param.GetDefaultValueChangedSignal().Connect(m_tracker,
                                                     [this](T v) { log.push_back("default " + Text(v)); });
    }
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    std::vector<std::string> log;

private:
    template <class T> static std::string Text(T v)
    {
        if constexpr (std::is_same_v<T, float>) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
            return text;
        } else {
            return std::to_string(v);
        }
    }
    Trackable m_tracker;
};

using Log = std::vector<std::string>;

// A float parameter that counts the gestures it sees.
class GestureCounter : public FloatParamMemory {
public:
    GestureCounter(float value) : FloatParamMemory(value, {0.0f, 1.0f}) {}
    int begins = 0;
    int ends = 0;

protected:
    void BeginGesture() override { ++begins; }
    void EndGesture() override { ++ends; }
};

} // namespace

TEST(PersistentParam, RebindingAnnouncesTheRangeBeforeTheValueAndTheValueOnce)
{
    FloatParamMemory a(0.25f, {0.0f, 1.0f});
    FloatParamMemory b(0.75f, {0.0f, 2.0f});
    PersistentFloatParam wrapper(&a);
    Announcements<PersistentFloatParam> heard(wrapper);

    wrapper.setParam(&b);
    EXPECT_EQ(heard.Take(), (Log{"range 0..2", "value 0.75"}));
    EXPECT_EQ(wrapper.GetValue(), 0.75f);

    // Same value and range: only the connections are renewed.
    FloatParamMemory c(0.75f, {0.0f, 2.0f});
    wrapper.setParam(&c);
    EXPECT_EQ(heard.Take(), Log{});

    // Both ranges empty: no range announcement although the minima differ.
    FloatParamMemory emptyA(0.75f, {3.0f, 2.0f});
    FloatParamMemory emptyB(0.75f, {5.0f, 1.0f});
    wrapper.setParam(&emptyA);
    EXPECT_EQ(heard.Take(), (Log{"range 3..2"}));
    wrapper.setParam(&emptyB);
    EXPECT_EQ(heard.Take(), Log{});

    // A change made directly on the bound parameter is announced through the wrapper, once.
    wrapper.setParam(&b);
    heard.Take();
    b.SetValue(1.5f);
    EXPECT_EQ(heard.Take(), (Log{"value 1.5"}));
    a.SetValue(0.5f); // no longer bound
    EXPECT_EQ(heard.Take(), Log{});

    // The range of the bound parameter follows it.
    b.SetValueRange({0.0f, 4.0f});
    EXPECT_EQ(heard.Take(), (Log{"range 0..4"}));
    EXPECT_EQ(wrapper.GetValueRange().max, 4.0f);
}

TEST(PersistentParam, EnumerationAndBoolRebinding)
{
    EnumParamMemory first(1, std::vector<String>{"A", "B", "C"});
    EnumParamMemory second(3, std::vector<String>{"A", "B", "C", "D", "E"});
    PersistentEnumParam choice(&first);
    Announcements<PersistentEnumParam> heard(choice);
    choice.setParam(&second);
    EXPECT_EQ(heard.Take(), (Log{"range 0..4", "value 3"}));
    EXPECT_EQ(choice.GetValueName(3), String("D"));

    // The bool form announces the default again on every binding and keeps its own range.
    BoolParamMemory on(true);
    BoolParamMemory alsoOn(true);
    PersistentBoolParam flag(&on);
    Announcements<PersistentBoolParam> flagHeard(flag);
    flag.setParam(&alsoOn);
    EXPECT_EQ(flagHeard.Take(), (Log{"default 1"}));
    BoolParamMemory off(false);
    flag.setParam(&off);
    EXPECT_EQ(flagHeard.Take(), (Log{"value 0", "default 0"}));
}

TEST(PersistentParam, UnbindingReturnsToTheOwnedParameter)
{
    // Float: the owned parameter's value from before the binding.
    PersistentFloatParam gain(0.5f, {0.0f, 1.0f}, "dB");
    EXPECT_EQ(gain.GetUnit(), String("dB"));
    gain.SetValue(0.25f);
    FloatParamMemory outside(0.75f, {0.0f, 1.0f}, "%");
    gain.setParam(&outside);
    EXPECT_EQ(gain.GetUnit(), String("%"));
    gain.SetValue(0.875f);
    EXPECT_EQ(outside.GetValue(), 0.875f);
    gain.setParam(nullptr);
    EXPECT_EQ(gain.GetValue(), 0.25f);
    EXPECT_EQ(gain.GetUnit(), String("dB"));

    // Bool: the outside parameter's current value, every time.
    PersistentBoolParam flag(false);
    BoolParamMemory outsideFlag(true);
    flag.setParam(&outsideFlag);
    flag.setParam(nullptr);
    EXPECT_TRUE(flag.GetValue());
    flag.setParam(&outsideFlag);
    outsideFlag.SetValue(false);
    flag.setParam(nullptr);
    EXPECT_FALSE(flag.GetValue());

    // A wrapper made unbound creates its memory parameter from the one it followed.
    EnumParamMemory module(2, value_range<unsigned int>{1, 3}, std::vector<String>{"Low", "Mid", "High"});
    module.SetDefaultValue(3);
    PersistentEnumParam mode(&module);
    Announcements<PersistentEnumParam> heard(mode);
    mode.setParam(nullptr);
    EXPECT_EQ(heard.Take(), (Log{"range 1..3", "default 3"}));
    EXPECT_EQ(mode.GetValue(), 2u);
    EXPECT_EQ(mode.GetValueName(2), String("Mid"));
    mode.SetValue(1);
    EXPECT_EQ(module.GetValue(), 2u);
}

TEST(PersistentParam, DestroyedOutsideParametersFallBack)
{
    // Built by binding: fresh memory parameters with fixed defaults.
    auto source = std::make_unique<FloatParamMemory>(0.75f, value_range<float>{0.0f, 2.0f});
    PersistentFloatParam gain(source.get());
    Announcements<PersistentFloatParam> heard(gain);
    source.reset();
    EXPECT_EQ(heard.Take(), (Log{"default 0", "range 0..1", "value 0"}));
    EXPECT_EQ(gain.GetValue(), 0.0f);
    gain.SetValue(0.5f);
    EXPECT_EQ(gain.GetValue(), 0.5f);

    auto sourceFlag = std::make_unique<BoolParamMemory>(false);
    PersistentBoolParam flag(sourceFlag.get());
    sourceFlag.reset();
    EXPECT_TRUE(flag.GetValue());

    auto sourceMode = std::make_unique<EnumParamMemory>(2, std::vector<String>{"A", "B", "C"});
    PersistentEnumParam mode(sourceMode.get());
    sourceMode.reset();
    EXPECT_EQ(mode.GetValue(), 0u);
    EXPECT_TRUE(mode.GetValueRange().IsEmpty());
    EXPECT_EQ(mode.GetValueName(0), String());

    // Built from values: back to the owned parameter, which kept its value.
    PersistentFloatParam owned(0.5f, {0.0f, 1.0f});
    auto outside = std::make_unique<FloatParamMemory>(0.5f, value_range<float>{0.0f, 1.0f});
    owned.setParam(outside.get());
    outside->SetValue(0.125f);
    outside.reset();
    EXPECT_EQ(owned.GetValue(), 0.5f);

    // A wrapper destroyed before its outside parameter leaves it untouched.
    FloatParamMemory survivor(0.5f, {0.0f, 1.0f});
    std::make_unique<PersistentFloatParam>(&survivor).reset();
    survivor.SetValue(0.25f);
    EXPECT_EQ(survivor.GetValue(), 0.25f);
}

TEST(PersistentParam, GesturesStayOnTheParameterTheyWereOpenedOn)
{
    GestureCounter first(0.0f);
    GestureCounter second(0.0f);
    PersistentFloatParam wrapper(&first);

    wrapper.SetValue(0.5f);
    EXPECT_EQ(first.begins, 1);
    EXPECT_EQ(first.ends, 1);
    EXPECT_EQ(first.GetValue(), 0.5f);

    auto drag = wrapper.Grab();
    EXPECT_TRUE(first.IsGestureOpen());
    wrapper.setParam(&second);
    wrapper.SetValue(0.75f);
    EXPECT_TRUE(first.IsGestureOpen());
    EXPECT_EQ(second.begins, 1);
    EXPECT_EQ(second.ends, 1);
    EXPECT_EQ(second.GetValue(), 0.75f);
    drag.reset();
    EXPECT_FALSE(first.IsGestureOpen());
    EXPECT_EQ(first.begins, 2);
    EXPECT_EQ(first.ends, 2);

    // A gesture whose parameter is destroyed meanwhile ends without touching it.
    auto doomed = std::make_unique<GestureCounter>(0.0f);
    wrapper.setParam(doomed.get());
    auto held = wrapper.Grab();
    doomed.reset();
    held.reset();
    EXPECT_EQ(wrapper.GetValue(), 0.0f);
}

TEST(PersistentParam, ResetAndUnitFollowTheBoundParameter)
{
    FloatParamMemory inner(1.0f, {0.0f, 2.0f});
    inner.SetDefaultValue(3.0f);
    PersistentFloatParam wrapper(&inner);
    wrapper.ResetToDefault();
    EXPECT_EQ(inner.GetValue(), 2.0f);
    EXPECT_EQ(wrapper.GetDefaultValue(), 3.0f);

    // A subclass that replaces the unit answers with its own.
    struct OutputGain : PersistentFloatParam {
        using PersistentFloatParam::PersistentFloatParam;
        String GetUnit() const override { return "dB"; }
    } output(&inner);
    EXPECT_EQ(output.GetUnit(), String("dB"));
    EXPECT_EQ(output.GetValue(), 2.0f);
}

} // namespace PersistentParamTests
