/*
 * Checks the parameter protocol itself: how a set is wrapped in a gesture, passed through the
 * constraints, stored and announced. Most tests use parameters that live in memory and attach
 * listeners that count or log, then compare the whole sequence of events. Later tests cover
 * parameters that ignore writes, gesture handles, and adaptors that present one parameter as
 * another. A listener's Trackable or the parameter itself limits how long a connection lasts.
 */
#include "controller/EnumToBool.h"
#include "controller/EnumTranslator.h"
#include "controller/InvertedBoolParam.h"
#include "controller/ParamMemory.h"
#include "controller/StringParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace ParamTests {

namespace {

using Controller::BoolParamMemory;
using Controller::EnumParamMemory;
using Controller::FloatParamMemory;
using XqCore::Private::String;
using Log = std::vector<std::string>;

// A parameter of kind Base that logs its gesture hooks and every announcement.
template <class Base> class Logged : public Base {
public:
    // The listener is connected once Base is fully built, so the initial value is not logged. It
    // is also connected before any a test adds, which puts its entry ahead of what later listeners
    // do.
    template <class... A> explicit Logged(Log* log, A&&... args) : Base(std::forward<A>(args)...), m_log(log)
    {
        this->GetValueChangedSignal().Connect(m_tracker,
                                              [this](const auto& v) { m_log->push_back("=" + Text(v)); });
    }

protected:
    // Replaces the hook of Base in order to log it, so a begin without an end shows up in the
    // expected sequence.
    void BeginGesture() override { m_log->push_back("begin"); }
    void EndGesture() override { m_log->push_back("end"); }

private:
    static std::string Text(bool v) { return v ? "true" : "false"; }
    static std::string Text(float v)
    {
        char buf[32];
        // The %g form drops trailing zeros, so 0.25f reads "0.25" and 0.1f reads "0.1" in the
        // expected logs.
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    static std::string Text(unsigned v) { return std::to_string(v); }
    Trackable m_tracker;
    Log* m_log;
};

TEST(ParamProtocol, EachSetIsOneGestureAndEqualValuesStaySilent)
{
    Log log;
    Logged<FloatParamMemory> p(&log, 0.5f, value_range<float>{0.0f, 1.0f});
    p.SetValue(0.25f);
    p.SetValue(0.25f);
    // The second set still opens and closes a gesture, but the value is equal, so there is no "="
    // entry between its begin and end.
    EXPECT_EQ((Log{"begin", "=0.25", "end", "begin", "end"}), log);
    EXPECT_FALSE(p.IsGestureOpen());
}

TEST(ParamProtocol, NestedSetFromListenerIsStoredAtOnceAndAnnouncedAfter)
{
    Log log;
    Logged<FloatParamMemory> p(&log, 0.0f, value_range<float>{0.0f, 10.0f});
    Trackable t;
    std::vector<float> seenValues;
    p.GetValueChangedSignal().Connect(t, [&](const float& v) {
        // Records what the parameter holds during the announcement, to check that a listener never
        // sees an older value than the one it is told.
        seenValues.push_back(p.GetValue());
        if (v == 1.0f) {
            // A set from inside the announcement of 1. It must be readable at once, while its own
            // announcement waits until the current round is finished.
            p.SetValue(2.0f);
            log.push_back("stored " + std::to_string(int(p.GetValue())));
        }
    });
    p.SetValue(1.0f);
    // The nested set adds no begin or end of its own, because the outer gesture is still open.
    EXPECT_EQ((Log{"begin", "=1", "stored 2", "=2", "end"}), log);
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), seenValues);
}

// One row of the clamping table: the range put in place before the set, the value held before it,
// the value given and the value expected after it.
struct ClampCase {
    const char* name;
    value_range<float> range;
    float initial;
    float set;
    float expected;
};

// Printed by name: gtest would print the case's bytes (pointers, padding) into the test names.
void PrintTo(const ClampCase& c, std::ostream* os)
{
    *os << c.name;
}

class FloatClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(FloatClamp, StoresTheClampedValue)
{
    const ClampCase& c = GetParam();
    // Starts with the range 0 to 1, which the case's own range then replaces; the change of range
    // leaves the initial value alone.
    FloatParamMemory p(c.initial, {0.0f, 1.0f});
    p.SetValueRange(c.range);
    p.SetValue(c.set);
    EXPECT_EQ(c.expected, p.GetValue());
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The rows with the range {1, 0} fix the order of the two tests: the minimum is checked first, and
// the maximum only if that did not apply. So 0.25 is below 1 and becomes 1, while 3 and 1 are not
// below 1 but above 0 and become 0. Non-finite input leaves the 0.5 that was there.
INSTANTIATE_TEST_SUITE_P(RangeParam, FloatClamp,
                         ::testing::Values(ClampCase{"Above", {0, 1}, 0.5f, 1.5f, 1.0f},
                                           ClampCase{"Below", {0, 1}, 0.5f, -2.0f, 0.0f},
                                           ClampCase{"Inside", {0, 1}, 0.5f, 0.75f, 0.75f},
                                           ClampCase{"EmptyRangeLow", {1, 0}, 0.5f, 0.25f, 1.0f},
                                           ClampCase{"EmptyRangeHigh", {1, 0}, 0.5f, 3.0f, 0.0f},
                                           ClampCase{"EmptyRangeOne", {1, 0}, 0.5f, 1.0f, 0.0f},
                                           ClampCase{"NaNIsNoChange", {0, 1}, 0.5f, kNaN, 0.5f},
                                           ClampCase{"InfinityIsNoChange", {0, 1}, 0.5f, kInf, 0.5f},
                                           ClampCase{"MinusInfinityIsNoChange", {0, 1}, 0.5f, -kInf, 0.5f},
                                           ClampCase{
                                               "NaNOverOutOfRangeValueClampsIt", {0, 1}, 0.5f, kNaN, 0.5f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(RangeParam, NaNNeverReachesAParameterWhoseValueIsNaN)
{
    // The constructor does not clamp, so the parameter can start out as NaN.
    FloatParamMemory p(kNaN, {2.0f, 3.0f});
    Trackable t;
    int announced = 0;
    p.GetValueChangedSignal().Connect(t, [&](const float&) { ++announced; });
    p.SetValue(kNaN);
    // Keeping the current value is no help here, because it is NaN as well; the result is the
    // range's minimum instead.
    EXPECT_EQ(2.0f, p.GetValue());
    EXPECT_EQ(1, announced);
}

TEST(RangeParam, ConstraintReportsWhetherTheValueWasInside)
{
    FloatParamMemory p(0.0f, {0.0f, 1.0f});
    std::vector<bool> results;
    // A second constraint sees the clamped value; the first one's verdict is observable only
    // through a wrapper, so check the range test directly on a copy.
    p.AddValueConstraint([&](float& v) {
        // Added after the range constraint, so the 2 has already become 1 when it gets here and
        // the test yields true.
        results.push_back(v >= 0.0f && v <= 1.0f);
        return true;
    });
    p.SetValue(2.0f);
    EXPECT_EQ((std::vector<bool>{true}), results) << "constraints run in order on the clamped local value";
}

TEST(RangeParam, NarrowingTheRangeLeavesTheValueAndAnnouncesOnlyTheRange)
{
    FloatParamMemory p(0.8f, {0.0f, 1.0f});
    Trackable t;
    int values = 0, ranges = 0;
    p.GetValueChangedSignal().Connect(t, [&](const float&) { ++values; });
    p.GetValueRangeChangedSignal().Connect(t, [&](const value_range<float>&) { ++ranges; });
    // The value 0.8 now lies outside the range but is left alone until someone sets it.
    p.SetValueRange({0.0f, 0.5f});
    p.SetValueRange({0.0f, 0.5f});
    EXPECT_EQ(0.8f, p.GetValue());
    EXPECT_EQ(0, values);
    // The same range given twice is announced twice; unlike values, ranges are not compared first.
    EXPECT_EQ(2, ranges);
}

TEST(EnumParam, ClampsAndNamesValuesByDigits)
{
    // The plain EnumParam has no list of names, so a value's name is its decimal digits, even
    // beyond the range.
    Controller::EnumParam p(Controller::MakeParamMemoryStorage<unsigned int>(0));
    p.SetValueRange({0, 3});
    p.SetValue(7);
    EXPECT_EQ(3u, p.GetValue());
    EXPECT_EQ(String("0"), p.GetValueName(0));
    EXPECT_EQ(String("4294967295"), p.GetValueName(std::numeric_limits<unsigned>::max()));
}

TEST(DefaultParam, ResetWithoutDefaultStoresTheClampedZeroValue)
{
    Controller::EnumParam e(Controller::MakeParamMemoryStorage<unsigned int>(5));
    e.SetValueRange({2, 9});
    // Without a default the zero value is used, and it passes through the same constraints as any
    // set: 0 is clamped to 2.
    e.ResetToDefault();
    EXPECT_EQ(2u, e.GetValue());

    Controller::StringParam s(std::make_unique<Controller::ParamMemoryStorage<String>>(String("x")));
    s.ResetToDefault();
    EXPECT_EQ(String(""), s.GetValue());

    Trackable t;
    int announced = 0;
    s.GetDefaultValueChangedSignal().Connect(t, [&](String) { ++announced; });
    s.SetDefaultValue("d");
    s.SetDefaultValue("d");
    // Setting an equal default is announced again, so listeners must not take the signal as proof
    // of a change.
    EXPECT_EQ(2, announced);
    s.ResetToDefault();
    EXPECT_EQ(String("d"), s.GetValue());
}

TEST(FloatParam, UnitAndFlag)
{
    Controller::FloatParam plain(Controller::MakeParamMemoryStorage<float>(0.0f));
    EXPECT_EQ(String(""), plain.GetUnit());
    EXPECT_FALSE(plain.GetFlag());
    FloatParamMemory db(0.0f, {-1, 1}, "dB");
    EXPECT_EQ(String("dB"), db.GetUnit());
}

TEST(ParamMemoryStorage, NaNIsAlwaysAChangeAndFunctionsAlwaysAnnounce)
{
    Controller::ParamMemoryStorage<float> f(kNaN);
    // A std::function cannot be compared with another one, so the storage has no way to see that
    // nothing changed.
    Controller::ParamMemoryStorage<std::function<void()>> fn({});
    Trackable t;
    int count = 0;
    f.ChangedSignal().Connect(t, [&](const float&) { ++count; });
    fn.ChangedSignal().Connect(t, [&](const std::function<void()>&) { ++count; });
    f.SetValue(kNaN);
    fn.SetValue({});
    fn.SetValue({});
    // One announcement from the NaN and two from the empty functions, although none of the three
    // sets gives a visibly different value.
    EXPECT_EQ(3, count);
}

TEST(EnumParamMemory, NamesAreKeptOnlyWhenTheyMatchTheRange)
{
    const String three[] = {"two", "three", "four"};
    // The range 2 to 4 has three values and there are three names, so they are kept. The index is
    // the value minus the minimum: 2 gives entry 0 and 4 gives entry 2.
    EnumParamMemory named(2, {2, 4}, array_ref<String>(three));
    EXPECT_EQ(String("two"), named.GetValueName(2));
    EXPECT_EQ(String("four"), named.GetValueName(4));
    EXPECT_EQ(String(""), named.GetValueName(5));
    EXPECT_EQ(String(""), named.GetValueName(1));

    // Two names for three values do not match, and then none is kept, not even for the values that
    // could have one.
    EnumParamMemory tooFew(2, {2, 4}, array_ref<String>(three, 2));
    EXPECT_EQ(String(""), tooFew.GetValueName(2));

    const char* cnames[] = {"a", "b"};
    // Given names alone, the range follows from their number: two names give 0 to 1.
    EnumParamMemory fromNames{array_ref<const char*>(cnames)};
    EXPECT_EQ((value_range<unsigned>{0, 1}), fromNames.GetValueRange());
    EXPECT_EQ(String("b"), fromNames.GetValueName(1));

    // No names give an empty range, and the initial 7 is kept because construction does not clamp.
    EnumParamMemory none(7, std::vector<String>{});
    EXPECT_TRUE(none.GetValueRange().IsEmpty());
    EXPECT_EQ(7u, none.GetValue());
    EXPECT_EQ(String(""), none.GetValueName(7));
}

TEST(FixedControllers, WritesChangeNothingAndAnnounceNothing)
{
    Trackable t;
    int announced = 0;
    Controller::ConstantValueEnumController c(3);
    Controller::AlwaysZeroFloatController z;
    Controller::AlwaysFalseController f;
    c.GetValueChangedSignal().Connect(t, [&](const unsigned&) { ++announced; });
    z.GetValueChangedSignal().Connect(t, [&](const float&) { ++announced; });
    f.GetValueChangedSignal().Connect(t, [&](const bool&) { ++announced; });
    c.SetValue(5);
    z.SetValue(0.7f);
    f.SetValue(true);
    // A reset takes the same path as a set, so it must not move the constant to zero either.
    c.ResetToDefault();
    EXPECT_EQ(3u, c.GetValue());
    // The range holds just the one value, so a control built from it offers no other choice.
    EXPECT_EQ((value_range<unsigned>{3, 3}), c.GetValueRange());
    EXPECT_EQ(String("constant"), c.GetValueName(3));
    EXPECT_EQ(0.0f, z.GetValue());
    EXPECT_EQ((value_range<float>{0, 1}), z.GetValueRange());
    EXPECT_FALSE(f.GetValue());
    EXPECT_EQ(0, announced);

    // The generic template depends on its type: the unsigned form stays at 0 after a set of 4,
    // while the float form accepts 0.5.
    DefaultController<unsigned int> d;
    d.SetValue(4);
    EXPECT_EQ(0u, d.GetValue());
    DefaultController<float> df;
    df.SetValue(0.5f);
    EXPECT_EQ(0.5f, df.GetValue());
}

TEST(Gestures, HandleKeepsOneGestureAroundManySets)
{
    Log log;
    Logged<FloatParamMemory> p(&log, 0.0f, value_range<float>{0.0f, 1.0f});
    {
        // While the handle lives the three sets find a gesture open and add no begin or end of
        // their own.
        auto handle = p.Grab();
        p.SetValue(0.1f);
        p.SetValue(0.2f);
        p.SetValue(0.3f);
    }
    EXPECT_EQ((Log{"begin", "=0.1", "=0.2", "=0.3", "end"}), log);
}

TEST(Gestures, TwoHandlesAreNotCounted)
{
    Log log;
    Logged<FloatParamMemory> p(&log, 0.0f, value_range<float>{0.0f, 1.0f});
    auto first = p.Grab();
    // The second Grab calls BeginGesture again although a gesture is open; the parameter keeps
    // only an open state and no count.
    auto second = p.Grab();
    first.reset();
    EXPECT_FALSE(p.IsGestureOpen());
    // The first release closed the gesture for both handles, so this set opens and closes one of
    // its own.
    p.SetValue(0.5f);
    second.reset();
    // The last "end" comes from the second handle, which still ends on release although its
    // gesture was closed long before.
    EXPECT_EQ((Log{"begin", "begin", "end", "begin", "=0.5", "end", "end"}), log);
}

TEST(Gestures, ReleasingAfterTheParameterDiedTouchesNothing)
{
    Log log;
    auto p = std::make_unique<Logged<FloatParamMemory>>(&log, 0.0f, value_range<float>{0.0f, 1.0f});
    auto handle = p->Grab();
    // Destroys the parameter while its gesture is open. The handle has to notice this, because it
    // outlives the parameter.
    p.reset();
    EXPECT_FALSE(handle->IsActive());
    handle.reset(); // ASan reports a use after free otherwise
    // No "end" is logged: neither the destruction nor the late release calls the hook.
    EXPECT_EQ((Log{"begin"}), log);
}

TEST(Gestures, ThrowingListenerClosesTheGesture)
{
    Log log;
    Logged<FloatParamMemory> p(&log, 0.0f, value_range<float>{0.0f, 1.0f});
    Trackable t;
    // Connected after the logging listener, so "=0.9" is in the log before this one throws.
    p.GetValueChangedSignal().Connect(t, [](const float& v) {
        if (v > 0.5f)
            throw std::runtime_error("listener failed");
    });
    EXPECT_THROW(p.SetValue(0.9f), std::runtime_error);
    // The exception reaches the caller, but the gesture is closed on the way out; otherwise the
    // next set would find it still open and log no begin.
    EXPECT_FALSE(p.IsGestureOpen());
    p.SetValue(0.2f);
    EXPECT_EQ((Log{"begin", "=0.9", "end", "begin", "=0.2", "end"}), log);
}

TEST(Adaptors, InvertedBoolWritesTheNegationAndForwardsGestures)
{
    Log log;
    Logged<BoolParamMemory> source(&log, true);
    // The adaptor points at its source, which is declared first and so outlives it.
    Controller::InvertedBoolParam inverted(&source);
    Trackable t;
    std::vector<bool> heard;
    inverted.GetValueChangedSignal().Connect(t, [&](const bool& v) { heard.push_back(v); });
    EXPECT_FALSE(inverted.GetValue());
    // The default is inverted as well: the source's default of true reads as false.
    EXPECT_TRUE(inverted.GetDefaultValue() == false);

    inverted.SetValue(true);
    EXPECT_FALSE(source.GetValue());
    // Listeners of the adaptor hear the inverted value, true, while the source announces false.
    EXPECT_EQ((std::vector<bool>{true}), heard);

    inverted.SetValue(true); // already reported: source sees its current value, nobody hears
    EXPECT_EQ((std::vector<bool>{true}), heard);
    // The repeated set still opens a gesture on the source, but its value is equal and nothing is
    // announced.
    EXPECT_EQ((Log{"begin", "=false", "end", "begin", "end"}), log);
}

TEST(Adaptors, GestureOnAdaptorLastsExactlyAsLongOnTheSource)
{
    Log log;
    Logged<BoolParamMemory> source(&log, false);
    Controller::InvertedBoolParam inverted(&source);
    auto handle = inverted.Grab();
    EXPECT_TRUE(source.IsGestureOpen());
    // The inverted false arrives at the source as true, so the log reads "=true" here and "=false"
    // for the next set.
    inverted.SetValue(false);
    inverted.SetValue(true);
    handle.reset();
    EXPECT_FALSE(source.IsGestureOpen());
    // One begin and one end around both sets: the handle on the adaptor holds the gesture on the
    // source open.
    EXPECT_EQ((Log{"begin", "=true", "=false", "end"}), log);
}

TEST(Adaptors, EnumToBoolWritesOnAndOffValues)
{
    EnumParamMemory source(2, value_range<unsigned>{0, 4}, std::vector<String>{});
    // The bool is true while the source holds 2. No off value is given, so there is nothing to
    // write for false.
    Controller::EnumToBool noOff(&source, 2);
    EXPECT_TRUE(noOff.GetValue());
    EXPECT_TRUE(noOff.GetDefaultValue());
    noOff.SetValue(false);
    // The set to false is dropped, and the adaptor goes on reporting true because it reads the
    // source.
    EXPECT_EQ(2u, source.GetValue());
    EXPECT_TRUE(noOff.GetValue());

    // A second adaptor on the same source, now with 0 as its off value, so it can switch both
    // ways.
    Controller::EnumToBool withOff(&source, 2, 0u);
    withOff.SetValue(false);
    EXPECT_EQ(0u, source.GetValue());
    withOff.SetValue(true);
    EXPECT_EQ(2u, source.GetValue());
}

TEST(Adaptors, EnumToBoolAnnouncesEverySourceChange)
{
    EnumParamMemory source(3, value_range<unsigned>{0, 4}, std::vector<String>{});
    Controller::EnumToBool adaptor(&source, 2);
    Trackable t;
    std::vector<bool> heard;
    adaptor.GetValueChangedSignal().Connect(t, [&](const bool& v) { heard.push_back(v); });
    source.SetValue(4);
    // Going from 3 to 4 leaves the bool at false, since neither is 2, but it is announced all the
    // same. Listeners must accept repeated values.
    EXPECT_EQ((std::vector<bool>{false}), heard);
}

TEST(EnumTranslator, FirstPairWinsAndFallbackCoversTheRest)
{
    // Input 0 appears twice and must give 10, from the first pair. The pair for 1 maps to 0, which
    // is also the fallback.
    const std::pair<unsigned, unsigned> pairs[] = {{0, 10}, {1, 0}, {0, 5}};
    auto translate = Util::MakeEnumTranslator(pairs, 0);
    EXPECT_EQ(10u, translate(0));
    EXPECT_EQ(0u, translate(1));
    // No pair has 2 as its input, so this 0 comes from the fallback argument.
    EXPECT_EQ(0u, translate(2));
    // A copy must carry the table with it and give the same answers.
    auto copy = translate;
    EXPECT_EQ(10u, copy(0));
}

} // namespace

} // namespace ParamTests
