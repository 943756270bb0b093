/*
 * Checks the plain functions that choose a ruler's label step, place its labels and minor ticks,
 * and turn frequencies into texts and note names. They need no window or scale: a step from
 * LinearLabelStep goes into LinearLabelFrequencies together with a range. The tables cover
 * ordinary values and the bounds where a result becomes empty or clamped.
 */
#include "canvas/widgets/audio/FreqRulerLabels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace FreqRulerLabelsTests {

namespace {

TEST(FreqRulerLabels, StepForASpan)
{
    struct Case {
        double span;
        double step;
        bool half;
        int decimals;
    };
    // The step is the span rounded up to 1, 2 or 5 times a power of ten: 150 gives 200 and 0.015
    // gives 0.02. A span already on such a value stays. The half flag is set for the 2s, and the
    // decimals are what the step needs to be written out.
    const Case cases[] = {
        {45.0, 50.0, false, 0},      {0.45, 0.5, false, 1}, {900.0, 1000.0, false, 0},
        {150.0, 200.0, true, 0},     {1.0, 1.0, false, 0},  {10.0, 10.0, false, 0},
        {0.2, 0.2, true, 1},         {0.015, 0.02, true, 2}, {0.05, 0.05, false, 2},
        {0.08, 0.1, false, 1},       {3000.0, 5000.0, false, 0},
    };
    for (const Case& c : cases) {
        const UI::FreqLabelStep s = UI::LinearLabelStep(c.span);
        EXPECT_NEAR(s.step, c.step, c.step * 1e-12) << c.span;
        EXPECT_EQ(s.halfStep, c.half) << c.span;
        EXPECT_EQ(s.decimals, c.decimals) << c.span;
    }
}

TEST(FreqRulerLabels, LabelsAndMinorTicksOfARange)
{
    // A 1000-pixel linear ruler over 0-20000 Hz spans about 900 Hz per 45 pixels.
    const UI::FreqLabelStep step = UI::LinearLabelStep(45.0 * 20000.0 / 999.0);
    const UI::FreqLabelPositions p = UI::LinearLabelFrequencies(0.0, 20000.0, step);
    // The span is about 901 Hz, so the step is 1000. Four ticks follow each of the 21 labels, the
    // last included, which makes 84 with four past 20000 Hz.
    ASSERT_EQ(p.labels.size(), 21u);
    EXPECT_EQ(p.labels[0], 0.0);
    EXPECT_EQ(p.labels[20], 20000.0);
    ASSERT_EQ(p.minorTicks.size(), 84u);
    EXPECT_NEAR(p.minorTicks[0], 200.0, 1e-9);
    EXPECT_NEAR(p.minorTicks[3], 800.0, 1e-9);
    EXPECT_NEAR(p.minorTicks[4], 1200.0, 1e-9);

    // The first label is the multiple at or below the range's start; a half step has one minor tick.
    const UI::FreqLabelPositions h = UI::LinearLabelFrequencies(95.0, 260.0, {20.0, true, 0});
    // 80 to 260 by 20 makes ten labels, each followed by one tick 10 Hz higher.
    ASSERT_EQ(h.labels.size(), 10u);
    EXPECT_EQ(h.labels.front(), 80.0);
    EXPECT_EQ(h.labels.back(), 260.0);
    ASSERT_EQ(h.minorTicks.size(), 10u);
    EXPECT_EQ(h.minorTicks.front(), 90.0);

    // A zero step could never reach the end, a step of 1 would need a billion labels, and the
    // third range is inverted. Each gives an empty list.
    EXPECT_TRUE(UI::LinearLabelFrequencies(0.0, 1e9, {0.0, false, 0}).labels.empty());
    EXPECT_TRUE(UI::LinearLabelFrequencies(0.0, 1e9, {1.0, false, 0}).labels.empty());
    EXPECT_TRUE(UI::LinearLabelFrequencies(500.0, 100.0, {10.0, false, 0}).labels.empty());
}

TEST(FreqRulerLabels, FrequencyTexts)
{
    struct Case {
        float hz;
        int decimals;
        bool kilo;
        const char* text;
    };
    // The k form appears from 1000 Hz when one decimal is enough: 12500 becomes 12.5k but 1250
    // stays whole. Trailing zeros go, so 20 with one decimal reads 20.
    const Case cases[] = {
        {1500.0f, 0, true, "1.5k"},      {1000.0f, 0, true, "1k"},       {12500.0f, 0, true, "12.5k"},
        {1250.0f, 0, true, "1250"},      {999.0f, 0, true, "999"},       {1000.0f, 3, true, "1000"},
        {1500.0f, 2, true, "1.5k"},      {100000.0f, 0, true, "100k"},   {150000.0f, 0, true, "150k"},
        {1000000.0f, 0, true, "1000k"},  {123456.0f, 0, true, "123456"}, {1500.0f, 0, false, "1500"},
        {12.5f, 1, false, "12.5"},       {20.0f, 1, false, "20"},        {0.25f, 2, false, "0.25"},
        {440.0f, 2, false, "440"},       {12345.5f, 1, false, " .5"},    {1234.5f, 1, false, "1234.5"},
        {0.0f, 0, false, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::FormatFrequency(c.hz, c.decimals, c.kilo).StdString(), c.text)
            << c.hz << " " << c.decimals << " " << c.kilo;
}

TEST(FreqRulerLabels, NoteNamesAndNumbers)
{
    struct Case {
        float hz;
        const char* name;
    };
    const Case cases[] = {{14.0f, ""},       {20001.0f, ""},       {16.35f, "C 0"},  {440.0f, "A 4"},
                          {261.63f, "C 4"},  {466.16f, "Bb 4"},    {7902.13f, "B 8"}, {8372.02f, ""},
                          {20000.0f, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(UI::NoteNameForFrequency(c.hz).StdString(), c.name) << c.hz;
    // These numbers count semitones from C 0, so A 4 is 4 x 12 + 9 = 57, twelve below its MIDI
    // number 69. Frequencies under C 0 clamp to 0.
    EXPECT_EQ(UI::NoteNumberForFrequency(440.0f), 57);
    EXPECT_EQ(UI::NoteNumberForFrequency(0.0f), 0);
    EXPECT_EQ(UI::NoteNumberForFrequency(5.0f), 0);

    EXPECT_NEAR(UI::FrequencyForMidiNote(69.0), 440.0, 1e-9);
    EXPECT_NEAR(UI::FrequencyForMidiNote(60.0), 261.6255653005986, 1e-9);
    EXPECT_NEAR(UI::MidiNoteForFrequency(440.0), 69.0, 1e-9);
    EXPECT_NEAR(UI::MidiNoteForFrequency(UI::FrequencyForMidiNote(37.25)), 37.25, 1e-9);
    // Zero has no finite logarithm, so a fixed, hugely negative note stands in for it.
    EXPECT_EQ(UI::MidiNoteForFrequency(0.0), -1.2e36);
}

} // namespace

} // namespace FreqRulerLabelsTests
