// The saved state of PlumblineContextBase: what it writes, its defaults and how it restores.
#include "PluginCore/Context/PlumblineContextBase.h"

#include "PluginCore/ProductConstants.h"

namespace Context {

namespace {

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read it, also when the core was loaded after that handler was set.
const String& kPlumbLineUIKey = *new String("Plumb Line UI");
const String& kAssistantKey = *new String("oqagent");

const Util::Dictionary* DictionaryAt(const Util::Dictionary& tree, const String& key)
{
    const auto entry = tree.find(key);
    return entry == tree.end() ? nullptr : entry->second.GetDictionary();
}

} // namespace

PlumblineContextBase::StateTree PlumblineContextBase::GetState()
{
    StateTree tree;
    tree[PluginCore::kSelectedPluginKey] = m_selectedEQ.GetValue();
    if (m_uiState) {
        tree[kPlumbLineUIKey] = m_uiState->GetSerializedState();
        tree[PluginCore::kGlobalUIKey] = m_globalUI.GetSerializedState();
    }
    if (m_agent)
        tree[kAssistantKey] = m_agent->GetUIState();
    if (m_viewController)
        tree[PluginCore::kViewControllerStateKey] = m_viewController->GetState();
    return tree;
}

PlumblineContextBase::StateTree PlumblineContextBase::GetDefaultState()
{
    StateTree tree;
    tree[PluginCore::kSelectedPluginKey] = String();
    if (m_uiState)
        tree[kPlumbLineUIKey] = m_uiState->GetDefaultSerializedState();
    if (m_agent)
        tree[kAssistantKey] = m_agent->GetDefaultUIState();
    tree[PluginCore::kViewControllerStateKey] = Util::Dictionary();
    tree[PluginCore::kGlobalUIKey] = m_globalUI.GetDefaultSerializedState();
    return tree;
}

void PlumblineContextBase::SetState(StateTree tree)
{
    const auto selected = tree.find(PluginCore::kSelectedPluginKey);
    if (selected != tree.end())
        if (const String* id = selected->second.GetString(); id && !id->IsEmpty())
            ApplySelection(*id, String());
    if (m_agent)
        if (const Util::Dictionary* values = DictionaryAt(tree, kAssistantKey))
            m_agent->SetUIState(*values);
    if (m_uiState) {
        if (const Util::Dictionary* values = DictionaryAt(tree, kPlumbLineUIKey))
            m_uiState->ApplySerializedState(*values);
        if (const Util::Dictionary* values = DictionaryAt(tree, PluginCore::kGlobalUIKey))
            m_globalUI.ApplySerializedState(*values);
    }
    if (m_viewController)
        if (const Util::Dictionary* values = DictionaryAt(tree, PluginCore::kViewControllerStateKey))
            m_viewController->SetState(*values);
}

} // namespace Context
