/*
 * Pins the name tables of the enumerations as literal text. Joined flattens one table into a
 * string, the first test compares each such string with a literal, and the other two tests check
 * lookup by name, lookup by number, an alias and a count. Renaming, reordering, adding or removing
 * a listed member changes its string, so an intended change to an enumeration needs the matching
 * literal edited here.
 */
#include "PluginCore/AnalysisEnumerations.h"
#include "PluginCore/CoreEnumerations.h"
#include "PluginCore/ViewEnumerations.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "tasks/ExecutionChannel.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

// Puts a comma after every name, the last one too, so a one-member table reads "NPZ," and an empty
// one gives an empty string.
template <class E> std::string Joined()
{
    std::string text;
    // A null entry in the table must not occur, because building a std::string from a null pointer
    // is undefined.
    for (const char* n : XqCore::EnumNames<E>())
        text += std::string(n) + ",";
    return text;
}

// Both texts are owned strings, so a failed comparison prints them in full.
struct Golden {
    std::string actual;
    std::string expected;
};

TEST(EnumerationTablesTest, TablesHoldTheMembersInOrder)
{
    namespace S = DSP::SmoothSpectrumCalculatorConstants;
    // All tables are joined while this array is built, before the first comparison. Adjacent
    // literals merge, so "Flat_" followed by "Highpass," is the single name Flat_Highpass.
    const Golden tables[] = {
        {Joined<Referencing::InstrumentClass>(), "Voice,Guitar,Percussion,Bass,Piano,Other,"},
        {Joined<Referencing::GenreClass>(), "Cinematic,Country,EDM,Folk,Hip_Hop,Jazz,Pop,Rnb,Reggae,Rock,"},
        {Joined<ModelFileFormat>(), "NPZ,"},
        {Joined<FileLoadError>(),
         "InvalidFilePath,InvalidChannelCount,LoadError,CannotOpenTempFile,DecodeFailure,SavingFailure,"
         "DeletionFailure,"},
        {Joined<Glass::RulerViewOrientation>(), "Bottom,Top,Left,Right,"},
        {Joined<Glass::RulerViewUnitMode>(), "PerLabel,Axis,"},
        {Joined<Glass::RulerViewBackgroundMode>(), "None,Solid,Gradient,"},
        {Joined<Glass::RulerViewAxisUnitPlacement>(), "Beginning,End,"},
        {Joined<S::FFTSize>(), "SIZE_512,SIZE_1024,SIZE_2048,SIZE_4096,SIZE_8192,"},
        {Joined<S::FFTWindow>(), "HAMMING,BLACKMAN,BARTLETT,KAISER,HANN,"},
        {Joined<S::AverageWindowSize>(), "SIZE_REALTIME,SIZE_1,SIZE_3,SIZE_5,SIZE_10,SIZE_INFINITE,"},
        {Joined<S::SpectrumType>(), "LINEAR,THIRD_OCTAVE,CRITICAL,FULL_OCTAVE,"},
        {Joined<S::ProcessingMethod>(), "MidOrSum,Side,Left,Right,"},
        {Joined<SpectrumFillMode>(), "FillBelowLine,FillToZero,"},
        {Joined<Glass::KeyModifier>(), "CAPS_LOCK,COMMAND,CONTROL,FUNCTION,OPTION,SHIFT,"},
        {Joined<PeakSelectionMode>(), "First,Loudest,"},
        {Joined<BusKind>(), "Main,Aux,"},
        {Joined<GainUnit>(), "GAIN_DB,"},
        {Joined<Glass::CurveViewFillDirection>(), "Above,Below,Both,"},
        {Joined<Glass::CurveViewGradientMode>(), "Off,Mask,Proportional,"},
        {Joined<UI::OverlappingDiffCalculation>(), "Max,Min,Mean,"},
        {Joined<Glass::SpectrumViewSpectraType>(), "PreAndPost,Difference,"},
        {Joined<Glass::DifferenceCurveViewType>(), "HideCurve,ShowCurve,"},
        {Joined<SpectrumLabelEdge>(), "Top,Bottom,"},
        {Joined<SpectrumFillGradientMode>(), "GradientColors,GradientPoints,"},
        {Joined<EQShapeMenuShape>(),
         "Bell,Proportional_Q,Vintage_Bell,Band_Shelf,Analog_Low_Shelf,Resonant_Low_Shelf,Vintage_Low_Shelf,"
         "Analog_High_Shelf,Resonant_High_Shelf,Vintage_High_Shelf,Flat_Lowpass,Resonant_Lowpass,Flat_"
         "Highpass,"
         "Resonant_Highpass,Baxandall_Bass,Baxandall_Treble,"},
        {Joined<PhaseHandling>(), "UsePhase,IgnorePhase,"},
        {Joined<EQViewVisibility>(), "Show,Hide,"},
        {Joined<EQNodeClickAction>(), "BandSolo,SetToDefault,"},
        {Joined<EQNodeArrowState::_enumerated>(), "Up,UpDisabled,Down,DownDisabled,Hidden,"},
        {Joined<HUDEdge>(), "Bottom,Left,Right,Top,"},
        {Joined<TaskProgress>(), "FUTURE,WORKING,DONE,"},
        {Joined<CaptureResetMode>(), "PreserveLearnedState,ClearLearnedState,"},
        {Joined<InstanceNameSource>(), "DEFAULT_NAME,TRACK_ASSISTANT_NAME,DAW_TRACK_NAME,USER_SET_NAME,"},
        {Joined<DrumClass>(), "Kick,Snare,HiHat,Tom,Cymbal,Percussion,"},
        {Joined<LearnSource>(), "None,User,Learner,"},
        {Joined<StemClass>(), "Vocal,Drum,Bass,Other,"},
        {Joined<ExecutionChannel>(), "Processing,UI,"},
        {Joined<DataMuxConnectionState>(), "DISCONNECTED,CONNECTED,"},
        {Joined<ViewEdge>(), "Top,Bottom,Left,Right,"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every table that differs.
    // The source line is the same for all of them; the printed strings tell which one failed.
    for (const Golden& g : tables)
        EXPECT_EQ(g.actual, g.expected);
}

TEST(EnumerationTablesTest, SpectrumSizesConvertByName)
{
    using DSP::SmoothSpectrumCalculatorConstants::FFTSize;
    // Lookup ignores letter case.
    EXPECT_EQ(XqCore::EnumFromName<FFTSize>("size_1024"), FFTSize::SIZE_1024);
    // The whole text has to match: a trailing space is not trimmed.
    EXPECT_EQ(XqCore::EnumFromName<FFTSize>("SIZE_1024 "), std::nullopt);
    // SIZE_1024 is a prefix of this text, so a comparison that stopped at the member's length
    // would wrongly accept it.
    EXPECT_EQ(XqCore::EnumFromName<FFTSize>("SIZE_10240"), std::nullopt);
    // No member has the value 5. The name lookup answers null for it, while the checked conversion
    // below throws.
    EXPECT_EQ(XqCore::EnumName(static_cast<FFTSize>(5)), nullptr);
    try {
        (void)XqCore::EnumFromIntegral<FFTSize>(5);
        // Reached only when the conversion returns; without this line a missing exception would
        // pass unnoticed.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        // The message carries the bare enumeration name, without its namespaces.
        EXPECT_STREQ(e.what(), "FFTSize::_from_integral: invalid argument");
    }
}

TEST(EnumerationTablesTest, ModelFileKindIsTheSameEnumeration)
{
    // Checked at compile time: a second enumeration with equal members would stop the build.
    static_assert(std::is_same_v<ModelFileKind, ModelFileFormat>);
    EXPECT_EQ(XqCore::EnumFromName<ModelFileKind>("npz"), ModelFileFormat::NPZ);
    // Pins the number as well as the order: Other is the fourth name, counted from 0.
    EXPECT_EQ(static_cast<int>(StemClass::Other), 3);
    EXPECT_EQ(XqCore::EnumCount<Referencing::GenreClass>(), 10u);
}

} // namespace
