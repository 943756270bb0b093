/*
 * Checks the built-in target curves along two paths to the same data: LoadFactoryTarget, which
 * goes through the resource manager, and the msgpack files under kCurveFolder, read directly by
 * ReadFile or by Python scripts. The tests pin the name table, the shape and ranges of the
 * records, the encoding, and the scale shared with the analysis. The longest one sends generated
 * audio through import, curve extraction and the comparison report; Slope picks the reference that
 * suits a target and Compare condenses the report into shares. The resource manager is shared
 * between tests, so one that changes its override folder must put it back.
 */
#include "targets/FactoryTargets.h"

#include "XqBase/Util/ResourceManager.h"
#include "dsp/filters/ErbSmoother.h"
#include "dsp/meters/BinHistograms.h"
#include "targets/LoadReferenceAudio.h"
#include "targets/SpectralCurveExtraction.h"
#include "targets/TargetComparisonReport.h"
#include "targets/TargetCurveEncoding.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace FactoryTargetsTests {

namespace {

// Built during static initialisation, before a test runs. It leads to the loose files in the
// source tree, not to the archive that the fixture loads.
const std::string kCurveFolder = std::string(XqTest::SourceDir()) + "/resources/DSP/Target Curves";

// Loads the resource module before each test body. When the assertion in SetUp fails, GoogleTest
// skips the body, so a missing archive shows up as one clear failure and not as a row of targets
// that will not load.
class FactoryTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& manager = Util::ResourceManager::Instance();
        manager.LoadModuleResources("XqResEmbed");
        ASSERT_TRUE(manager.IsLoaded());
    }
};

// A file that cannot be opened gives an empty vector and no error, so callers have to check the
// size or compare with content that is not empty.
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FactoryTargets, TableAndLookups)
{
    // Two names belong to an index: the plain one, which the lookup takes, and the display name,
    // which it refuses. Valid indices run from 0 to 34; on either side of that the name is empty.
    EXPECT_EQ(Plumbline::GetFactoryTargetName(5), "HipHop");
    EXPECT_EQ(Plumbline::GetFactoryTargetDisplayName(5), "Hip-Hop");
    EXPECT_EQ(Plumbline::GetFactoryTargetName(34), "VocalJazz");
    EXPECT_TRUE(Plumbline::GetFactoryTargetName(35).empty());
    EXPECT_TRUE(Plumbline::GetFactoryTargetName(-1).empty());
    EXPECT_EQ(Plumbline::FindFactoryTarget("Pop"), 7);
    // The lookup is exact, letter case included. The empty string finds nothing, so the empty name
    // returned for a bad index cannot be turned back into a target.
    EXPECT_FALSE(Plumbline::FindFactoryTarget("pop"));
    EXPECT_FALSE(Plumbline::FindFactoryTarget("Hip-Hop"));
    EXPECT_FALSE(Plumbline::FindFactoryTarget(""));
    const auto& order = Plumbline::GetFactoryTargets();
    // The order is the identity, and each name leads back to its own index. That also proves the
    // names unique: if two entries shared one, the lookup would return the same index for both and
    // one of the checks would fail.
    for (std::int32_t i = 0; i < Plumbline::kFactoryTargetCount; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(Plumbline::FindFactoryTarget(Plumbline::GetFactoryTargetName(i)), i);
    }
    EXPECT_FALSE(Plumbline::LoadFactoryTarget(35));
    EXPECT_FALSE(Plumbline::LoadFactoryTarget(-1));
}

// Every built-in target comes out of the packed archive as a record in the shape that the list and
// the meters rely on, with values a master can have.
TEST_F(FactoryTargets, EveryBuiltInTargetLoadsAndIsSane)
{
    for (std::int32_t i = 0; i < Plumbline::kFactoryTargetCount; ++i) {
        SCOPED_TRACE(std::string(Plumbline::GetFactoryTargetName(i)));
        const auto record = Plumbline::LoadFactoryTarget(i);
        // These assertions guard the dereferences below. A failing one ends the whole test, so the
        // targets after it are not examined in that run.
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->targetCurve);
        const Plumbline::TargetCurve& c = *record->targetCurve;
        ASSERT_EQ(c.frequencies.size(), 2049u);
        ASSERT_EQ(c.magnitudesSmoothed.size(), 2049u);
        ASSERT_EQ(c.magnitudesRaw.size(), 2049u);
        ASSERT_EQ(c.magnitudesLow.size(), 2049u);
        ASSERT_EQ(c.magnitudesHigh.size(), 2049u);
        for (std::size_t k = 0; k < 2049; ++k) {
            // Compared exactly, so the stored value must be the double result rounded once to
            // float. Bin 1 is 22050 / 2048, about 10.77 Hz, and bin 2048 is 22050 Hz: the 2049
            // bins of a 4096-point transform at 44100 Hz.
            EXPECT_EQ(c.frequencies[k], static_cast<float>(k * 22050.0 / 2048.0));
            const float low = c.magnitudesLow[k], mid = c.magnitudesSmoothed[k], high = c.magnitudesHigh[k];
            ASSERT_TRUE(std::isfinite(low) && std::isfinite(mid) && std::isfinite(high)) << k;
            ASSERT_LE(low, mid) << k;
            ASSERT_LE(mid, high) << k;
            ASSERT_GE(low, -100.0f) << k;
            ASSERT_LE(mid, -23.0f) << k;
            ASSERT_LE(high, 0.0f) << k;
        }
        ASSERT_EQ(c.energyBounds.size(), 4u);
        // The regions join without gaps. The last one ends at 22500 Hz, above the top bin at 22050
        // Hz, so that bin lies inside it.
        const float regions[4][2] = {{0, 250}, {250, 2000}, {2000, 8000}, {8000, 22500}};
        // Only the upper ends are added up. If they came to 0.9, for example, no division of the
        // whole energy over the four bands could satisfy every range at once.
        float upperSum = 0.0f;
        for (std::size_t b = 0; b < 4; ++b) {
            EXPECT_EQ(c.energyBounds[b].freqRange[0], regions[b][0]);
            EXPECT_EQ(c.energyBounds[b].freqRange[1], regions[b][1]);
            EXPECT_GE(c.energyBounds[b].energyRange[0], 0.0f);
            EXPECT_LT(c.energyBounds[b].energyRange[0], c.energyBounds[b].energyRange[1]);
            EXPECT_LE(c.energyBounds[b].energyRange[1], 1.0f);
            upperSum += c.energyBounds[b].energyRange[1];
        }
        EXPECT_GE(upperSum, 1.0f); // the bands can hold all the energy together
        ASSERT_TRUE(record->loudnessPSRRange && record->correlationProfile && record->vocalBalanceRange);
        EXPECT_GE(record->loudnessPSRRange->min, 3.0f);
        EXPECT_LT(record->loudnessPSRRange->min, record->loudnessPSRRange->max);
        EXPECT_LE(record->loudnessPSRRange->max, 20.0f);
        EXPECT_GE(record->correlationProfile->correlationLow, -1.0f);
        EXPECT_LT(record->correlationProfile->correlationLow, record->correlationProfile->correlationHigh);
        EXPECT_LE(record->correlationProfile->correlationHigh, 1.0f);
        EXPECT_LT(record->vocalBalanceRange->min, record->vocalBalanceRange->max);
        EXPECT_GE(record->vocalBalanceRange->min, -30.0f);
        EXPECT_LE(record->vocalBalanceRange->max, 6.0f);
        EXPECT_EQ(record->analysisMode, 0);
        ASSERT_TRUE(record->loudnessTarget);
        EXPECT_GE(*record->loudnessTarget, -20.0f);
        EXPECT_LE(*record->loudnessTarget, -5.0f);
        // The remaining optional fields must stay unset. A built-in target carries no identity or
        // metadata, unlike a record stored by the user's collection.
        EXPECT_FALSE(record->detectedInstrument || record->detectedGenre || record->impactTarget ||
                     record->imagerTarget || record->useGenreForStabilizerTarget || record->uuid ||
                     record->metadata);
    }
}

// The shipped float64 form is read, and the record written again in the smaller form (no float64,
// no "averageCorrelation") decodes to the same record.
TEST_F(FactoryTargets, BuiltInFileReencodesSmallerAndEqual)
{
    const auto file = ReadFile(kCurveFolder + "/Pop.msgpack");
    // Pins the exact size of the shipped file, so an unreadable or regenerated file stops the test
    // here, before the size comparison below loses its meaning.
    ASSERT_EQ(file.size(), 92898u);
    // Index 7 is Pop. The same record is fetched through the resource manager and decoded straight
    // from disk, and both must agree in full.
    const auto fromArchive = Plumbline::LoadFactoryTarget(7);
    const auto fromFile = Plumbline::DecodeTargetCurve(file);
    ASSERT_TRUE(fromFile && fromArchive);
    EXPECT_EQ(*fromFile, *fromArchive);
    const auto again = Plumbline::EncodeTargetCurve(*fromFile);
    EXPECT_LT(again.size(), file.size());
    // The script unpacks the new bytes, turns whole-numbered floats into integers, and packs the
    // tree again with float32 for the rest. A fraction written as float64 would take more bytes
    // than its float32 form, so the comparison would print False. The bytes travel over standard
    // input, as a string built from iterators so that zero bytes survive.
    auto check = XqTest::RunPython(R"PY(
import sys, math, msgpack
data = sys.stdin.buffer.read()
tree = msgpack.unpackb(data)
def rule(v):
    if isinstance(v, dict):
        return {k: rule(x) for k, x in v.items()}
    if isinstance(v, list):
        return [rule(x) for x in v]
    if isinstance(v, float) and math.isfinite(v) and v == int(v):
        return int(v)
    return v
# Packed again with float32 for every fraction: the same bytes, so no float64 was written.
again = msgpack.packb(rule(tree), use_single_float=True)
print(again == data, sorted(tree["correlationProfile"]), len(tree["targetCurve"]["frequencies"]))
)PY",
                                   {}, std::string(again.begin(), again.end()));
    ASSERT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, "True ['correlationHigh', 'correlationLow'] 2049\n");
    const auto decoded = Plumbline::DecodeTargetCurve(again);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, *fromFile);
}

// Every built-in target is what the reference analysis reports, in its scale and definitions: the
// mean spectrum sums to 1 in linear amplitude (every analysed frame is divided by its sum), the curve
// is that spectrum smoothed by the analysis's own smoother, and the band ranges are centred on the
// amplitude shares of the analysis's band bins. numpy reads the stored files.
TEST_F(FactoryTargets, BuiltInTargetsAreInTheAnalysisScale)
{
    // Decibels become amplitudes through 10^(dB/20), so -20 dB counts as 0.1. The slices are
    // half-open: the first band adds bins 0 to 22, and bins 23, 185, 743 and 2048 enter no share.
    // Keep these limits in step with the analysis, because the range centres are checked against
    // the shares to within 1e-6. Cutting eight characters removes ".msgpack", which leaves the
    // target's name as the key.
    auto figures = XqTest::RunPython(R"PY(
import glob, json, os, sys
import msgpack, numpy as np
bands = [(0, 23), (24, 185), (186, 743), (744, 2048)]
out = {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.msgpack"))):
    curve = msgpack.unpackb(open(path, "rb").read())["targetCurve"]
    raw = 10.0 ** (np.array(curve["magnitudesRaw"]) / 20.0)
    smoothed = 10.0 ** (np.array(curve["magnitudesSmoothed"]) / 20.0)
    out[os.path.basename(path)[:-8]] = {
        "rawSum": raw.sum(), "smoothedSum": smoothed.sum(),
        "shares": [raw[a:b].sum() for a, b in bands],
        "ranges": [b["energyRange"] for b in curve["energyBounds"]]}
print(json.dumps(out))
)PY",
                                     {kCurveFolder});
    ASSERT_EQ(figures.exitCode, 0) << figures.err;
    const nlohmann::json table = nlohmann::json::parse(figures.out);
    // With as many rows as targets, and at() below throwing for a name that is absent, the stored
    // files and the name table must match one to one.
    ASSERT_EQ(table.size(), static_cast<std::size_t>(Plumbline::kFactoryTargetCount));
    const auto smoother = DSP::ErbSmoother::Create(44100.0f, 4096, 1.0f);
    for (std::int32_t i = 0; i < Plumbline::kFactoryTargetCount; ++i) {
        const std::string name(Plumbline::GetFactoryTargetName(i));
        SCOPED_TRACE(name);
        const nlohmann::json& row = table.at(name);
        EXPECT_NEAR(row["rawSum"].get<double>(), 1.0, 1e-5);
        // Smoothing may shift the sum a little: 0.1 dB allows roughly 0.989 to 1.012.
        EXPECT_LT(std::fabs(20.0 * std::log10(row["smoothedSum"].get<double>())), 0.1);
        for (std::size_t b = 0; b < 4; ++b) {
            const double share = row["shares"][b];
            const double low = row["ranges"][b][0];
            const double high = row["ranges"][b][1];
            EXPECT_LT(low, share) << b;
            EXPECT_GT(high, share) << b;
            // A range from 0.2 to 0.4 needs a share of 0.3, so a range cannot be widened on one
            // side alone.
            EXPECT_NEAR((low + high) / 2.0, share, 1e-6) << b;
        }
        std::printf("%-14s linear sum %.4f (mean spectrum %.6f), band shares %.3f %.3f %.3f %.3f\n",
                    name.c_str(), row["smoothedSum"].get<double>(), row["rawSum"].get<double>(),
                    row["shares"][0].get<double>(), row["shares"][1].get<double>(),
                    row["shares"][2].get<double>(), row["shares"][3].get<double>());

        const auto record = Plumbline::LoadFactoryTarget(i);
        ASSERT_TRUE(record && record->targetCurve);
        const Plumbline::TargetCurve& c = *record->targetCurve;
        // The smoother works in place on linear amplitudes, so the raw curve is converted from
        // decibels first and the result is converted back for the comparison. Smoothing the
        // decibel values themselves would give another curve.
        std::vector<float> smoothed(c.magnitudesRaw.size());
        for (std::size_t k = 0; k < smoothed.size(); ++k) {
            smoothed[k] = std::pow(10.0f, c.magnitudesRaw[k] / 20.0f);
        }
        smoother->Apply(smoothed);
        float worst = 0.0f;
        for (std::size_t k = 0; k < smoothed.size(); ++k) {
            worst = std::max(worst, std::fabs(DSP::LevelToDB(smoothed[k]) - c.magnitudesSmoothed[k]));
        }
        EXPECT_LT(worst, 1e-3f);
    }
}

// What Compare keeps of a report. The two shares run from 0 to 1, while bands is a plain count.
struct Within {
    double bins = 0.0;      // share of all curve bins inside the target's bounds
    double firstBins = 0.0; // of the 400 bins the assistant's page shows
    int bands = 0;          // broad bands inside
};

Within Compare(const Plumbline::TargetCurve& measured, const Plumbline::TargetCurve& target)
{
    // The measured curve is wrapped in a record with nothing else set, because the report compares
    // whole records and only the curve matters here.
    Referencing::ReferenceData record;
    record.targetCurve = measured;
    const nlohmann::json report = Referencing::MakeTargetComparisonJson(record, target, nullptr, 2049);
    Within w;
    const nlohmann::json& bins = report.at("detail_view_bins");
    for (std::size_t k = 0; k < bins.size(); ++k) {
        const bool inside = bins[k]["within_target"].get<bool>();
        w.bins += inside ? 1.0 / static_cast<double>(bins.size()) : 0.0;
        // Divided by a fixed 400, not by the number of bins found, so a report with fewer than 400
        // bins could not reach 1.
        w.firstBins += inside && k < 400 ? 1.0 / 400.0 : 0.0;
    }
    for (const auto& band : report.at("broad_view_bands")) {
        w.bands += band["within_target"].get<bool>() ? 1 : 0;
    }
    return w;
}

// The slope of a curve in dB per octave, fitted from 250 Hz to 4 kHz.
double Slope(const Plumbline::TargetCurve& c)
{
    // Running sums of a least-squares line through the points (log2 of the frequency, level in
    // dB). One step in x is one octave, so the slope comes out in dB per octave without
    // conversion. The frequency limits also keep bin 0 away from the logarithm of zero.
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (std::size_t k = 0; k < c.frequencies.size(); ++k) {
        if (c.frequencies[k] >= 250.0f && c.frequencies[k] <= 4000.0f) {
            const double x = std::log2(c.frequencies[k]);
            const double y = c.magnitudesSmoothed[k];
            n += 1.0, sx += x, sy += y, sxx += x * x, sxy += x * y;
        }
    }
    // Points at 256 Hz with -30 dB and 1024 Hz with -38 dB give x = 8 and 10, and (2 * -620 - 18 *
    // -68) / (2 * 164 - 18 * 18) = -16 / 4 = -4 dB per octave. At least two different frequencies
    // must lie in the range, or the divisor is zero.
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// References made here (noise falling 3 to 6 dB per octave, white noise and two of the reference
// fixtures' tones) go through the import and the analysis and are compared with every built-in
// target as the assistant compares them: a target passes most of the noise whose slope is nearest
// its own (fitted from 250 Hz to 4 kHz) and much less of the others.
TEST_F(FactoryTargets, ReferencesOfMatchingSlopeFallInsideTheBuiltInTargets)
{
    XqTest::TempFolder folder;
    // One seeded noise spectrum is shaped for all the slopes, so the files differ in slope and
    // scaling but not in their random content. Dividing the slope by 20 * log10(2), about 6.02,
    // turns dB per octave into an exponent: at -6, doubling the frequency halves the amplitude.
    // The roll-off factor is zero at 0 Hz, which removes any offset. Peaks are scaled to 0.5, and
    // the file names carry the slope with one decimal.
    const auto noise = XqTest::RunPython(R"PY(
import os, sys
import numpy as np, soundfile
rate = 44100
white = np.random.default_rng(11).normal(0.0, 1.0, rate * 12)
spectrum = np.fft.rfft(white)
f = np.fft.rfftfreq(len(white), 1.0 / rate)
for slope in (0.0, -3.0, -3.5, -4.0, -4.5, -5.0, -5.5, -6.0):
    shaped = spectrum.copy()
    # The slope from 20 Hz up, below it a fourth-order roll-off, as a master ends its sub bass.
    corner = np.maximum(f, 20.0)
    shaped *= (corner / 1000.0) ** (slope / (20.0 * np.log10(2.0))) * (f / 20.0) ** 4 / np.sqrt(1.0 + (f / 20.0) ** 8)
    x = np.fft.irfft(shaped, len(white))
    soundfile.write(os.path.join(sys.argv[1], "%.1f.wav" % slope), (0.5 * x / np.abs(x).max()).astype(np.float32),
                    rate, subtype="FLOAT")
)PY",
                                         {folder.Path()});
    ASSERT_EQ(noise.exitCode, 0) << noise.err;
    const auto tones = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/reference_fixtures.py",
                                             {"audio", folder.Path()});
    ASSERT_EQ(tones.exitCode, 0) << tones.err;

    std::map<std::string, Plumbline::TargetCurve> references;
    // These keys are the file names without extension. One fixture file has its extension in
    // capitals, which must be matched where the file system tells letter case apart.
    for (const char* name : {"0.0", "-3.0", "-3.5", "-4.0", "-4.5", "-5.0", "-5.5", "-6.0", "one", "Take"}) {
        const std::string path = folder.Join(std::string(name) + (name[0] == 'T' ? ".WAV" : ".wav"));
        const auto cache = Referencing::LoadReferenceAudio(FilePath(path.c_str()), {},
                                                           [] { return Tavi::CancelTaskStatus::Continue; });
        ASSERT_TRUE(cache.has_value()) << name;
        const Tavi::AudioCacheReader reader(cache.value(), 1);
        const auto curve =
            Plumbline::ExtractSpectralCurve(reader, [] { return Tavi::CancelTaskStatus::Continue; });
        ASSERT_TRUE(curve.has_value()) << name;
        references[name] = *curve;
    }

    std::printf("target         slope  reference  inside: bins  first 400  bands | white  300 Hz  9 kHz\n");
    double worstMatch = 1.0, sumMatch = 0.0, worstOther = 0.0;
    for (std::int32_t i = 0; i < Plumbline::kFactoryTargetCount; ++i) {
        const std::string name(Plumbline::GetFactoryTargetName(i));
        SCOPED_TRACE(name);
        const auto record = Plumbline::LoadFactoryTarget(i);
        ASSERT_TRUE(record && record->targetCurve);
        const Plumbline::TargetCurve& target = *record->targetCurve;
        const double slope = Slope(target);
        char nearest[8];
        // Rounds the slope to the nearest half and writes it as the script wrote its file names:
        // -4.3 becomes -8.6, then -9, then "-4.5". Clamping to -6 to -3 keeps the key among the
        // noise files and keeps white noise from being chosen as the match.
        std::snprintf(nearest, sizeof nearest, "%.1f", std::clamp(std::round(slope * 2.0) / 2.0, -6.0, -3.0));
        const Within match = Compare(references.at(nearest), target);
        const Within white = Compare(references.at("0.0"), target);
        const Within low = Compare(references.at("one"), target);
        const Within high = Compare(references.at("Take"), target);
        std::printf("%-14s %5.2f  %9s  %12.0f%%  %8.0f%%  %5d | %4.0f%%  %5.0f%%  %4.0f%%\n", name.c_str(),
                    slope, nearest, 100.0 * match.bins, 100.0 * match.firstBins, match.bands,
                    100.0 * white.bins, 100.0 * low.bins, 100.0 * high.bins);
        // The lower bins are held to a stricter limit than the whole curve. White noise is judged
        // relative to the match, so a target with generous bounds must still tell the two apart by
        // 20 points.
        EXPECT_GE(match.bins, 0.6);
        EXPECT_GE(match.firstBins, 0.9);
        EXPECT_LT(white.bins, match.bins - 0.2);
        EXPECT_LT(low.bins, 0.5);
        EXPECT_LT(high.bins, 0.5);
        worstMatch = std::min(worstMatch, match.bins);
        sumMatch += match.bins;
        worstOther = std::max({worstOther, white.bins, low.bins, high.bins});
    }
    std::printf("matching slope: %.0f%% of bins inside on average, %.0f%% at worst; others at most %.0f%%\n",
                100.0 * sumMatch / Plumbline::kFactoryTargetCount, 100.0 * worstMatch, 100.0 * worstOther);
    // A single target may drop to 0.6, but the average over the table has to stay at 0.9 or more.
    EXPECT_GE(sumMatch / Plumbline::kFactoryTargetCount, 0.9);
}

// The committed files are exactly what the generator writes from its profile table.
TEST_F(FactoryTargets, CommittedFilesComeFromTheGenerator)
{
    XqTest::TempFolder out;
    auto run = XqTest::RunPythonFile(std::string(XqTest::SourceDir()) + "/tools/targetgen/make_target_curves.py", {out.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::size_t count = 0;
    // The walk goes over the committed files. If the generator wrote no file of that name,
    // ReadFile returns nothing for it and the comparison fails against the committed content.
    for (const auto& entry : std::filesystem::directory_iterator(kCurveFolder)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(ReadFile(entry.path().string()), ReadFile(out.Join(entry.path().filename().string())));
        ++count;
    }
    // Without the count, an empty folder would pass the loop unchecked. A stray extra entry fails
    // here too.
    EXPECT_EQ(count, 35u);
}

// The first resource source that answers decides, even when its answer is no valid record.
TEST_F(FactoryTargets, FirstAnsweringSourceDecides)
{
    XqTest::TempFolder overrides;
    std::filesystem::create_directories(overrides.Join("DSP/Target Curves"));
    auto& manager = Util::ResourceManager::Instance();
    manager.SetOverrideFolder(XqCore::Private::String(overrides.Path()));
    // Pop gets two bytes that are no complete record, Rock an empty file, and Jazz no override at
    // all. The streams are temporaries, closed at the end of each statement, so the content is on
    // disk before the loads below.
    std::ofstream(overrides.Join("DSP/Target Curves/Pop.msgpack"), std::ios::binary) << "\x8d\x01";
    std::ofstream(overrides.Join("DSP/Target Curves/Rock.msgpack"), std::ios::binary);
    const bool popLoaded = Plumbline::LoadFactoryTarget(7).has_value();
    const bool rockLoaded = Plumbline::LoadFactoryTarget(10).has_value();
    const bool jazzLoaded = Plumbline::LoadFactoryTarget(6).has_value();
    // The results are held in variables so that the override can be taken back before anything is
    // checked. The manager outlives this test, and a folder left set would reach into the tests
    // after it. The last line confirms that Pop loads again.
    manager.SetOverrideFolder(XqCore::Private::String());
    EXPECT_FALSE(popLoaded);
    EXPECT_FALSE(rockLoaded);
    EXPECT_TRUE(jazzLoaded);
    EXPECT_TRUE(Plumbline::LoadFactoryTarget(7));
}

} // namespace

} // namespace FactoryTargetsTests
