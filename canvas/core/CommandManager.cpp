#include "canvas/core/CommandManager.h"

namespace Command {

CommandManager::CommandSignal& CommandManager::findOrCreateCommand(String name, CommandInfo info)
{
    auto found = m_commands.find(name);
    if (found == m_commands.end()) {
        auto record = std::make_shared<command_struct>(name, info);
        found = m_commands.emplace(std::move(name), std::move(record)).first;
    }
    return found->second->signal;
}

bool CommandManager::connectCommandImpl(CommandSignal& signal, Trackable* owner, Handler handler)
{
    if (handler.empty() || !owner)
        return false;
    signal.Connect(*owner, [handler = std::move(handler)](const CommandInvocation& invocation, bool* handled) {
        *handled = handler(invocation);
    });
    return true;
}

bool CommandManager::HandleCommand(const CommandInvocation& invocation)
{
    // The local reference keeps the record (and its remaining handlers) alive when a handler
    // removes the command.
    const std::shared_ptr<command_struct> record = Find(invocation.GetName());
    if (!record || record->signal.IsEmitting())
        return false;
    bool handled = false;
    record->signal.Emit(invocation, &handled);
    return handled;
}

bool CommandManager::ExecuteCommand(const String& name, UI::Window* sender)
{
    return HandleCommand(CommandInvocation(name, sender));
}

std::shared_ptr<CommandManager::command_struct> CommandManager::Find(const String& name) const
{
    const auto found = m_commands.find(name);
    return found == m_commands.end() ? nullptr : found->second;
}

bool CommandManager::HasCommand(const String& name) const { return m_commands.count(name) != 0; }

void CommandManager::RemoveCommand(String name) { m_commands.erase(name); }

CommandManager::CommandInfo CommandManager::GetCommandInfo(const String& name) const
{
    const std::shared_ptr<command_struct> record = Find(name);
    return record ? CommandInfo{record->infoText, record->infoFlag} : CommandInfo{};
}

std::set<CommandManager::String> CommandManager::GetCommandNames() const
{
    std::set<String> names;
    for (const auto& [name, record] : m_commands)
        names.insert(name);
    return names;
}

std::set<CommandManager::String> CommandManager::GetFlaggedCommandNames() const
{
    std::set<String> names;
    for (const auto& [name, record] : m_commands)
        if (record->listing == 0)
            names.insert(name);
    return names;
}

bool CommandManager::GetCommandState(const String& name) const
{
    const std::shared_ptr<command_struct> record = Find(name);
    return record && record->state.GetValue();
}

void CommandManager::SetCommandState(const String& name, bool state)
{
    if (const std::shared_ptr<command_struct> record = Find(name))
        record->state.SetValue(state);
}

Connectable<const bool&>& CommandManager::GetCommandStateChangedSignal(const String& name)
{
    const std::shared_ptr<command_struct> record = Find(name);
    return record ? record->state.GetValueChangedSignal() : m_fallbackSignal;
}

} // namespace Command
