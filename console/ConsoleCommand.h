#pragma once

#include "XqBase/common/String.h"

#include <map>
#include <optional>

namespace Controller {
class KeyValueCoding;
}

namespace UI {
class Frame;
}

namespace XqCore::Private {
class ConfigFileImpl;
}

class FilePath;

namespace ConsoleCommand {

// What a "preset" line asks of the window's preset handling.
enum class ConsoleCommandPresetMessage : int { Status = 0, SaveAll = 1, Verbose = 2 };

// What the console reaches of the window that owns it. UI thread.
class Delegate {
public:
    using String = XqCore::Private::String;
    using IssueReportFields = std::map<String, String>;

    virtual ~Delegate() = default;
    virtual UI::Frame* getFrame() = 0;
    virtual XqCore::Private::ConfigFileImpl* getConfigFile() = 0;
    virtual void emitConsoleText(const String& text) = 0;
    virtual void showPaletteEditor() = 0;
    // None clears the folder.
    virtual void setResourceOverridePath(const std::optional<FilePath>& folder) = 0;
    virtual String getVersionInfoText() = 0;
    virtual Controller::KeyValueCoding* getDSPObject() = 0;
    virtual void refreshWindow() = 0;
    virtual void sendPresetMessage(ConsoleCommandPresetMessage message, bool flag) = 0;
    virtual void showScriptConsole() {}
    virtual void getIssueReportFields(IssueReportFields&) {}
};

// Runs the lines typed into the console against its delegate. It knows no command yet: every line
// is refused. UI thread; owned by the window whose delegate it holds.
class Manager {
public:
    explicit Manager(Delegate* delegate) : m_delegate(delegate) {}
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    Delegate* GetDelegate() const { return m_delegate; }
    // True when a command took the line.
    bool Execute(const XqCore::Private::String& line);

private:
    Delegate* m_delegate;
};

} // namespace ConsoleCommand
