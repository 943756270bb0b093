/*
 * Checks that an element's extra bytes, record upgrade and meter providers are reached by the
 * host's state code. BytesModule is the element under test and counts its upgrade and read calls,
 * so a test can see whether a hook ran as well as what it left behind. The bytes travel by two
 * routes, the state tree with its JSON text and the binary block, and each route ends in a fresh
 * element that must hold the source's bytes.
 */
#include "XqBase/Util/DictionaryJSON.h"
#include "dsp/host/ElementParamApply.h"
#include "dsp/host/ElementParamBlock.h"
#include "dsp/host/ElementParamData.h"
#include "dsp/host/ElementStateTree.h"
#include "dsp/host/MeterSet.h"
#include "dsp/host/PluginElementHost.h"
#include "dsp/host/tests/TestElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using XqCore::Private::String;

// Four opaque bytes beside a gain; ranges of another length are ignored. Renames "Old Gain" to
// "Gain" in records of another version.
class BytesModule : public DSP::ElementDispatcher {
public:
    explicit BytesModule(DSP::ElementHost* host)
        : DSP::ElementDispatcher(host, "Bytes", 48000.0f, DSPHostTest::kMono)
    {
        AddParam<float>(0, "Gain", value_range<float>{-24.0f, 24.0f}, 0.0f, &gain).SetKind(0);
        FinishParamRegistration();
    }

    // The tests treat 2 as the current version and 1 as the one that triggers UpgradeParamData.
    std::uint32_t GetParamVersion() const override { return 2; }
    std::uint32_t GetExtraBytesSize() const override { return 4; }
    void WriteDefaultExtraBytes(std::span<std::uint8_t> range) const override
    {
        // 0xAA differs from the initial 1 to 4, which keeps default bytes and current bytes apart
        // in the checks.
        if (range.size() == 4)
            std::fill(range.begin(), range.end(), std::uint8_t{0xAA});
    }
    void WriteExtraBytes(std::span<std::uint8_t> range) const override
    {
        if (range.size() == bytes.size())
            std::copy(bytes.begin(), bytes.end(), range.begin());
    }
    void ReadExtraBytes(std::span<const std::uint8_t> range) override
    {
        // Counted before the length check, so an ignored range still registers as a call.
        ++reads;
        if (range.size() == bytes.size())
            std::copy(range.begin(), range.end(), bytes.begin());
    }
    void UpgradeParamData(DSP::ElementParamData& record) override
    {
        ++upgrades;
        // The new entry is written only when the old one exists; a record without it passes
        // through unchanged.
        if (const auto old = record.GetFloat(String("Old Gain")); old.valid) {
            record.RemoveParam(String("Old Gain"));
            record.SetFloat(String("Gain"), old.value);
        }
    }

    float gain = 0;
    std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    int reads = 0;
    int upgrades = 0;
};

class HostForwarding : public ::testing::Test {
protected:
    void SetUp() override { host.SetInSetupState(false); }
    DSP::PluginElementHost host;
};

TEST_F(HostForwarding, ExtraBytesRoundTripThroughTheStateTree)
{
    BytesModule source(&host);
    // Includes 0x00 and 0xFF to show that zero and high bytes survive the text form.
    source.bytes = {0x10, 0x00, 0xFF, 0x7E};
    const Util::Dictionary tree = DSP::WriteElementStateTree(source);
    EXPECT_EQ(tree.at(String("Extra Bytes")),
              Util::DictionaryValue(Util::DictionaryData{0x10, 0x00, 0xFF, 0x7E}));
    EXPECT_EQ(tree.at(String("Param Version")), Util::DictionaryValue(2u));
    const Util::Dictionary defaults = DSP::WriteElementDefaultStateTree(source);
    EXPECT_EQ(defaults.at(String("Extra Bytes")), Util::DictionaryValue(Util::DictionaryData(4, 0xAA)));

    // Through the JSON text and back into a record.
    const std::string text = Util::DictionaryToJSONText(tree).StdString();
    auto parsed = Util::ParseDictionaryJSON(std::string_view(text));
    ASSERT_TRUE(parsed.has_value());
    DSP::ElementParamData record(std::move(*parsed));
    ASSERT_EQ(record.ExtraBytes(), (std::vector<std::uint8_t>{0x10, 0x00, 0xFF, 0x7E}));

    BytesModule target(&host);
    // Both gains are still 0 and the tolerance is 0, so only the extra bytes can make this differ.
    EXPECT_FALSE(DSP::CompareElementParamData(target, record, 0.0f).value);
    DSP::ApplyElementParamData(target, record);
    EXPECT_EQ(target.bytes, source.bytes);
    EXPECT_EQ(target.upgrades, 0); // same version
    EXPECT_TRUE(DSP::CompareElementParamData(target, record, 0.0f).value);

    // The binary block carries them the same way.
    std::vector<std::uint8_t> block(DSP::GetElementParamBlockSize(source));
    ASSERT_TRUE(DSP::WriteElementParamBlock(source, block));
    BytesModule fromBlock(&host);
    ASSERT_TRUE(DSP::ReadElementParamBlock(fromBlock, block));
    EXPECT_EQ(fromBlock.bytes, source.bytes);
}

TEST_F(HostForwarding, RecordsOfAnotherVersionAreUpgradedFirst)
{
    BytesModule element(&host);
    DSP::ElementParamData record(String("Bytes"), 1u);
    record.SetFloat(String("Old Gain"), 7.5f);
    // The upgrade has to run before the values are applied: the record holds no Gain until then,
    // and the element would stay at 0.
    DSP::ApplyElementParamData(element, record);
    EXPECT_EQ(element.upgrades, 1);
    EXPECT_EQ(element.gain, 7.5f);
    // A record without extra bytes hands over an empty range, which the element ignores.
    EXPECT_EQ(element.reads, 1);
    EXPECT_EQ(element.bytes, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

TEST_F(HostForwarding, MeterSetReadsTheElementsProviders)
{
    struct Provider : Controller::KVCObject {};
    // Declared before the element, so it outlives the raw pointer stored there.
    Provider level;
    BytesModule element(&host);
    element.MeterResultProviders()[String("Level")] = &level;
    DSP::Meter::MeterSet set;
    set.AddElement(&element);
    // The key path joins the element's name with the provider's name in its map.
    EXPECT_EQ(set.LookupKeyPath("Bytes.Level").GetAs<Provider>(), &level);
}

} // namespace
