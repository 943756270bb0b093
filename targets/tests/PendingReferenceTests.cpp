/*
 * Tests the waiting reference: a PendingReferenceHolder keeps one record, tagged by where it came
 * from, with the name it will be saved under. Set replaces the record, Clear drops it, and Save
 * writes it to a collection in a temporary folder and then empties the holder. SaveFromPane and
 * CancelFromPane also call the save or cancel action found in a value tree when the record is
 * captured audio. Pane counts change signals and CaptureActions logs the calls, so the tests can
 * check the order of events as well as the results.
 */
#include "controller/Trackable.h"
#include "targets/PendingReference.h"
#include "targets/TargetCurveEncoding.h"
#include "tools/testsupport/TempFolder.h"

#include "tools/testsupport/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

namespace PendingReferenceTests {

namespace fs = std::filesystem;
using Plumbline::PendingReference;
using Plumbline::PendingReferenceHolder;
using Referencing::ReferenceData;

namespace {

FolderPath Folder(const std::string& text)
{
    return FolderPath(XqCore::Private::String(text));
}

// Each call makes a new shared object, so two records of the same level are equal in content but
// are not the same object.
Referencing::SharedReferenceData Record(float level)
{
    ReferenceData record;
    record.targetCurve.emplace().magnitudesSmoothed = {level};
    return Referencing::MakeSharedReferenceData(record);
}

// Directory iteration has no fixed order, so the names are sorted before a test compares them. A
// missing folder throws.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A value tree with the capture's two actions, which log what they saw of the folder.
struct CaptureActions {
    std::vector<std::string> calls;
    std::function<void()> save;
    std::function<void()> cancel;
    Controller::KeyValueCodingMap capture;
    Controller::KeyValueCodingMap root;

    // The tree holds pointers into this object: root to capture, and capture to the two functions.
    // It must stay where it was built and outlive every use of root, because the entries of a copy
    // would still point at the first object.
    explicit CaptureActions(std::function<std::string()> observe = [] { return std::string(); })
    {
        // observe runs at the moment of the call, so its text shows what was true when the capture
        // was told, not afterwards.
        save = [this, observe] { calls.push_back("save" + observe()); };
        cancel = [this] { calls.push_back("cancel"); };
        capture.emplace("save", Controller::KVCAny(&save));
        capture.emplace("cancel", Controller::KVCAny(&cancel));
        root.emplace("capture", Controller::KVCAny(static_cast<Controller::KVCObject*>(&capture)));
    }
};

// Members are built in this order and destroyed in reverse: temp must exist before collection asks
// it for a path, and tracker goes before holder, whose signals it is connected to.
struct Pane {
    XqTest::TempFolder temp;
    std::shared_ptr<Referencing::ReferenceCollection> collection =
        Referencing::MakeUserReferenceCollection(Folder(temp.Join("targets")));
    PendingReferenceHolder holder;
    Trackable tracker;
    int pendingChanged = 0;
    int nameChanged = 0;

    Pane()
    {
        holder.GetPendingReference()->GetValueChangedSignal().Connect(
            tracker, [this](const PendingReference&) { ++pendingChanged; });
        holder.GetPendingReferenceName()->GetValueChangedSignal().Connect(
            tracker, [this](const std::string&) { ++nameChanged; });
    }
    PendingReference Value() const { return holder.GetPendingReference()->GetValue(); }
    std::string Name() const { return holder.GetPendingReferenceName()->GetValue(); }
};

TEST(PendingReference, ValuesAreEqualWhenTheyShareTheRecord)
{
    Pane p;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.Value()));
    EXPECT_EQ(p.Name(), "New Reference");

    const auto record = Record(-1.0f);
    // The second Set passes the same kind and the same record object, so it is no change and one
    // signal is sent for both.
    p.holder.Set(PendingReference::BlendedCurve{record});
    p.holder.Set(PendingReference::BlendedCurve{record});
    EXPECT_EQ(p.pendingChanged, 1);
    p.holder.Set(PendingReference::BlendedCurve{Record(-1.0f)});
    EXPECT_EQ(p.pendingChanged, 2) << "an equal record of another object is a new value";
    p.holder.Set(PendingReference::CapturedAudio{p.Value().GetRecord()});
    EXPECT_EQ(p.pendingChanged, 3) << "the same record from elsewhere is a new value";
    EXPECT_EQ(p.nameChanged, 0);

    p.holder.GetPendingReferenceName()->SetValue("Typed");
    p.holder.Set(PendingReference::AudioFilesFolder{record});
    EXPECT_EQ(p.Value().GetRecord(), record) << "a new result replaces the waiting one";
    EXPECT_EQ(p.Name(), "New Reference");
    p.holder.Clear();
    p.holder.Clear();
    // Five changes: the three above, the folder result and the first Clear. The second Clear finds
    // nothing waiting and sends nothing. The name's two changes are the typed text and its reset
    // by Set.
    EXPECT_EQ(p.pendingChanged, 5);
    EXPECT_EQ(p.nameChanged, 2);
    EXPECT_EQ(p.Value().GetRecord(), nullptr);
}

TEST(PendingReference, SaveStoresUnderTheNameAndClears)
{
    Pane p;
    ASSERT_EQ(p.collection->Add("Mix", Record(0.0f)), "Mix");
    // The result has two layers: no value means nothing was waiting, while a value holds either
    // the stored name or an error.
    EXPECT_EQ(p.holder.Save(*p.collection), std::nullopt);

    const auto record = Record(-5.0f);
    p.holder.Set(PendingReference::AudioFilesFolder{record});
    // The name is typed after Set, since Set puts it back to the default. "Mix" is already taken,
    // so the collection stores the record as "Mix 2".
    p.holder.GetPendingReferenceName()->SetValue("Mix");
    const auto saved = p.holder.Save(*p.collection);
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(saved->value(), "Mix 2");
    EXPECT_EQ(p.collection->Get("Mix 2")->targetCurve, record->targetCurve);
    EXPECT_FALSE(record->uuid) << "the collection stored a copy";
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.Value()));
    EXPECT_EQ(p.Name(), "New Reference");

    const int named = p.nameChanged;
    EXPECT_EQ(p.holder.Save(*p.collection), std::nullopt);
    EXPECT_EQ(p.nameChanged, named) << "nothing waiting: the name is left alone";
}

TEST(PendingReference, OnlyCapturedAudioTellsTheCapture)
{
    Pane p;
    // The log reads "save stored" only if the file was on disk when the action ran, which fixes
    // the order: write first, then tell the capture.
    CaptureActions actions(
        [&] { return fs::exists(p.temp.Join("targets/Live.xqoref")) ? " stored" : " missing"; });

    p.holder.Set(PendingReference::CapturedAudio{Record(-2.0f)});
    p.holder.GetPendingReferenceName()->SetValue("Live");
    ASSERT_TRUE(p.holder.SaveFromPane(*p.collection, &actions.root));
    EXPECT_EQ(actions.calls, std::vector<std::string>{"save stored"});

    p.holder.Set(PendingReference::BlendedCurve{Record(-3.0f)});
    ASSERT_TRUE(p.holder.SaveFromPane(*p.collection, &actions.root));
    p.holder.Set(PendingReference::AudioFilesFolder{Record(-3.0f)});
    p.holder.CancelFromPane(&actions.root);
    EXPECT_EQ(actions.calls.size(), 1u);

    p.holder.Set(PendingReference::CapturedAudio{Record(-4.0f)});
    p.holder.CancelFromPane(&actions.root);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"save stored", "cancel"}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.Value()));

    // A tree without the capture's actions, or none at all.
    Controller::KeyValueCodingMap empty;
    p.holder.Set(PendingReference::CapturedAudio{Record(-4.0f)});
    p.holder.CancelFromPane(&empty);
    p.holder.Set(PendingReference::CapturedAudio{Record(-4.0f)});
    EXPECT_TRUE(p.holder.SaveFromPane(*p.collection, nullptr));
    // Live is the first save, New Reference the blended curve under the default name and New
    // Reference 2 the last save, made without a tree. The cancelled records are absent. The order
    // is that of the file names: the space before the 2 (0x20) is below the dot of .xqoref (0x2E).
    EXPECT_EQ(p.collection->GetValue(),
              (std::vector<std::string>{"Live", "New Reference 2", "New Reference"}));
}

// A save that cannot be written keeps the record and its name for another try, tells the
// capture nothing, and leaves every stored file as it was.
TEST(PendingReference, FailedSaveKeepsTheRecord)
{
    XqTest::TempFolder temp;
    // The temporary stream closes at the end of this statement. With a plain file in the path, the
    // folder below it cannot be created, so storing there fails.
    std::ofstream(temp.Join("blocker")) << "a file where the folder should be";
    const auto blocked = Referencing::MakeUserReferenceCollection(Folder(temp.Join("blocker/targets")));
    PendingReferenceHolder holder;
    CaptureActions actions;
    const auto record = Record(-6.0f);
    holder.Set(PendingReference::CapturedAudio{record});
    holder.GetPendingReferenceName()->SetValue("Keep me");

    const auto saved = holder.SaveFromPane(*blocked, &actions.root);
    ASSERT_TRUE(saved);
    ASSERT_FALSE(*saved);
    EXPECT_FALSE(saved->error().GetFormattedMessage().IsEmpty());
    EXPECT_EQ(holder.GetPendingReference()->GetValue().GetRecord(), record);
    EXPECT_EQ(holder.GetPendingReferenceName()->GetValue(), "Keep me");
    EXPECT_TRUE(actions.calls.empty());

    // A full disk, as the file size limit makes it, in a child process.
    const std::string folder = temp.Join("targets");
    const auto collection = Referencing::MakeUserReferenceCollection(Folder(folder));
    ASSERT_EQ(collection->Add("Old", Record(-7.0f)), "Old");
    const auto oldRecord = collection->Get("Old");
    // A copy, so the shared record stays as it is. 100,000 floats take 400,000 bytes at four each,
    // far beyond the 4096 set below.
    ReferenceData big = *record;
    big.targetCurve->frequencies.assign(100'000, 0.5f);
    holder.Set(PendingReference::BlendedCurve{Referencing::MakeSharedReferenceData(big)});
    {
        const XqTest::FileSizeLimit limit(4096);
        const auto result = holder.Save(*collection);
        EXPECT_TRUE(result && !*result);
        EXPECT_NE(holder.GetPendingReference()->GetValue().GetRecord(), nullptr);
    }
    // Old.xqoref alone means that the failed write left neither a partial file nor a temporary one
    // behind.
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Old.xqoref"});
    EXPECT_EQ(*collection->Get("Old"), *oldRecord);
}

} // namespace

} // namespace PendingReferenceTests
