/*
 * Checks the JSON text that describes an analysis state or a list of connections to a web view.
 * Small helpers build fixed curves, reference data and states; the document makers turn them into
 * text, and ExpectDocument has Python read it back and confirm both content and form. Expected
 * comparisons come from MakeTargetComparisonJson itself, so the tests cover which inputs are
 * passed to it and how its result is wrapped, not the figures in it.
 */
#include "assistant/WebViewStateDocument.h"
#include "targets/TargetComparisonReport.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace CA = Tavi::ContinuousAnalysis;
namespace S = Tavi::ContinuousAnalysis::State;
using Json = nlohmann::json;
using Referencing::ReferenceData;
using XqCore::Private::String;

// Six points at 100 to 600 whose magnitudes climb by 1 from level: Curve(-20) runs from -20 to
// -15, between a flat low of -30 and a flat high of -10.
Plumbline::TargetCurve Curve(float level)
{
    Plumbline::TargetCurve c;
    for (int i = 0; i < 6; ++i) {
        c.frequencies.push_back(100.0f * static_cast<float>(i + 1));
        c.magnitudesSmoothed.push_back(level + static_cast<float>(i));
        c.magnitudesLow.push_back(level - 10.0f);
        c.magnitudesHigh.push_back(level + 10.0f);
    }
    // Five edges make four bands, band b running from edges[b] to edges[b + 1]; the first covers 0
    // to 120.
    const float edges[] = {0.0f, 120.0f, 2000.0f, 10000.0f, 22050.0f};
    for (int b = 0; b < 4; ++b)
        c.energyBounds.push_back({{edges[b], edges[b + 1]}, {0.1f, 0.3f}});
    return c;
}

// Its curve starts at -20 while the tests use a target starting at -18, so the two sides of a
// comparison differ.
std::shared_ptr<const ReferenceData> Measured()
{
    auto r = std::make_shared<ReferenceData>();
    r->targetCurve = Curve(-20.0f);
    r->loudnessTarget = -11.0f;
    return r;
}

CA::AnalysisStatePointer Of(CA::AnalysisState state)
{
    return std::make_shared<const CA::AnalysisState>(std::move(state));
}

// Without a result the state still says it has one but holds a null pointer. That is the "result
// missing" case, distinct from a null state although both give an empty object.
CA::AnalysisStatePointer Finished(std::optional<CA::AnalysisResult> result, std::optional<std::string> id)
{
    std::shared_ptr<const CA::AnalysisResult> shared;
    if (result)
        shared = std::make_shared<const CA::AnalysisResult>(std::move(*result));
    return Of(S::HasResult<CA::AnalysisResult>{shared, std::move(id)});
}

// Python's json reads the text, finds the same tree as `expected`, and writes it back with sorted
// keys and compact separators to exactly the same text.
void ExpectDocument(const std::string& label, const std::string& text, const Json& expected)
{
    // Python gets the text and the expected tree separated by one newline and splits at the first.
    // This works because compact JSON writes a newline inside a string as an escape, so neither
    // part contains a raw one.
    const XqTest::PythonResult python = XqTest::RunPython(
        "import json, sys\n"
        "text, expected = sys.stdin.read().split('\\n', 1)\n"
        "tree = json.loads(text)\n"
        "assert tree == json.loads(expected), ('tree', tree)\n"
        "again = json.dumps(tree, sort_keys=True, separators=(',', ':'), ensure_ascii=False)\n"
        "assert again == text, ('form', again)\n",
        {}, text + "\n" + expected.dump());
    EXPECT_EQ(python.exitCode, 0) << label << ": " << text << "\n" << python.err;
}

TEST(WebViewStateDocument, AnalysisStates)
{
    const Plumbline::TargetMetadata factory = Plumbline::FactoryTargetMetadata{3, "Pop"};
    // The document maker's function captures this by reference, so the reset further down changes
    // what it sees without building a new maker.
    std::optional<Plumbline::TargetCurve> curve = Curve(-18.0f);
    const CA::MakeAnalysisStateDocument make(nullptr, [&curve] { return curve; });
    const Json comparison = Referencing::MakeTargetComparisonJson(*Measured(), curve, nullptr, 400);
    // If the comparison were empty, the "compared" case could pass without showing that anything
    // had been compared.
    ASSERT_FALSE(comparison.empty());
    // A failure carried inside a finished result. Its document is an error without an analysisID,
    // even though the state was given "x".
    const CA::AnalysisResult failed(
        Referencing::ReferenceError(FileLoadError::LoadError, Util::String("Reference analysis failed.")));

    struct Case {
        const char* label;
        CA::AnalysisStatePointer state;
        Json expected;
    };
    // A missing id becomes an empty string, while idle has no id key at all. The quote, backslash,
    // newline and control character prove that strings are escaped.
    const Case cases[] = {
        {"no state", nullptr, Json::object()},
        {"idle", Of(S::Idle{}), {{"state", "idle"}}},
        {"waiting without id", Of(S::WaitingForAudio{}), {{"analysisID", ""}, {"state", "waiting_for_audio"}}},
        {"analyzing", Of(S::Analyzing{"a\"b\\c"}), {{"analysisID", "a\"b\\c"}, {"state", "analyzing"}}},
        {"error", Of(S::Error{"line\nbreak \x01", "7"}),
         {{"analysisID", "7"}, {"error", "line\nbreak \x01"}, {"state", "error"}}},
        {"result missing", Finished(std::nullopt, "x"), Json::object()},
        {"analysis failed", Finished(failed, "x"),
         {{"error", "Failed to load file: Reference analysis failed."}, {"state", "error"}}},
        {"compared", Finished(CA::AnalysisResult(Measured()), "x"),
         {{"analysis", comparison}, {"analysisID", "x"}, {"selected_target", "Pop"}, {"state", "has_result"}}},
    };
    for (const Case& c : cases)
        ExpectDocument(c.label, make(c.state, factory).StdString(), c.expected);
    // These two compare the exact text without going through Python.
    EXPECT_EQ(make(nullptr, factory).StdString(), "{}");
    EXPECT_EQ(make(Of(S::Idle{}), factory).StdString(), R"({"state":"idle"})");

    // A good measurement with no target to compare it with becomes an error, but the document
    // still names the selected target.
    curve.reset();
    ExpectDocument("no target curve", make(Finished(CA::AnalysisResult(Measured()), std::nullopt), factory).StdString(),
                   {{"analysisID", ""}, {"error", "Target comparison failed"}, {"selected_target", "Pop"},
                    {"state", "error"}});
}

TEST(WebViewStateDocument, ACustomTargetIsComparedWithItsStoredRecord)
{
    // Declared before the collection that works in it, so the folder object is destroyed after it.
    XqTest::TempFolder temp;
    const auto collection = Referencing::MakeUserReferenceCollection(FolderPath(String(temp.Path())));
    auto stored = std::make_shared<ReferenceData>(*Measured());
    // The stored record differs from the measured data in loudness, -8 against -11.
    stored->loudnessTarget = -8.0f;
    const std::optional<std::string> name = collection->Add("Mine", stored);
    ASSERT_TRUE(name);
    // Looked up under the name that Add returned. The expected comparison uses the record as the
    // collection gives it back, so a change made by storing affects both sides alike.
    const std::shared_ptr<const ReferenceData> record = collection->Get(*name);
    ASSERT_TRUE(record);

    const std::optional<Plumbline::TargetCurve> curve = Curve(-18.0f);
    const CA::MakeAnalysisStateDocument make(collection, [&curve] { return curve; });
    const auto state = Finished(CA::AnalysisResult(Measured()), "id");
    // at() throws when the document has no analysis, so an error document cannot pass for a
    // comparison.
    const auto analysis = [&](const Plumbline::TargetMetadata& target) {
        return Json::parse(make(state, target).StdString()).at("analysis");
    };
    EXPECT_EQ(analysis(Plumbline::ReferenceTargetMetadata{*name, "Shown"}),
              Referencing::MakeTargetComparisonJson(*Measured(), curve, record, 400));
    // Neither a built-in target nor a name the collection does not hold brings a record.
    const Json without = Referencing::MakeTargetComparisonJson(*Measured(), curve, nullptr, 400);
    // Gives the next two checks their meaning: if the record made no difference, being equal to
    // the comparison without one would prove nothing.
    EXPECT_NE(without, analysis(Plumbline::ReferenceTargetMetadata{*name, "Shown"}));
    EXPECT_EQ(analysis(Plumbline::ReferenceTargetMetadata{"Gone", "Gone"}), without);
    // The built-in target carries the stored record's name and still gets no record, so the kind
    // of target decides and not the name alone.
    EXPECT_EQ(analysis(Plumbline::FactoryTargetMetadata{0, *name}), without);
    // The second field is what is shown; the first serves only for the lookup.
    EXPECT_EQ(Json::parse(make(state, Plumbline::ReferenceTargetMetadata{*name, "Shown"}).StdString())
                  .at("selected_target"),
              "Shown");
}

TEST(WebViewStateDocument, InvalidUtf8IsWrittenWithReplacementCharacters)
{
    // An empty curve is enough, because an error state is written without a comparison.
    const CA::MakeAnalysisStateDocument make(nullptr, [] { return std::optional<Plumbline::TargetCurve>(); });
    std::string text;
    // By default nlohmann's dump throws on invalid UTF-8, hence the check for no exception. The
    // byte ff and the unfinished c3 each become one U+FFFD, written ef bf bd.
    ASSERT_NO_THROW(text = make(Of(S::Error{"bad \xff", "\xc3"}), Plumbline::FactoryTargetMetadata{}).StdString());
    ExpectDocument("error", text, {{"analysisID", "\xef\xbf\xbd"}, {"error", "bad \xef\xbf\xbd"}, {"state", "error"}});

    // The name ends in two bytes of a three-byte character; together they give one replacement
    // character, not two.
    const std::string connections =
        CA::MakeConnectionsDocument({{"\xfe", "Bus \xe2\x82", "", "eq"}}).StdString();
    ExpectDocument("connections", connections,
                   {{"connections", {{{"mothershipUUID", ""}, {"name", "Bus \xef\xbf\xbd"}, {"type", "eq"},
                                      {"uuid", "\xef\xbf\xbd"}}}}});
}

TEST(WebViewStateDocument, ConnectionsLeaveOutOnlyTheEntryNamedNone)
{
    using C = Context::ConnectionSelection;
    EXPECT_EQ(CA::MakeConnectionsDocument({}).StdString(), R"({"connections":[]})");
    EXPECT_EQ(CA::MakeConnectionsDocument({C{"", "None", "", ""}}).StdString(), R"({"connections":[]})");
    // The match is exact: "none" in lower case and "None " with a trailing space both stay, and
    // the remaining entries keep their order.
    const std::string text = CA::MakeConnectionsDocument({C{"", "None", "", ""}, C{"u1", "none", "m1", "spectrum"},
                                                          C{"u2", "None ", "", "eq"}, C{"__builtin__", "Built-in", "", "eq"}})
                                 .StdString();
    EXPECT_EQ(text, R"({"connections":[{"mothershipUUID":"m1","name":"none","type":"spectrum","uuid":"u1"},)"
                    R"({"mothershipUUID":"","name":"None ","type":"eq","uuid":"u2"},)"
                    R"({"mothershipUUID":"","name":"Built-in","type":"eq","uuid":"__builtin__"}]})");
    ExpectDocument("connections", text,
                   {{"connections",
                     {{{"mothershipUUID", "m1"}, {"name", "none"}, {"type", "spectrum"}, {"uuid", "u1"}},
                      {{"mothershipUUID", ""}, {"name", "None "}, {"type", "eq"}, {"uuid", "u2"}},
                      {{"mothershipUUID", ""}, {"name", "Built-in"}, {"type", "eq"}, {"uuid", "__builtin__"}}}}});
}

} // namespace
