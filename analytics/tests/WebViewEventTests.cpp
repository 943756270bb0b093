/*
 * Checks how events sent by the web page are decoded and how they reach analytics. Python packs a
 * set of labelled payloads, the decoder turns each into an event or refuses it, and the result is
 * compared as one line of text. A second test sends a payload through the agent's "send-analytics"
 * mutation, from where it passes the store, the router and the manager to a recording backend.
 * There the user's choice decides whether it arrives, while the mutation's result depends on the
 * payload alone.
 */
#include "PluginCore/Context/Store.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "analytics/AnalyticsActionRouter.h"
#include "analytics/AnalyticsActions.h"
#include "analytics/WebViewEvent.h"
#include "assistant/OqAgentController.h"
#include "messaging/LiteMutation.h"
#include "tasks/TaskQueue.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"

#include "AnalyticsRecorder.h"
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Analytics;
using XqCore::Private::String;

// Renders a value so that its kind stays visible: texts are quoted, times start with "t" and lists
// are bracketed, so the text 'true' cannot pass for the flag true. Nested lists are handled by
// recursion.
std::string Text(const PropertyValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return "null";
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag ? "true" : "false";
    if (const double* number = std::get_if<double>(&value)) {
        // A stream prints 3 as "3" and 1.5 as "1.5", where std::to_string would pad both with
        // zeros.
        std::ostringstream out;
        out << *number;
        return out.str();
    }
    if (const std::string* text = std::get_if<std::string>(&value))
        return "'" + *text + "'";
    // Prints the raw tick count, so a rounding error of a single tick shows up in the comparison.
    if (const auto* time = std::get_if<PropertyTimePoint>(&value))
        return "t" + std::to_string(time->time_since_epoch().count());
    std::string list = "[";
    // The opening bracket is already one character, so a length above 1 means an item precedes and
    // a comma is due.
    for (const PropertyValue& item : std::get<PropertyList>(value))
        list += (list.size() > 1 ? "," : "") + Text(item);
    return list + "]";
}

// "name|property=value|..." or "refused".
std::string Describe(const std::optional<TrackedEvent>& event)
{
    // Kept apart from an event with an empty name, which is accepted and prints as an empty name
    // followed by its properties.
    if (!event)
        return "refused";
    std::string line = event->name;
    for (const auto& [name, value] : event->properties)
        line += "|" + name + "=" + Text(value);
    return line;
}

// Takes two digits per byte. A last odd digit is ignored, and a pair that does not begin with a
// hex digit makes std::stoi throw.
std::vector<char> FromHex(const std::string& hex)
{
    std::vector<char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Payloads written by Python's msgpack (str and bin as the page may send them, the timestamp
// extension in its three sizes), one "label hex" per line; hand-made ones where Python cannot
// write them (a repeated key).
std::map<std::string, std::vector<char>> Payloads()
{
    // Starts Python on every call, so callers keep the result where they need several payloads.
    // Labels lose their spaces in the script because the output is read back word by word.
    const XqTest::PythonResult python = XqTest::RunPython(R"(
import msgpack
T = msgpack.Timestamp
cases = {
  'minimal': {'name': 'X', 'properties': []},
  'extra key': {'name': 'X', 'time': 5, 'properties': []},
  'no name': {'properties': [['a', [1, True]]]},
  'bin texts': {b'name'.decode(): b'Bin', 'properties': [[b'k', [3, b'v']]]},
  'every kind': {'name': 'All', 'properties': [
      ['z', [0, None]], ['b', [1, False]], ['n', [2, 3]], ['neg', [2, -7]], ['f', [2, 1.5]],
      ['s', [3, 'txt']], ['t4', [4, T(5, 0)]], ['t8', [4, T(5, 123456700)]],
      ['t12', [4, T(-5, 500)]], ['l', [5, [[1, True], [3, 'in'], [5, []]]]]]},
  'first of two properties': {'name': 'D', 'properties': [['p', [2, 1]], ['p', [2, 2]]]},
  'properties a map': {'name': 'X', 'properties': {'a': [1, True]}},
  'properties a text': {'name': 'X', 'properties': 'a'},
  'name a number': {'name': 5, 'properties': []},
  'index 6': {'name': 'X', 'properties': [['a', [6, 1]]]},
  'index a float': {'name': 'X', 'properties': [['a', [1.0, True]]]},
  'boolean as number': {'name': 'X', 'properties': [['a', [1, 1]]]},
  'number as text': {'name': 'X', 'properties': [['a', [2, '1']]]},
  'text as number': {'name': 'X', 'properties': [['a', [3, 1]]]},
  'time of another ext': {'name': 'X', 'properties': [['a', [4, msgpack.ExtType(1, b'1234')]]]},
  'time beyond the ticks': {'name': 'X', 'properties': [['a', [4, T(2**62, 0)]]]},
  'value of three': {'name': 'X', 'properties': [['a', [1, True, 0]]]},
  'pair of one': {'name': 'X', 'properties': [['a']]},
  'list with a bad item': {'name': 'X', 'properties': [['a', [5, [[1, True], [9, 0]]]]]},
  'integer key': {1: 'X'},
  'an array': ['name', 'X'],
}
for label, value in cases.items():
    packed = msgpack.packb(value, use_bin_type=True)
    print(label.replace(' ', '_'), packed.hex())
print('float_32', msgpack.packb({'name': 'F', 'properties': [['f', [2, 0.25]]]}, use_single_float=True).hex())
# A timestamp whose nanoseconds field holds 10**9 (fixext 8 of type -1), which Timestamp refuses to write.
billion = msgpack.packb({'name': 'X', 'properties': [['a', [4, 'QQ']]]})
print('a_billion_nanoseconds', billion.replace(b'\xa2QQ', b'\xd7\xff' + bytes.fromhex('ee6b280000000005')).hex())
)");
    // An ASSERT cannot be used in a function that returns a value. After a failure the map is
    // merely short, which the size comparison in the decoding test catches.
    EXPECT_EQ(python.exitCode, 0) << python.err;
    std::map<std::string, std::vector<char>> payloads;
    std::istringstream lines(python.out);
    std::string label, hex;
    while (lines >> label >> hex)
        payloads[label] = FromHex(hex);
    payloads["repeated_name"] = FromHex("82a46e616d65a141a46e616d65a142");
    payloads["empty"] = {};
    // The first seven bytes of the repeated-name payload, so the input ends in the middle of a
    // value.
    payloads["truncated"] = FromHex("82a46e616d65a1");
    return payloads;
}

TEST(WebViewEvent, PayloadsDecodeToEventsOrAreRefusedWhole)
{
    // Properties are listed by name, not in the order sent. Times count 10,000,000 ticks per
    // second: 5 s gives 50000000, 5 s and 123456700 ns gives 50000000 + 1234567 = 51234567, and -5
    // s and 500 ns gives -50000000 + 5 = -49999995. For 2**62 seconds the product no longer fits
    // in 64 bits, so the event is refused. One bad property refuses the whole event, even when it
    // sits inside a list.
    const std::map<std::string, std::string> expected = {
        {"minimal", "X"},
        {"extra_key", "X"},
        {"no_name", "|a=true"},
        {"bin_texts", "Bin|k='v'"},
        {"every_kind", "All|b=false|f=1.5|l=[true,'in',[]]|n=3|neg=-7|s='txt'|t12=t-49999995|t4=t50000000|"
                       "t8=t51234567|z=null"},
        {"float_32", "F|f=0.25"},
        {"first_of_two_properties", "D|p=1"},
        {"repeated_name", "A"},
        {"properties_a_map", "refused"},
        {"properties_a_text", "refused"},
        {"name_a_number", "refused"},
        {"index_6", "refused"},
        {"index_a_float", "refused"},
        {"boolean_as_number", "refused"},
        {"number_as_text", "refused"},
        {"text_as_number", "refused"},
        {"time_of_another_ext", "refused"},
        {"time_beyond_the_ticks", "refused"},
        {"a_billion_nanoseconds", "refused"},
        {"value_of_three", "refused"},
        {"pair_of_one", "refused"},
        {"list_with_a_bad_item", "refused"},
        {"integer_key", "refused"},
        {"an_array", "refused"},
        {"empty", "refused"},
        {"truncated", "refused"},
    };
    const auto payloads = Payloads();
    // Equal sizes together with the lookup in the loop mean that both maps hold the same labels,
    // so no expected case goes untested.
    ASSERT_EQ(payloads.size(), expected.size());
    for (const auto& [label, bytes] : payloads) {
        ASSERT_TRUE(expected.count(label)) << label;
        EXPECT_EQ(Describe(DecodeWebViewEvent(bytes)), expected.at(label)) << label;
    }
    const std::optional<boost::any> action = ReadWebViewEventAction(payloads.at("minimal"));
    ASSERT_TRUE(action);
    // The pointer form of any_cast gives null for another type, so a wrong action fails the check
    // below instead of throwing.
    const auto* fromPage = boost::any_cast<EventFromWebView>(&*action);
    ASSERT_TRUE(fromPage);
    EXPECT_EQ(fromPage->event.name, "X");
    EXPECT_FALSE(ReadWebViewEventAction(payloads.at("index_6")));
}

// The page's events reach analytics only as the user's choice allows, like every other event.
TEST(WebViewEvent, ThePagesEventsPassTheOptIn)
{
    XqTest::IsolatedRegistryRoots();
    XqCore::Private::ConfigFileImpl maker{String("SOFTWARE/WebViewEventTest")};
    maker.DeleteValue("EnableAnalytics");
    AnalyticsTest::Recorder sent;
    // Forwards to a recorder that the test owns, because the manager creates the backend itself
    // and the test needs to see what arrived.
    struct Backend : AnalyticsBackend {
        explicit Backend(AnalyticsTest::Recorder& to) : to(to) {}
        // Does nothing, so opting out leaves the recorded events in place and their number can
        // still be compared afterwards.
        void DeleteAllStoredMessages() override {}
        void SendEvent(TrackedEvent& event) override { to.SendEvent(event); }
        void SendProfileUpdate(std::string_view name, const PropertyValue& value) override
        {
            to.SendProfileUpdate(name, value);
        }
        AnalyticsTest::Recorder& to;
    };
    auto manager = std::make_shared<AnalyticsManager>([&sent] { return std::make_shared<Backend>(sent); });
    auto store = std::make_shared<XqBase::Store>(std::make_shared<Controller::KeyValueCodingMap>());
    AnalyticsActionRouter router(manager, AnalyticsContext(store).GetEventTrackers(), {}, PersistentState(), &maker,
                                 [] {});
    // The handler refers to the router, which is destroyed before the store; nothing may be
    // dispatched in between.
    store->AddHandler([&router](const boost::any& action, XqBase::State state) { router.Dispatch(action, state); });

    // The last argument is the reader that turns the payload's bytes into an action, and the store
    // is where the agent delivers that action.
    Controller::OqAgentController agent(nullptr, std::make_shared<Util::TaskQueue>(true), [] {
        return static_cast<Tavi::CircularAudioRecorder*>(nullptr);
    }, nullptr, store, nullptr, {}, nullptr, nullptr, &ReadWebViewEventAction);
    const Controller::KVCAny entry = agent.GetKeyValueCoding().LookupKey("send-analytics");
    const RKVCLite::Mutation* send = RKVCLite::GetMutation(entry);
    ASSERT_TRUE(send);
    const std::vector<char> payload = Payloads().at("every_kind");

    EXPECT_FALSE(manager->IsEnabled());
    // True although nothing is sent: the payload was readable, and withholding it is the router's
    // and manager's concern.
    ASSERT_TRUE((*send)(payload));
    EXPECT_TRUE(sent.lines.empty()) << "analytics is off";

    router.SetOptIn(true);
    ASSERT_TRUE((*send)(payload));
    ASSERT_EQ(sent.events.size(), 1u);
    // Compares with a direct decoding of the same bytes, so nothing may be lost or changed along
    // the route.
    EXPECT_EQ(Describe(sent.events[0]), Describe(DecodeWebViewEvent(payload)));

    router.SetOptIn(false);
    ASSERT_TRUE((*send)(payload));
    // Still the one event from the time analytics was on.
    EXPECT_EQ(sent.events.size(), 1u);
    // An unreadable payload is reported as false even while analytics is off, so decoding comes
    // before the user's choice.
    EXPECT_FALSE((*send)(Payloads().at("index_6")));
}

} // namespace
