#include "PluginCore/Plugin/CanvasDiagnostics.h"
#include "PluginCore/Plugin/StateChunk.h"
#include "PluginTestHarness.h"
#include "XqBase/common/ConfigFileImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace PluginProgramsTests {

namespace {

using namespace PluginTest;
using String = XqCore::Private::String;

// The editor as the plug-in object sees it, recording what it was asked.
class FakeEditor : public PluginEditorWindow {
public:
    PluginEditorPlacement GetPlacement() const override { return {}; }
    void* GetMessageWindow() const override { return nullptr; }
    void OnProcessingActiveChanged(bool, bool) override {}
    void OnProcessingActiveChangedFromProcessing(bool) override {}
    void PostEditorMessage(std::uint32_t, std::uint64_t) override {}
    void OnStateWillLoad() override { events.push_back("will load"); }
    void OnStateLoaded() override { events.push_back("loaded"); }
    bool ExecuteConsoleCommand(const String& line) override
    {
        commands.push_back(line.StdString());
        return true;
    }
    bool OnHostVendorMessage(std::uint32_t code, std::uint32_t, void*) override
    {
        vendorCodes.push_back(code);
        return code == 0x1234;
    }
    std::vector<std::pair<const DSP::Element*, String>> FindParametersAt(std::int32_t x, std::int32_t) override
    {
        return x < 0 ? std::vector<std::pair<const DSP::Element*, String>>{} : atPoint;
    }

    std::vector<std::string> events;
    std::vector<std::string> commands;
    std::vector<std::uint32_t> vendorCodes;
    std::vector<std::pair<const DSP::Element*, String>> atPoint;
};

class PluginProgramsThreadedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = MakePlugin(&log);
        Plugin::SetEditorFactory([this](Plugin&, const PluginEditorPlacement&) {
            auto made = std::make_unique<FakeEditor>();
            editor = made.get();
            return made;
        });
    }
    void TearDown() override
    {
        plugin.reset();
        Plugin::SetEditorFactory(nullptr);
    }
    void OpenEditor() { ASSERT_TRUE(plugin->instantiateUI(nullptr, 800, 600, 0, false, nullptr, false)); }
    const DSP::Element* EQ() { return plugin->GetDSPSet()->GetElementPtr(String(DSP::DSPSet::kEQ)); }

    HookLog log;
    std::unique_ptr<PlumblinePlugin> plugin;
    FakeEditor* editor = nullptr;
};

TEST_F(PluginProgramsThreadedTest, ThereAreNoPrograms)
{
    ParameterCountData count{7};
    EXPECT_EQ(plugin->getProgramCount(count), CoreRetval::Success);
    EXPECT_EQ(count.count, 0u);
    char name[64] = {};
    EXPECT_EQ(plugin->getProgramName(name), CoreRetval::Unsupported);
    EXPECT_EQ(plugin->programQuery(name), CoreRetval::Unsupported);
    const std::uint8_t preset[4] = {1, 2, 3, 4};
    EXPECT_FALSE(plugin->loadPresetData(preset, 0)) << "the product's transform loads no preset data";
}

TEST_F(PluginProgramsThreadedTest, ConsoleLinesFromTheHostNeedTheDeveloperSetting)
{
    char text[5] = {'h', 'e', 'l', 'p', '!'}; // no terminator
    EXPECT_EQ(plugin->vendorSpecificCall(1, 0x8070a002u, 0, nullptr), CoreRetval::Success);
    OpenEditor();
    EXPECT_EQ(plugin->vendorSpecificCall(1, 0x800523bcu, 5, text), CoreRetval::Unsupported);
    EXPECT_TRUE(editor->commands.empty()) << "off unless a developer turned it on";

    ASSERT_TRUE(plugin->GetSettingsStore()->SetBool(String("EnableHostConsoleCommands"), true));
    EXPECT_EQ(plugin->vendorSpecificCall(1, 0x800523bcu, 5, text), CoreRetval::Success);
    EXPECT_EQ(editor->commands, (std::vector<std::string>{"help!"}));
    // The processing thread never reaches the editor, which the UI thread may close meanwhile.
    EXPECT_EQ(plugin->vendorSpecificCall(0, 0x800523bcu, 5, text), CoreRetval::Failed);
    EXPECT_EQ(editor->commands.size(), 1u);
    plugin->closeEditor(false);
    EXPECT_EQ(plugin->vendorSpecificCall(1, 0x800523bcu, 5, text), CoreRetval::Failed) << "no editor";
    ASSERT_TRUE(plugin->GetSettingsStore()->DeleteValue(String("EnableHostConsoleCommands")));
}

TEST_F(PluginProgramsThreadedTest, OtherVendorCodesGoToTheEditorOnTheUIThread)
{
    EXPECT_EQ(plugin->vendorSpecificCall(1, 0x1234, 0, nullptr), CoreRetval::Unsupported) << "no editor";
    OpenEditor();
    EXPECT_EQ(plugin->vendorSpecificCall(1, 0x1234, 0, nullptr), CoreRetval::Success);
    EXPECT_EQ(plugin->vendorSpecificCall(1, 0x9999, 0, nullptr), CoreRetval::Unsupported);
    EXPECT_EQ(plugin->vendorSpecificCall(0, 0x1234, 0, nullptr), CoreRetval::Unsupported);
    EXPECT_EQ(editor->vendorCodes, (std::vector<std::uint32_t>{0x1234, 0x9999}));
}

TEST_F(PluginProgramsThreadedTest, DeveloperControlListsElementsAndSetsDiagnostics)
{
    DeveloperControlData data{};
    EXPECT_EQ(plugin->developerControl(data), CoreRetval::Success);
    const auto& elements = plugin->GetDSPSet()->GetElementMap();
    EXPECT_EQ(data.elementCount, elements.size());

    data.operation = 1;
    data.elementIndex = 1;
    EXPECT_EQ(plugin->developerControl(data), CoreRetval::Success);
    EXPECT_EQ(std::string(data.elementName), std::next(elements.begin())->first.StdString());
    EXPECT_EQ(data.elementReference, reinterpret_cast<std::uint64_t>(std::next(elements.begin())->second.get()));
    data.elementCount += 1;
    EXPECT_EQ(plugin->developerControl(data), CoreRetval::Unsupported) << "stale count";
    data.elementCount -= 1;
    data.elementIndex = data.elementCount;
    EXPECT_EQ(plugin->developerControl(data), CoreRetval::Unsupported);

    data.operation = 3;
    data.value3 = 17;
    EXPECT_EQ(plugin->developerControl(data), CoreRetval::Success);
    data.operation = 4;
    data.flag4 = 1;
    EXPECT_EQ(plugin->developerControl(data), CoreRetval::Success);
    data.operation = 5;
    data.value5a = 0xABCD;
    data.value5b = 42;
    EXPECT_EQ(plugin->developerControl(data), CoreRetval::Success);
    EXPECT_EQ(UI::CanvasDiagnostics::GetTriggerMode(), 17u);
    EXPECT_TRUE(UI::CanvasDiagnostics::IsEnabled());
    EXPECT_EQ(UI::CanvasDiagnostics::GetCallback(), (std::pair<std::uint64_t, std::uint64_t>{0xABCD, 42}));
    UI::CanvasDiagnostics::SetEnabled(false);
    data.operation = 6;
    EXPECT_EQ(plugin->developerControl(data), CoreRetval::Unsupported);
}

TEST_F(PluginProgramsThreadedTest, AraBindingWithoutAnExtensionFails)
{
    int marker = 0;
    ARABindPluginExtensionData data{&marker, nullptr, 1, 1};
    EXPECT_EQ(plugin->araBindPluginExtension(data), CoreRetval::PresetLoadFailed);
    EXPECT_EQ(data.extensionInstance, &marker);
    // Both locks are free again.
    EXPECT_TRUE(plugin->GetProcessingCriticalSection().try_lock());
    plugin->GetProcessingCriticalSection().unlock();
}

// Hosts may bind from any thread while the UI thread holds both plug-in locks for long (a state
// load, a reconfiguration): the binding does not wait for them.
TEST_F(PluginProgramsThreadedTest, AraBindingDoesNotWaitForTheLocksTheUIThreadHolds)
{
    int marker = 0;
    ARABindPluginExtensionData data{&marker, nullptr, 1, 1};
    std::atomic<bool> returned{false};
    CoreRetval result = CoreRetval::Success;
    std::unique_lock processing(plugin->GetProcessingCriticalSection());
    std::unique_lock ui(*plugin->GetUILock());
    std::thread host([&] {
        result = plugin->araBindPluginExtension(data);
        returned.store(true);
    });
    // Far beyond any scheduling delay: a call that waits for a lock never returns while it is held.
    for (int i = 0; i < 1000 && !returned.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool returnedWhileHeld = returned.load();
    ui.unlock();
    processing.unlock();
    host.join();
    EXPECT_TRUE(returnedWhileHeld) << "the binding waited for a plug-in lock";
    EXPECT_EQ(result, CoreRetval::PresetLoadFailed);
}

TEST_F(PluginProgramsThreadedTest, EditorHooksAroundStateAndControls)
{
    OpenEditor();
    std::vector<std::uint8_t> chunk(plugin->getStateSize(1));
    ASSERT_TRUE(plugin->saveState(static_cast<std::uint32_t>(chunk.size()), chunk.data(), 1));
    ASSERT_TRUE(plugin->loadState(static_cast<std::uint32_t>(chunk.size()), chunk.data(), 0, 1));
    EXPECT_EQ(editor->events, (std::vector<std::string>{"will load", "loaded"}));
    const std::uint8_t broken[6] = {10, 0, 0, 0, 1, 2};
    EXPECT_FALSE(plugin->loadState(6, broken, 0, 1));
    EXPECT_EQ(editor->events.size(), 2u) << "a chunk that does not inflate never reaches the editor";

    // The control under the point: exactly one automatable parameter is an answer.
    editor->atPoint = {{EQ(), String("Band 0 Gain")}};
    FindControlData find{10, 10, 99, 7};
    EXPECT_EQ(plugin->findControlParameter(find), CoreRetval::Success);
    EXPECT_EQ(find.found, 1u);
    EXPECT_EQ(plugin->GetAutomatableParams()[find.index].paramName, String("Band 0 Gain"));
    find = {-1, 10, 99, 7};
    EXPECT_EQ(plugin->findControlParameter(find), CoreRetval::Success);
    EXPECT_EQ(find.found, 0u);
    editor->atPoint.push_back({EQ(), String("Band 0 Q")});
    find = {10, 10, 99, 7};
    plugin->findControlParameter(find);
    EXPECT_EQ(find.found, 0u) << "two controls at the point are no answer";

    // With the editor open, begin and end reach the host too.
    log.gestures.clear();
    plugin->beginParameterGesture(*EQ(), String("Band 0 Gain"));
    plugin->endParameterGesture(*EQ(), String("Band 0 Gain"));
    ASSERT_EQ(log.gestures.size(), 2u);
    EXPECT_EQ(log.gestures[0].kind, 0u);
    EXPECT_EQ(log.gestures[1].kind, 2u);
}

} // namespace

} // namespace PluginProgramsTests
