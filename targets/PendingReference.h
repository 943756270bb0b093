#pragma once

#include "PluginCore/Context/PendingReference.h"
#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FileError.h"
#include "controller/KeyValueCoding.h"
#include "controller/Param.h"
#include "targets/GenericReferenceCollection.h"
#include "targets/ReferenceData.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Plumbline {

// The pending reference and the name it is to be saved under, as the pending-reference pane shows
// and edits them. Created, changed and observed on the UI thread only; no lock. Save blocks on
// the file system.
class PendingReferenceHolder {
public:
    static constexpr std::string_view DefaultName = "New Reference";

    PendingReferenceHolder();

    const std::shared_ptr<Controller::Param<PendingReference>>& GetPendingReference() const
    {
        return m_pending;
    }
    const std::shared_ptr<Controller::Param<std::string>>& GetPendingReferenceName() const { return m_name; }

    // Replaces the waiting record (the previous one is dropped) and resets the name.
    void Set(PendingReference value);
    // Drops the waiting record and resets the name.
    void Clear();

    // Stores the waiting record in the collection under the name, then clears. Nothing when no
    // record waits; the stored name; or the error, in which case the record and the name stay so
    // that the user can try again.
    std::optional<XqCore::expected<std::string, Util::FileError>>
    Save(Referencing::ReferenceCollection& collection);

    // The pane's save and cancel buttons: as Save and Clear, and for captured audio also the
    // capture's own "capture.save" (once the record is stored) or "capture.cancel" action of the
    // value tree, a std::function<void()> there; the tree may lack it.
    std::optional<XqCore::expected<std::string, Util::FileError>>
    SaveFromPane(Referencing::ReferenceCollection& collection, const Controller::KeyValueCoding* valueTree);
    void CancelFromPane(const Controller::KeyValueCoding* valueTree);

private:
    std::shared_ptr<Controller::Param<PendingReference>> m_pending;
    std::shared_ptr<Controller::Param<std::string>> m_name;
};

} // namespace Plumbline
