/*
 * Checks what the factory side derives from a plug-in description, and then the built bundle
 * itself. The first tests call Hook functions linked into this program with a PluginInfo filled by
 * hand and compare category text, class ids and the published class list. The registry test covers
 * lookup by address. The bundle tests work on the built file: one reads its exported symbols, the
 * other writes the CorePath setting, loads the bundle, calls ModuleEntry before GetPluginFactory
 * and gives back its references before ModuleExit. The fake core is shared, so that test resets it
 * first.
 */
#include "FakeCoreHarness.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "hook/LiveObjectRegistry.h"
#include "hook/VST3Factory.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <set>
#include <string>

namespace {

using XqCore::Private::String;

// Two upper-case digits per byte and no separator, so a 16-byte id becomes 32 characters that
// compare directly with MakeClassFUIDText.
std::string Hex(const char* bytes, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        char pair[3];
        // Plain char can be signed: without the cast a byte such as 0x9C would widen to a negative
        // int and the buffer would hold FF instead of 9C.
        std::snprintf(pair, sizeof(pair), "%02X", static_cast<unsigned char>(bytes[i]));
        out += pair;
    }
    return out;
}

TEST(VST3FactoryTest, SubCategoryText)
{
    struct Case {
        std::uint32_t bits;
        std::uint32_t instrument;
        const char* text;
    };
    // Set bits add their names behind the prefix: 1 | 128 gives Analyzer and Mastering. With
    // isInstrument set, bit 16 adds no EQ; the bits 8 | 8192 | 16384 yield the Instrument prefix
    // even though the flag is 0.
    const Case cases[] = {
        {16, 0, "Fx|EQ"},
        {1 | 128, 0, "Fx|Analyzer|Mastering"},
        {0, 0, "Fx"},
        {16, 1, "Instrument"},
        {8 | 8192 | 16384, 0, "Instrument|Vocals"},
        {4096 | 32768, 0, "Fx|Surround|Spatial"},
    };
    for (const Case& c : cases) {
        PluginInfo info{};
        info.subCategoryBits = c.bits;
        info.isInstrument = c.instrument;
        EXPECT_EQ(Hook::MakeSubCategoryText(info).StdString(), c.text) << c.bits;
    }
}

TEST(VST3FactoryTest, ClassIdentifierFromTagProductCodeAndName)
{
    // The 16 bytes are 3 of tag, 4 of product code and 9 of name, so the tenth character of
    // "Veltrane 3", its digit, is cut off.
    PluginInfo info{};
    info.productCode = FourCharCode("VLT3");
    std::strcpy(info.versionedProductName2, "Veltrane 3");
    // "VST", "VLT3" and "Veltrane " as digit pairs.
    EXPECT_EQ(Hook::MakeClassFUIDText(Hook::kAudioModuleTag, info).StdString(), "565354564C543356656C7472616E6520");
    const Hook::ClassId id = Hook::MakeClassFUID(Hook::kEditControllerTag, info);
    EXPECT_EQ(Hex(id.data(), id.size()), "565345564C543356656C7472616E6520");
    // A short name is padded with zero bytes.
    std::strcpy(info.versionedProductName2, "Ab");
    // The strcpy leaves "trane 3" in the array behind the new terminator, so the seven zero bytes
    // also show that reading stops at the end of the name.
    EXPECT_EQ(Hook::MakeClassFUIDText(Hook::kAraFactoryTag, info).StdString(), "565341564C5433416200000000000000");
}

TEST(VST3FactoryTest, FactoryPublishesTheClassesTheDescriptionAsksFor)
{
    PluginInfo info{};
    HookTest::FillTestDescription(info);
    struct Case {
        std::uint32_t controller;
        std::uint32_t ara;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {1, 0, {"Veltrane 3", "Veltrane 3 Controller"}},
        {0, 0, {"Veltrane 3"}},
        {0, 1, {"Veltrane 3", "Veltrane 3 ARAFactory"}},
    };
    for (const Case& c : cases) {
        info.hasSeparateController = c.controller;
        info.hasAraBlock = c.ara;
        Hook::VST3Factory* factory = Hook::VST3Factory::Create(info);
        ASSERT_EQ(factory->countClasses(), static_cast<Vst3::int32>(c.names.size()));
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            Vst3::PClassInfo2 classInfo{};
            ASSERT_EQ(factory->getClassInfo2(static_cast<Vst3::int32>(i), &classInfo), Vst3::kResultOk);
            EXPECT_EQ(std::string(classInfo.name), c.names[i]);
        }
        // Valid indices run from 0 to the count minus one; the count itself and a negative index
        // are both refused.
        Vst3::PClassInfo2 outside{};
        EXPECT_EQ(factory->getClassInfo2(static_cast<Vst3::int32>(c.names.size()), &outside), Vst3::kInvalidArgument);
        EXPECT_EQ(factory->getClassInfo2(-1, &outside), Vst3::kInvalidArgument);
        // Create hands out one reference and the queries add none, so a single release brings the
        // count to 0 before the next case builds its own factory.
        EXPECT_EQ(factory->release(), 0u);
    }
}

TEST(VST3FactoryTest, AraFactoryAnswersOnlyItsInterfaces)
{
    Vst3::FUnknown* object = Hook::CreateARAFactoryInstance();
    ASSERT_NE(object, nullptr);
    // A non-null start value makes the later null check prove that a refused query clears the
    // pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->queryInterface(Vst3::IPluginFactory::iid.data(), &out), Vst3::kNoInterface);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(object->queryInterface(ARA::IMainFactory::iid.data(), &out), Vst3::kResultOk);
    auto* araFactory = static_cast<ARA::IMainFactory*>(out);
    // The successful query raised the count from 1 to 2, so this release leaves the reference from
    // CreateARAFactoryInstance.
    EXPECT_EQ(araFactory->release(), 1u);
    EXPECT_EQ(object->release(), 0u);
}

TEST(LiveObjectRegistryTest, OnlyRegisteredLiveObjectsAreVisited)
{
    struct Thing {
        int visits = 0;
    };
    Hook::LiveObjectRegistry<Thing> registry;
    Thing a;
    Thing b;
    registry.Register(&a);
    const auto address = [](Thing* t) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t)); };
    EXPECT_TRUE(registry.Visit(address(&a), [](Thing& t) { ++t.visits; }));
    // Being alive is not enough: b exists but was not registered, so its callback must not run.
    EXPECT_FALSE(registry.Visit(address(&b), [](Thing& t) { ++t.visits; }));
    EXPECT_FALSE(registry.Visit(0, [](Thing& t) { ++t.visits; }));
    registry.Unregister(&a);
    EXPECT_FALSE(registry.Contains(address(&a)));
    EXPECT_EQ(a.visits, 1);
    EXPECT_EQ(b.visits, 0);
}

// The bundle exactly as a host loads it.
TEST(VST3BundleTest, ExportsOnlyTheModuleEntries)
{
    const std::string command = std::string("nm -D --defined-only '") + XqTest::ConfiguredPath("XQ_HOOK_BUNDLE") + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const auto space = text.rfind(' ');
        // The name follows the last space, as in "... T ModuleEntry". Without a space rfind gives
        // npos, npos + 1 wraps to 0 and the whole line lands in the set, where the comparison
        // exposes it.
        exported.insert(text.substr(space + 1));
    }
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(exported, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit", "PluginHookCallback"}));
}

TEST(VST3BundleTest, FactoryFromTheCoreNamedByTheSetting)
{
    XqTest::TempFolder folder;
    // Both settings roots point into the temporary folder, so the CorePath written below stays out
    // of the user's own settings.
    XqTest::EnvScope user("XQ_REGISTRY_USER_ROOT", folder.Join("user"));
    XqTest::EnvScope machine("XQ_REGISTRY_MACHINE_ROOT", folder.Join("machine"));
    // The bundle's short name names the settings key that points at the stand-in core.
    XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/Veltrane 3").SetString("CorePath", XqTest::ConfiguredPath("XQ_HOOK_FAKECORE"));
    HookTest::FakeCore::Instance().Reset();

    void* bundle = dlopen(XqTest::ConfiguredPath("XQ_HOOK_BUNDLE"), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(bundle, nullptr) << dlerror();
    auto moduleEntry = reinterpret_cast<bool (*)(void*)>(dlsym(bundle, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<bool (*)()>(dlsym(bundle, "ModuleExit"));
    auto getFactory = reinterpret_cast<Vst3::IPluginFactory* (*)()>(dlsym(bundle, "GetPluginFactory"));
    ASSERT_TRUE(moduleEntry && moduleExit && getFactory);
    ASSERT_TRUE(moduleEntry(bundle));

    Vst3::IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(getFactory(), factory);
    // One reference per call, plus the module's own.
    EXPECT_EQ(factory->addRef(), 4u);
    // The count is 1 for the module plus 2 for the two getFactory calls; the extra addRef makes 4
    // and this release returns to 3.
    EXPECT_EQ(factory->release(), 3u);

    Vst3::PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), Vst3::kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Korvane");
    EXPECT_EQ(std::string(factoryInfo.email).rfind("mailto:", 0), 0u);
    EXPECT_EQ(factoryInfo.flags, 16);

    void* third = nullptr;
    ASSERT_EQ(factory->queryInterface(Vst3::IPluginFactory3::iid.data(), &third), Vst3::kResultOk);
    auto* factory3 = static_cast<Vst3::IPluginFactory3*>(third);
    ASSERT_EQ(factory3->countClasses(), 2);
    Vst3::PClassInfo2 component{};
    ASSERT_EQ(factory3->getClassInfo2(0, &component), Vst3::kResultOk);
    EXPECT_EQ(Hex(component.cid, 16), "565354564C543356656C7472616E6520");
    EXPECT_EQ(component.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(component.category, "Audio Module Class");
    EXPECT_STREQ(component.name, "Veltrane 3");
    EXPECT_EQ(component.classFlags, 0u);
    EXPECT_STREQ(component.subCategories, "Fx|EQ");
    EXPECT_STREQ(component.vendor, "");
    EXPECT_STREQ(component.version, "3.0.0");
    EXPECT_STREQ(component.sdkVersion, "VST 3.7.8");
    Vst3::PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(1, &wide), Vst3::kResultOk);
    EXPECT_EQ(std::u16string(wide.name), u"Veltrane 3 Controller");
    EXPECT_EQ(std::u16string(wide.sdkVersion), u"VST 3.7.8");
    EXPECT_STREQ(wide.category, "Component Controller Class");
    Vst3::PClassInfo plain{};
    ASSERT_EQ(factory3->getClassInfo(1, &plain), Vst3::kResultOk);
    EXPECT_EQ(Hex(plain.cid, 16), "565345564C543356656C7472616E6520");
    factory3->release();

    void* object = reinterpret_cast<void*>(1);
    const char unknown[16] = {};
    EXPECT_EQ(factory->createInstance(unknown, Vst3::FUnknown::iid.data(), &object), Vst3::kNoInterface);
    EXPECT_EQ(object, nullptr);
    // The description was asked for once, for the VST 3 format.
    EXPECT_EQ(HookTest::FakeCore::Instance().Count(CoreCallbackSelector::GetPluginInfo), 1u);

    // These return the references of the two getFactory calls. They must run before dlclose,
    // because release is code inside the bundle.
    factory->release();
    factory->release();
    EXPECT_TRUE(moduleExit());
    dlclose(bundle);
}

} // namespace
