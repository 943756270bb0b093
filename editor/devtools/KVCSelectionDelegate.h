#pragma once

#include "controller/Param.h"
#include "editor/devtools/HierarchySelectionDelegate.h"

#include <memory>
#include <optional>

namespace Controller {
class KeyValueCoding;
}

// The value-tree tool's delegate: a pressed leaf is looked up by its key path under the root; a
// value found goes to the debug editor's "Value" first, then the leaf becomes the selection. A path
// that finds nothing clears the selection and leaves the editor as it was. It also keeps the tool's
// provider alive for the browser, which holds only a plain pointer to it. UI thread only.
namespace GlassAudio {

class DebugEditor;

class KVCSelectionDelegate : public HierarchySelectionDelegate {
public:
    using Selection = std::optional<XqBase::Hierarchy::LeafPath>;

    // The root is not owned and must outlive the delegate.
    KVCSelectionDelegate(Controller::KeyValueCoding* root, std::shared_ptr<DebugEditor> editor,
                         std::unique_ptr<XqBase::Hierarchy::Provider> provider);
    ~KVCSelectionDelegate() override;

    Controller::ValueReporter<Selection>& GetSelection() override { return m_selection; }
    void Select(const XqBase::Hierarchy::LeafPath& leaf) override;

    XqBase::Hierarchy::Provider* GetProvider() const { return m_provider.get(); }

private:
    Controller::KeyValueCoding* m_root;
    Controller::Param<Selection> m_selection;
    std::shared_ptr<DebugEditor> m_editor;
    // Destroyed first, then the editor reference, then the selection with its connections.
    std::unique_ptr<XqBase::Hierarchy::Provider> m_provider;
};

} // namespace GlassAudio
