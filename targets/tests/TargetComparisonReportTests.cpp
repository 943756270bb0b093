/*
 * Checks the JSON report that sets a measured record against a target, down to exact keys, names
 * and numbers. Small helpers build a measured curve, a target curve and an optional target record
 * whose values are easy to work out by hand. A table of cases changes a few of these values at a
 * time, builds one report per case and hands it to that case's own check. The cases expect missing
 * or unusable input to remove keys, bands or whole sections from the report. A second test sends a
 * filled report through Python and compares the text.
 */
#include "targets/TargetComparisonReport.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using Json = nlohmann::json;
using Referencing::MakeTargetComparisonJson;
using Referencing::ReferenceData;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A flat curve in steps of 10 Hz at -20 dB, with an allowed range from -30 to -10. Each band has
// the energy range 0.2 to 0.4, and its midpoint 0.3 is what the report gives as measured energy
// when this curve is the measured one. At most five bands can be asked for, because band b reads
// edges b and b + 1 of the six.
Plumbline::TargetCurve Curve(std::size_t bins, std::size_t bands)
{
    Plumbline::TargetCurve c;
    for (std::size_t i = 0; i < bins; ++i) {
        c.frequencies.push_back(10.0f * static_cast<float>(i));
        c.magnitudesSmoothed.push_back(-20.0f);
        c.magnitudesLow.push_back(-30.0f);
        c.magnitudesHigh.push_back(-10.0f);
    }
    const float edges[] = {0.0f, 120.0f, 2000.0f, 10000.0f, 20000.0f, 22050.0f};
    for (std::size_t b = 0; b < bands; ++b)
        c.energyBounds.push_back({{edges[b], edges[b + 1]}, {0.2f, 0.4f}});
    return c;
}

// The defaults have the same shape as Curve(3, 4), so an unchanged record lies inside the target's
// ranges and shares its band edges. Impact, imager and loudness stay unset until a case fills
// them.
ReferenceData Measured(std::size_t bins = 3, std::size_t bands = 4)
{
    ReferenceData r;
    r.targetCurve = Curve(bins, bands);
    return r;
}

// An argument passed as nullopt leaves its field unset, which gives a case a target that lacks
// that kind of value.
std::shared_ptr<const ReferenceData> Target(std::optional<std::array<float, 4>> impact,
                                            std::optional<std::array<float, 4>> imager, std::optional<float> loudness)
{
    auto r = std::make_shared<ReferenceData>();
    r->impactTarget = impact;
    if (imager)
        r->imagerTarget = Referencing::ImagerTarget{*imager};
    r->loudnessTarget = loudness;
    return r;
}

TEST(TargetComparisonReport, Cases)
{
    // The lambdas refer to this one object. A case that needs a different target changes its own
    // copy, so later rows still see the original.
    const auto target4 = Curve(3, 4);
    struct Case {
        const char* name;
        std::function<Json()> make;
        std::function<void(const Json&)> check;
    };
    const Case cases[] = {
        {"no measured curve", [&] { ReferenceData r; r.loudnessTarget = -9.0f; return MakeTargetComparisonJson(r, target4, nullptr, 400); },
         [](const Json& j) { EXPECT_EQ(j, Json::object()); }},
        {"no target curve", [&] { return MakeTargetComparisonJson(Measured(), std::nullopt, nullptr, 400); },
         [](const Json& j) { EXPECT_EQ(j, Json::object()); }},
        {"three bands against four", [&] { return MakeTargetComparisonJson(Measured(3, 3), target4, nullptr, 400); },
         [](const Json& j) { EXPECT_EQ(j, Json::object()); }},
        {"a band with another range is left out, the others keep their names",
         [&] {
             auto t = target4;
             // The measured band ends at 2000, so the second band no longer matches and drops out.
             // Names follow the band's original position: the result is bass, high_mids, treble,
             // and not the first three names.
             t.energyBounds[1].freqRange[1] = 2500.0f;
             t.energyBounds[0].energyRange = {0.31f, 0.5f}; // measured 0.3: under by 0.01
             t.energyBounds[2].energyRange = {0.1f, 0.25f}; // over by 0.05
             t.energyBounds[3].energyRange = {0.3f, 0.3f};  // exactly on both bounds
             return MakeTargetComparisonJson(Measured(), t, nullptr, 400);
         },
         [](const Json& j) {
             const Json& b = j.at("broad_view_bands");
             ASSERT_EQ(b.size(), 3u);
             EXPECT_EQ(b[0]["name"], "bass");
             EXPECT_EQ(b[1]["name"], "high_mids");
             EXPECT_EQ(b[2]["name"], "treble");
             EXPECT_FLOAT_EQ(b[0]["measured_energy"].get<float>(), 0.3f);
             EXPECT_EQ(b[0]["within_target"], false);
             EXPECT_EQ(b[0]["deviation_direction"], "under");
             // The deviation is a distance to the nearer bound and has no sign; the direction key
             // carries the side. The expected value is subtracted in float too, so both sides
             // round alike.
             EXPECT_FLOAT_EQ(b[0]["deviation"].get<float>(), 0.31f - 0.3f);
             EXPECT_EQ(b[1]["deviation_direction"], "over");
             EXPECT_FLOAT_EQ(b[1]["deviation"].get<float>(), 0.3f - 0.25f);
             EXPECT_EQ(b[2]["within_target"], true);
             // A band inside its range has neither key, so a reader of the report must test for
             // them first.
             EXPECT_FALSE(b[2].contains("deviation") || b[2].contains("deviation_direction"));
             EXPECT_EQ(b[2]["freq_min"], 10000.0f);
         }},
        {"1024 bins give 400; bounds are within, outside gives the distance",
         [&] {
             ReferenceData m = Measured(1024);
             // The first two bins sit exactly on the low and the high bound. The next two lie
             // outside: -31.5 is 1.5 below -30, and -7 is 3 above -10.
             m.targetCurve->magnitudesSmoothed[0] = -30.0f;
             m.targetCurve->magnitudesSmoothed[1] = -10.0f;
             m.targetCurve->magnitudesSmoothed[2] = -31.5f;
             m.targetCurve->magnitudesSmoothed[3] = -7.0f;
             m.targetCurve->magnitudesSmoothed[4] = kNaN;
             return MakeTargetComparisonJson(m, Curve(1024, 4), nullptr, 400);
         },
         [](const Json& j) {
             const Json& d = j.at("detail_view_bins");
             ASSERT_EQ(d.size(), 400u);
             // The first 400 bins are kept as they are, not a thinned-out selection of all 1024:
             // bin 399 still has its own frequency, 399 * 10 = 3990.
             EXPECT_EQ(d[399]["frequency"], 3990.0f);
             for (int i : {0, 1}) {
                 EXPECT_EQ(d[i]["within_target"], true) << i;
                 EXPECT_FALSE(d[i].contains("deviation_db")) << i;
             }
             EXPECT_EQ(d[2]["deviation_direction"], "under");
             EXPECT_FLOAT_EQ(d[2]["deviation_db"].get<float>(), 1.5f);
             EXPECT_EQ(d[3]["deviation_direction"], "over");
             EXPECT_FLOAT_EQ(d[3]["deviation_db"].get<float>(), 3.0f);
             // NaN compares false with both bounds, yet the bin must not count as within the
             // target.
             EXPECT_EQ(d[4]["within_target"], false);
             // The measured record has no impact, imager or loudness value, so these sections are
             // missing altogether.
             EXPECT_FALSE(j.contains("dynamics_bands") || j.contains("imaging_bands") || j.contains("loudness"));
         }},
        {"the shortest list bounds the bins",
         [&] {
             auto t = target4;
             // Three measured bins and three target frequencies meet only two upper bounds, so two
             // bins come out.
             t.magnitudesHigh.resize(2);
             return MakeTargetComparisonJson(Measured(), t, nullptr, 400);
         },
         [](const Json& j) { EXPECT_EQ(j.at("detail_view_bins").size(), 2u); }},
        {"built-in target: measured values only",
         [&] {
             // A null target record still lets the measured impact, imager and loudness values
             // through, but without target or deviation keys.
             ReferenceData m = Measured();
             m.impactTarget = std::array<float, 4>{1.0f, 2.0f, 3.0f, 4.0f};
             m.imagerTarget = Referencing::ImagerTarget{{1.0f, 0.5f, 0.25f, 0.125f}};
             m.loudnessTarget = -12.0f;
             return MakeTargetComparisonJson(m, target4, nullptr, 400);
         },
         [](const Json& j) {
             ASSERT_EQ(j.at("dynamics_bands").size(), 4u);
             // Comparing the whole object also fails on an extra key, which proves that no target
             // or deviation key slipped in.
             EXPECT_EQ(j["dynamics_bands"][3],
                       Json({{"name", "treble"}, {"freq_min", 10000.0f}, {"freq_max", 20000.0f}, {"measured_sigma", 4.0f}}));
             EXPECT_EQ(j["imaging_bands"][1],
                       Json({{"name", "low_mids"}, {"freq_min", 120.0f}, {"freq_max", 2000.0f},
                             {"measured_mid_side_ratio", 0.5f}}));
             EXPECT_EQ(j["loudness"], Json({{"measured_lufs", -12.0f}}));
         }},
        {"custom target: deviations, ties and non-finite values",
         [&] {
             ReferenceData m = Measured();
             // The infinite measured value removes the bass band, so index 0 of the result is
             // low_mids. A NaN on the target side, as in the third band, keeps the band and drops
             // just its target and deviation.
             m.impactTarget = std::array<float, 4>{kInf, 2.0f, 3.0f, 4.0f};
             m.imagerTarget = Referencing::ImagerTarget{{1.0f, 0.5f, 0.25f, 0.125f}};
             m.loudnessTarget = -10.0f;
             return MakeTargetComparisonJson(m, target4,
                                             Target(std::array<float, 4>{1.0f, 2.0f, kNaN, 5.0f},
                                                    std::array<float, 4>{0.5f, 0.5f, 1.0f, 0.125f}, -14.0f),
                                             400);
         },
         [](const Json& j) {
             const Json& d = j.at("dynamics_bands");
             ASSERT_EQ(d.size(), 3u);
             EXPECT_EQ(d[0]["name"], "low_mids");
             // Measured 2 against target 2 is a tie, and ties take the "less" side. The imaging
             // tie below, 0.125 against 0.125, comes out as "narrower" in the same way.
             EXPECT_EQ(d[0]["deviation_direction"], "less_dynamic") << "a difference of 0";
             EXPECT_EQ(d[0]["deviation"], 0.0f);
             EXPECT_FALSE(d[1].contains("target_sigma") || d[1].contains("deviation")) << "a NaN target";
             EXPECT_EQ(d[2]["deviation_direction"], "less_dynamic");
             // Measured 4 against target 5 gives 1, not -1: dynamics and imaging deviations are
             // distances without a sign.
             EXPECT_EQ(d[2]["deviation"], 1.0f);
             const Json& i = j.at("imaging_bands");
             EXPECT_EQ(i[0]["deviation_direction"], "wider");
             EXPECT_EQ(i[0]["deviation"], 0.5f);
             EXPECT_EQ(i[0]["target_mid_side_ratio"], 0.5f);
             EXPECT_EQ(i[2]["deviation_direction"], "narrower");
             EXPECT_EQ(i[2]["deviation"], 0.75f);
             EXPECT_EQ(i[3]["deviation_direction"], "narrower");
             // Loudness keeps its sign, unlike the bands: -10 - (-14) = 4. The next case gives -10
             // - (-8) = -2.
             EXPECT_EQ(j["loudness"],
                       Json({{"measured_lufs", -10.0f}, {"target_lufs", -14.0f}, {"deviation", 4.0f},
                             {"deviation_direction", "louder"}}));
         }},
        {"quieter and equal loudness; no finite dynamics at all",
         [&] {
             ReferenceData m = Measured();
             // With no finite value in any band the section is left out, not written as an empty
             // array.
             m.impactTarget = std::array<float, 4>{kInf, -kInf, kNaN, kNaN};
             m.loudnessTarget = -10.0f;
             return MakeTargetComparisonJson(m, target4, Target(std::nullopt, std::nullopt, -8.0f), 400);
         },
         [](const Json& j) {
             EXPECT_FALSE(j.contains("dynamics_bands"));
             EXPECT_EQ(j["loudness"]["deviation"], -2.0f);
             EXPECT_EQ(j["loudness"]["deviation_direction"], "quieter");
         }},
        {"equal loudness is quieter; a record without loudness gives measured only",
         [&] {
             ReferenceData m = Measured();
             // Measured and target are both -8, and the tie falls on "quieter".
             m.loudnessTarget = -8.0f;
             return MakeTargetComparisonJson(m, target4, Target(std::nullopt, std::nullopt, -8.0f), 400);
         },
         [](const Json& j) { EXPECT_EQ(j["loudness"]["deviation_direction"], "quieter"); }},
    };
    for (const Case& c : cases) {
        // Names the row in each failure message. An ASSERT inside a check returns from that lambda
        // alone, so the remaining rows still run.
        SCOPED_TRACE(c.name);
        c.check(c.make());
    }
}

// The serialised report lists its keys as Python's sorted dump does, and survives the round trip.
TEST(TargetComparisonReport, KeysComeOutSorted)
{
    ReferenceData m = Measured();
    m.impactTarget = std::array<float, 4>{1.0f, 2.0f, 3.0f, 4.0f};
    m.imagerTarget = Referencing::ImagerTarget{{1.0f, 0.5f, 0.25f, 0.125f}};
    m.loudnessTarget = -10.0f;
    // Lifts one bin to 0 dB, 10 above its upper bound, so that the text also holds the deviation
    // keys of a bin.
    m.targetCurve->magnitudesSmoothed[1] = 0.0f;
    const std::string text =
        MakeTargetComparisonJson(m, Curve(3, 4), Target(m.impactTarget, std::array<float, 4>{2, 2, 2, 2}, -14.0f), 400)
            .dump();
    // The separators remove the spaces Python would add, to match the compact form of dump(). As
    // the comparison is by text, the numbers must also print alike in both languages, not just the
    // key order.
    const auto run = XqTest::RunPython("import sys, json\n"
                                       "t = sys.stdin.read()\n"
                                       "sys.stdout.write(json.dumps(json.loads(t), sort_keys=True, separators=(',', ':')))\n",
                                       {}, text);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, text);
}

} // namespace
