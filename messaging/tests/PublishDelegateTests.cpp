#include "controller/ConstantValueReporter.h"
#include "controller/ParamMemory.h"
#include "controller/StringParam.h"
#include "messaging/PublishDelegate.h"
#include "messaging/tests/RecordTestSupport.h"
#include "messaging/tests/RemoteValueTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace PublishDelegateTests {

namespace {

using namespace RKVCLite;
using namespace RKVCLite::RemoteParams_details;
using namespace RemoteValueTest;
using XqCore::Private::String;

using BoolPublish = RemoteParamPublish<BoolParamInfo>;
using FloatPublish = RemoteParamPublish<FloatParamInfo>;
using EnumPublish = RemoteParamPublish<EnumParamInfo>;

Controller::KVCAny Tree(Controller::KVCObject* object)
{
    return Controller::KVCAny(object);
}

std::vector<char> Chars(std::initializer_list<int> bytes)
{
    std::vector<char> out;
    for (int b : bytes)
        out.push_back(static_cast<char>(b));
    return out;
}

std::vector<char> FloatBytes(float v, std::size_t size = 4)
{
    const auto bits = std::bit_cast<std::uint32_t>(v);
    std::vector<char> out;
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < 4 ? static_cast<char>(bits >> (8 * i)) : static_cast<char>(0x7f));
    return out;
}

std::vector<std::uint8_t> U8(const std::vector<char>& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(PublishDelegate, EachDelegateTakesOnlyValuesOfItsKind)
{
    Controller::BoolParamMemory boolParam(false);
    Controller::FloatParamMemory floatParam(0.0f, {-1.0f, 1.0f});
    Controller::EnumParamMemory enumParam(value_range<unsigned int>{0, 3});
    Controller::StringParam text(Controller::MakeParamMemoryStorage<String>("a"));
    Controller::ValueReporter_detail::ConstantValueReporter<String> readOnly("fixed");
    Controller::KVCObject* const values[] = {&boolParam, &floatParam, &enumParam, &text, &readOnly, nullptr};
    BoolPublish b;
    FloatPublish f;
    EnumPublish e;
    StringParamPublish s;
    PublishDelegate* const delegates[] = {&b, &f, &e, &s};
    // Rows: delegates; columns: values. 1 subscribe and get, 2 also set.
    const int expected[4][6] = {
        {2, 0, 0, 0, 0, 0},
        {0, 2, 0, 0, 0, 0},
        {0, 0, 2, 0, 0, 0},
        {0, 0, 0, 2, 1, 0},
    };
    const std::vector<char> settable[4] = {Chars({1}), FloatBytes(0.5f), Chars({1, 0, 0, 0}),
                                           StringParamPublish::EncodeValue("b")};
    for (int d = 0; d < 4; ++d) {
        for (int v = 0; v < 6; ++v) {
            const auto result = delegates[d]->SubscribeWithCallback(Tree(values[v]), [](array_ref<char>) {});
            EXPECT_EQ(result.has_value(), expected[d][v] >= 1) << d << "," << v;
            EXPECT_EQ(delegates[d]->GetValue(Tree(values[v])).has_value(), expected[d][v] >= 1)
                << d << "," << v;
            EXPECT_EQ(delegates[d]->SetValue(Tree(values[v]), settable[d]), expected[d][v] == 2)
                << d << "," << v;
        }
    }
    // A plain pointer of exactly the class is taken too.
    EXPECT_TRUE(f.GetValue(Controller::KVCAny(static_cast<Controller::FloatParam*>(&floatParam))));
    EXPECT_FALSE(f.GetValue(Controller::KVCAny()));
}

TEST(PublishDelegate, ValuesAreFixedWidthAndShortOrBrokenValuesAreRefused)
{
    Controller::BoolParamMemory boolParam(false);
    Controller::FloatParamMemory floatParam(0.25f, {-100.0f, 100.0f});
    Controller::EnumParamMemory enumParam(value_range<unsigned int>{0, 9});
    BoolPublish b;
    FloatPublish f;
    EnumPublish e;
    struct Case {
        const char* name;
        PublishDelegate* delegate;
        Controller::KVCObject* param;
        std::vector<char> data;
        bool accepted;
        std::vector<char> readBack;
    };
    const Case cases[] = {
        {"bool 02 is true", &b, &boolParam, Chars({2}), true, Chars({1})},
        {"bool: bytes beyond the first ignored", &b, &boolParam, Chars({0, 1}), true, Chars({0})},
        {"bool: empty refused", &b, &boolParam, {}, false, Chars({0})},
        {"float: 3 bytes refused", &f, &floatParam, Chars({0, 0, static_cast<char>(0x80)}), false,
         FloatBytes(0.25f)},
        {"float: 8 bytes, the first 4 count", &f, &floatParam, FloatBytes(-7.5f, 8), true, FloatBytes(-7.5f)},
        {"float: NaN refused", &f, &floatParam, FloatBytes(std::numeric_limits<float>::quiet_NaN()), false,
         FloatBytes(-7.5f)},
        {"float: infinity refused", &f, &floatParam, FloatBytes(std::numeric_limits<float>::infinity()),
         false, FloatBytes(-7.5f)},
        {"float: clamped into the range", &f, &floatParam, FloatBytes(1e6f), true, FloatBytes(100.0f)},
        {"enum: little-endian", &e, &enumParam, Chars({3, 0, 0, 0}), true, Chars({3, 0, 0, 0})},
        {"enum: clamped into the range", &e, &enumParam, Chars({0, 1, 0, 0}), true, Chars({9, 0, 0, 0})},
        {"enum: 2 bytes refused", &e, &enumParam, Chars({1, 0}), false, Chars({9, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.delegate->SetValue(Tree(c.param), c.data), c.accepted) << c.name;
        EXPECT_EQ(c.delegate->GetValue(Tree(c.param)), c.readBack) << c.name;
    }
}

TEST(PublishDelegate, MetadataDescribesTheParameter)
{
    Controller::BoolParamMemory on(false);
    on.SetDefaultValue(true);
    Controller::BoolParamMemory off(true);
    off.SetDefaultValue(false);
    Controller::FloatParamMemory gain(0.0f, {-60.0f, 0.0f}, " dB");
    gain.SetDefaultValue(-12.0f);
    Controller::FloatParamMemory mix(0.0f, {0.0f, 1.0f}, "");
    mix.SetDefaultValue(0.5f);
    const std::vector<String> names = {"Low", "Mid", "High"};
    Controller::EnumParamMemory band(0, std::vector<String>(names));
    band.SetDefaultValue(1);
    Controller::EnumParamMemory inverted(value_range<unsigned int>{5, 3});
    BoolPublish b;
    FloatPublish f;
    EnumPublish e;
    const auto meta = [](PublishDelegate& d, Controller::KVCObject* p) {
        return d.SubscribeWithCallback(Tree(p), [](array_ref<char>) {}).value().subscriptionMetaData;
    };
    EXPECT_EQ(meta(b, &on), Chars({1}));
    EXPECT_EQ(meta(b, &off), Chars({0}));
    // Whole numbers as integers: -12 a negative fixint, -60 an int 8, 0 a positive fixint.
    EXPECT_EQ(Hex(std::span<const char>(meta(f, &gain))), "93f492d0c400a3206442");
    EXPECT_EQ(Hex(std::span<const char>(meta(f, &mix))), "93ca3f000000920001a0");
    CheckWithOracle({
        {"float", "[-12,[-60,0],' dB']", U8(meta(f, &gain))},
        {"fraction", "[0.5,[0,1],'']", U8(meta(f, &mix))},
        {"enum", "[1,[(0,'Low'),(1,'Mid'),(2,'High')]]", U8(meta(e, &band))},
        {"inverted enum", "[0,[]]", U8(meta(e, &inverted))},
    });

    // The subscribing side reads the same records back.
    const std::vector<char> gainMeta = meta(f, &gain);
    const std::optional<FloatParamInfo> gainInfo = FloatParamInfo::Decode(gainMeta);
    ASSERT_TRUE(gainInfo);
    EXPECT_EQ(gainInfo->defaultValue, -12.0f);
    EXPECT_EQ(gainInfo->range, (value_range<float>{-60.0f, 0.0f}));
    EXPECT_EQ(gainInfo->unitsText, " dB");
    const std::vector<char> bandMeta = meta(e, &band);
    const std::optional<EnumParamInfo> bandInfo = EnumParamInfo::Decode(bandMeta);
    ASSERT_TRUE(bandInfo);
    EXPECT_EQ(bandInfo->defaultValue, 1u);
    EXPECT_EQ(bandInfo->valueNames,
              (std::map<std::uint32_t, std::string>{{0, "Low"}, {1, "Mid"}, {2, "High"}}));
}

TEST(PublishDelegate, MetadataFromOutsideDecodesWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        std::string hex;
        bool decodes;
        float defaultValue = 0.0f;
    };
    const Case floats[] = {
        {"one element", "9105", true, 5.0f},
        {"float 64 default", "91cb3fe0000000000000", true, 0.5f},
        {"range of three", "930a93000102a0", false},
        {"range of one", "930a9100a0", false},
        {"units not text", "930a92000105", false},
        {"NaN default", "91ca7fc00000", false},
        {"not an array", "0a", false},
        {"array announcing 4 billion", "ddffffffff", false},
    };
    for (const Case& c : floats) {
        const std::vector<char> bytes = RecordTest::FromHex(c.hex);
        XqTest::AllocationCounter allocations;
        const std::optional<FloatParamInfo> info = FloatParamInfo::Decode(bytes);
        EXPECT_LT(allocations.Largest(), RecordTest::kLargeAllocation) << c.name;
        ASSERT_EQ(info.has_value(), c.decodes) << c.name;
        if (info) {
            EXPECT_EQ(info->defaultValue, c.defaultValue) << c.name;
        }
    }
    // Of a repeated value the later name counts; keys must be unsigned 32-bit values.
    const std::optional<EnumParamInfo> repeated =
        EnumParamInfo::Decode(RecordTest::FromHex("9202820aa1610aa162"));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->valueNames, (std::map<std::uint32_t, std::string>{{10, "b"}}));
    EXPECT_FALSE(EnumParamInfo::Decode(RecordTest::FromHex("920281ffa161")));
    EXPECT_FALSE(EnumParamInfo::Decode(RecordTest::FromHex("92ff80")));
    EXPECT_FALSE(BoolParamInfo::Decode({}));
}

TEST(PublishDelegate, SubscriptionsReportEveryChangeUntilReleased)
{
    Controller::FloatParamMemory param(0.0f, {-10.0f, 10.0f});
    FloatPublish f;
    std::vector<std::vector<char>> reported;
    auto result = f.SubscribeWithCallback(
        Tree(&param), [&](array_ref<char> bytes) { reported.emplace_back(bytes.begin(), bytes.end()); });
    ASSERT_TRUE(result);
    EXPECT_TRUE(reported.empty()) << "the current value is not reported";
    param.SetValue(2.5f);
    EXPECT_TRUE(f.SetValue(Tree(&param), FloatBytes(-1.0f)));
    EXPECT_EQ(reported, (std::vector<std::vector<char>>{FloatBytes(2.5f), FloatBytes(-1.0f)}));
    result->keepAlive.reset();
    param.SetValue(3.0f);
    EXPECT_EQ(reported.size(), 2u);

    Controller::StringParam text(Controller::MakeParamMemoryStorage<String>(""));
    StringParamPublish s;
    std::vector<std::vector<char>> texts;
    auto textResult = s.SubscribeWithCallback(
        Tree(&text), [&](array_ref<char> bytes) { texts.emplace_back(bytes.begin(), bytes.end()); });
    ASSERT_TRUE(textResult);
    EXPECT_TRUE(textResult->subscriptionMetaData.empty());
    text.SetValue("Bass");
    EXPECT_EQ(texts, (std::vector<std::vector<char>>{Chars({0xa4, 'B', 'a', 's', 's'})}));
    CheckWithOracle({{"text", "'Bass'", U8(texts[0])}});
}

TEST(PublishDelegate, TextValuesMustBeExactlyOneStr)
{
    Controller::StringParam text(Controller::MakeParamMemoryStorage<String>("kept"));
    StringParamPublish s;
    struct Case {
        const char* name;
        std::string hex;
        bool accepted;
        const char* value;
    };
    const Case cases[] = {
        {"a str", "a3616263", true, "abc"},         {"the empty str", "a0", true, ""},
        {"a str 8 header", "d9026869", true, "hi"}, {"a bin", "c403616263", false, "hi"},
        {"an integer", "05", false, "hi"},          {"a str and more", "a16105", false, "hi"},
        {"a truncated str", "a36162", false, "hi"}, {"nothing", "", false, "hi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.SetValue(Tree(&text), RecordTest::FromHex(c.hex)), c.accepted) << c.name;
        EXPECT_EQ(text.GetValue().StdString(), c.value) << c.name;
    }
    EXPECT_EQ(s.GetValue(Tree(&text)), Chars({0xa2, 'h', 'i'}));
}

TEST(PublishDelegate, OptionsAndFeatureSwitchesAreProtectedFromPeers)
{
    struct Case {
        const char* path;
        bool isProtected;
    };
    for (const Case& c :
         {Case{"options.analyticsConsent", true}, Case{"feature.newEQ", true}, Case{"options", true},
          Case{"optionsX.a", false}, Case{"Global UI.options.a", false}, Case{"", false},
          Case{"feature", true}, Case{"features.a", false}}) {
        EXPECT_EQ(IsProtectedFromPeers(c.path), c.isProtected) << c.path;
    }
}

} // namespace

} // namespace PublishDelegateTests
