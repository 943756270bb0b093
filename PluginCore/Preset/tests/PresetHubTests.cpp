/*
 * Drives a preset hub through loading, applying, deferring and saving, and checks the results in
 * the selection, the event order and the live amp element. Presets are real XML files in a
 * temporary folder, told apart by one Amp/Gain value, so a single number shows which preset
 * arrived. Loading a file, making it current and applying it are separate calls on the hub, made
 * in that order. The hub, the factory and the test files all work on one DSP interface and one
 * element set. The last test reaches the hub through its transform handler instead, where OnIdle
 * carries out a deferred apply.
 */
#include "PresetFileTestSet.h"
#include "PresetTestSet.h"

#include "PluginCore/Preset/PresetHubBase.h"
#include "PluginCore/Preset/PresetHubTransformHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace PresetHubTests {

namespace {

using namespace PresetTest;
using Preset::ParamKey;
using Preset::PresetParam;

// Counts the file objects it hands out, which lets a test tell a path refused up front from a file
// that was created and then failed to load.
class Factory : public Preset::PresetFileFactory {
public:
    explicit Factory(Preset::PresetDSPInterfaceBase* dsp) : m_dsp(dsp) {}
    std::shared_ptr<Preset::PresetFileBase> CreatePresetFile() override
    {
        ++made;
        return std::make_shared<TestPresetFile>(m_dsp);
    }
    int made = 0;

private:
    // Not owned, and handed on to each file it makes, so the interface has to outlive the factory.
    Preset::PresetDSPInterfaceBase* m_dsp;
};

// Records what reaches the DSP and the hold; the product's deferral answers are switches.
class TestHub : public Preset::PresetHubBase {
public:
    using PresetHubBase::PresetHubBase;
    Preset::CategoryMap CollectActiveCategories() override { return {}; }
    bool ShouldDeferApply() override { return defer; }
    bool IsReadyForDeferredApply() override { return ready; }
    void SetDeferredApplyHold(bool hold) override { holds.push_back(hold); }
    void ApplyPresetToDsp(const Preset::Preset& preset, const Preset::CategoryMap& categories) override
    {
        // Taken from the preset passed in, not read back from the element, so the list shows what
        // was sent and in which order.
        applied.push_back(ValueOf<float>(preset, "Amp", "Gain"));
        PresetHubBase::ApplyPresetToDsp(preset, categories);
    }
    // Both switches matter only to a parked preset's release: it needs defer and ready true
    // together. With defer false, ApplyOrDefer applies within the call.
    bool defer = false;
    bool ready = true;
    std::vector<bool> holds;
    std::vector<float> applied;
};

float AmpGain(PresetTest::Elements& set)
{
    return std::get<float>(set.amp->GetParamValueByID(DSP::UIThread, "Gain"));
}

// Members are built in declaration order and lean on those above them: the set needs the host, the
// interface needs the categories and the set's map, the factory needs the interface, and the hub
// needs the selection, factory and interface. Keep that order when adding members; destruction
// runs the other way, so the hub goes before what it points to.
class PresetHubTest : public ::testing::Test {
protected:
    XqTest::TestElementHost host;
    Categories categories;
    Elements set{host};
    TestInterface dsp{&categories, false, set.map};
    Factory factory{&dsp};
    Preset::PresetSelection selection;
    TestHub hub{&selection, &factory, &dsp, 0};
    XqTest::TempFolder folder;

    // A preset saved with Amp/Gain at the given value.
    std::string SavedPreset(const std::string& name, float gain, const char* readOnly = nullptr)
    {
        TestPresetFile file(&dsp);
        // at() throws on a missing key, so a newly built file must already hold Amp/Gain before
        // anything is loaded into it.
        std::get<PresetParam<float>>(file.presetData.params.at(ParamKey{"Amp", "Gain"})).tValue = gain;
        if (readOnly)
            file.mapAttributes[Str("ReadOnly")] = Str(readOnly);
        // The name may carry a subfolder: "Factory/Inside" becomes Factory/Inside.xml below the
        // temporary folder.
        const std::string path = folder.Join(name + ".xml");
        // EXPECT, because gtest's ASSERT macros return void and cannot be used in a function that
        // returns a string.
        EXPECT_TRUE(file.SaveToFile(Str(path), file.presetData, true));
        return path;
    }
};

TEST_F(PresetHubTest, ANewHubStartsFromTheFactoryDefault)
{
    const auto preset = hub.GetDefaultPreset();
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->strPresetName, "Default");
    EXPECT_EQ(preset->mapAttributes.at(Str("Comments")), "Factory default settings");
    EXPECT_EQ(hub.GetCurrentPreset(), preset->presetData);
    EXPECT_EQ(hub.GetDefaultPreset(), preset);
    hub.ResetDefaultPreset();
    // The local pointer keeps the old default alive, so the new object cannot reuse its address
    // and the pointer comparison is meaningful.
    EXPECT_NE(hub.GetDefaultPreset(), preset);
}

TEST_F(PresetHubTest, FilesAreCachedByTheirExactPathText)
{
    const std::string path = SavedPreset("Warm", 3.0f);
    const auto first = hub.LoadPresetFile(Str(path));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->strPresetName, "Warm");
    // The doubled slash leads to the same file on disk, but the text differs, so the hub builds a
    // second object.
    const auto other = hub.LoadPresetFile(Str(folder.Path() + "//Warm.xml"));
    ASSERT_TRUE(other);
    EXPECT_NE(other, first);
    std::filesystem::remove(path);
    EXPECT_EQ(hub.LoadPresetFile(Str(path)), first) << "the cache does not look at the disk";

    const int made = factory.made;
    EXPECT_FALSE(hub.LoadPresetFile(Str(folder.Join("missing.xml"))));
    EXPECT_EQ(factory.made, made) << "no file object for a path that does not exist";
    WriteText(folder.Join("bad.xml"), "<?xml version=\"1.0\"?><Other/>");
    EXPECT_FALSE(hub.LoadPresetFile(Str(folder.Join("bad.xml"))));
    // The same path now holds a valid preset; a remembered failure would make this load fail too.
    WriteText(folder.Join("bad.xml"), ReadText(SavedPreset("Good", 0.0f)));
    EXPECT_TRUE(hub.LoadPresetFile(Str(folder.Join("bad.xml")))) << "a failed load was not cached";

    // The file was deleted above, so once its entry is dropped the load has nothing to fall back
    // on. This also proves that the earlier hit came from the cache.
    hub.ForgetPresetFile(Str(path));
    EXPECT_FALSE(hub.LoadPresetFile(Str(path)));
}

TEST_F(PresetHubTest, ALoadedPresetIsAppliedAndAnnouncedWhenTheApplyFinishes)
{
    // All four signals write into one list, so the order between different signals is checked as
    // well as their arrival.
    std::vector<std::string> events;
    hub.messageSignal.Connect(hub, [&](const Str& text) { events.push_back(text.StdString()); });
    hub.applyFinished.Connect(hub, [&] { events.push_back("finished"); });
    hub.folderPresetLoaded.Connect(hub, [&] { events.push_back("folder"); });
    selection.folderPresetPathChanged.Connect(hub, [&] { events.push_back("path"); });

    const std::string path = SavedPreset("Bright", 6.5f);
    const auto file = hub.LoadPresetFile(Str(path));
    ASSERT_TRUE(file);
    // Records the path and makes the preset current. The message and the finished signal wait for
    // ApplyOrDefer, which is why the list holds just two entries at this point.
    hub.OnFolderPresetLoaded(Str(path), file);
    EXPECT_EQ(selection.folderPresetPath, Str(path));
    EXPECT_EQ(ValueOf<float>(hub.GetCurrentPreset(), "Amp", "Gain"), 6.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"path", "folder"}));
    hub.ApplyOrDefer(file, file->presetData, 0);
    EXPECT_EQ(AmpGain(set), 6.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"path", "folder", "Loaded preset: Bright", "finished"}));
    EXPECT_FALSE(hub.IsApplying());

    hub.OnFolderPresetLoaded(Str("x"), nullptr);
    EXPECT_EQ(selection.folderPresetPath, Str(path)) << "an empty file changes nothing";
}

TEST_F(PresetHubTest, ADeferredApplyWaitsForTheProductAndAppliesOnlyTheNewest)
{
    const auto a = hub.LoadPresetFile(Str(SavedPreset("A", 1.0f)));
    const auto b = hub.LoadPresetFile(Str(SavedPreset("B", 2.0f)));
    ASSERT_TRUE(a && b);
    hub.defer = true;
    hub.ApplyOrDefer(a, a->presetData, 1);
    EXPECT_EQ(hub.applied, std::vector<float>{1.0f}) << "mode 1 applies at once";

    // Modes 0 and 2 both park the preset. The second call replaces the first, so A's 1.0 is not
    // applied again and the final list is {1, 2}, not {1, 1, 2}.
    hub.ApplyOrDefer(a, a->presetData, 0);
    hub.ApplyOrDefer(b, b->presetData, 2);
    EXPECT_EQ(hub.holds, std::vector<bool>{true}) << "the hold starts once";
    EXPECT_TRUE(hub.IsApplying());
    // Each condition is tried alone: first deferring but not ready, then ready but no longer
    // deferring. Neither call may consume the pending preset; the third, with both true, applies
    // it and releases the hold.
    hub.ready = false;
    hub.ProcessPendingPreset();
    hub.ready = true;
    hub.defer = false;
    hub.ProcessPendingPreset();
    EXPECT_TRUE(hub.HasPendingPreset()) << "applied only while the product still defers";
    hub.defer = true;
    hub.ProcessPendingPreset();
    EXPECT_EQ(hub.applied, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(hub.holds, (std::vector<bool>{true, false}));
    EXPECT_FALSE(hub.HasPendingPreset());
    EXPECT_FALSE(hub.IsApplying());
    EXPECT_EQ(AmpGain(set), 2.0f);
}

TEST_F(PresetHubTest, SavingCapturesTheDspAndNeverOverwritesAReadOnlyPreset)
{
    const std::string path = SavedPreset("Mine", 1.0f);
    const auto file = hub.LoadPresetFile(Str(path));
    ASSERT_TRUE(file);
    // Changes the element behind the hub's back. The file still says 1, so finding -4 on disk
    // proves that saving reads the DSP and not the loaded copy.
    set.amp->SetParamValueByID(DSP::UIThread, "Gain", -4.0f);
    ASSERT_TRUE(hub.SavePreset(file, Str("after the mix")));
    // A separate file object is needed here, as the hub would answer from its cache without
    // reading the disk.
    TestPresetFile reread(&dsp);
    ASSERT_TRUE(reread.Load(Str(path)));
    EXPECT_EQ(ValueOf<float>(reread.presetData, "Amp", "Gain"), -4.0f);
    EXPECT_EQ(reread.mapAttributes.at(Str("Comments")), "after the mix");

    const std::string locked = SavedPreset("Factory", 1.0f, "1");
    const std::string before = ReadText(locked);
    const auto lockedFile = hub.LoadPresetFile(Str(locked));
    ASSERT_TRUE(lockedFile);
    EXPECT_FALSE(hub.SavePreset(lockedFile, Str("no")));
    EXPECT_EQ(ReadText(locked), before);
    EXPECT_EQ(ValueOf<float>(hub.GetCurrentPreset(), "Amp", "Gain"), -4.0f) << "captured even when refused";
    EXPECT_FALSE(hub.SavePreset(nullptr, std::nullopt));
}

TEST_F(PresetHubTest, AHubOfCompressedFilesNeverWritesThem)
{
    // Shares the fixture's selection, factory and interface; only the last argument differs, 1 in
    // place of 0.
    TestHub packed{&selection, &factory, &dsp, 1};
    const std::string xml = ReadText(SavedPreset("Plain", 5.0f));
    const std::string bytes = Container(xml, static_cast<std::uint32_t>(xml.size()));
    const std::string path = folder.Join("Packed.bin");
    WriteText(path, bytes);
    const auto file = packed.LoadPresetFile(Str(path));
    ASSERT_TRUE(file);
    EXPECT_EQ(ValueOf<float>(file->presetData, "Amp", "Gain"), 5.0f);
    // The save reports success although the bytes stay as they were, so callers cannot take true
    // to mean that the file was written.
    EXPECT_TRUE(packed.SavePreset(file, std::nullopt));
    EXPECT_EQ(ReadText(path), bytes);
}

TEST_F(PresetHubTest, SlotsOutsideTheRecordStillBecomeCurrent)
{
    // Two entries make 0 and 1 the valid slots. Slot 5 is past the end: its path is dropped, the
    // list does not grow, and asking for it gives an empty path.
    selection.slotPresetPaths.resize(2);
    const std::string path = SavedPreset("Slot", 8.0f);
    const auto file = hub.LoadPresetFile(Str(path));
    hub.OnSlotPresetLoaded(1, Str(path), file);
    EXPECT_EQ(hub.GetSlotPresetPath(1), Str(path));
    hub.OnSlotPresetLoaded(5, Str("far"), file);
    EXPECT_EQ(selection.slotPresetPaths.size(), 2u);
    EXPECT_TRUE(hub.GetSlotPresetPath(5).empty());
    // Nothing is applied in this test, so the message is still waiting to be sent.
    EXPECT_EQ(hub.GetPendingMessage(), std::optional<Str>(Str("Loaded preset: Slot")));
    hub.ClearSlotPreset(1);
    EXPECT_TRUE(hub.GetSlotPresetPath(1).empty());
}

TEST_F(PresetHubTest, TheTransformHandlerLoadsTheRequestedFileAsAFolderOrExternalPreset)
{
    const std::string inside = SavedPreset("Factory/Inside", 3.0f);
    const std::string outside = SavedPreset("Elsewhere", -2.0f);
    auto owned = std::make_unique<TestHub>(&selection, &factory, &dsp, 0);
    // Moving the unique_ptr hands over ownership without moving the hub itself, so this reference
    // stays good for as long as the handler keeps the hub.
    TestHub& deferring = *owned;
    // The callback names the preset folder. A requested path below it is recorded as the folder
    // preset, another one as the external preset.
    Preset::PresetHubTransformHandler handler(std::move(owned),
                                              [&] { return FolderPath(Str(folder.Join("Factory"))); });
    auto bytes = [](const std::string& text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };

    ASSERT_TRUE(handler.LoadPreset(bytes(inside), 0));
    EXPECT_EQ(selection.folderPresetPath, Str(inside));
    EXPECT_EQ(AmpGain(set), 3.0f);

    deferring.defer = true;
    // The request is raw bytes, and the path ends at the first zero byte; what follows must not
    // reach the recorded path.
    ASSERT_TRUE(handler.LoadPreset(bytes(outside + std::string(1, '\0') + "junk"), 0));
    EXPECT_EQ(selection.externalPresetPath, Str(outside));
    EXPECT_EQ(AmpGain(set), 3.0f) << "deferred";
    handler.OnIdle();
    EXPECT_EQ(AmpGain(set), -2.0f);

    EXPECT_FALSE(handler.LoadPreset(bytes(folder.Join("none.xml")), 1));
    // An empty request is refused just like a path with no file behind it.
    EXPECT_FALSE(handler.LoadPreset({}, 1));
}

} // namespace

} // namespace PresetHubTests
