/*
 * Tests how a Canvas takes up its configuration, serves resources and style sheets, and keeps
 * track of frames, child objects, pushed windows and commands. Tests that depend on settings use
 * the CanvasSettingsTest fixture: they write keys and override files first and build the canvas
 * afterwards, because construction takes up the keys and points the shared ResourceManager at the
 * folders. That manager and the stored settings outlive a single canvas, so the order of steps
 * inside a test matters and the fixture clears both afterwards. The remaining tests write no
 * settings and build either a bare Canvas or one from MakeCanvas.
 */
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/StringWidthCache.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using CanvasTest::TestWindow;
using UI::Canvas;
using String = XqCore::Private::String;

// The isolated roots are requested before the settings object is built, and only for the effect of
// the call, so its result is dropped.
XqCore::Private::ConfigFileImpl Settings()
{
    (void)XqTest::IsolatedRegistryRoots();
    return XqCore::Private::ConfigFileImpl(String("SOFTWARE/Korvane"));
}

void WriteFile(const std::string& path, const std::string& text)
{
    // An ofstream does not create missing folders and would fail without a word, so the parents
    // are made first. The temporary stream closes at the end of its statement, so the text is on
    // disk on return, and a second call replaces the old content.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The fixed arguments are read back in DescriptionAndSharedServices, for example 7 as the version
// and 3 as the icon id, so change them together.
std::unique_ptr<Canvas> MakeCanvas(const char* name, Canvas::FontCacheOptions options = {})
{
    return std::make_unique<Canvas>(String(name), 7, 3, String("/resources"), String("UI/Layout"), true,
                                    std::move(options));
}

// Builds a sheet with one class holding one Color property. Both arguments are pasted into the
// JSON unescaped, so they must not contain quotes or backslashes.
std::string StyleSheetColor(const char* className, const char* color)
{
    return std::string(R"({"Classes":[{"ClassName":")") + className +
           R"(","Properties":[{"PropertyName":"Color","PropertyType":"Color","Value":")" + color + R"("}]}]})";
}

// Settings and process-wide resource folders are put back whatever a test did.
struct CanvasSettingsTest : ::testing::Test {
    XqCore::Private::ConfigFileImpl settings = Settings();
    XqTest::TempFolder folder;
    CanvasSettingsTest()
    {
        EXPECT_TRUE(Util::ResourceManager::Instance().LoadModuleResources(nullptr, String("XqResEmbed")));
    }
    // The body runs before the members are destroyed, so settings can still delete keys, and the
    // override folders are reset before the temporary folder object goes.
    ~CanvasSettingsTest() override
    {
        // Each key a test of this fixture writes has to be listed here. A leftover
        // ForceSystemFontRenderer, for instance, would leave later canvases without a width cache.
        for (const char* key : {"ForceSystemFontRenderer", "ResourceOverridePath.Demo", "Demo.SecondaryResourceOverridePath"})
            settings.DeleteValue(String(key));
        Util::ResourceManager::Instance().SetOverrideFolder(String());
        Util::ResourceManager::Instance().SetSecondaryOverrideFolder(String());
    }
};

TEST(Canvas, DpiScalingFollowsTheProgramName)
{
    // The names that turn scaling off contain both "pro" and "tools", in either order, in any case
    // and with other text between. "Protocol" has only the first and "toolbox" has neither, so
    // both keep it on.
    const struct {
        const char* name;
        bool scaling;
    } cases[] = {{"ProductTools", false}, {"Tools Pro Edit", false}, {"PROTOOLS", false}, {"Protocol", true},
                 {"toolbox", true},       {"", true},                {"canvas_core_tests", true}};
    for (const auto& c : cases)
        EXPECT_EQ(Canvas::WantsDpiScaling(String(c.name)), c.scaling) << c.name;

    // Switched off first so that the check below can only pass if building the canvas switches it
    // on. The flag is process-wide, hence the second reset at the end.
    UI::Native::SetDpiScalingEnabled(false);
    auto canvas = MakeCanvas("Dpi");
    EXPECT_TRUE(UI::Native::IsDpiScalingEnabled());
    UI::Native::SetDpiScalingEnabled(false);
}

TEST_F(CanvasSettingsTest, StringWidthCacheUnlessTheSystemRendererIsForced)
{
    EXPECT_EQ(MakeCanvas("Demo")->GetStringWidthCache(), nullptr);
    EXPECT_NE(MakeCanvas("Demo", Canvas::FontCacheOptions{true})->GetStringWidthCache(), nullptr);
    // The forced system renderer wins over the option: the same request that gave a cache one line
    // earlier now gives none.
    settings.SetBool(String("ForceSystemFontRenderer"), true);
    EXPECT_EQ(MakeCanvas("Demo", Canvas::FontCacheOptions{true})->GetStringWidthCache(), nullptr);
}

TEST_F(CanvasSettingsTest, OverrideFoldersComeFromTheCanvassOwnKeys)
{
    // probe.txt is in both folders and shows which one wins; only.txt is in the second alone and
    // shows the fallback.
    WriteFile(folder.Join("primary/UI/probe.txt"), "primary");
    WriteFile(folder.Join("secondary/UI/probe.txt"), "secondary");
    WriteFile(folder.Join("secondary/UI/only.txt"), "only secondary");
    // The canvas name ends the primary key but starts the secondary one.
    settings.SetString(String("ResourceOverridePath.Demo"), String(folder.Join("primary")));
    settings.SetString(String("Demo.SecondaryResourceOverridePath"), String(folder.Join("secondary")));
    // The keys of another canvas name are not read.
    auto other = MakeCanvas("Other");
    // Has to run before "Demo" is built, because the manager is shared and would then find the
    // file.
    EXPECT_TRUE(Util::ResourceManager::Instance().Find(String("UI/probe.txt")).empty());

    auto canvas = MakeCanvas("Demo");
    const auto text = [](const char* path) {
        const std::span<const std::byte> bytes = Util::ResourceManager::Instance().Find(String(path));
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    EXPECT_EQ(text("UI/probe.txt"), "primary");
    EXPECT_EQ(text("UI/only.txt"), "only secondary");

    // The serializer hands readers the canvas and its resource reader.
    Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
    Util::PropertySerializer::AdvancedTypeRegistrationInfo canvasProbe;
    // boost::any_cast needs the exact stored type, so the probe registers and casts to the base
    // pointer, not to Canvas*.
    canvasProbe.SetContextType<Controller::KeyValueCoding*>().SetFromTextFunction(
        [](const std::string&, const boost::any& context) {
            return boost::optional<Util::PropertyDeserializationResult>(Util::PropertyDeserializationResult{
                {}, boost::any(boost::any_cast<Controller::KeyValueCoding*>(context))});
        });
    serializer.RegisterTypeInfo(String("Canvas Probe"), std::move(canvasProbe));
    EXPECT_EQ(boost::any_cast<Controller::KeyValueCoding*>(serializer.DeserializeValue("Canvas Probe", "")),
              static_cast<Controller::KeyValueCoding*>(canvas.get()));
    Util::PropertySerializer::AdvancedTypeRegistrationInfo fileProbe;
    fileProbe.SetContextType<Canvas::ResourceReader>().SetFromTextFunction(
        [](const std::string& path, const boost::any& context) {
            // The span does not own its bytes, so the probe copies them into a string before
            // returning.
            const std::span<const std::byte> bytes = boost::any_cast<const Canvas::ResourceReader&>(context)(path);
            return boost::optional<Util::PropertyDeserializationResult>(Util::PropertyDeserializationResult{
                {}, boost::any(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()))});
        });
    serializer.RegisterTypeInfo(String("File Probe"), std::move(fileProbe));
    EXPECT_EQ(boost::any_cast<std::string>(serializer.DeserializeValue("File Probe", "UI/probe.txt")), "primary");
}

TEST_F(CanvasSettingsTest, TheSecondaryFolderFollowsItsSettingAndTheReaderFindsThroughIt)
{
    WriteFile(folder.Join("one/UI/probe.txt"), "one");
    WriteFile(folder.Join("two/UI/probe.txt"), "two");
    settings.SetString(String("Demo.SecondaryResourceOverridePath"), String(folder.Join("one")));
    auto canvas = MakeCanvas("Demo");
    // Fetched once and kept across the setting changes below, which shows that the reader looks up
    // the folder on each call and not when it is made.
    const auto* reader = canvas->GetPropertySerializer().FindContext<Canvas::ResourceReader>();
    ASSERT_NE(reader, nullptr);
    const auto text = [&](const char* path) {
        const std::span<const std::byte> bytes = (*reader)(path);
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    EXPECT_EQ(text("UI/probe.txt"), "one");
    canvas->GetSecondaryOverridePathSetting()->SetValue(String(folder.Join("two")));
    EXPECT_EQ(text("UI/probe.txt"), "two");
    EXPECT_TRUE((*reader)("UI/none.txt").empty());
    // The file still exists under "two"; only the cleared setting makes it unreachable.
    canvas->GetSecondaryOverridePathSetting()->SetValue(String());
    EXPECT_TRUE((*reader)("UI/probe.txt").empty());
}

TEST_F(CanvasSettingsTest, TheWidthCacheIsSavedWhenTheCanvasGoes)
{
    const std::string cacheFolder = folder.Join("cache");
    auto canvas = MakeCanvas("Demo", Canvas::FontCacheOptions{true, String(cacheFolder)});
    ASSERT_NE(canvas->GetStringWidthCache(), nullptr);
    const UI::FontDescription font(String("Arial"), 12.0f);
    canvas->GetStringWidthCache()->Insert(String("Gain"), font, 1.0f, 31);
    // Insert alone writes nothing; the file appears when the canvas is destroyed.
    EXPECT_FALSE(std::filesystem::exists(cacheFolder + "/stringCache.dat"));
    canvas.reset();
    ASSERT_TRUE(std::filesystem::exists(cacheFolder + "/stringCache.dat"));
    // A separate cache on the same folder can know the width 31 only from the saved file.
    UI::StringWidthCache reread{String(cacheFolder)};
    EXPECT_EQ(reread.Lookup(String("Gain"), font, 1.0f), std::optional<std::uint32_t>(31));
}

TEST_F(CanvasSettingsTest, StyleSheetReachesEveryWindowOnReload)
{
    const std::string sheet = folder.Join("o/UI/StyleSheet.json");
    WriteFile(sheet, StyleSheetColor("Knob", "336699"));
    settings.SetString(String("ResourceOverridePath.Demo"), String(folder.Join("o")));
    auto canvas = MakeCanvas("Demo");
    ASSERT_TRUE(canvas->GetStyleSheet()->GetProperty(String("Knob"), String("Color")));

    CanvasTest::FakeHost host;
    UI::Frame frame(canvas.get());
    frame.SetHostWindow(&host);
    // The windows form a chain in which child gets no class, so the reload has to pass through an
    // unstyled window to reach grandchild.
    auto* top = new TestWindow(&frame, nullptr, "top");
    auto* child = new TestWindow(&frame, top, "child");
    auto* grandchild = new TestWindow(&frame, child, "grandchild");
    for (UI::Window* w : {static_cast<UI::Window*>(top), static_cast<UI::Window*>(grandchild)})
        w->AddClass(String("Knob"));
    // AddClass applies the colour without a reload. Six digits mean opaque: 336699 is stored as
    // 0xFF336699.
    EXPECT_EQ(grandchild->GetStoredColor(), 0xFF336699u);

    // The digits after the dot are the alpha and end up in the top byte, so FF0000.80 becomes
    // 0x80FF0000.
    WriteFile(sheet, StyleSheetColor("Knob", "FF0000.80"));
    // Override files are told apart by their modification time.
    std::filesystem::last_write_time(sheet, std::filesystem::last_write_time(sheet) + std::chrono::seconds(5));
    canvas->ReloadStyleSheet();
    EXPECT_EQ(top->GetStoredColor(), 0x80FF0000u);
    EXPECT_EQ(grandchild->GetStoredColor(), 0x80FF0000u);
    EXPECT_NE(child->GetStoredColor(), 0x80FF0000u);

    // Without the file the sheet is empty, and the windows keep what they had.
    std::filesystem::remove(sheet);
    canvas->ReloadStyleSheet();
    EXPECT_FALSE(canvas->GetStyleSheet()->GetProperty(String("Knob"), String("Color")));
    EXPECT_EQ(top->GetStoredColor(), 0x80FF0000u);
}

TEST(Canvas, DescriptionAndSharedServices)
{
    auto canvas = MakeCanvas("Named");
    EXPECT_EQ(canvas->GetName(), String("Named"));
    EXPECT_EQ(canvas->GetVersion(), 7u);
    EXPECT_EQ(canvas->GetIconResourceId(), 3u);
    EXPECT_EQ(canvas->GetResourceFolder(), String("/resources"));
    EXPECT_EQ(canvas->GetLayoutFolder(), String("UI/Layout"));
    EXPECT_TRUE(canvas->IsAccessibilityEnabled());
    EXPECT_TRUE(canvas->IsDesignAllowed());
    EXPECT_TRUE(canvas->GetFocusOnClick());
    EXPECT_FALSE(canvas->GetDesignSwitch());
    EXPECT_EQ(canvas->GetUICodeToken(), nullptr);
    ASSERT_TRUE(canvas->GetSettings());
    EXPECT_EQ(canvas->GetPropertySerializer().IsTypeRegistered(String("Checked Color")), true);
}

TEST(Canvas, ChildrenKeepTheFirstOfAName)
{
    Canvas canvas;
    Controller::KeyValueCodingMap first, second;
    // The map holds itself under "gain", so the path "band.gain" takes two steps and still ends at
    // first.
    first.emplace(String("gain"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&first)));
    canvas.AddChild("band", Controller::KVCAny(static_cast<Controller::KVCObject*>(&first)));
    canvas.AddChild("band", Controller::KVCAny(static_cast<Controller::KVCObject*>(&second)));
    EXPECT_EQ(canvas.LookupKey("band").GetAs<Controller::KeyValueCodingMap>(), &first);
    EXPECT_EQ(canvas.LookupKeyPath("band.gain").GetAs<Controller::KeyValueCodingMap>(), &first);
    EXPECT_EQ(canvas.ListKeys(), (std::set<String>{String("band")}));
    canvas.RemoveChild(String("band"));
    // Removing an unknown name is allowed and changes nothing.
    canvas.RemoveChild(String("none"));
    EXPECT_TRUE(canvas.LookupKey("band").IsEmpty());
}

TEST(Canvas, FramesAndTheWindowStack)
{
    Canvas canvas;
    CanvasTest::FakeHost host;
    {
        // A frame registers with its canvas when built. Its destruction at the end of this block
        // must also clear the active and fallback pointers, which would otherwise dangle.
        UI::Frame frame(&canvas);
        frame.SetHostWindow(&host);
        ASSERT_EQ(canvas.GetFrameCount(), 1u);
        EXPECT_EQ(canvas.GetFrame(0), &frame);
        canvas.SetActiveFrame(&frame);
        canvas.SetKeyboardFallbackFrame(&frame);
    }
    EXPECT_EQ(canvas.GetFrameCount(), 0u);
    EXPECT_EQ(canvas.GetActiveFrame(), nullptr);
    EXPECT_EQ(canvas.GetKeyboardFallbackFrame(), nullptr);

    // Created on the first request, which raises the frame count from 0 to 1; the second request
    // returns the same frame.
    UI::Frame* detached = canvas.GetDetachedFrame();
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->GetHostWindow(), nullptr);
    EXPECT_EQ(canvas.GetDetachedFrame(), detached);
    EXPECT_EQ(canvas.GetFrameCount(), 1u);
    new TestWindow(detached, nullptr, "kept by the detached frame");

    TestWindow a(nullptr, nullptr, "a"), b(nullptr, nullptr, "b");
    canvas.PushWindow(&a);
    canvas.PushWindow(&b);
    // Only the top window can be popped. With a and b pushed, popping a leaves both; popping b and
    // then a empties the stack.
    canvas.PopWindow(&a);
    EXPECT_EQ(canvas.GetDrawingStack(), (std::vector<UI::Window*>{&a, &b}));
    canvas.PopWindow(&b);
    canvas.PopWindow(&a);
    EXPECT_TRUE(canvas.GetDrawingStack().empty());
}

TEST(Canvas, ExecutesCommandsThroughItsManager)
{
    Canvas canvas;
    Trackable owner;
    UI::Window* seenSender = nullptr;
    canvas.GetCommandManager()->connectCommand("Launch Options Dialog", &owner,
                                               [&](const Command::CommandInvocation& c) {
                                                   seenSender = c.GetSender();
                                                   return true;
                                               });
    TestWindow sender(nullptr, nullptr, "sender");
    EXPECT_TRUE(canvas.ExecuteCommand(String("Launch Options Dialog"), &sender));
    EXPECT_EQ(seenSender, &sender);
    // Command names are matched with their case, so the lower-case spelling finds no handler and
    // returns false.
    EXPECT_FALSE(canvas.ExecuteCommand(Command::CommandInvocation(String("launch options dialog"), nullptr)));
}

} // namespace
