#pragma once

#include "XqBase/common/String.h"

namespace UI {
class Window;
}

namespace Command {

// One execution of a named command, made on the stack by the code that starts it. Handlers that
// need more than the name test for the subclass they expect.
class CommandInvocation {
public:
    CommandInvocation(XqCore::Private::String name, UI::Window* sender)
        : m_name(std::move(name)), m_sender(sender)
    {
    }
    virtual ~CommandInvocation() = default;

    const XqCore::Private::String& GetName() const { return m_name; }
    // Null when no window executed it.
    UI::Window* GetSender() const { return m_sender; }

private:
    XqCore::Private::String m_name;
    UI::Window* m_sender;
};

// Asks for the dynamic help of a layout.
class SetDynamicHelpLayoutCommand : public CommandInvocation {
public:
    SetDynamicHelpLayoutCommand(XqCore::Private::String name, UI::Window* sender, XqCore::Private::String layoutKey)
        : CommandInvocation(std::move(name), sender), m_layoutKey(std::move(layoutKey))
    {
    }
    ~SetDynamicHelpLayoutCommand() override = default;

    const XqCore::Private::String& GetLayoutKey() const { return m_layoutKey; }

private:
    XqCore::Private::String m_layoutKey;
};

} // namespace Command
