/*
 * Tests the controller that imports, learns, stores and looks up target references, with fake
 * dialogs, a scripted importer and folders of its own. The fixture connects to the controller's
 * signals and logs them as strings in one list, so a test checks what was reported and in which
 * order. Single-file and legacy imports advance by the controller's Update, whereas a folder load
 * advances by the task master's Update until the controller is idle. What a folder load learns
 * becomes a pending reference, and only saving puts it into the collection.
 */
#include "XqBase/common/ConfigFileImpl.h"
#include "targets/ReferenceController.h"
#include "targets/SpectralCurveExtraction.h"
#include "targets/VLTExtraMetersAccumulator.h"
#include "tasks/TaskMaster.h"
#include "tasks/TaskQueue.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>

namespace fs = std::filesystem;
using Controller::ReferenceController;
using Json = nlohmann::json;
using Referencing::ReferenceData;
using String = XqCore::Private::String;

namespace {

// Dialogs that answer what the test set and log what was asked.
struct FakeDialogs : Referencing::ReferenceDialogs {
    XqCore::Private::ConfigFileImpl settings{String("Veltrane Tests/References")};
    std::optional<std::string> folder;
    std::vector<std::string> log;
    // Followed so that a folder entry in the log ends in ":modal" only when the dialog was shown
    // between BeginModal and EndModal.
    bool modal = false;

    XqCore::Private::ConfigFileImpl* GetSettings() override { return &settings; }
    void BeginModal() override { modal = true; }
    void EndModal() override { modal = false; }
    std::string ShowOpenFileDialog(const Referencing::OpenFileDialogOptions& options) override
    {
        log.push_back("file:" + options.title);
        return {};
    }
    std::optional<std::string> ShowFolderDialog(const std::string& start, const std::string& title) override
    {
        log.push_back("folder:" + start + ":" + title + (modal ? ":modal" : ""));
        return folder;
    }
};

// A single-file import with scripted outcomes.
struct FakeImporter : Referencing::SingleFileImporter {
    // False plays a user who cancels the dialog: nothing gets queued and the importer stays idle.
    bool choose = true;
    std::deque<Referencing::ReferenceSaveResult> outcomes;
    bool queued = false;

    void ShowImportDialog(Referencing::ReferenceDialogs&) override { queued = choose; }
    bool IsIdle() const override { return !queued; }
    Referencing::ReferenceSaveResult PollAndSave(Referencing::ReferenceCollection&) override
    {
        // A default result holds std::monostate, which means that nothing has finished yet. A
        // script that has run out therefore looks like an import that is still going on.
        if (!queued || outcomes.empty()) {
            return {};
        }
        auto outcome = std::move(outcomes.front());
        outcomes.pop_front();
        // Turns idle together with the last scripted outcome: of three outcomes, the third poll
        // returns the last one and leaves the importer idle.
        queued = !outcomes.empty();
        return outcome;
    }
};

struct Fixture {
    // Members are built in this order: the isolated registry comes before the settings inside the
    // dialogs, and the temporary folder before the paths made from it.
    const XqTest::TempFolder& registry = XqTest::IsolatedRegistryRoots();
    XqTest::TempFolder temp;
    std::string targets = temp.Join("targets");
    std::string audio = temp.Join("audio");
    Tasks::TaskMaster master;
    FakeDialogs dialogs;
    // Points to the importer that the controller owns, so it may be used only while the controller
    // lives.
    FakeImporter* importer = nullptr;
    std::unique_ptr<ReferenceController> controller;
    std::vector<std::string> events;
    std::vector<float> progress;
    Trackable tracker;

    explicit Fixture(bool withMaster = true, std::shared_ptr<Util::TaskQueue> queue = nullptr)
        : master([queue = queue ? queue : std::make_shared<Util::TaskQueue>(true)] { return queue; })
    {
        fs::create_directories(audio);
        auto fake = std::make_unique<FakeImporter>();
        // Taken before the importer is moved into the options, after which the unique_ptr is
        // empty.
        importer = fake.get();
        ReferenceController::Options options;
        options.folder = FolderPath(String(targets));
        options.singleFileImporter = std::move(fake);
        // Without a master the controller gets a null pointer; one test uses this to see folder
        // loading refused.
        controller = std::make_unique<ReferenceController>(nullptr, withMaster ? &master : nullptr,
                                                           std::move(options));
        auto& c = *controller;
        c.StatusChanged().Connect(tracker, [this] {
            // The signal carries no text, so the slot reads the message at that moment. A cleared
            // message is logged as "status:-".
            events.push_back("status:" + (controller->GetStatusMessage()
                                              ? controller->GetStatusMessage()->StdString()
                                              : std::string("-")));
        });
        c.LoadingStarted().Connect(tracker, [this] { events.push_back("started"); });
        c.LoadingFinished().Connect(tracker, [this] { events.push_back("finished"); });
        c.LoadingSourceChanged().Connect(
            tracker, [this](const String& s) { events.push_back("source:" + s.StdString()); });
        c.ReferenceAdded().Connect(tracker,
                                   [this](const String& s) { events.push_back("added:" + s.StdString()); });
        c.ReferenceRemovedSignal().Connect(
            tracker, [this](const String& s) { events.push_back("removed:" + s.StdString()); });
        c.ProgressChanged().Connect(tracker, [this](float p) { progress.push_back(p); });
        // The answer of the folder dialog unless a test sets another or resets it to play a
        // cancelled dialog.
        dialogs.folder = audio;
    }

    ~Fixture()
    {
        // Left to itself, the controller would be destroyed after the event lists, which are
        // declared later and which its slots write to. Ending it here keeps the lists, the dialogs
        // and the master alive while it shuts down. Tasks that it left behind are cancelled
        // afterwards.
        controller.reset();
        master.CancelAll();
    }

    Plumbline::PendingReference Pending() const { return controller->GetPendingReference()->GetValue(); }

    // Runs the task master until the folder load has ended.
    void RunFolderLoad()
    {
        // Bounded, so a load that hangs fails the assertion below instead of blocking the run. The
        // idle check before the sleep saves a pause once the last update has ended the load.
        for (int i = 0; i < 10000 && !controller->IsIdle(); ++i) {
            master.Update();
            if (!controller->IsIdle()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // An ASSERT leaves only this function: the calling test goes on with its own checks.
        ASSERT_TRUE(controller->IsIdle());
    }

    std::string Python(const std::string& mode, const std::string& folder) const
    {
        const auto result =
            XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/reference_fixtures.py", {mode, folder});
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
        // script writes its files into the folder and prints the expected values, which the
        // callers parse as JSON.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }

    void WriteFile(const std::string& path, const std::string& content) const
    {
        std::ofstream(path) << content;
    }

    std::set<std::string> FilesIn(const std::string& folder) const
    {
        std::set<std::string> names;
        // A missing folder counts as empty. The fixture only names the targets folder and does not
        // create it, so "nothing stored" can be checked either way.
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                names.insert(entry.path().filename().string());
            }
        }
        return names;
    }
};

// The single magnitude serves as a label by which a test recognises the record later; the range of
// 6 to 9 is there for the lookup of the extra meter ranges.
Referencing::SharedReferenceData CurveRecord(float level)
{
    ReferenceData record;
    record.targetCurve.emplace().magnitudesSmoothed = {level};
    record.loudnessPSRRange = Plumbline::LoudnessRange{6.0f, 9.0f};
    return Referencing::MakeSharedReferenceData(record);
}

// The fixture's tones, as Python makes them.
std::vector<float> Tone(double frequency, double phase, std::size_t frames)
{
    std::vector<float> out(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        out[n] = static_cast<float>(
            0.4 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(n) / 44100.0 + phase));
    }
    return out;
}

TEST(ReferenceController, SingleFileImportOutcomes)
{
    Fixture f;
    f.importer->choose = false;
    f.controller->PromptOpenSingleFile(f.dialogs);
    EXPECT_TRUE(f.events.empty()) << "a cancelled dialog reports nothing";

    f.importer->choose = true;
    // The script for three updates: nothing yet, then a failure, then a file stored as "Mix 2".
    f.importer->outcomes = {std::monostate{},
                            Referencing::ReferenceError(FileLoadError::LoadError, String("/music/x.wav"))
                                .SetFile(String("/music/x.wav"))
                                .SetReason(String("Bad sampling rate: 0")),
                            std::string("Mix 2")};
    f.controller->PromptOpenSingleFile(f.dialogs);
    EXPECT_EQ(f.events, (std::vector<std::string>{"source:Single File", "started"}));
    f.events.clear();

    f.controller->Update();
    EXPECT_TRUE(f.events.empty()) << "nothing finished yet";
    f.controller->Update();
    // The message shows only the file's name, "x.wav", although the error was given the whole
    // path.
    const std::string failed = "Failed to load audio file \"x.wav\": Bad sampling rate: 0";
    EXPECT_EQ(f.events, (std::vector<std::string>{"status:" + failed, "finished"}));
    f.events.clear();
    f.controller->Update();
    // "finished" comes a second time after a single "started": it is signalled for each file that
    // ends, whether it failed or was stored.
    EXPECT_EQ(f.events, (std::vector<std::string>{"added:Mix 2", "finished"}))
        << "the stored name is announced; the earlier failure's text stays";
    EXPECT_EQ(f.controller->GetStatusMessage(), String(failed));

    // The displayed progress climbs by 0.02 and stops at 0.9, reached at the 46th update.
    f.importer->outcomes = {std::monostate{}};
    // The one scripted result says "nothing yet" and so do the polls after it, so this import
    // never ends and the progress can climb to its limit.
    f.controller->PromptOpenSingleFile(f.dialogs);
    f.progress.clear();
    for (int i = 0; i < 50; ++i) {
        f.controller->Update();
    }
    ASSERT_EQ(f.progress.size(), 50u);
    EXPECT_FLOAT_EQ(f.progress[0], 0.02f);
    // On paper 45 steps of 0.02 make 0.9, but the rounded float sum stays just below it. The limit
    // is therefore reached one update later, at index 45.
    EXPECT_LT(f.progress[44], 0.9f);
    EXPECT_EQ(f.progress[45], 0.9f);
    EXPECT_EQ(f.progress[49], 0.9f);
}

TEST(ReferenceController, PendingReferenceSaveAndStoredLookups)
{
    Fixture f;
    f.controller->SavePendingReference();
    f.controller->GetPendingReferenceName()->SetValue("Typed");
    f.controller->SavePendingReference();
    EXPECT_EQ(f.controller->GetPendingReferenceName()->GetValue(), "Typed")
        << "nothing pending: nothing changes";

    // The return value is the name under which the record was stored, which can differ from the
    // one asked for when that is taken.
    ASSERT_EQ(f.controller->SaveReference("Mix", CurveRecord(-1.0f)), "Mix");
    f.controller->SetPendingReference(Plumbline::PendingReference::BlendedCurve{CurveRecord(-2.0f)});
    // Setting a pending reference replaces the name typed before, so a name has to be entered
    // after this call.
    EXPECT_EQ(f.controller->GetPendingReferenceName()->GetValue(), "New Reference");
    f.controller->GetPendingReferenceName()->SetValue("Mix");
    f.controller->SavePendingReference();
    // "Mix" is taken, so the pending record is stored as "Mix 2" and does not overwrite the first
    // one.
    EXPECT_EQ(f.events, (std::vector<std::string>{"added:Mix", "added:Mix 2"}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(f.Pending()));
    EXPECT_EQ(f.controller->GetReference("Mix 2")->magnitudesSmoothed, std::vector<float>{-2.0f});
    EXPECT_EQ(f.controller->GetExtraMeterRanges("Mix 2").loudnessPSR, (Plumbline::MeterRange{6.0f, 9.0f}));

    f.events.clear();
    EXPECT_EQ(f.controller->GetReference("Nobody"), std::nullopt);
    EXPECT_EQ(f.controller->GetExtraMeterRanges("Nobody"), ReferenceController::ExtraMeterRanges{});
    // Removing an unknown name is silent, and so is the renaming below: the only event expected is
    // the removal of "Mix".
    f.controller->RemoveReference("Nobody");
    f.controller->RemoveReference("Mix");
    f.controller->RenameReference("Mix 2", "Renamed");
    EXPECT_EQ(f.events, (std::vector<std::string>{"removed:Mix"}));
    EXPECT_EQ(f.controller->GetCollection()->GetValue(), std::vector<std::string>{"Renamed"});
}

TEST(ReferenceController, PaneButtonsTellTheCaptureOnlyForCapturedAudio)
{
    Fixture f;
    std::vector<std::string> actions;
    std::function<void()> save = [&] { actions.push_back("save"); };
    std::function<void()> cancel = [&] { actions.push_back("cancel"); };
    Controller::KeyValueCodingMap capture;
    // The map holds the callables by address, and the root map holds this one the same way, so all
    // of them have to outlive the calls below.
    capture.emplace("save", Controller::KVCAny(&save));
    capture.emplace("cancel", Controller::KVCAny(&cancel));
    Controller::KeyValueCodingMap root;
    root.emplace("capture", Controller::KVCAny(static_cast<Controller::KVCObject*>(&capture)));

    // Three rounds: a blended curve saved, captured audio saved, captured audio cancelled. Only
    // the last two may reach the capture's callables, one calling "save" and the other "cancel".
    f.controller->SetPendingReference(Plumbline::PendingReference::BlendedCurve{CurveRecord(1.0f)});
    f.controller->SavePendingReferenceFromPane(&root);
    f.controller->SetPendingReference(Plumbline::PendingReference::CapturedAudio{CurveRecord(2.0f)});
    f.controller->SavePendingReferenceFromPane(&root);
    f.controller->SetPendingReference(Plumbline::PendingReference::CapturedAudio{CurveRecord(3.0f)});
    f.controller->CancelPendingReferenceFromPane(&root);
    EXPECT_EQ(actions, (std::vector<std::string>{"save", "cancel"}));
    // The blended curve and the first capture are both stored under the default name, the second
    // with a number added. The cancelled capture adds nothing, yet it is no longer pending either.
    EXPECT_EQ(f.events, (std::vector<std::string>{"added:New Reference", "added:New Reference 2"}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(f.Pending()));
}

TEST(ReferenceController, FailedSaveKeepsThePendingReferenceAndShowsWhy)
{
    Fixture f;
    // The folder's parent is a file, so nothing can be written there, not even by root.
    f.WriteFile(f.temp.Join("blocked"), "x");
    ReferenceController::Options options;
    options.folder = FolderPath(String(f.temp.Join("blocked/targets")));
    // A second controller for the blocked folder; the fixture's own keeps its usable one. They
    // share the task master, which outlives this local controller.
    ReferenceController controller(nullptr, &f.master, std::move(options));
    std::vector<std::string> events;
    controller.StatusChanged().Connect(f.tracker,
                                       [&] { events.push_back(controller.GetStatusMessage()->StdString()); });
    controller.ReferenceAdded().Connect(f.tracker,
                                        [&](const String& s) { events.push_back("added:" + s.StdString()); });

    const auto record = CurveRecord(-3.0f);
    controller.SetPendingReference(Plumbline::PendingReference::AudioFilesFolder{record});
    controller.GetPendingReferenceName()->SetValue("Keep");
    controller.SavePendingReference();
    // Exactly one event: the failure is reported and no "added" follows it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("Failed to save target: ", 0), 0u) << events[0];
    EXPECT_NE(events[0].find("blocked"), std::string::npos) << events[0];
    // Both the record and the typed name survive the failure, so the user can save again without
    // learning or typing anything anew.
    EXPECT_EQ(controller.GetPendingReference()->GetValue().GetRecord(), record);
    EXPECT_EQ(controller.GetPendingReferenceName()->GetValue(), "Keep");
}

TEST(ReferenceController, LegacyReaders)
{
    struct ArrayCase {
        const char* json;
        std::vector<float> expected;
    };
    // A list may sit under "Value", and so may each number in it, but a lone number under "Value"
    // gives nothing and the key is case-sensitive. Items that are no number in float range are
    // skipped: in the second row the text, the nested list, 1e300 and true. A string counts by its
    // leading number, so "  -12.5e1abc" gives -12.5 * 10 = -125, while "1e60" is too large for a
    // float and gives nothing.
    const ArrayCase arrays[] = {
        {R"({"Value": [{"Value": 20}, 40]})", {20.0f, 40.0f}},
        {R"([1, "x", {"Value": 2}, {"Value": [3]}, 1e300, true])", {1.0f, 2.0f}},
        {R"("100.5")", {100.5f}},
        {R"("  -12.5e1abc")", {-125.0f}},
        {R"("abc")", {}},
        {R"("1e60")", {}},
        {R"(7)", {7.0f}},
        {R"(18446744073709551615)", {1.8446744e19f}},
        {R"({"Value": 20})", {}},
        {R"({"value": [1]})", {}},
        {R"(null)", {}},
        {R"(false)", {}},
    };
    for (const ArrayCase& c : arrays) {
        EXPECT_EQ(ReferenceController::ReadLegacyFloatArray(Json::parse(c.json)), c.expected) << c.json;
    }

    using Pair = std::optional<std::pair<float, float>>;
    struct PairCase {
        const char* json;
        Pair expected;
    };
    // Stricter than the array reader: exactly two entries are required. A plain list converts true
    // and false to 1 and 0, but under "Value" both entries have to be wrapped themselves, so
    // {"Value": [1, 2]} gives no pair.
    const PairCase pairs[] = {
        {R"([20, 200])", std::pair{20.0f, 200.0f}},
        {R"([true, false])", std::pair{1.0f, 0.0f}},
        {R"([1, 2, 3])", std::nullopt},
        {R"({"Value": [{"Value": 1}, {"Value": 2.5}]})", std::pair{1.0f, 2.5f}},
        {R"({"Value": [1, 2]})", std::nullopt},
        {R"({"Value": [{"Value": 1}]})", std::nullopt},
        {R"("1, 2")", std::nullopt},
    };
    for (const PairCase& c : pairs) {
        EXPECT_EQ(ReferenceController::ReadLegacyFloatPair(Json::parse(c.json)), c.expected) << c.json;
    }
    // Two entries of a wrong type throw instead of giving no pair, so a caller has to be ready for
    // the JSON library's exceptions.
    EXPECT_THROW(ReferenceController::ReadLegacyFloatPair(Json::parse(R"(["a", 1])")), Json::exception);
    EXPECT_THROW(ReferenceController::ReadLegacyFloatPair(Json::parse(R"([1, null])")), Json::exception);

    const Json keys = Json::parse(R"({"a": [], "b": "x", "c": [5], "d": [6]})");
    // The first key that yields a number wins: "missing" is absent, "a" is empty and "b" has no
    // leading number, so "c" is taken and "d" is not looked at.
    EXPECT_EQ(ReferenceController::ReadFirstLegacyFloatArray(keys, {"missing", "a", "b", "c", "d"}),
              std::vector<float>{5.0f});
    // A document that is a list has no keys at all and gives an empty result, not an exception.
    EXPECT_TRUE(ReferenceController::ReadFirstLegacyFloatArray(Json::parse("[5]"), {"a"}).empty());

    // Low and high of different lengths give no smoothed curve.
    Plumbline::TargetCurve curve;
    ReferenceController::ParseLegacyTargetJson(
        Json::parse(R"({"frequencies": [1, 2], "magnitudesLow": [1, 2], "magnitudesHigh": [1]})"), curve);
    EXPECT_TRUE(curve.magnitudesSmoothed.empty());
}

TEST(ReferenceController, LegacyFolderImportsOneFilePerUpdate)
{
    Fixture f;
    // The folder dialog has to open at the directory remembered under this key; its log entry
    // below begins with it.
    f.dialogs.settings.SetString(String("Referencing.LastReferenceDirectory"), String("/start/here"));
    f.dialogs.folder = f.temp.Join("empty");
    fs::create_directories(*f.dialogs.folder);
    f.controller->ImportLegacyTargets(f.dialogs);
    // Without files the import never begins: neither a source nor a start is announced, only the
    // message.
    EXPECT_EQ(f.events, std::vector<std::string>{"status:No json files found..."});
    ASSERT_EQ(f.dialogs.log.size(), 1u);
    EXPECT_EQ(f.dialogs.log[0],
              "folder:/start/here:Select folder of legacy target references to import.:modal");
    EXPECT_FALSE(f.dialogs.modal);
    f.events.clear();

    const std::string legacy = f.temp.Join("legacy");
    fs::create_directories(legacy);
    // The script fills the folder and prints the smoothed curve that it computed itself for
    // b.json.
    const Json smoothed = Json::parse(f.Python("legacy", legacy));
    f.dialogs.folder = legacy;
    f.controller->ImportLegacyTargets(f.dialogs);
    EXPECT_EQ(f.events, (std::vector<std::string>{"source:Legacy", "started"}));
    EXPECT_EQ(f.progress, std::vector<float>{0.0f});

    // c.json (only "Frequencies") is skipped, then b.json and a.json are stored; Mix.JSON is not queued.
    for (int i = 0; i < 5; ++i) {
        // Three files are queued, so five updates are more than the files need. The exact lists
        // below show that the surplus ones store nothing and report no further progress.
        f.controller->Update();
    }
    // The files are taken in the order c, b, a, whereas the collection lists its names sorted. At
    // the end the message left by the empty folder is cleared, logged as "status:-".
    EXPECT_EQ(f.events, (std::vector<std::string>{"source:Legacy", "started", "added:b (Legacy)",
                                                  "added:a (Legacy)", "status:-", "finished"}));
    // The skipped c.json counts as done too: the first third is reported although nothing was
    // stored for it.
    EXPECT_EQ(f.progress, (std::vector<float>{0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}));
    EXPECT_EQ(f.controller->GetCollection()->GetValue(),
              (std::vector<std::string>{"a (Legacy)", "b (Legacy)"}));

    const auto b = f.controller->GetCollection()->Get("b (Legacy)");
    ASSERT_TRUE(b && b->targetCurve);
    EXPECT_EQ(b->targetCurve->frequencies, (std::vector<float>{20.0f, 40.0f, 80.0f}));
    // Compared for exact equality, so the controller's arithmetic has to give the same floats as
    // the script's.
    EXPECT_EQ(b->targetCurve->magnitudesSmoothed, smoothed.get<std::vector<float>>());
    EXPECT_TRUE(b->targetCurve->energyBounds.empty());
    EXPECT_FALSE(b->loudnessPSRRange || b->correlationProfile || b->detectedGenre);

    const auto a = f.controller->GetCollection()->Get("a (Legacy)");
    ASSERT_TRUE(a && a->targetCurve);
    EXPECT_EQ(a->targetCurve->frequencies, (std::vector<float>{20.0f, 40.0f}));
    EXPECT_EQ(a->targetCurve->magnitudesSmoothed, (std::vector<float>{1.5f, 2.5f}));
    const std::vector<Plumbline::EnergyBound> regions = {{{20.0f, 200.0f}, {-6.0f, 6.0f}},
                                                         {{200.0f, 2000.0f}, {1.0f, 0.0f}}};
    EXPECT_EQ(a->targetCurve->energyBounds, regions) << "regions 1 and 3 are incomplete, 4 is never read";
}

// Every path that ends a folder load before or without a result, as one table.
TEST(ReferenceController, FolderLoadWithoutResult)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> events;
    };
    const std::vector<std::string> none;
    // The rows end ever later. Without any file nothing is reported; with files but none to load,
    // the source is named and the load ends without "started"; with a file that cannot be decoded,
    // the load starts and fails in its task.
    const Case cases[] = {
        {"empty folder", {}, none},
        {"text and upper-case extension only",
         {{"notes.txt", "x"}, {"Take.WAV", "RIFF"}},
         {"source:Folder", "status:No audio files found", "finished"}},
        {"undecodable only",
         {{"bad.wav", "RIFF....WAVEjunk"}},
         {"source:Folder", "started", "status:Some files failed to load", "finished"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (const auto& [name, content] : c.files) {
            f.WriteFile(f.audio + "/" + name, content);
        }
        // Each row also has a subfolder, which must count neither as a file nor as something to
        // search: the empty folder still reports nothing.
        fs::create_directories(f.audio + "/sub");
        f.controller->PromptOpenAndLoadReferenceFolder(f.dialogs);
        // Where no task was started, the controller is idle already and this returns at once.
        f.RunFolderLoad();
        EXPECT_EQ(f.events, c.events) << c.name;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(f.Pending())) << c.name;
    }

    Fixture f;
    f.dialogs.settings.SetString(String("Referencing.LastReferenceDirectory"), String("/music"));
    // No value plays a dialog that was cancelled.
    f.dialogs.folder.reset();
    f.controller->PromptOpenAndLoadReferenceFolder(f.dialogs);
    EXPECT_TRUE(f.events.empty()) << "a cancelled dialog reports nothing";
    ASSERT_EQ(f.dialogs.log.size(), 1u);
    EXPECT_EQ(f.dialogs.log[0],
              "folder:/music:Select folder of audio files to a create custom target curve.:modal");

    Fixture withoutMaster(false);
    withoutMaster.controller->PromptOpenAndLoadReferenceFolder(withoutMaster.dialogs);
    // Without a task master the load is refused before the dialog opens, as the empty dialog log
    // shows.
    EXPECT_EQ(withoutMaster.events, std::vector<std::string>{"status:Folder loading is not available"});
    EXPECT_TRUE(withoutMaster.dialogs.log.empty());
    EXPECT_TRUE(withoutMaster.controller->IsIdle());
}

TEST(ReferenceController, FolderLoadLearnsOneTargetFromEveryFile)
{
    Fixture f;
    // The script writes the tone files and prints the frequencies at which it finds their peaks.
    const Json peaks = Json::parse(f.Python("audio", f.audio));
    // A file that fails first: the others still make the target.
    f.WriteFile(f.audio + "/a-broken.wav", "RIFF\x10\0\0\0WAVEfmt ");
    f.controller->PromptOpenAndLoadReferenceFolder(f.dialogs);
    EXPECT_EQ(f.events, (std::vector<std::string>{"source:Folder", "started"}));
    EXPECT_FALSE(f.controller->IsIdle());

    // A second request during a load must not disturb the first, which then runs to its end below.
    f.controller->PromptOpenAndLoadReferenceFolder(f.dialogs);
    EXPECT_EQ(f.events.back(), "status:A folder is already loading");
    EXPECT_EQ(f.dialogs.log.size(), 1u) << "the second load is refused before its dialog";
    f.events.clear();

    f.RunFolderLoad();
    // The failure is reported, yet the load still ends with a pending reference learnt from the
    // other three files.
    EXPECT_EQ(f.events, (std::vector<std::string>{"status:Some files failed to load", "finished"}));

    // Four tasks (Take.WAV and notes.txt are not loaded), progress their mean: each file's end
    // adds a quarter.
    ASSERT_FALSE(f.progress.empty());
    // Quarters are exact in float, so the reported values can be searched for by equality. Other
    // values may lie between them.
    for (float expected : {0.25f, 0.5f, 0.75f, 1.0f}) {
        EXPECT_NE(std::find(f.progress.begin(), f.progress.end(), expected), f.progress.end()) << expected;
    }
    EXPECT_TRUE(std::is_sorted(f.progress.begin(), f.progress.end()));
    EXPECT_EQ(f.progress.back(), 1.0f);

    const Plumbline::PendingReference pending = f.Pending();
    ASSERT_TRUE(std::holds_alternative<Plumbline::PendingReference::AudioFilesFolder>(pending));
    EXPECT_EQ(f.controller->GetPendingReferenceName()->GetValue(), "New Reference");
    const ReferenceData& record = *pending.GetRecord();
    ASSERT_TRUE(record.targetCurve && record.correlationProfile && record.loudnessTarget);
    EXPECT_FALSE(record.detectedGenre || record.impactTarget || record.imagerTarget || record.uuid ||
                 record.metadata);

    // The curve's three strongest peaks are where numpy finds the tones of all three files.
    const Plumbline::TargetCurve& curve = *record.targetCurve;
    std::vector<std::size_t> peakBins;
    for (std::size_t i = 1; i + 1 < curve.magnitudesRaw.size(); ++i) {
        // Strictly above the left neighbour but only not below the right one: two equal bins at a
        // peak count once, by the left one. The first and last bins have a single neighbour and
        // are left out.
        if (curve.magnitudesRaw[i] > curve.magnitudesRaw[i - 1] &&
            curve.magnitudesRaw[i] >= curve.magnitudesRaw[i + 1]) {
            peakBins.push_back(i);
        }
    }
    std::sort(peakBins.begin(), peakBins.end(),
              [&](std::size_t x, std::size_t y) { return curve.magnitudesRaw[x] > curve.magnitudesRaw[y]; });
    ASSERT_GE(peakBins.size(), 3u);
    std::vector<float> found = {curve.frequencies[peakBins[0]], curve.frequencies[peakBins[1]],
                                curve.frequencies[peakBins[2]]};
    // The three were picked by height; sorting them by frequency puts them in the order of the
    // script's list.
    std::sort(found.begin(), found.end());
    const auto expected = peaks.get<std::vector<float>>();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(found[i], expected[i], 11.0f) << i;
    }

    // The same audio fed file after file (in the folder's byte order) to one averager and one
    // accumulator.
    const std::size_t frames = 44100 * 3;
    auto averager = DSP::TargetCurveAverager::Create();
    Referencing::VLTExtraMetersAccumulator meters(44100.0f, 2);
    // The frequency with the phase of the right channel. The correlation of two equal sines is the
    // cosine of their phase difference: 1 for the first file, about -0.71 for the second and 0 for
    // the third. The profile over all three is therefore wide.
    const std::pair<double, double> tones[] = {
        {300.0, 0.0}, {4800.0, 0.75 * std::numbers::pi}, {1200.0, std::numbers::pi / 2}};
    for (std::size_t t = 0; t < 3; ++t) {
        const auto left = Tone(tones[t].first, 0.0, frames);
        const auto right = Tone(tones[t].first, tones[t].second, frames);
        std::vector<float> mono(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            // The averager takes one channel, the mean of left and right, while the meters below
            // need both.
            mono[i] = (left[i] + right[i]) * 0.5f;
        }
        if (t != 0) {
            // Called between files only. One averager goes through all three, so its result covers
            // the whole folder.
            averager->Restart();
        }
        averager->Feed(mono.data(), frames);
        for (std::size_t start = 0; start < frames; start += 2048) {
            const float* block[] = {left.data() + start, right.data() + start};
            // The meters run on from file to file without a restart. A file has 132,300 frames,
            // that is 64 blocks of 2048 and a last one of 1228, which the min shortens so that
            // nothing is read past the end.
            meters.Process(static_cast<std::uint32_t>(std::min<std::size_t>(2048, frames - start)), block, 2);
        }
    }
    const Plumbline::TargetCurve direct = Plumbline::ToTargetCurve(averager->GetResult());
    // The sizes have to agree before the loop indexes both curves by the same position; it then
    // compares every 64th point.
    ASSERT_EQ(curve.magnitudesSmoothed.size(), direct.magnitudesSmoothed.size());
    for (std::size_t i = 0; i < direct.magnitudesSmoothed.size(); i += 64) {
        EXPECT_NEAR(curve.magnitudesSmoothed[i], direct.magnitudesSmoothed[i], 1e-3f) << i;
    }
    const auto correlation = meters.GetCorrelationProfile();
    EXPECT_NEAR(record.correlationProfile->correlationLow, correlation.first, 1e-3f);
    EXPECT_NEAR(record.correlationProfile->correlationHigh, correlation.second, 1e-3f);
    EXPECT_GT(correlation.second - correlation.first, 0.3f) << "the three files' correlations are far apart";
    EXPECT_NEAR(*record.loudnessTarget, meters.GetLoudnessTarget().loudness, 1e-2f);
    const auto psr = meters.GetLoudnessTarget().psrRange;
    // Both sides have to agree on whether there is a range at all; only then are the two read
    // below.
    ASSERT_EQ(record.loudnessPSRRange.has_value(), psr.has_value());
    if (psr) {
        EXPECT_NEAR(record.loudnessPSRRange->min, psr->first, 1e-2f);
        EXPECT_NEAR(record.loudnessPSRRange->max, psr->second, 1e-2f);
    }
    EXPECT_EQ(f.FilesIn(f.targets), std::set<std::string>{}) << "nothing is stored before the user saves";
}

TEST(ReferenceController, OtherRatesAreResampledAndOtherChannelCountsRefused)
{
    Fixture f;
    // Writes two files at 48 kHz: a mono tone of 1000 Hz, which can be used after resampling, and
    // the same tone on three channels, which has to be refused.
    const auto result = XqTest::RunPython(R"(
import sys, numpy as np, soundfile
n = np.arange(48000 * 3)
tone = (0.5 * np.sin(2 * np.pi * 1000 * n / 48000)).astype(np.float32)
soundfile.write(sys.argv[1] + "/tone.flac", tone, 48000, subtype="PCM_24")
soundfile.write(sys.argv[1] + "/three.wav", np.stack([tone, tone, tone], axis=1), 48000, subtype="FLOAT")
)",
                                          {f.audio});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    f.controller->PromptOpenAndLoadReferenceFolder(f.dialogs);
    f.RunFolderLoad();
    EXPECT_EQ(f.controller->GetStatusMessage(), String("Some files failed to load"))
        << "three channels are refused" << ::testing::PrintToString(f.events);
    const Plumbline::PendingReference pending = f.Pending();
    // The refused file does not spoil the result: the mono file alone still gives a curve.
    ASSERT_TRUE(pending.GetRecord() && pending.GetRecord()->targetCurve);
    const Plumbline::TargetCurve& curve = *pending.GetRecord()->targetCurve;
    // There is one tone only, so the highest bin of the raw curve is its peak. Audio taken as 44.1
    // kHz without conversion would move it to 1000 * 44100 / 48000, about 919 Hz.
    const auto peak = std::max_element(curve.magnitudesRaw.begin(), curve.magnitudesRaw.end());
    EXPECT_NEAR(curve.frequencies[static_cast<std::size_t>(peak - curve.magnitudesRaw.begin())], 1000.0f,
                11.0f)
        << "unconverted 48 kHz audio would peak at 919 Hz";
    // Mono audio counts as fully correlated, so both ends of the range are 1.
    EXPECT_EQ(pending.GetRecord()->correlationProfile, (Plumbline::CorrelationProfile{1.0f, 1.0f}));
}

TEST(ReferenceController, CancelledFolderLoadLeavesNothing)
{
    Fixture f;
    f.Python("audio", f.audio);
    const auto before = f.FilesIn(f.audio);
    // One task at a time: the synchronous queue runs the first file within the next update while
    // the other two wait.
    f.master.SetMaxRunningTasks(1u);
    f.master.Update();
    f.controller->PromptOpenAndLoadReferenceFolder(f.dialogs);
    // The load has only queued its tasks so far; this single update runs the first of them to its
    // end.
    f.master.Update();
    const auto ended = [&] {
        return std::count_if(f.master.GetTasks().begin(), f.master.GetTasks().end(),
                             [](const Tasks::TaskPtr& t) { return t->GetState() == Tasks::State::Finished; });
    };
    // One task for each tone file, none for the others in the folder. Together with the count of
    // ended tasks this makes sure that the cancel really comes in the middle.
    ASSERT_EQ(f.master.GetTasks().size(), 3u);
    ASSERT_EQ(ended(), 1) << "mid-way: one file read, two waiting";
    f.controller->CancelFolderLoad();
    // Cancelling need not end the load at once: the updates go on until the controller is idle.
    f.RunFolderLoad();
    // A cancel is not a failure: the message is cleared, "finished" still comes, and the file
    // already read leaves no pending reference.
    EXPECT_EQ(f.events, (std::vector<std::string>{"source:Folder", "started", "status:-", "finished"}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(f.Pending()));
    EXPECT_EQ(f.FilesIn(f.audio), before);
    EXPECT_EQ(f.FilesIn(f.targets), std::set<std::string>{});

    // The controller is free for the next load.
    f.events.clear();
    f.controller->PromptOpenAndLoadReferenceFolder(f.dialogs);
    // The limit of one running task still holds, so this load takes several updates.
    f.RunFolderLoad();
    EXPECT_EQ(f.events, (std::vector<std::string>{"source:Folder", "started", "status:-", "finished"}));
    EXPECT_TRUE(std::holds_alternative<Plumbline::PendingReference::AudioFilesFolder>(f.Pending()));
}

// The tasks run on pool threads while the UI thread updates; a controller destroyed mid-way
// leaves its tasks to finish on their own.
TEST(ReferenceControllerThreaded, FolderLoadOnPoolThreads)
{
    // Each round builds a fixture of its own, so the early destruction in the second cannot touch
    // the first.
    for (const bool destroyEarly : {false, true}) {
        // False gives a queue that works on pool threads, unlike the fixture's default.
        Fixture f(true, std::make_shared<Util::TaskQueue>(false));
        f.Python("audio", f.audio);
        f.controller->PromptOpenAndLoadReferenceFolder(f.dialogs);
        if (destroyEarly) {
            f.master.Update();
            // The tasks belong to the master and outlive the controller, so they must not depend
            // on it any more. The fixture's destructor later resets the empty pointer again, which
            // does nothing.
            f.controller.reset();
            const auto allEnded = [&] {
                return std::all_of(
                    f.master.GetTasks().begin(), f.master.GetTasks().end(),
                    [](const Tasks::TaskPtr& t) { return t->GetState() == Tasks::State::Finished; });
            };
            // The master still has to be updated while the tasks run out; the bound turns a task
            // that hangs into a failed check instead of an endless loop.
            for (int i = 0; i < 5000 && !allEnded(); ++i) {
                f.master.Update();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_TRUE(allEnded());
            // With the controller gone, the steps below would reach through a null pointer.
            continue;
        }
        f.RunFolderLoad();
        EXPECT_EQ(f.events.back(), "finished");
        EXPECT_TRUE(std::holds_alternative<Plumbline::PendingReference::AudioFilesFolder>(f.Pending()));
    }
}

} // namespace
