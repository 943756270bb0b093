/*
 * Puts a real controller and a real recorder around a fake product whose calls are logged, so that
 * tests can drive the assistant with audio and see what it asked for. Rig wires the product's
 * functions to its own log and recorder, and Drive plays samples until a condition holds. Encode
 * builds saved records by hand, apart from the controller's own writer, and Describe condenses the
 * controller's present state into a short text for comparison.
 */
#pragma once

#include "XqBase/Util/MsgpackRecord.h"
#include "assistant/TaviController.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/host/PluginElementHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AssistantTest {

// Everything the product was asked to do.
struct ProductLog {
    int recorderCalls = 0;
    int taken = 0;
    // The numbers of the snapshots in the order they were restored; -1 stands for one that holds
    // no int.
    std::vector<int> restored;
    std::vector<std::shared_ptr<Tavi::AudioCache>> learnedFrom;
    int polls = 0;
    // Set by the test. While it is empty, polls report that learning goes on; a number becomes the
    // learned data at the next poll.
    std::optional<int> pollAnswer;
    // Runs parallel to readerGotNull, with one entry in both for each call of a Deserialize
    // function.
    std::vector<std::size_t> readerSizes;
    std::vector<bool> readerGotNull;
};

// Snapshots are the numbers 1, 2, ... in the order they are taken.
class CountingSnapshotter : public Tavi::StateSnapshotInterface {
public:
    explicit CountingSnapshotter(ProductLog& log) : m_log(log) {}
    Tavi::StateSnapshot TakeSnapshot() override { return Tavi::StateSnapshot::Of<int>(++m_log.taken); }
    void RestoreSnapshot(const Tavi::StateSnapshot& snapshot) override
    {
        const int* value = snapshot.Get<int>();
        m_log.restored.push_back(value ? *value : -1);
    }

private:
    ProductLog& m_log;
};

// Copies the int in the machine's own byte order; BytesInt is the inverse and must run on the same
// kind of machine.
inline std::vector<std::byte> IntBytes(int value)
{
    std::vector<std::byte> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

inline std::optional<int> BytesInt(array_ref<std::byte> bytes)
{
    // Any other length, zero included, is refused, which is how a test makes the snapshot and
    // learned-data readers reject their bytes.
    if (bytes.size() != sizeof(int))
        return std::nullopt;
    int value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// Learned data and snapshots hold ints, product-specific data a text; each is its own bytes.
class IntSerialization : public Tavi::SerializationInterface {
public:
    explicit IntSerialization(ProductLog& log) : m_log(log) {}
    std::vector<std::byte> SerializeProductSpecificData(const Daraz::AnyEqualityComparable& data) override
    {
        const std::string* text = data.Get<std::string>();
        std::vector<std::byte> out;
        for (char c : text ? *text : std::string())
            out.push_back(static_cast<std::byte>(c));
        return out;
    }
    std::optional<Daraz::AnyEqualityComparable> DeserializeProductSpecificData(array_ref<std::byte> bytes) override
    {
        Note(bytes);
        std::string text;
        for (std::byte b : bytes)
            text.push_back(static_cast<char>(b));
        // Never refuses, unlike the two int readers: no bytes at all give a box with an empty
        // string.
        return Daraz::AnyEqualityComparable(text);
    }
    std::vector<std::byte> SerializeSnapshot(const Tavi::StateSnapshot& snapshot) override
    {
        // The snapshot must hold an int, as those from CountingSnapshotter do.
        return IntBytes(*snapshot.Get<int>());
    }
    std::optional<Tavi::StateSnapshot> DeserializeSnapshot(array_ref<std::byte> bytes) override
    {
        Note(bytes);
        const auto value = BytesInt(bytes);
        if (!value)
            return std::nullopt;
        return Tavi::StateSnapshot::Of<int>(*value);
    }
    std::vector<std::byte> SerializeLearnedData(const Tavi::LearnedData& data) override
    {
        return IntBytes(*data.value.Get<int>());
    }
    std::optional<Tavi::LearnedData> DeserializeLearnedData(array_ref<std::byte> bytes) override
    {
        Note(bytes);
        const auto value = BytesInt(bytes);
        if (!value)
            return std::nullopt;
        return Tavi::LearnedData{*value};
    }

private:
    // Called before the bytes are parsed, so refused input is logged too. Size and null are kept
    // apart because an empty range may or may not have a null pointer.
    void Note(array_ref<std::byte> bytes)
    {
        m_log.readerSizes.push_back(bytes.size());
        m_log.readerGotNull.push_back(bytes.data() == nullptr);
    }
    ProductLog& m_log;
};

struct ProductOptions {
    bool hasPreAssistant = false;
    std::uint32_t learnedDataOnClose = 0;
    bool snapshotter = true;
    bool serialization = true;
};

// A controller over a real recorder that the test feeds: 480-frame recordings of a counting signal.
class Rig {
public:
    explicit Rig(ProductOptions options = {})
    {
        NewRecorder();
        Tavi::ProductInterface product;
        // Looks up the member on each call, so after NewRecorder the controller's next request
        // reaches the new recorder.
        product.getRecorder = [this]() -> Tavi::AudioRecorder& {
            ++log.recorderCalls;
            return *recorder;
        };
        product.learnFromAudio = [this](const std::shared_ptr<Tavi::AudioCache>& recording) -> Tavi::LearnedDataPoll {
            log.learnedFrom.push_back(recording);
            // Reads the answer from the log when polled, not when learning starts, so a test can
            // supply it later.
            return [this]() -> std::optional<Tavi::LearnedData> {
                ++log.polls;
                if (!log.pollAnswer)
                    return std::nullopt;
                return Tavi::LearnedData{*log.pollAnswer};
            };
        };
        if (options.snapshotter)
            product.snapshotter = std::make_unique<CountingSnapshotter>(log);
        if (options.serialization)
            product.serialization = std::make_unique<IntSerialization>(log);
        product.hasPreAssistant = options.hasPreAssistant;
        product.learnedDataOnClose =
            static_cast<Tavi::LearnedDataOnClose::_enumerated>(options.learnedDataOnClose);
        controller = std::make_unique<Tavi::TaviController>(std::move(product));
        controller->GetStateReporter().GetValueChangedSignal().Connect(
            tracker, [this](const Tavi::State& s) { reported.push_back(s); });
    }

    // Replaces the recorder, as a rebuilt chain would; the old one's requests die with it.
    void NewRecorder()
    {
        // Existing tokens notice the loss only once nobody else holds the old recorder. The
        // controller asks the new one for a recording at its next Update.
        recorder = std::make_shared<Tavi::AudioRecorder>(&host, 48000.0f, DSP::kConfigMono, "Recorder",
                                                         Tavi::AudioRecorder::Options{0.02f, -40.0f});
        // 0.01 s at 48000 Hz is 480 frames, or seven and a half blocks of 64, so a capture needs
        // at least eight blocks from Drive.
        recorder->SetRecordingLength(0.01f);
    }

    // Feeds audio and services the recorder until `done` holds (at most 100 blocks).
    template <class Done> bool Drive(Done done)
    {
        // The condition is tested after each block, so at least one block is played even if it
        // held beforehand. The limit amounts to 6400 frames; false means it was reached.
        for (int i = 0; i < 100; ++i) {
            std::vector<float> block(64);
            // The samples run 1 to 64 in the first block, 65 to 128 in the second, and go on
            // across calls and recorders, so a recording's content shows where it began. Floats
            // hold these counts exactly up to 16777216.
            for (float& s : block)
                s = static_cast<float>(++m_played);
            float* ch[1] = {block.data()};
            recorder->ProcessInPlace(64, ch);
            recorder->ServiceCommandQueues();
            if (done())
                return true;
        }
        return false;
    }
    bool Public(std::size_t index) const { return controller->GetStateReporter().GetValue().index() == index; }
    bool DriveTo(std::size_t index)
    {
        return Drive([&] { return Public(index); });
    }

    // The order matters for destruction: the tracker and the controller go before the log, the
    // recorder and the host that the product's functions and the recorder use.
    DSP::PluginElementHost host;
    std::shared_ptr<Tavi::AudioRecorder> recorder;
    ProductLog log;
    std::unique_ptr<Tavi::TaviController> controller;
    std::vector<Tavi::State> reported;
    Trackable tracker;

private:
    std::int64_t m_played = 0;
};

// A saved record built member by member: [alternative, {members}].
struct Saved {
    // The saved numbering, not the public one: 0 closed, 1 pre-assistant, 2 user adjustment, 3
    // product-specific. User adjustment is thus 2 here but 5 in State.
    std::uint32_t alternative = 0;
    std::optional<int> learned;
    bool closedFromUserAdjustment = false;
    std::optional<int> snapshot;
    std::string id;
    std::string data;
};

inline std::vector<std::byte> ToBytes(const std::vector<char>& v)
{
    std::vector<std::byte> out(v.size());
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!v.empty())
        std::memcpy(out.data(), v.data(), v.size());
    return out;
}

inline std::vector<std::byte> Encode(const Saved& s)
{
    namespace Mp = Util::Msgpack;
    std::vector<char> out;
    Mp::Writer w(out);
    const auto optional = [&](const std::optional<int>& v) {
        if (v) {
            const auto bytes = IntBytes(*v);
            w.Bin(bytes.data(), bytes.size());
        } else {
            w.Nil();
        }
    };
    w.ArrayHeader(2);
    w.Unsigned(s.alternative);
    // The count must match the keys written below: id, data, learnedData and snapshot for 3,
    // otherwise learnedData plus either the closed flag or the snapshot. An unknown alternative
    // such as 7 is written like 1, so tests can build records to be rejected.
    w.MapHeader(s.alternative == 3 ? 4 : 2);
    if (s.alternative == 3) {
        w.Key("id");
        w.Text(s.id);
        w.Key("data");
        w.Bin(s.data.data(), s.data.size());
    }
    w.Key("learnedData");
    optional(s.learned);
    if (s.alternative == 0) {
        w.Key("closedFromUserAdjustment");
        w.Bool(s.closedFromUserAdjustment);
    } else {
        w.Key("snapshot");
        optional(s.snapshot);
    }
    w.Finish();
    return ToBytes(out);
}

// The controller's state in a few words: the public state of a recording or learning phase (with
// the live requests on the current recorder), or the saved members of any other state.
inline std::string Describe(Rig& rig)
{
    namespace Mp = Util::Msgpack;
    // Recording and learning phases return before Serialize, since they are saved as a closed
    // assistant and would read as Closed. A waiting controller with one request gives "Waiting
    // r1".
    const std::size_t index = rig.controller->GetStateReporter().GetValue().index();
    const std::string requests = " r" + std::to_string(rig.recorder->GetNumRequests());
    if (index == 2)
        return "Waiting" + requests;
    if (index == 3)
        return "Listening" + requests;
    if (index == 4)
        return "Creating";
    const std::vector<std::byte> bytes = rig.controller->Serialize();
    const Mp::Unpacked unpacked(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto outer = Mp::ReadArray(unpacked.Get());
    Mp::KeyIndex members(outer[1]);
    const auto number = [&](const char* key) -> std::string {
        // Gives "-" for a missing or nil member, "?" for bytes that are not the size of an int,
        // and otherwise the number, as in "Closed(ld=5,ua=t)".
        const msgpack::object* v = members.Find(key);
        if (!v || v->type == msgpack::type::NIL)
            return "-";
        const auto bytesRead = Mp::ReadBin(*v);
        const auto value = BytesInt(array_ref<std::byte>(reinterpret_cast<const std::byte*>(bytesRead.data()), bytesRead.size()));
        return value ? std::to_string(*value) : "?";
    };
    switch (Mp::ReadInteger<int>(outer[0])) {
    case 0:
        return "Closed(ld=" + number("learnedData") + ",ua=" +
               (Mp::ReadBool(*members.Find("closedFromUserAdjustment")) ? "t" : "f") + ")";
    case 1:
        return "Pre(ld=" + number("learnedData") + ",s=" + number("snapshot") + ")";
    case 2:
        return "UA(ld=" + number("learnedData") + ",s=" + number("snapshot") + ")";
    default:
        return "PS(id=" + std::string(Mp::ReadText(*members.Find("id"))) + ",ld=" + number("learnedData") +
               ",s=" + number("snapshot") + ")";
    }
}

} // namespace AssistantTest
