/*
 * Checks how key presses step a float or index parameter, and how the readout refresh turns a
 * value into label text and a position from 0 to 1. Events are built by hand and passed straight
 * to the stepper, so no window or event loop is needed. A stepper remembers the keys it accepted
 * until their release, which is why press and release have to go to the same object. Float steps
 * are taken on the scale's positions, while index steps are whole numbers.
 */
#include "glass/controls/ValueKeyStepper.h"

#include "controller/ParamMemory.h"
#include "glass/controls/EditText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ValueKeyStepperTests {

using namespace Glass;
using Private::ValueKeyStepper;

// A float parameter held in memory. The base constructor takes only storage and unit, so the range
// is set in the body.
class SteppedFloat : public Controller::FloatParam {
public:
    SteppedFloat(float value, value_range<float> range, std::string unit = {})
        : FloatParam(Controller::MakeParamMemoryStorage(value), XqCore::Private::String(std::move(unit)))
    {
        SetValueRange(range);
    }
};

// The unsigned counterpart, for steps between whole indices.
class SteppedIndex : public Controller::EnumParam {
public:
    SteppedIndex(unsigned int value, value_range<unsigned int> range)
        : EnumParam(Controller::MakeParamMemoryStorage(value))
    {
        SetValueRange(range);
    }
};

CompositeEvent<KeyboardEvent, ModifierEvent> Key(std::int32_t code, std::uint32_t modifiers = 0)
{
    return CompositeEvent<KeyboardEvent, ModifierEvent>(KeyboardEvent{code}, ModifierEvent{modifiers});
}

// Modifier masks, which can be joined with | for keys held together.
constexpr std::uint32_t kShift = KeyModifierBit(KeyModifier::SHIFT);
constexpr std::uint32_t kControl = KeyModifierBit(KeyModifier::CONTROL);
constexpr std::uint32_t kCommand = KeyModifierBit(KeyModifier::COMMAND);

TEST(ValueKeyStepper, FloatStepsMoveThePositionByPercentOfTheRange)
{
    // The step is 2.5 percent of the range. Shift multiplies it by ten and Control or Command
    // divides it by ten, so Shift with Control is a plain step again. Right with Shift moves 0.5
    // by 0.25 to 0.75, which is 100 to 150 in value. Codes 33 and 34 are coarse without Shift, 35
    // goes to the minimum and 36 to the maximum, and results are held within 0 to 1.
    const struct {
        std::int32_t key;
        std::uint32_t modifiers;
        float from, to;
    } cases[] = {
        {39, 0, 0.5f, 0.525f},     {39, kShift, 0.5f, 0.75f},  {39, kControl, 0.5f, 0.5025f},
        {38, kCommand, 0.5f, 0.5025f}, {37, 0, 0.5f, 0.475f},   {40, kShift | kControl, 0.5f, 0.475f},
        {33, 0, 0.5f, 0.75f},      {34, 0, 0.1f, 0.0f},        {33, kShift, 0.5f, 1.0f},
        {35, kShift, 0.5f, 0.0f},  {36, 0, 0.5f, 1.0f},
    };
    for (const auto& c : cases) {
        // A range of 0 to 200 shows the step works on positions, not on values.
        SteppedFloat gain(c.from * 200.0f, {0.0f, 200.0f});
        // A new stepper for each case keeps remembered keys from carrying over.
        ValueKeyStepper stepper;
        EXPECT_TRUE(stepper.HandleKeyDown(Key(c.key, c.modifiers), &gain, FloatScale(), 2.5f)) << c.key;
        EXPECT_NEAR(gain.GetValue() / 200.0f, c.to, 1e-6) << c.key << " with " << c.modifiers;
    }

    // Through a power scale the step is taken on the scale's positions.
    SteppedFloat gain(0.25f, {0.0f, 1.0f});
    ValueKeyStepper stepper;
    const FloatScale power = FloatScale::PowerScale(2.0f);
    stepper.HandleKeyDown(Key(38), &gain, power, 10.0f);
    // The value 0.25 lies at position 0.5 on the square scale; ten percent more is 0.6, and
    // squaring that gives 0.36.
    EXPECT_NEAR(gain.GetValue(), 0.6f * 0.6f, 1e-6);
}

TEST(ValueKeyStepper, IndexStepsAreWholeAndClampWithoutWrapping)
{
    // An arrow moves by one, and Control cannot make that smaller: 3 becomes 4. Code 33 moves 2 to
    // 4 but stops at 5 when it starts from 4. Down from 0 stays at 0, so the unsigned value does
    // not wrap round to a huge one.
    const struct {
        std::int32_t key;
        std::uint32_t modifiers;
        unsigned int from, to;
    } cases[] = {
        {38, 0, 5, 5}, {40, 0, 0, 0}, {33, 0, 2, 4}, {33, 0, 4, 5}, {34, kShift, 1, 0},
        {39, kControl, 3, 4}, {35, 0, 3, 0}, {36, 0, 3, 5}, {37, 0, 3, 2},
    };
    for (const auto& c : cases) {
        SteppedIndex mode(c.from, {0, 5});
        ValueKeyStepper stepper;
        EXPECT_TRUE(stepper.HandleKeyDown(Key(c.key, c.modifiers), &mode, FloatScale(), 2.5f));
        EXPECT_EQ(mode.GetValue(), c.to) << c.key << " from " << c.from;
    }
    // A range that starts above zero is left downwards at its minimum, not at 0.
    SteppedIndex high(3, {2, 9});
    ValueKeyStepper stepper;
    stepper.HandleKeyDown(Key(34), &high, FloatScale(), 1.0f);
    EXPECT_EQ(high.GetValue(), 2u);
}

TEST(ValueKeyStepper, RemembersItsKeysAndStartsEditingOnTheReleaseOfF2OrKeypadEnter)
{
    SteppedFloat gain(50.0f, {0.0f, 100.0f});
    auto editor = View::Make<Primitive::EditText>(View::Rect(0, 0, 40, 20));
    int edits = 0;
    Primitive::EditText::Handlers handlers;
    // The editor asks for its text when editing starts, so counting these calls counts the edits
    // begun.
    handlers.textForEditing = [&edits] {
        ++edits;
        return std::optional<std::string>();
    };
    editor->SetHandlers(handlers);

    ValueKeyStepper stepper;
    EXPECT_FALSE(stepper.HandleKeyUp(Key(38), editor.get())) << "never pressed";
    EXPECT_FALSE(stepper.HandleKeyDown(Key(65), &gain, FloatScale(), 2.5f));
    // Refused presses are not remembered, so their releases below are refused as well.
    EXPECT_FALSE(stepper.HandleKeyDown(Key(13), &gain, FloatScale(), 2.5f)) << "Return does not edit";
    EXPECT_FALSE(stepper.HandleKeyUp(Key(65), editor.get()));
    EXPECT_FALSE(stepper.HandleKeyUp(Key(13), editor.get()));

    // The press is accepted without changing the value. The release starts the edit yet answers
    // false, and it forgets the key, so a second release starts nothing.
    for (const std::int32_t key : {113, 4096}) {
        EXPECT_TRUE(stepper.HandleKeyDown(Key(key), &gain, FloatScale(), 2.5f));
        EXPECT_EQ(gain.GetValue(), 50.0f) << key;
        const int before = edits;
        EXPECT_FALSE(stepper.HandleKeyUp(Key(key), editor.get())) << key;
        EXPECT_EQ(edits, before + 1) << key;
        EXPECT_FALSE(stepper.HandleKeyUp(Key(key), editor.get())) << "forgotten";
        EXPECT_EQ(edits, before + 1);
    }
    // The release of a stepping key is accepted once and needs no editor.
    EXPECT_TRUE(stepper.HandleKeyDown(Key(38), &gain, FloatScale(), 2.5f));
    EXPECT_TRUE(stepper.HandleKeyUp(Key(38), nullptr));
    EXPECT_FALSE(stepper.HandleKeyUp(Key(38), nullptr));
    // Without an editor the release of F2 still passes the key on.
    stepper.HandleKeyDown(Key(113), &gain, FloatScale(), 2.5f);
    EXPECT_FALSE(stepper.HandleKeyUp(Key(113), nullptr));
    // An event without a key part is nothing to the stepper.
    CompositeEvent<ModifierEvent> bare(ModifierEvent{kShift});
    EXPECT_FALSE(stepper.HandleKeyDown(bare, &gain, FloatScale(), 2.5f));
}

TEST(ValueKeyStepper, CharacterKeysMapLikeTheirKeyCodes)
{
    // The characters are those whose ASCII codes equal the key codes: '!' is 33, '%' is 37, '&' is
    // 38 and '(' is 40. So '(' with coarse goes down by 25 to 25. The 'x' matches none of them and
    // steps up; coarse and fine cancel out, giving 52.5. Filtering out other keys is therefore
    // left to HandleKeyDown.
    const struct {
        char key;
        bool coarse, fine;
        float to;
    } cases[] = {
        {'!', false, false, 75.0f}, {'"', false, false, 25.0f}, {'#', false, false, 0.0f}, {'$', false, false, 100.0f},
        {'%', false, false, 47.5f}, {'(', true, false, 25.0f},  {'&', false, true, 50.25f}, {'x', true, true, 52.5f},
    };
    for (const auto& c : cases) {
        SteppedFloat gain(50.0f, {0.0f, 100.0f});
        Private::ApplyValueKeyStep(c.key, c.coarse, c.fine, &gain, FloatScale(), 2.5f);
        EXPECT_NEAR(gain.GetValue(), c.to, 1e-4) << c.key;
    }
}

TEST(ValueKeyStepper, AnEmptyRangeNeitherSticksAtNaNNorRefusesToStep)
{
    // With minimum equal to maximum, a plain position would be 0 / 0. The key is still accepted,
    // the value stays at 3 and the position is answered as 0.
    SteppedFloat fixed(3.0f, {3.0f, 3.0f});
    ValueKeyStepper stepper;
    EXPECT_TRUE(stepper.HandleKeyDown(Key(38), &fixed, FloatScale(), 2.5f));
    EXPECT_EQ(fixed.GetValue(), 3.0f);
    ReadoutOptions options;
    EXPECT_EQ(Private::RefreshValueReadout(&fixed, nullptr, options, FloatScale()), 0.0f);
    // A value the scale cannot place goes to the minimum.
    const FloatScale lost([](float, value_range<float>) { return NAN; },
                          [](float p, value_range<float> r) { return r.min + p * (r.max - r.min); }, "lost");
    SteppedFloat gain(5.0f, {-10.0f, 10.0f});
    // The step is not added on top of the minimum: Up from 5 gives -10, neither 5.5 nor -9.5.
    stepper.HandleKeyDown(Key(38), &gain, lost, 2.5f);
    EXPECT_EQ(gain.GetValue(), -10.0f);
}

TEST(ValueKeyStepper, ReadoutRefreshWritesTheLabelAndAnswersThePosition)
{
    auto label = View::Make<Primitive::Label>(View::Rect(0, 0, 60, 20));
    ReadoutOptions options;
    options.leadingPlus = true;
    options.showUnits = true;
    options.spaceBeforeUnits = true;
    options.decimalPlaces = 1;
    SteppedFloat gain(6.0f, {-12.0f, 12.0f}, "dB");
    // The position is (6 + 12) / 24 = 0.75.
    EXPECT_FLOAT_EQ(Private::RefreshValueReadout(&gain, label.get(), options, FloatScale()), 0.75f);
    EXPECT_EQ(label->GetText(), "+6.0 dB");
    // Without a label only the position is worked out, here through the square scale, and the text
    // written before stays.
    EXPECT_FLOAT_EQ(Private::RefreshValueReadout(&gain, nullptr, options, FloatScale::PowerScale(2.0f)),
                    std::sqrt(0.75f));
    EXPECT_EQ(label->GetText(), "+6.0 dB");

    SteppedIndex mode(3, {1, 5});
    // Index 3 of 1 to 5 lies at 2 / 4. The plus sign, decimals and unit options leave an index's
    // text alone.
    EXPECT_FLOAT_EQ(Private::RefreshValueReadout(&mode, label.get(), options, FloatScale()), 0.5f);
    EXPECT_EQ(label->GetText(), "3");
    SteppedIndex single(2, {2, 2});
    EXPECT_EQ(Private::RefreshValueReadout(&single, nullptr, options, FloatScale()), 0.0f);
}

} // namespace ValueKeyStepperTests
