#pragma once

#include "XqBase/common/String.h"

namespace UI {
class Window;
}

namespace Command {

// One execution of a named command, made on the stack by the code that starts it.
class CommandInvocation {
public:
    CommandInvocation(XqCore::Private::String name, UI::Window* sender)
        : m_name(std::move(name)), m_sender(sender)
    {
    }
    virtual ~CommandInvocation() = default;

    const XqCore::Private::String& GetName() const { return m_name; }
    UI::Window* GetSender() const { return m_sender; }

private:
    XqCore::Private::String m_name;
    UI::Window* m_sender;
};

// What the canvas hands commands to; the full manager completes this interface. UI thread.
class CommandManager {
public:
    virtual ~CommandManager() = default;
    virtual bool HandleCommand(CommandInvocation& invocation) = 0;
};

} // namespace Command
