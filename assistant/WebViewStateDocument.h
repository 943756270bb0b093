#pragma once

#include "PluginCore/Context/ConnectionSelection.h"
#include "XqBase/common/String.h"
#include "assistant/ContinuousAnalysisController.h"
#include "targets/GenericReferenceCollection.h"
#include "targets/ReferenceAnalysis.h"
#include "targets/ReferenceData.h"
#include "targets/TargetMetadata.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The two JSON documents the assistant's page reads: how the continuous analysis stands (with the
// comparison of a finished one against the selected target) and which connections there are.
// Both are compact, with object members in ascending key order; text that is not valid UTF-8 is
// written with U+FFFD in its place, so building a document never throws for it.
// Threads: pure functions, run on the thread of the source change that asks for them (the UI
// thread); the reference look-up reads a file.
namespace Tavi::ContinuousAnalysis {

using AnalysisResult = Referencing::ReferenceAnalysisResult;
using AnalysisState = PublicState<AnalysisResult>;
using AnalysisStatePointer = std::shared_ptr<const AnalysisState>;
using CurrentTargetCurve = std::function<const std::optional<Plumbline::TargetCurve>()>;

class MakeAnalysisStateDocument {
public:
    // The collection may be null (a custom target is then compared without its record).
    MakeAnalysisStateDocument(std::shared_ptr<Referencing::ReferenceCollection> collection,
                              CurrentTargetCurve currentTargetCurve);

    XqCore::Private::String operator()(AnalysisStatePointer state, Plumbline::TargetMetadata selected) const;

private:
    std::shared_ptr<Referencing::ReferenceCollection> m_collection;
    CurrentTargetCurve m_currentTargetCurve;
};

// {"connections":[...]} with every entry but those named exactly "None".
XqCore::Private::String MakeConnectionsDocument(std::vector<Context::ConnectionSelection> connections);

} // namespace Tavi::ContinuousAnalysis
