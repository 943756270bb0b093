/*
 * Builds the page's JSON texts from plain values. MakeAnalysisStateDocument visits the analysis
 * state, and for a finished analysis gathers the selected target's record and curve and hands them
 * with the measured data to the comparison. MakeConnectionsDocument lists the connections. Both
 * end in Compact, which turns the JSON into text.
 */
#include "assistant/WebViewStateDocument.h"

#include "targets/TargetComparisonReport.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace Tavi::ContinuousAnalysis {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kDetailBins = 400;

// An indent of -1 puts everything on one line. The replace handler matters because the library's
// default, strict, throws on text that is not valid UTF-8.
XqCore::Private::String Compact(const Json& document)
{
    return XqCore::Private::String(document.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// An absent id becomes an empty string, so the page finds the "analysisID" key but cannot tell an
// absent id from an empty one.
std::string IdText(const std::optional<std::string>& id)
{
    return id.value_or(std::string());
}

} // namespace

MakeAnalysisStateDocument::MakeAnalysisStateDocument(std::shared_ptr<Referencing::ReferenceCollection> collection,
                                                     CurrentTargetCurve currentTargetCurve)
    : m_collection(std::move(collection)), m_currentTargetCurve(std::move(currentTargetCurve))
{
}

XqCore::Private::String MakeAnalysisStateDocument::operator()(AnalysisStatePointer state,
                                                              Plumbline::TargetMetadata selected) const
{
    // A null state gives the same text as a finished state without a result: an object with no
    // "state" member.
    if (!state)
        return "{}";
    Json document = Json::object();
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, State::Idle>) {
                document["state"] = "idle";
            } else if constexpr (std::is_same_v<S, State::WaitingForAudio>) {
                document["state"] = "waiting_for_audio";
                document["analysisID"] = IdText(s.analysisId);
            } else if constexpr (std::is_same_v<S, State::Analyzing>) {
                document["state"] = "analyzing";
                document["analysisID"] = IdText(s.analysisId);
            } else if constexpr (std::is_same_v<S, State::Error>) {
                document["state"] = "error";
                document["error"] = s.message;
                document["analysisID"] = IdText(s.analysisId);
            } else {
                if (!s.result)
                    return;
                if (!s.result->has_value()) {
                    document["state"] = "error";
                    document["error"] = s.result->error().GetFormattedMessage().StdString();
                    return;
                }
                document["selected_target"] = Plumbline::GetDisplayName(selected);
                std::shared_ptr<const Referencing::ReferenceData> targetRecord;
                // Only a reference target is looked up by name; for other kinds, or without a
                // collection, the record stays null and the comparison still runs.
                if (const auto* reference = std::get_if<Plumbline::ReferenceTargetMetadata>(&selected);
                    reference && m_collection)
                    targetRecord = m_collection->Get(reference->name);
                std::optional<Plumbline::TargetCurve> curve;
                if (m_currentTargetCurve)
                    curve = m_currentTargetCurve();
                const std::shared_ptr<const Referencing::ReferenceData>& measured = s.result->value();
                // Starts as JSON null, for which empty() is true. Missing measured data and a
                // comparison that yields nothing therefore both end in the error branch below.
                Json comparison;
                if (measured)
                    comparison = Referencing::MakeTargetComparisonJson(*measured, curve, targetRecord, kDetailBins);
                // Set before the outcome is known, so a failed comparison still carries the id of
                // its analysis.
                document["analysisID"] = IdText(s.analysisId);
                if (comparison.empty()) {
                    document["state"] = "error";
                    document["error"] = "Target comparison failed";
                } else {
                    document["state"] = "has_result";
                    document["analysis"] = std::move(comparison);
                }
            }
        },
        *state);
    return Compact(document);
}

XqCore::Private::String MakeConnectionsDocument(std::vector<Context::ConnectionSelection> connections)
{
    Json list = Json::array();
    for (const Context::ConnectionSelection& connection : connections) {
        // The match is exact and case-sensitive: "none" would be listed.
        if (connection.name.StdString() == "None")
            continue;
        list.push_back({{"mothershipUUID", connection.mothershipId.StdString()},
                        {"name", connection.name.StdString()},
                        {"type", connection.kind.StdString()},
                        {"uuid", connection.id.StdString()}});
    }
    // The library reads a braced list of pairs that start with a string as an object, so this
    // gives {"connections":[...]} and, with no entries, {"connections":[]}.
    return Compact(Json{{"connections", std::move(list)}});
}

} // namespace Tavi::ContinuousAnalysis
