/*
 * Checks the text that SingleValueReadout makes from a level and the placement of the child window
 * that shows it. FormatValue is tested directly over a table of settings, while the other tests
 * read the child's text to see which calls render it anew.
 */
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/meters/SingleValueReadout.h"
#include "canvas/widgets/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using UI::SingleValueReadout;
using XqCore::Private::String;

struct ReadoutTest : ::testing::Test {
    CanvasTest::Scene scene;
    SingleValueReadout* readout = new SingleValueReadout(&scene.frame, nullptr, String("Level"));

    std::string Shown() const { return readout->GetTextChild()->GetText().StdString(); }
};

TEST_F(ReadoutTest, FormatsLevels)
{
    EXPECT_EQ(Shown(), "0.0 dB");
    const struct {
        float value;
        unsigned places;
        const char* suffix;
        bool convert;
        bool negativeInfinity;
        const char* text;
    } cases[] = {
        {0.5f, 1, " dB", true, true, "-6.0 dB"},
        {0.0f, 1, " dB", true, true, "-Inf"},
        {0.0f, 1, " dB", true, false, "-400.0 dB"},
        {0.5f, 0, "", true, true, "-6"},
        {0.995405f, 1, "", true, true, "0.0"},     // -0.04 dB rounds to zero without a sign
        {0.995405f, 1, " dB", true, true, "-0.0 dB"}, // with a suffix the sign stays
        {0.0f, 1, " dB", false, true, "0.0 dB"},  // raw values never show "-Inf"
        {-0.04f, 2, "", false, true, "-0.04"},
        {1e-7f, 3, " dB", true, false, "-140.000 dB"},
    };
    for (const auto& c : cases) {
        // One readout serves all rows, so each row sets all four properties and inherits nothing
        // from the row before.
        readout->SetValue<bool>(String("Convert result to dB"), c.convert);
        readout->SetValue<bool>(String("Display Negative Infinity"), c.negativeInfinity);
        readout->SetValue<std::uint32_t>(String("Number of Decimal Places"), c.places);
        readout->SetValue(String("Suffix"), String(c.suffix));
        // With conversion on, the level is 20 x log10(value): 0.5 gives -6.02, 1e-7 gives -140,
        // and 0 gives the floor of -400 unless "-Inf" is enabled.
        EXPECT_EQ(readout->FormatValue(c.value).StdString(), c.text) << c.value;
    }
}

TEST_F(ReadoutTest, SettingsRerenderAtOnceButTheStartValueWaitsForAReset)
{
    readout->SetValue<std::uint32_t>(String("Number of Decimal Places"), 3u);
    EXPECT_EQ(Shown(), "0.000 dB");
    readout->SetValue<float>(String("Start Value"), 0.5f);
    EXPECT_EQ(Shown(), "0.000 dB");
    // The reset takes over the start value but leaves the text alone; only UpdateText shows it, as
    // 20 x log10(0.5) = -6.021.
    readout->ResetToStartValue();
    EXPECT_EQ(Shown(), "0.000 dB");
    readout->UpdateText();
    EXPECT_EQ(Shown(), "-6.021 dB");
}

TEST_F(ReadoutTest, TextChildFollowsSizeOffsetsAndColour)
{
    readout->SetGeometry(5, 5, 80, 20);
    readout->SetValue<int>(String("X Offset"), 3);
    readout->SetValue<int>(String("Y Offset"), 2);
    readout->SetGeometry(5, 5, 120, 20);
    UI::Text* text = readout->GetTextChild();
    // Offsets count from the readout's own corner, so its position of 5 is not added. The width
    // stays the full 120 despite the offset.
    EXPECT_EQ(text->GetRect().left, 3);
    EXPECT_EQ(text->GetRect().top, 2);
    EXPECT_EQ(text->Width(), 120);
    readout->SetValue<std::uint32_t>(String("Text Color"), 0xFF102030u);
    EXPECT_EQ(text->GetStoredColor(), 0xFF102030u);
    // The fallback is Left, so a missing property fails the comparison too.
    EXPECT_EQ(text->GetValue<UI::HAlignment>(String("HAlignment")).ValueOr(UI::HAlignment::Left),
              UI::HAlignment::Center);
}

} // namespace
