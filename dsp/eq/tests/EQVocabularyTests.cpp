/*
 * Pins the names and numbers the equalizer uses for band shapes and parameters. A shape has three
 * numberings: the element's parameter value, the BandShape enumeration and the engine's value. The
 * conversions between them are checked row by row in one table, in both directions where a reverse
 * exists. The remaining tests cover the enumerations' text and integer lookups and the way element
 * ids and indices are built. A reordered entry fails here, because positions are compared as well
 * as names.
 */
#include "dsp/eq/BandShape.h"
#include "dsp/eq/EQElement.h"
#include "dsp/eq/EQParamID.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace EQVocabularyTests {

using PlumblineDSP::EQElement;

TEST(EQVocabulary, BandShapeNamesAndConversions)
{
    EXPECT_EQ(BandShape::_size(), 23u);
    EXPECT_STREQ(BandShape::_name_of(0), "Bell");
    // Enumeration order is not the element's order: the brickwall high pass is 17 here but element
    // shape 16.
    EXPECT_STREQ(BandShape::_name_of(17), "Brickwall_Highpass");
    EXPECT_STREQ(BandShape(BandShape::Surgical_Highpass)._to_string(), "Surgical_Highpass");
    EXPECT_EQ(BandShape::_name_of(23), nullptr);
    EXPECT_EQ(BandShape::_from_integral(22), BandShape::Surgical_Highpass);
    // One past the end, below zero and far outside. The plain conversion throws for these, while
    // the nothrow form returns an empty result.
    for (std::int64_t bad : {23, -1, 1000}) {
        try {
            (void)BandShape::_from_integral(bad);
            // Reached only when the conversion did not throw, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "BandShape::_from_integral: invalid argument");
        }
        EXPECT_FALSE(BandShape::_from_integral_nothrow(bad));
    }
    // Matching ignores case but needs the whole name; the prefix "Vintage" alone finds nothing.
    EXPECT_EQ(*BandShape::_from_string_nocase_nothrow("vintage_low_SHELF"), BandShape::Vintage_Low_Shelf);
    EXPECT_FALSE(BandShape::_from_string_nocase_nothrow("Vintage"));
}

TEST(EQVocabulary, ParamIDNames)
{
    // Listed in enumeration order: an entry's position here must equal its integral value, so a
    // new name in the middle shifts those after it.
    const char* names[] = {"BandFrequency",
                           "BandGain",
                           "BandQ",
                           "BandEnable",
                           "BandVisible",
                           "BandShape",
                           "BandIsStatic",
                           "BandDynamicsMode",
                           "BandThreshold",
                           "Bypass",
                           "GlobalBypass",
                           "MaxNumBands",
                           "AltSoloActive",
                           "AltSoloFrequency",
                           "AltSoloGain",
                           "AltSoloQ",
                           "BandSoloEnable",
                           "BandSoloBandIndex",
                           "BandSoloCutoffLow",
                           "BandSoloCutoffHigh",
                           "SupportedBandShapes",
                           "EQMode",
                           "IsHybridEQ",
                           "BandDisplayQ"};
    ASSERT_EQ(EQParamID::_size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_STREQ(EQParamID::_name_of(i), names[i]) << i;
        EXPECT_EQ(EQParamID::_from_string_nocase_nothrow(names[i])->_to_integral(), static_cast<int>(i));
    }
    EXPECT_EQ(*EQParamID::_from_string_nocase_nothrow("bypass"), EQParamID::Bypass);
    EXPECT_THROW((void)EQParamID::_from_integral(24), std::runtime_error);
}

TEST(EQVocabulary, ElementShapeTable)
{
    // One shape in its three numberings plus its label. Element 0 is engine 10, elements 1 to 10
    // are engine 0 to 9, and from 11 on the two agree.
    struct Row {
        std::uint32_t shape;
        const char* label;
        BandShape::_enumerated bandShape;
        std::uint32_t engine;
    };
    const Row rows[] = {
        {0, "Bell", BandShape::Bell, 10},
        {1, "Proportional Q", BandShape::Proportional_Q, 0},
        {2, "Band Shelf", BandShape::Band_Shelf, 1},
        {3, "Low Shelf", BandShape::Analog_Low_Shelf, 2},
        {4, "High Shelf", BandShape::Analog_High_Shelf, 3},
        {5, "Flat High Pass", BandShape::Flat_Highpass, 4},
        {6, "Flat Low Pass", BandShape::Flat_Lowpass, 5},
        {7, "Resonant High Pass", BandShape::Resonant_Highpass, 6},
        {8, "Resonant Low Pass", BandShape::Resonant_Lowpass, 7},
        {9, "Baxandall Bass", BandShape::Baxandall_Bass, 8},
        {10, "Baxandall Treble", BandShape::Baxandall_Treble, 9},
        {11, "Vintage Bell", BandShape::Vintage_Bell, 11},
        {12, "Vintage Low Shelf", BandShape::Vintage_Low_Shelf, 12},
        {13, "Vintage High Shelf", BandShape::Vintage_High_Shelf, 13},
        {14, "Resonant Low Shelf", BandShape::Resonant_Low_Shelf, 14},
        {15, "Resonant High Shelf", BandShape::Resonant_High_Shelf, 15},
        {16, "Brickwall High Pass", BandShape::Brickwall_Highpass, 16},
        {17, "Brickwall Low Pass", BandShape::Brickwall_Lowpass, 17},
    };
    const std::vector<BandShape> supported = EQElement::GetSupportedBandShapes();
    ASSERT_EQ(supported.size(), 18u);
    for (const Row& r : rows) {
        EXPECT_STREQ(PlumblineDSP::kEQElementShapeLabels[r.shape], r.label);
        EXPECT_EQ(EQElement::ShapeToBandShape(r.shape), r.bandShape) << r.shape;
        EXPECT_EQ(supported[r.shape], r.bandShape) << r.shape;
        EXPECT_EQ(*EQElement::ShapeToEngineShape(r.shape), r.engine) << r.shape;
        EXPECT_EQ(EQElement::BandShapeToShape(r.bandShape), r.shape) << r.shape;
    }
    // The surgical shapes exist in the enumeration but not in the element, so the reverse lookup
    // has to come back empty rather than pick a substitute.
    for (int surgical = BandShape::Surgical_Bell; surgical <= BandShape::Surgical_Highpass; ++surgical)
        EXPECT_FALSE(EQElement::BandShapeToShape(BandShape::_from_integral(surgical))) << surgical;
    // A null entry follows the last label and marks the end of the table.
    EXPECT_EQ(PlumblineDSP::kEQElementShapeLabels[18], nullptr);
    // Beyond the last shape the two conversions differ: this one falls back to Bell, while the
    // engine conversion returns an empty result that must be tested before use.
    EXPECT_EQ(EQElement::ShapeToBandShape(18), BandShape::Bell);
    EXPECT_FALSE(EQElement::ShapeToEngineShape(18));
}

TEST(EQVocabulary, ParamIdentifiersAndIndices)
{
    // The parameter kind comes first and the band second. Kind 8 of band 7 gives 8 + 9 * 7 + 1 =
    // 72.
    EXPECT_EQ(EQElement::ParamIndex(0, 0), 1u);
    EXPECT_EQ(EQElement::ParamIndex(8, 7), 72u);
    EXPECT_EQ(EQElement::kNumParams, 73u);
    EXPECT_EQ(EQElement::MakeParamID(4, 3), XqCore::Private::String("Band 3 Shape"));
    // Kind 9 does not exist. The id still gets its band prefix and trailing space, with no name
    // after it and no error.
    EXPECT_EQ(EQElement::MakeParamID(9, 2), XqCore::Private::String("Band 2 "));
    EXPECT_EQ(EQElement::MakeParamID(8, 7), XqCore::Private::String("Band 7 DynamicsMode"));
}

} // namespace EQVocabularyTests
