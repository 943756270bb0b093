#pragma once

#include "targets/GenericReferenceCollection.h"
#include "targets/ReferenceDialogs.h"
#include "targets/ReferenceError.h"

#include <string>
#include <variant>

namespace Referencing {

// The outcome of one poll of a single-file import: nothing yet, the name the collection stored
// the new record under, or why the import failed.
using ReferenceSaveResult = std::variant<std::monostate, std::string, ReferenceError>;

// The import of one audio file as a custom target, as the reference controller drives it: the
// reference analysis completes it (the file dialog, the background load and analysis, and the
// saving into the collection).
// Threads: the UI thread only; no operation waits for the background work.
class SingleFileImporter {
public:
    virtual ~SingleFileImporter() = default;

    // Lets the user choose a file and queues its import; nothing when the user cancels.
    virtual void ShowImportDialog(ReferenceDialogs& dialogs) = 0;
    // Whether nothing is queued. Does not advance the work, so no outcome is lost by asking.
    virtual bool IsIdle() const = 0;
    // Advances the oldest queued import; a finished one is stored in the collection and its
    // outcome given once.
    virtual ReferenceSaveResult PollAndSave(ReferenceCollection& collection) = 0;
};

} // namespace Referencing
