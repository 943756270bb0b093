#include "FakeCoreHarness.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "hook/CoreLoader.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using XqCore::Private::String;

const std::string kNotFound = "One of the files this plug-in needs cannot be found, please reinstall or contact "
                              "technical support for assistance [0x";

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool IsLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// A module of its own: resources in a map, its folder and its settings in a temporary folder.
class CoreLoaderTest : public testing::Test {
protected:
    CoreLoaderTest()
        : m_userRoot("XQ_REGISTRY_USER_ROOT", m_folder.Join("user")),
          m_machineRoot("XQ_REGISTRY_MACHINE_ROOT", m_folder.Join("machine"))
    {
        fs::create_directories(ModuleFolder());
        fs::create_directories(m_folder.Join("elsewhere"));
    }

    ~CoreLoaderTest() override { fs::current_path(m_startFolder); }

    std::string ModuleFolder() const { return m_folder.Join("module"); }
    std::string Elsewhere(const std::string& name) const { return m_folder.Join("elsewhere/" + name); }

    // A copy of the stand-in core at `path`.
    std::string PlaceCore(const std::string& path)
    {
        fs::copy_file(XqTest::ConfiguredPath("XQ_HOOK_FAKECORE"), path, fs::copy_options::overwrite_existing);
        return path;
    }
    std::string PlaceBesideModule() { return PlaceCore(ModuleFolder() + "/" + Hook::kDefaultCoreFileName); }

    void SetResource(const std::string& typeAndName, const std::string& bytes)
    {
        m_resources[typeAndName] = std::vector<std::byte>(reinterpret_cast<const std::byte*>(bytes.data()),
                                                          reinterpret_cast<const std::byte*>(bytes.data()) + bytes.size());
    }
    void SetCorePathSetting(const std::string& value)
    {
        XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/Test Hook").SetString("CorePath", value);
    }

    Hook::CoreLoader MakeLoader()
    {
        Hook::CoreLoaderEnvironment environment;
        environment.findResource = [this](std::string_view type, std::string_view name) -> std::span<const std::byte> {
            auto found = m_resources.find(std::string(type) + "/" + std::string(name));
            if (found == m_resources.end())
                return {};
            static const std::byte empty{};
            // An empty resource is present but holds nothing: non-null data, size 0.
            return found->second.empty() ? std::span<const std::byte>(&empty, 0) : std::span<const std::byte>(found->second);
        };
        environment.moduleFolder = [this] { return String(ModuleFolder()); };
        environment.shortName = [] { return std::optional<String>(String("Test Hook")); };
        return Hook::CoreLoader(std::move(environment));
    }

    fs::path m_startFolder = fs::current_path();
    XqTest::TempFolder m_folder;
    XqTest::EnvScope m_userRoot;
    XqTest::EnvScope m_machineRoot;
    std::map<std::string, std::vector<std::byte>> m_resources;
    HookTest::BoxCapture m_boxes;
};

TEST_F(CoreLoaderTest, ResourceComesFirstThenSettingThenBesideTheModule)
{
    const std::string beside = PlaceBesideModule();
    const std::string fromSetting = PlaceCore(Elsewhere("SettingCore.so"));
    const std::string fromResource = PlaceCore(Elsewhere("ResourceCore.so"));
    SetCorePathSetting(fromSetting);
    SetResource("XQCORE/PATH", fromResource + std::string(1, '\0'));
    {
        auto loader = MakeLoader();
        auto core = loader.GetLoadedCore();
        ASSERT_TRUE(core);
        EXPECT_EQ(core->CorePath().StdString(), fromResource);
        EXPECT_NE(core->Callback(), nullptr);
    }
    m_resources.clear();
    {
        auto loader = MakeLoader();
        auto core = loader.GetLoadedCore();
        ASSERT_TRUE(core);
        EXPECT_EQ(core->CorePath().StdString(), fromSetting);
    }
    SetCorePathSetting("");
    {
        auto loader = MakeLoader();
        auto core = loader.GetLoadedCore();
        ASSERT_TRUE(core);
        EXPECT_EQ(core->CorePath().StdString(), beside);
        EXPECT_TRUE(core->HookConfiguration().empty());
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(CoreLoaderTest, SettingMustBeAnAbsolutePathToARegularFile)
{
    const std::string beside = PlaceBesideModule();
    const std::string real = PlaceCore(Elsewhere("SettingCore.so"));
    fs::current_path(m_folder.Path());
    for (const std::string& refused : {std::string("elsewhere/SettingCore.so"), m_folder.Join("elsewhere"),
                                       Elsewhere("Missing.so")}) {
        SetCorePathSetting(refused);
        auto loader = MakeLoader();
        EXPECT_FALSE(loader.ReadCorePathFromSetting()) << refused;
        auto core = loader.GetLoadedCore();
        ASSERT_TRUE(core) << refused;
        EXPECT_EQ(core->CorePath().StdString(), beside) << refused;
    }
    SetCorePathSetting(real);
    EXPECT_EQ(MakeLoader().ReadCorePathFromSetting().value_or(String()).StdString(), real);
}

TEST_F(CoreLoaderTest, SettingFromTheMachineHiveAloneIsUsed)
{
    const std::string real = PlaceCore(Elsewhere("MachineCore.so"));
    {
        // Written through a user hive rooted where the machine hive will be read.
        XqTest::EnvScope writeRoot("XQ_REGISTRY_USER_ROOT", m_folder.Join("machine"));
        SetCorePathSetting(real);
    }
    auto core = MakeLoader().GetLoadedCore();
    ASSERT_TRUE(core);
    EXPECT_EQ(core->CorePath().StdString(), real);
}

TEST_F(CoreLoaderTest, PathResourceBareNameAndMovedInstallationResolveBesideTheModule)
{
    const std::string beside = PlaceCore(ModuleFolder() + "/Bare.so");
    fs::current_path(m_folder.Join("elsewhere"));
    SetResource("XQCORE/PATH", std::string("Bare.so") + '\0');
    EXPECT_EQ(MakeLoader().LocateCorePath().value_or(String()).StdString(), beside);
    // A full path that no longer exists: the same file name beside the module.
    SetResource("XQCORE/PATH", std::string("/build/machine/out/Bare.so") + '\0');
    EXPECT_EQ(MakeLoader().LocateCorePath().value_or(String()).StdString(), beside);
    SetResource("XQCORE/PATH", std::string("/build/machine/out/Absent.so") + '\0');
    EXPECT_FALSE(MakeLoader().LocateCorePath());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(CoreLoaderTest, DefectivePathResourcesAreReportedAndTheSettingIsTriedNext)
{
    const std::string fromSetting = PlaceCore(Elsewhere("SettingCore.so"));
    SetCorePathSetting(fromSetting);
    struct Case {
        std::string bytes;
        std::string boxPrefix;
    };
    const Case cases[] = {
        {std::string(1, '\0'), "Attempting to load unprimed hook [0x"},
        {"", "Empty core path resource [0x"},
        {"/no/terminator.so", "Invalid core path resource [0x"},
    };
    for (const Case& c : cases) {
        HookTest::BoxCapture boxes;
        SetResource("XQCORE/PATH", c.bytes);
        auto core = MakeLoader().GetLoadedCore();
        ASSERT_TRUE(core) << c.boxPrefix;
        EXPECT_EQ(core->CorePath().StdString(), fromSetting);
        const auto texts = boxes.Texts();
        ASSERT_EQ(texts.size(), 1u) << c.boxPrefix;
        EXPECT_TRUE(StartsWith(texts[0], c.boxPrefix)) << texts[0];
        EXPECT_EQ(texts[0].back(), ']');
    }
}

TEST_F(CoreLoaderTest, LoadFailuresShowTheirBoxAndGiveNoCore)
{
    {
        HookTest::BoxCapture boxes;
        EXPECT_FALSE(MakeLoader().GetLoadedCore());
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_TRUE(StartsWith(boxes.Texts()[0], kNotFound)) << boxes.Texts()[0];
        EXPECT_EQ(boxes.Texts()[0].find("attempting"), std::string::npos);
    }
    {
        const std::string garbage = ModuleFolder() + "/" + Hook::kDefaultCoreFileName;
        std::FILE* f = std::fopen(garbage.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a library", f);
        std::fclose(f);
        HookTest::BoxCapture boxes;
        EXPECT_FALSE(MakeLoader().GetLoadedCore());
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_TRUE(StartsWith(boxes.Texts()[0], kNotFound));
        EXPECT_NE(boxes.Texts()[0].find("] (attempting to load " + garbage + ")"), std::string::npos);
    }
    {
        fs::copy_file(XqTest::ConfiguredPath("XQ_HOOK_NOTACORE"), ModuleFolder() + "/" + Hook::kDefaultCoreFileName,
                      fs::copy_options::overwrite_existing);
        const std::string path = ModuleFolder() + "/" + Hook::kDefaultCoreFileName;
        HookTest::BoxCapture boxes;
        EXPECT_FALSE(MakeLoader().GetLoadedCore());
        ASSERT_EQ(boxes.Texts().size(), 1u);
        const std::string text = boxes.Texts()[0];
        EXPECT_TRUE(StartsWith(text, "One of the files this plug-in needs is corrupt or invalid")) << text;
        EXPECT_NE(text.find("(attempting to load " + path + ")"), std::string::npos) << text;
        EXPECT_FALSE(IsLoaded(path));
    }
}

TEST_F(CoreLoaderTest, CorePathLongerThanItsFieldIsRefusedAndTheLibraryFreed)
{
    const std::string real = PlaceCore(Elsewhere("LongCore.so"));
    std::string longPath = m_folder.Path();
    while (longPath.size() <= Hook::kMaxCorePathBytes)
        longPath += "/.";
    longPath += "/elsewhere/LongCore.so";
    SetCorePathSetting(longPath);
    auto core = MakeLoader().GetLoadedCore();
    EXPECT_FALSE(core);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "Core path length limit exceeded");
    EXPECT_FALSE(IsLoaded(real));
}

TEST_F(CoreLoaderTest, HookConfigurationResourceLimits)
{
    PlaceBesideModule();
    struct Case {
        std::string bytes;
        bool loads;
        std::string expected;
    };
    const Case cases[] = {
        {std::string(1023, 'a') + '\0', true, std::string(1023, 'a')},
        {std::string(1024, 'a') + '\0', false, ""},
        {"FixedChannelConfig:mono", false, ""},
        {std::string("CoreConfig:x") + '\0' + "ignored" + '\0', true, "CoreConfig:x"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        HookTest::BoxCapture boxes;
        SetResource("XQHOOK/CONFIG", c.bytes);
        auto core = MakeLoader().GetLoadedCore();
        EXPECT_EQ(static_cast<bool>(core), c.loads) << c.bytes.size();
        if (core) {
            EXPECT_EQ(core->HookConfiguration().StdString(), c.expected);
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Invalid hook config resource"});
        }
    }
}

TEST_F(CoreLoaderTest, HoldersShareOneLibraryFreedWithTheLastOne)
{
    const std::string beside = PlaceBesideModule();
    auto loader = MakeLoader();
    auto first = loader.GetLoadedCore();
    auto second = loader.GetLoadedCore();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_TRUE(IsLoaded(beside));
    first.reset();
    EXPECT_TRUE(IsLoaded(beside));
    second.reset();
    EXPECT_FALSE(IsLoaded(beside));
    auto again = loader.GetLoadedCore();
    ASSERT_TRUE(again);
    EXPECT_TRUE(IsLoaded(beside));
}

class CoreLoaderThreadedTest : public CoreLoaderTest {};

TEST_F(CoreLoaderThreadedTest, ConcurrentFirstRequestsShareOneRecord)
{
    PlaceBesideModule();
    auto loader = MakeLoader();
    Hook::LoadedCore results[4];
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&loader, &result] { result = loader.GetLoadedCore(); });
    for (auto& t : threads)
        t.join();
    for (const auto& result : results) {
        ASSERT_TRUE(result);
        EXPECT_EQ(result.get(), results[0].get());
    }
}

} // namespace
