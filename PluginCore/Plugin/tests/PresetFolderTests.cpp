/*
 * Checks where the preset folder is looked up: the user's InstallPath setting first, then the
 * machine's, then a folder below Program Files. The fixture points both settings roots at
 * subfolders of a temporary folder, and each test writes a setting and compares the resolved path
 * as text.
 */
#include "PluginCore/Plugin/PresetFolder.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

namespace PresetFolderTests {

namespace {

using String = XqCore::Private::String;

class PresetFolderTest : public ::testing::Test {
protected:
    PresetFolderTest()
        : user("XQ_REGISTRY_USER_ROOT", hives.Join("user")), machine("XQ_REGISTRY_MACHINE_ROOT", hives.Join("machine"))
    {
    }
    void SetMachineValue(const char* value)
    {
        // The machine hive is read-only through the store: write it as if it were the user's.
        XqTest::EnvScope asUser("XQ_REGISTRY_USER_ROOT", hives.Join("machine"));
        ASSERT_TRUE(settings.SetString(String("InstallPath"), String(value)));
    }
    static std::string Text(const FolderPath& folder) { return folder.GetRawString().StdString(); }

    // Must stay the first member: the two scopes below call Join on it while they are being
    // constructed.
    XqTest::TempFolder hives;
    XqTest::EnvScope user;
    XqTest::EnvScope machine;
    XqCore::Private::ConfigFileImpl settings{String("SOFTWARE/Korvane/PresetFolderTest")};
};

TEST_F(PresetFolderTest, FallsBackOnTheProgramFilesFolder)
{
    const std::string programs = Text(FolderPath::GetProgramFilesFolder());
    EXPECT_EQ(Text(Preset::ResolvePresetFolder(settings, String())), programs + "Korvane/Presets/");
    // Below Program Files the product name becomes a folder level. Without one, as above, that
    // level is left out, and the last folder is "Presets" unless another is given.
    EXPECT_EQ(Text(Preset::ResolvePresetFolder(settings, String("Veltrane"), String("Factory"))),
              programs + "Korvane/Veltrane/Factory/");
    ASSERT_TRUE(settings.SetString(String("InstallPath"), String()));
    EXPECT_EQ(Text(Preset::ResolvePresetFolder(settings, String())), programs + "Korvane/Presets/");
    ASSERT_TRUE(settings.SetString(String("InstallPath"), String("relative/install")));
    EXPECT_EQ(Text(Preset::ResolvePresetFolder(settings, String())), programs + "Korvane/Presets/")
        << "a relative installation folder is not used";
}

TEST_F(PresetFolderTest, InstallPathSettingWins)
{
    ASSERT_TRUE(settings.SetString(String("InstallPath"), String("/opt/korvane")));
    // With an installation path set, the product name no longer appears in the result.
    EXPECT_EQ(Text(Preset::ResolvePresetFolder(settings, String("Ignored"))), "/opt/korvane/Presets/");
    EXPECT_EQ(Text(Preset::ResolvePresetFolder(settings, String(), String("Presets"))), "/opt/korvane/Presets/");
}

TEST_F(PresetFolderTest, MachineHiveValueIsUsedWhenTheUserHasNone)
{
    SetMachineValue("/srv/korvane/");
    // The slash at the end of the setting is not doubled, and a setting without one, as in the
    // next case, gets it added.
    EXPECT_EQ(Text(Preset::ResolvePresetFolder(settings, String())), "/srv/korvane/Presets/");
    ASSERT_TRUE(settings.SetString(String("InstallPath"), String("/home/me/korvane")));
    EXPECT_EQ(Text(Preset::ResolvePresetFolder(settings, String())), "/home/me/korvane/Presets/");
}

} // namespace

} // namespace PresetFolderTests
