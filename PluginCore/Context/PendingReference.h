#pragma once

#include <memory>
#include <variant>

namespace Referencing {
struct ReferenceData;
// A record that several holders (and threads) share unchanged.
using SharedReferenceData = std::shared_ptr<const ReferenceData>;
} // namespace Referencing

namespace Plumbline {

// A finished record that waits for a name, by where it came from. Two values are equal when they
// are of one kind and share one record object; the records' contents are not compared. The one
// pending-reference value of the product: the context, the reference controller and the target
// list all pass this type.
struct PendingFromAudioFilesFolder {
    Referencing::SharedReferenceData record;
    bool operator==(const PendingFromAudioFilesFolder& other) const { return record == other.record; }
};
struct PendingFromBlendedCurve {
    Referencing::SharedReferenceData record;
    bool operator==(const PendingFromBlendedCurve& other) const { return record == other.record; }
};
struct PendingFromCapturedAudio {
    Referencing::SharedReferenceData record;
    bool operator==(const PendingFromCapturedAudio& other) const { return record == other.record; }
};

struct PendingReference : std::variant<std::monostate, PendingFromAudioFilesFolder, PendingFromBlendedCurve,
                                       PendingFromCapturedAudio> {
    using AudioFilesFolder = PendingFromAudioFilesFolder;
    using BlendedCurve = PendingFromBlendedCurve;
    using CapturedAudio = PendingFromCapturedAudio;
    using variant::variant;

    // Null for the empty value.
    const Referencing::SharedReferenceData& GetRecord() const;
};

} // namespace Plumbline

namespace Context {
using PendingReference = Plumbline::PendingReference;
} // namespace Context
