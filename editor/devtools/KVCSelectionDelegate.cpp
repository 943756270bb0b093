/*
 * Turns a pressed leaf into a key path, looks up its value from the root, hands that to the editor
 * and then publishes the leaf as the selection.
 */
#include "editor/devtools/KVCSelectionDelegate.h"

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemoryStorage.h"
#include "editor/devtools/DebugEditor.h"
#include "editor/devtools/KVCHierarchyProvider.h"

#include <utility>

namespace GlassAudio {

// Nothing is selected at first. The root is kept as a plain pointer that Select dereferences
// unchecked, so it must be non-null and outlive those calls.
KVCSelectionDelegate::KVCSelectionDelegate(Controller::KeyValueCoding* root, std::shared_ptr<DebugEditor> editor,
                                           std::unique_ptr<XqBase::Hierarchy::Provider> provider)
    : m_root(root), m_selection(Controller::MakeParamMemoryStorage<Selection>(Selection())), m_editor(std::move(editor)),
      m_provider(std::move(provider))
{
}

KVCSelectionDelegate::~KVCSelectionDelegate() = default;

void KVCSelectionDelegate::Select(const XqBase::Hierarchy::LeafPath& leaf)
{
    XqBase::Hierarchy::DirectoryPath names = leaf.path;
    names.push_back(leaf.leafName);
    const Controller::KVCAny value = m_root->LookupKeyPath(JoinKeyPath(names));
    // An empty look-up clears the selection and returns early, leaving the editor's value as it
    // was.
    if (value.IsEmpty()) {
        m_selection.SetValue(Selection());
        return;
    }
    // The editor shows the value before anyone hears of the new selection.
    if (m_editor)
        (void)Glass::SetProperty<DebugEditorProperties::Value>(*m_editor, value);
    m_selection.SetValue(leaf);
}

} // namespace GlassAudio
