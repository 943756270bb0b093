#include "PluginCore/AnalysisConstants.h"
#include "PluginCore/EqualizerConstants.h"
#include "PluginCore/ProductConstants.h"
#include "PluginCore/SpectrumConstants.h"
#include "PluginCore/StartupConstants.h"
#include "controller/Properties/StyleSheet.h"
#include "platform/messages/WindowMessages.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using XqCore::Private::String;

TEST(StartupConstantsTest, VariableWrapperAgreesWithTheStyleSheet)
{
    EXPECT_EQ(PluginCore::kStyleSheetVariablePrefixLength, 4);
    EXPECT_EQ(PluginCore::kStyleSheetVariableSuffixLength, 1);
    const std::string prefix = PluginCore::kStyleSheetVariablePrefix;
    const std::string suffix = PluginCore::kStyleSheetVariableSuffix;
    const String empty(prefix + suffix);
    EXPECT_TRUE(Util::StyleSheet::IsVariableReference(empty));
    EXPECT_EQ(Util::StyleSheet::VariableName(empty), String(""));
    EXPECT_EQ(Util::StyleSheet::VariableName(String(prefix + "accent" + suffix)), String("accent"));
    EXPECT_FALSE(Util::StyleSheet::IsVariableReference(String(prefix)));
    EXPECT_FALSE(Util::StyleSheet::IsVariableReference(String("va)")));
}

TEST(StartupConstantsTest, NumbersAndMessages)
{
    EXPECT_FLOAT_EQ(PluginCore::kLevelScale, 1.4142135f);
    EXPECT_TRUE(PluginCore::SignalLibraryReady());
    const PluginCore::CanvasWindowMessages& m = PluginCore::CanvasMessages();
    EXPECT_GE(m.simpleTimerTick, 0xC000u);
    EXPECT_NE(m.simpleTimerTick, m.canvasUpdate);
    EXPECT_NE(m.canvasUpdate, m.accessibilityNodeAdded);
    // Registration by name: another module asking for the name gets the same identifier.
    EXPECT_EQ(Platform::WindowMessages::Register(PluginCore::kCanvasUpdateMessageName), m.canvasUpdate);
}

TEST(StartupConstantsTest, PostsCoalesceForThreeSeconds)
{
    PluginCore::CoalescedPoster poster;
    EXPECT_TRUE(poster.ShouldPost(10'000));
    EXPECT_FALSE(poster.ShouldPost(12'999));
    EXPECT_TRUE(poster.ShouldPost(13'000)); // still pending, but long enough
    poster.Handled();
    EXPECT_TRUE(poster.ShouldPost(13'001));
    EXPECT_TRUE(poster.Pending());
}

TEST(ProductConstantsTest, NamesKeysAndPaths)
{
    EXPECT_EQ(PluginCore::kShortProductName, String("VLT3"));
    EXPECT_EQ(PluginCore::kPluginShortName, String("VLT3"));
    EXPECT_EQ(PluginCore::kFullProductName, String("Veltrane 3"));
    ASSERT_EQ(PluginCore::kRemoteKeyTriples.size(), 1u);
    EXPECT_EQ(PluginCore::kRemoteKeyTriples[0].spectrumTypeKey, String("veltrane2.spectrumType"));
    EXPECT_EQ(PluginCore::kMeterStreamPath, String("meter.Smooth Audio Streamer.SmoothAudioDataStream"));
    EXPECT_EQ(PluginCore::kAltSoloPath, String("dsp.Alt Solo"));
}

TEST(ProductConstantsTest, FileNameRules)
{
    struct Case {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {{"take.wav", true},   {"take.WAV", false}, {"take", false},  {"a.b.flac", true},
                          {"take.wav.", false}, {"x.aif", true},     {"x.aiff", true}, {".ogg", true}};
    for (const Case& c : cases)
        EXPECT_EQ(PluginCore::IsAcceptedAudioFileName(c.name), c.accepted) << c.name;
    EXPECT_EQ(PluginCore::FileNameFromUserName("a/b:c"), String("a-b-c"));
    EXPECT_EQ(PluginCore::FileNameFromUserName("\\*?\"<>|ok"), String("-------ok"));
}

TEST(SpectrumConstantsTest, StreamNamesAndThresholds)
{
    const std::vector<String> names = PluginCore::SpectrumStreamNames({});
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], String("SmoothNDimAudioDataStream 0"));
    EXPECT_EQ(names[1], String("SmoothNDimAudioDataStream 1"));
    const String given[] = {"mine"};
    EXPECT_EQ(PluginCore::SpectrumStreamNames(given), std::vector<String>{"mine"});

    EXPECT_NEAR(PluginCore::kSpectrumPresenceThreshold, 9.999992e-10f, 1e-15f);
    EXPECT_FLOAT_EQ(PluginCore::kMeterBandOffset, 0.031622775f);
    const float silent[] = {0.0f, 0.0f, PluginCore::kSpectrumPresenceThreshold};
    const float present[] = {0.0f, 1e-9f};
    EXPECT_FALSE(PluginCore::HasSpectrumContent(silent));
    EXPECT_TRUE(PluginCore::HasSpectrumContent(present));
    EXPECT_FALSE(PluginCore::HasSpectrumContent({}));
    EXPECT_EQ(PluginCore::kReadoutUnitSuffix, String(" dB"));
    EXPECT_EQ(PluginCore::kSpectrumMagnitudeTicks, (std::vector<float>{-20, -40, -60, -80, -100}));
}

TEST(AnalysisConstantsTest, ComputedFactors)
{
    EXPECT_FLOAT_EQ(PluginCore::kMelLogStep, std::log(6.4f) / 27.0f);
    EXPECT_NEAR(PluginCore::kMelLogStep, 0.068751775, 1e-8);
    EXPECT_NEAR(PluginCore::kDBToLog2Exponent, 0.1660964, 1e-7);
    EXPECT_NEAR(PluginCore::kLog2ToDB, 6.0206, 1e-4);
    EXPECT_NEAR(PluginCore::kStemSeparatorLevelThreshold, 0.0031622781, 1e-9);
}

TEST(AnalysisConstantsTest, SlaneyMelScale)
{
    EXPECT_FLOAT_EQ(PluginCore::SlaneyHzToMel(1000.0f), 15.000001f);
    EXPECT_NEAR(PluginCore::SlaneyMelToHz(PluginCore::SlaneyHzToMel(1000.0f)), 1000.0f, 1e-3f);
    EXPECT_NEAR(PluginCore::SlaneyHzToMel(500.0f), 7.5f, 1e-5f);
    // An independent Slaney mel scale (ln(6.4)/27 above 1 kHz) for a spread of frequencies.
    const XqTest::PythonResult r = XqTest::RunPython(R"(
import math
step = math.log(6.4) / 27
def mel(f): return f / (200.0 / 3) if f < 1000 else 15 + math.log(f / 1000) / step
print(' '.join(repr(mel(f)) for f in (20, 440, 999, 2500, 8000, 20000)))
)");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    for (float f : {20.0f, 440.0f, 999.0f, 2500.0f, 8000.0f, 20000.0f}) {
        double expected = 0;
        in >> expected;
        EXPECT_NEAR(PluginCore::SlaneyHzToMel(f), expected, 1e-4 * std::max(1.0, expected)) << f;
    }
    const std::vector<float> edges = PluginCore::SlaneyMelBandEdges(100.0f, 8000.0f, 5);
    ASSERT_EQ(edges.size(), 5u);
    EXPECT_NEAR(edges.front(), 100.0f, 1e-3f);
    EXPECT_NEAR(edges.back(), 8000.0f, 0.1f);
}

TEST(AnalysisConstantsTest, StemSeparatorSettingBlendsBelowTheThreshold)
{
    const float t = PluginCore::kStemSeparatorLevelThreshold;
    EXPECT_FLOAT_EQ(PluginCore::StemSeparatorSetting(t, 2.0f, 6.0f), 2.0f);
    EXPECT_FLOAT_EQ(PluginCore::StemSeparatorSetting(0.0f, 2.0f, 6.0f), 6.0f);
    EXPECT_FLOAT_EQ(PluginCore::StemSeparatorSetting(t / 2, 2.0f, 6.0f), 4.0f);
    EXPECT_FLOAT_EQ(PluginCore::StemSeparatorSetting(1.0f, 2.0f, 6.0f), 2.0f);
}

TEST(EqualizerConstantsTest, ListsAndRuler)
{
    EXPECT_EQ(PluginCore::kEQFrequencyGrid.size(), 27u);
    EXPECT_EQ(PluginCore::kEQFrequencyLabels.size(), 9u);
    EXPECT_EQ(PluginCore::kEQGainGrid.size(), 47u);
    EXPECT_EQ(PluginCore::kEQGainGrid.front(), -30.0f);
    EXPECT_EQ(PluginCore::kEQGainGrid.back(), 16.0f);
    EXPECT_EQ(PluginCore::kEQGainRulerCoarse.back(), 10.0f);
    EXPECT_EQ(PluginCore::kEQGainRulerMedium.size(), 20u);
    EXPECT_EQ(PluginCore::kEQGainRulerMedium.back(), 14.0f);
    EXPECT_EQ(PluginCore::EQGainRulerTicks(829.9f).size(), 1u);
    EXPECT_EQ(PluginCore::EQGainRulerTicks(830.0f).size(), 2u);
    EXPECT_EQ(PluginCore::EQGainRulerTicks(1714.0f).size(), 3u);
    EXPECT_EQ(*PluginCore::EQGainRulerTicks(1714.0f)[2], PluginCore::kEQGainRulerFine);
}

TEST(EqualizerConstantsTest, BrickwallSelectivityMatchesScipy)
{
    // Degree equation by nome: k = 4 sqrt(q) prod((1+q^2m)/(1+q^(2m-1)))^4, q = q1^(1/N).
    const XqTest::PythonResult r = XqTest::RunPython(R"(
import numpy as np
from scipy.special import ellipk
k1 = np.sqrt(10**(0.025/10) - 1) / np.sqrt(10**(90/10) - 1)
m1 = k1 * k1
q1 = np.exp(-np.pi * ellipk(1 - m1) / ellipk(m1))
q = q1 ** (1.0 / 12)
num = sum(q ** (m * (m + 1)) for m in range(0, 20))
den = 1 + 2 * sum(q ** (m * m) for m in range(1, 20))
k = 4 * np.sqrt(q) * (num / den) ** 2
print(repr(k1), repr(k))
)");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    double k1 = 0, k = 0;
    in >> k1 >> k;
    EXPECT_NEAR(PluginCore::kBrickwallDiscrimination, k1, 1e-12);
    EXPECT_NEAR(PluginCore::kBrickwallSelectivity, k, 1e-7);
    EXPECT_NEAR(PluginCore::kBrickwallSelectivity, 0.8796615, 1e-6);
    EXPECT_DOUBLE_EQ(PluginCore::kSqrtHalf, 0.7071067811865476);
    EXPECT_FLOAT_EQ(PluginCore::kSqrtHalfFloat, 0.70710677f);
    EXPECT_FLOAT_EQ(PluginCore::kSqrtTwoFloat, 1.4142135f);
}

} // namespace
