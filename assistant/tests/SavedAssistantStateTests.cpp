/*
 * Checks how the assistant's state is saved as a MessagePack record and read back. Records come
 * from the controller itself, from the rig's encoder or from hand-written forms, and each is
 * judged by the state a controller shows after restoring it. A record is an array of a state index
 * and a map of named fields, in which product values are opaque bytes that the product's own
 * serializer writes and reads. A failed restore must leave the running state, its pending request
 * and its reports as they were.
 */
#include "assistant/TaviController.h"
#include "assistant/tests/AssistantRig.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using AssistantTest::Describe;
using AssistantTest::Rig;
using AssistantTest::Saved;
namespace Mp = Util::Msgpack;

std::vector<unsigned char> Unsigned(const std::vector<std::byte>& bytes)
{
    std::vector<unsigned char> out;
    for (std::byte b : bytes)
        out.push_back(static_cast<unsigned char>(b));
    return out;
}

// Writes a record field by field, for the malformed and unusual shapes that the controller would
// not save itself.
std::vector<std::byte> Form(const std::function<void(Mp::Writer&)>& write)
{
    std::vector<char> out;
    Mp::Writer w(out);
    write(w);
    w.Finish();
    return AssistantTest::ToBytes(out);
}

// A closed assistant without learned data is the same 42 bytes whatever phase it was saved in,
// and saving calls no product serializer.
TEST(SavedAssistantStateThreaded, ClosedAndTransientStatesSaveAsThePlainClosedRecord)
{
    // An array of two holding index 0 and a map of two; 0xab opens the 11-byte key, 0xc0 is its
    // nil value, 0xb8 opens the 24-byte key and 0xc2 is false. That makes 4 + 11 + 2 + 24 + 1 = 42
    // bytes.
    std::vector<unsigned char> expected{0x92, 0x00, 0x82, 0xab};
    const std::string learned = "learnedData", flag = "closedFromUserAdjustment";
    expected.insert(expected.end(), learned.begin(), learned.end());
    expected.insert(expected.end(), {0xc0, 0xb8});
    expected.insert(expected.end(), flag.begin(), flag.end());
    expected.push_back(0xc2);
    ASSERT_EQ(expected.size(), 42u);

    // Without a serialization interface, so any call of one would have nothing to call.
    Rig rig({false, 0, true, false});
    EXPECT_EQ(Unsigned(rig.controller->Serialize()), expected);
    ASSERT_TRUE(rig.controller->Open());
    EXPECT_EQ(Unsigned(rig.controller->Serialize()), expected) << "waiting";
    ASSERT_TRUE(rig.DriveTo(3));
    EXPECT_EQ(Unsigned(rig.controller->Serialize()), expected) << "listening";
    ASSERT_TRUE(rig.DriveTo(4));
    EXPECT_EQ(Unsigned(rig.controller->Serialize()), expected) << "creating";

    Rig restored;
    // Opened first, so that the restore has a pending audio request to withdraw.
    ASSERT_TRUE(restored.controller->Open());
    std::vector<std::byte> bytes;
    for (unsigned char c : expected)
        bytes.push_back(static_cast<std::byte>(c));
    EXPECT_TRUE(restored.controller->Deserialize(bytes));
    EXPECT_EQ(Describe(restored), "Closed(ld=-,ua=f)");
    // Learned data saved as nil is absent, so the product's reader is not called for it.
    EXPECT_TRUE(restored.log.readerSizes.empty());
    EXPECT_EQ(restored.recorder->GetNumRequests(), 0u) << "the pending request is withdrawn";
}

// Every state with product values saves and restores to the same state; python3-msgpack reads
// the product-specific record as [3, {id, data, learnedData, snapshot}].
TEST(SavedAssistantStateThreaded, RoundTripsEveryStateWithProductValues)
{
    // These numbers are the saved indices, which differ from the ones DriveTo() takes: there 3 is
    // listening, here it is the product-specific record.
    const Saved states[] = {
        {0, 7, true}, {0, 7, false}, {1, std::nullopt, false, 5}, {1, 7, false, std::nullopt},
        {2, 7, false, 5}, {2, 8, false, std::nullopt}, {3, 7, false, 5, "page", "data"}, {3, std::nullopt, false, std::nullopt, "", ""},
    };
    for (const Saved& s : states) {
        Rig rig;
        ASSERT_TRUE(rig.controller->Deserialize(AssistantTest::Encode(s)));
        // Compares bytes and not just the restored state, so a field dropped on the way in or out
        // would show.
        EXPECT_EQ(rig.controller->Serialize(), AssistantTest::Encode(s)) << Describe(rig);
    }
    // A result reached by a real cycle, saved and restored elsewhere, shows the same public state.
    Rig cycle;
    ASSERT_TRUE(cycle.controller->Open());
    ASSERT_TRUE(cycle.DriveTo(4));
    // Prepares the suggestion that the next Update() picks up, which ends the creating step.
    cycle.log.pollAnswer = 12;
    cycle.controller->Update();
    ASSERT_TRUE(cycle.Public(5));
    Rig elsewhere;
    ASSERT_TRUE(elsewhere.controller->Deserialize(cycle.controller->Serialize()));
    EXPECT_EQ(elsewhere.controller->GetStateReporter().GetValue(), cycle.controller->GetStateReporter().GetValue());
    // Cancelling is what uses the snapshot, and the public state does not show it. This is how the
    // test can tell that it was saved as well.
    EXPECT_TRUE(elsewhere.controller->Cancel());
    EXPECT_EQ(elsewhere.log.restored, std::vector<int>{1}) << "the snapshot came along";
    const auto bytes = AssistantTest::Encode(states[6]);
    // With raw=False texts become Python strings while binary fields stay bytes, hence page but
    // b'data'. The two product values are four bytes each.
    const auto py = XqTest::RunPython("import sys, msgpack\n"
                                      "i, m = msgpack.unpackb(sys.stdin.buffer.read(), raw=False)\n"
                                      "print(i, list(m), m['id'], m['data'], len(m['learnedData']), len(m['snapshot']))\n",
                                      {}, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    EXPECT_EQ(py.exitCode, 0) << py.err;
    EXPECT_EQ(py.out, "3 ['id', 'data', 'learnedData', 'snapshot'] page b'data' 4 4\n");
}

TEST(SavedAssistantStateThreaded, RestoringAcceptsOnlyWellFormedRecords)
{
    struct Case {
        const char* what;
        std::vector<std::byte> bytes;
        const char* result; // the restored state, or null when the restore fails
    };
    // The byte 0xc1 is not used by MessagePack, so it could not be decoded. The restore still
    // succeeds, because reading ends with the first complete value.
    auto trailing = AssistantTest::Encode({0, 7, true});
    trailing.push_back(std::byte{0xc1});
    const Case cases[] = {
        {"flag missing",
         Form([](Mp::Writer& w) {
             w.ArrayHeader(2);
             w.Unsigned(0);
             w.MapHeader(0);
         }),
         "Closed(ld=-,ua=f)"},
        {"flag as the integer 1",
         Form([](Mp::Writer& w) {
             w.ArrayHeader(2);
             w.Unsigned(0);
             w.MapHeader(1);
             w.Key("closedFromUserAdjustment");
             // The flag has to be a real boolean; a number is not converted, and the whole record
             // is refused.
             w.Unsigned(1);
         }),
         nullptr},
        {"extra key and trailing bytes", trailing, "Closed(ld=7,ua=t)"},
        {"extra key",
         Form([](Mp::Writer& w) {
             w.ArrayHeader(2);
             w.Unsigned(1);
             w.MapHeader(2);
             w.Key("other");
             w.Signed(-3);
             w.Key("snapshot");
             const auto b = AssistantTest::IntBytes(6);
             w.Bin(b.data(), b.size());
         }),
         "Pre(ld=-,s=6)"},
        {"integer key",
         Form([](Mp::Writer& w) {
             w.ArrayHeader(2);
             w.Unsigned(0);
             w.MapHeader(1);
             // A key that is not a text refuses the record, whereas an unknown text key is
             // skipped.
             w.Signed(1);
             w.Bool(true);
         }),
         nullptr},
        {"repeated key: the first counts",
         Form([](Mp::Writer& w) {
             w.ArrayHeader(2);
             w.Unsigned(0);
             w.MapHeader(2);
             w.Key("closedFromUserAdjustment");
             w.Bool(true);
             w.Key("closedFromUserAdjustment");
             w.Bool(false);
         }),
         "Closed(ld=-,ua=t)"},
        {"learned data as a text",
         Form([](Mp::Writer& w) {
             w.ArrayHeader(2);
             w.Unsigned(2);
             w.MapHeader(1);
             w.Key("learnedData");
             // A text is accepted in place of a binary value. The length is given because the
             // value 5 is stored as four bytes, three of them null.
             w.Text(std::string("\x05\0\0\0", 4));
         }),
         "UA(ld=5,s=-)"},
        {"index 4", Form([](Mp::Writer& w) { w.ArrayHeader(2); w.Unsigned(4); w.MapHeader(0); }), nullptr},
        {"negative index", Form([](Mp::Writer& w) { w.ArrayHeader(2); w.Signed(-1); w.MapHeader(0); }), nullptr},
        {"index beyond 63 bits", Form([](Mp::Writer& w) { w.ArrayHeader(2); w.Unsigned(1ull << 63); w.MapHeader(0); }), nullptr},
        {"three elements",
         Form([](Mp::Writer& w) {
             // The first two elements would restore on their own, but the length must be exactly
             // two.
             w.ArrayHeader(3);
             w.Unsigned(0);
             w.MapHeader(0);
             w.Nil();
         }),
         nullptr},
        {"data nil",
         Form([](Mp::Writer& w) {
             w.ArrayHeader(2);
             w.Unsigned(3);
             w.MapHeader(1);
             w.Key("data");
             // Nil does not stand for missing or empty data here, unlike the snapshot in the next
             // case.
             w.Nil();
         }),
         nullptr},
        {"a nil snapshot is absent", AssistantTest::Encode({1, 7, false, std::nullopt}), "Pre(ld=7,s=-)"},
        {"empty", {}, nullptr},
        {"truncated", std::vector<std::byte>(1, std::byte{0x92}), nullptr},
    };
    for (const Case& c : cases) {
        Rig rig;
        // Starts from a waiting state with one request, so a failed restore can be told from one
        // that reset the controller to closed.
        ASSERT_TRUE(rig.controller->Open());
        const bool restored = rig.controller->Deserialize(c.bytes);
        EXPECT_EQ(restored, c.result != nullptr) << c.what;
        EXPECT_EQ(Describe(rig), c.result ? c.result : "Waiting r1") << c.what;
    }
}

// The product's readers run in member order, get a null range for no bytes, and the first one
// that refuses ends the restore with nothing changed.
TEST(SavedAssistantStateThreaded, ProductReadersRunInOrderAndTheirRefusalLeavesTheStateAlone)
{
    Rig rig;
    // Missing learned data of an adjusting state is read as no bytes all the same.
    EXPECT_FALSE(rig.controller->Deserialize(Form([](Mp::Writer& w) {
        w.ArrayHeader(2);
        w.Unsigned(2);
        w.MapHeader(0);
    })));
    // One call of size 0: the learned data was asked for and refused, so the restore ended there.
    EXPECT_EQ(rig.log.readerSizes, std::vector<std::size_t>{0});
    EXPECT_EQ(rig.log.readerGotNull, std::vector<bool>{true});

    // Learned data decoded, then the snapshot refused (three bytes): the learned data goes too.
    rig.log.readerSizes.clear();
    const auto refused = Form([](Mp::Writer& w) {
        w.ArrayHeader(2);
        w.Unsigned(1);
        w.MapHeader(2);
        w.Key("learnedData");
        const auto b = AssistantTest::IntBytes(7);
        w.Bin(b.data(), b.size());
        w.Key("snapshot");
        w.Bin("abc", 3);
    });
    EXPECT_FALSE(rig.controller->Deserialize(refused));
    // Four bytes of learned data were read and accepted before the three-byte snapshot was
    // refused. The state may therefore be replaced only after all readers have succeeded.
    EXPECT_EQ(rig.log.readerSizes, (std::vector<std::size_t>{4, 3}));
    EXPECT_EQ(Describe(rig), "Closed(ld=-,ua=f)");
    EXPECT_TRUE(rig.reported.empty());

    // An empty bin is present: its reader is called, with no bytes.
    rig.log.readerSizes.clear();
    const auto emptyBin = Form([](Mp::Writer& w) {
        w.ArrayHeader(2);
        w.Unsigned(1);
        w.MapHeader(1);
        w.Key("snapshot");
        w.Bin("", 0);
    });
    EXPECT_FALSE(rig.controller->Deserialize(emptyBin));
    // The single entry is the snapshot's. Learned data is missing here too, but this state does
    // not ask for it, while the adjusting state above does.
    EXPECT_EQ(rig.log.readerSizes, std::vector<std::size_t>{0});
}

// Restoring while recording replaces the pending request in one step, with no entry action.
TEST(SavedAssistantStateThreaded, RestoringWhileWaitingWithdrawsTheRequestAndReportsTheNewState)
{
    Rig rig;
    ASSERT_TRUE(rig.controller->Open());
    ASSERT_EQ(rig.recorder->GetNumRequests(), 1u);
    // Remembered after opening, which may itself take a snapshot, so that one taken during the
    // restore would show.
    const int taken = rig.log.taken;
    ASSERT_TRUE(rig.controller->Deserialize(AssistantTest::Encode({2, 7, false, 5})));
    EXPECT_EQ(rig.recorder->GetNumRequests(), 0u);
    // The public state carries the learned data 7; the snapshot 5 stays inside the controller.
    EXPECT_EQ(rig.reported.back(), Tavi::State(Tavi::State::UserAdjustment{Tavi::LearnedData{7}}));
    EXPECT_EQ(rig.log.taken, taken);
    // Restoring a record keeps its snapshot for later and does not apply it to the product.
    EXPECT_TRUE(rig.log.restored.empty());
}

// Product values without a serialization interface: nothing to save them with or read them by.
TEST(SavedAssistantStateThreaded, WithoutAnInterfaceProductValuesAreRefused)
{
    Rig rig({true, 0, true, false});
    ASSERT_TRUE(rig.controller->Open());
    // An empty result is how saving reports failure, since even the plain closed record has bytes.
    EXPECT_TRUE(rig.controller->Serialize().empty()) << "a pre-assistant step holding a snapshot";
    EXPECT_FALSE(rig.controller->Deserialize(AssistantTest::Encode({2, 7, false, std::nullopt})));
    EXPECT_TRUE(rig.Public(1));
    // A closed record without learned data holds no product values, so it can be restored without
    // an interface.
    EXPECT_TRUE(rig.controller->Deserialize(AssistantTest::Encode({0, std::nullopt, true})));
    EXPECT_TRUE(rig.Public(0));
}

// A product that overrides only the learned-data pair saves a snapshot as an empty byte field,
// which its default reader then refuses.
TEST(SavedAssistantStateThreaded, DefaultSnapshotWriterAndReader)
{
    // The reader ignores its input and succeeds every time, so a refusal in this test cannot come
    // from the learned data.
    struct LearnedOnly : Tavi::SerializationInterface {
        std::vector<std::byte> SerializeLearnedData(const Tavi::LearnedData&) override { return {std::byte{1}}; }
        std::optional<Tavi::LearnedData> DeserializeLearnedData(array_ref<std::byte>) override
        {
            return Tavi::LearnedData{1};
        }
    };
    Tavi::ProductInterface product;
    // Has to be set before the product is moved into the controller, which owns the interface from
    // then on.
    product.serialization = std::make_unique<LearnedOnly>();
    Tavi::TaviController controller(std::move(product));
    // Shows that the record restores without a snapshot, which leaves the snapshot field as the
    // reason for the failure below.
    ASSERT_TRUE(controller.Deserialize(AssistantTest::Encode({2, 7, false, std::nullopt})));
    const auto with = Form([](Mp::Writer& w) {
        w.ArrayHeader(2);
        w.Unsigned(2);
        w.MapHeader(2);
        w.Key("learnedData");
        w.Bin("\x01", 1);
        w.Key("snapshot");
        // The field is present but empty, so the default snapshot reader is called and its refusal
        // fails the restore.
        w.Bin("", 0);
    });
    EXPECT_FALSE(controller.Deserialize(with));
}

} // namespace
