#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/CommandInvocation.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"

#include <boost/function.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

namespace Command {

// The commands of one canvas by exact, case-sensitive name, each with its own signal: every
// execution reaches every live handler of its name in connection order, and the last handler's
// answer is the result. A handler that executes its own command again gets false at once.
// UI thread only; nothing locks.
class CommandManager {
public:
    using String = XqCore::Private::String;
    using CommandSignal = Signal<const CommandInvocation&, bool*>;
    using Handler = boost::function<bool(const CommandInvocation&)>;

    struct CommandInfo {
        String text;
        bool flag = false;
    };

    struct command_struct {
        command_struct(String commandName, const CommandInfo& info)
            : name(std::move(commandName)), listing(info.flag ? 0 : 1), infoText(info.text), infoFlag(info.flag)
        {
        }
        String name;
        int listing;
        Controller::BoolParamMemory state{true};
        String infoText;
        bool infoFlag;
        CommandSignal signal;
    };

    CommandManager() = default;
    CommandManager(const CommandManager&) = delete;
    CommandManager& operator=(const CommandManager&) = delete;

    // The command's signal; a name already registered keeps its first info.
    CommandSignal& findOrCreateCommand(String name, CommandInfo info);

    // Registers the name and connects the handler for as long as the owner lives. An empty handler
    // or a null owner is refused (false) and nothing is connected.
    template <class F> bool connectCommand(const String& name, Trackable* owner, F&& handler)
    {
        if (IsEmptyHandler(handler) || !owner)
            return false;
        Handler function(std::forward<F>(handler));
        return connectCommandImpl(findOrCreateCommand(name, CommandInfo{}), owner, std::move(function));
    }

    bool HandleCommand(const CommandInvocation& invocation);
    bool ExecuteCommand(const String& name, UI::Window* sender);

    bool HasCommand(const String& name) const;
    void RemoveCommand(String name);
    CommandInfo GetCommandInfo(const String& name) const;
    std::set<String> GetCommandNames() const;
    // Registered with the info flag set.
    std::set<String> GetFlaggedCommandNames() const;
    // New commands are true; unregistered names false.
    bool GetCommandState(const String& name) const;
    void SetCommandState(const String& name, bool state);
    // An unregistered name gets a signal that never fires.
    Connectable<const bool&>& GetCommandStateChangedSignal(const String& name);

protected:
    bool connectCommandImpl(CommandSignal& signal, Trackable* owner, Handler handler);

private:
    // Callables that can be empty; a lambda never is.
    template <class F> static bool IsEmptyHandler(const F&) { return false; }
    template <class S> static bool IsEmptyHandler(const std::function<S>& f) { return !f; }
    template <class S> static bool IsEmptyHandler(const boost::function<S>& f) { return f.empty(); }
    template <class R, class... A> static bool IsEmptyHandler(R (*f)(A...)) { return f == nullptr; }

    std::shared_ptr<command_struct> Find(const String& name) const;

    std::map<String, std::shared_ptr<command_struct>> m_commands;
    Signal<const bool&> m_fallbackSignal;
};

} // namespace Command
