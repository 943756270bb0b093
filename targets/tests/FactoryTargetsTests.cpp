#include "targets/FactoryTargets.h"

#include "XqBase/Util/ResourceManager.h"
#include "targets/TargetCurveEncoding.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace FactoryTargetsTests {

namespace {

const std::string kCurveFolder = std::string(XqTest::SourceDir()) + "/resources/DSP/Target Curves";

class FactoryTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& manager = Util::ResourceManager::Instance();
        manager.LoadModuleResources("XqResEmbed");
        ASSERT_TRUE(manager.IsLoaded());
    }
};

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FactoryTargets, TableAndLookups)
{
    EXPECT_EQ(Plumbline::GetFactoryTargetName(5), "HipHop");
    EXPECT_EQ(Plumbline::GetFactoryTargetDisplayName(5), "Hip-Hop");
    EXPECT_EQ(Plumbline::GetFactoryTargetName(34), "VocalJazz");
    EXPECT_TRUE(Plumbline::GetFactoryTargetName(35).empty());
    EXPECT_TRUE(Plumbline::GetFactoryTargetName(-1).empty());
    EXPECT_EQ(Plumbline::FindFactoryTarget("Pop"), 7);
    EXPECT_FALSE(Plumbline::FindFactoryTarget("pop"));
    EXPECT_FALSE(Plumbline::FindFactoryTarget("Hip-Hop"));
    EXPECT_FALSE(Plumbline::FindFactoryTarget(""));
    const auto& order = Plumbline::GetFactoryTargets();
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
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->targetCurve);
        const Plumbline::TargetCurve& c = *record->targetCurve;
        ASSERT_EQ(c.frequencies.size(), 2049u);
        ASSERT_EQ(c.magnitudesSmoothed.size(), 2049u);
        ASSERT_EQ(c.magnitudesLow.size(), 2049u);
        ASSERT_EQ(c.magnitudesHigh.size(), 2049u);
        EXPECT_TRUE(c.magnitudesRaw.empty());
        for (std::size_t k = 0; k < 2049; ++k) {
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
        const float regions[4][2] = {{0, 250}, {250, 2000}, {2000, 8000}, {8000, 22500}};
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
        EXPECT_FALSE(record->detectedInstrument || record->detectedGenre || record->impactTarget ||
                     record->loudnessTarget || record->imagerTarget || record->useGenreForStabilizerTarget ||
                     record->uuid || record->metadata);
    }
}

// The shipped float64 form is read, and the record written again in the smaller form (no float64,
// no "averageCorrelation") decodes to the same record.
TEST_F(FactoryTargets, BuiltInFileReencodesSmallerAndEqual)
{
    const auto file = ReadFile(kCurveFolder + "/Pop.msgpack");
    ASSERT_EQ(file.size(), 74447u);
    const auto fromArchive = Plumbline::LoadFactoryTarget(7);
    const auto fromFile = Plumbline::DecodeTargetCurve(file);
    ASSERT_TRUE(fromFile && fromArchive);
    EXPECT_EQ(*fromFile, *fromArchive);
    const auto again = Plumbline::EncodeTargetCurve(*fromFile);
    EXPECT_LT(again.size(), file.size());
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

// The committed files are exactly what the generator writes from its profile table.
TEST_F(FactoryTargets, CommittedFilesComeFromTheGenerator)
{
    XqTest::TempFolder out;
    auto run = XqTest::RunPythonFile(std::string(XqTest::SourceDir()) + "/tools/targetgen/make_target_curves.py", {out.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCurveFolder)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(ReadFile(entry.path().string()), ReadFile(out.Join(entry.path().filename().string())));
        ++count;
    }
    EXPECT_EQ(count, 35u);
}

// The first resource source that answers decides, even when its answer is no valid record.
TEST_F(FactoryTargets, FirstAnsweringSourceDecides)
{
    XqTest::TempFolder overrides;
    std::filesystem::create_directories(overrides.Join("DSP/Target Curves"));
    auto& manager = Util::ResourceManager::Instance();
    manager.SetOverrideFolder(XqCore::Private::String(overrides.Path()));
    std::ofstream(overrides.Join("DSP/Target Curves/Pop.msgpack"), std::ios::binary) << "\x8d\x01";
    std::ofstream(overrides.Join("DSP/Target Curves/Rock.msgpack"), std::ios::binary);
    const bool popLoaded = Plumbline::LoadFactoryTarget(7).has_value();
    const bool rockLoaded = Plumbline::LoadFactoryTarget(10).has_value();
    const bool jazzLoaded = Plumbline::LoadFactoryTarget(6).has_value();
    manager.SetOverrideFolder(XqCore::Private::String());
    EXPECT_FALSE(popLoaded);
    EXPECT_FALSE(rockLoaded);
    EXPECT_TRUE(jazzLoaded);
    EXPECT_TRUE(Plumbline::LoadFactoryTarget(7));
}

} // namespace

} // namespace FactoryTargetsTests
