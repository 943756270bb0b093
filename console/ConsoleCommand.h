#pragma once

#include "XqBase/common/String.h"
#include "controller/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace DSP {
class DSPSetBase;
}

namespace UI {
class Frame;
class SimpleTimer;
} // namespace UI

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace Util {
class Profiler;
}

class FilePath;

namespace ConsoleCommand {

// What a "preset" line asks of the window's preset handling.
enum class ConsoleCommandPresetMessage : int { Status = 0, SaveAll = 1, Verbose = 2 };

// What the console reaches of the window that owns it. UI thread.
class Delegate {
public:
    using String = XqCore::Private::String;
    using BugReportFields = std::map<String, String>;

    virtual ~Delegate() = default;
    // The window's frame: message boxes, the clipboard, the value tree (its canvas), its windows.
    virtual UI::Frame* GetFrame() = 0;
    // Not called by the console.
    virtual XqCore::Private::ConfigFileImpl* GetConfigFile() = 0;
    // A line that no command and no action of the value tree took.
    virtual void HandleUnrecognisedLine(const String& line) = 0;
    virtual void ShowPaletteEditor() = 0;
    // Not called by the console; none clears the folder.
    virtual void SetPathSetting(const std::optional<FilePath>& folder) = 0;
    // Several lines, for "cv" and "bug".
    virtual String GetVersionText() = 0;
    virtual DSP::DSPSetBase* GetDSPSet() = 0;
    // After the parameter commands set values.
    virtual void ParamsChanged() = 0;
    virtual void HandlePresetRequest(const ConsoleCommandPresetMessage& message, bool flag) = 0;
    virtual void ShowScriptConsole() {}
    // Fields of the issue report that the owner adds (a key already there is replaced).
    virtual void AddBugReportFields(BugReportFields&) {}
    // The inline profilers that "perf" and the dropout alerts work on (the process-wide registry
    // unless the owner's processing joins another).
    virtual Util::Profiler& GetProfilerRegistry();
};

// Splits a line into tokens at blanks (not tabs). A token may be enclosed in single or double
// quotes, which must then be followed by a blank or the end; a backslash keeps the next character
// (a quote, a blank, a backslash) inside the token. Nothing on a quoting error; an empty text
// gives an empty list.
std::optional<std::vector<XqCore::Private::String>> TokenizeLine(std::string_view text);

// Runs the lines typed into the console against its delegate: a command of the table, else an
// action published in the value tree (the canvas of the delegate's frame), else the delegate.
// Replies are message boxes owned by the frame's native window. While it lives, a timer of the
// frame's canvas reports the profilers' dropouts. UI thread; owned by the window whose delegate it
// holds, which outlives it.
class Manager : public Object {
public:
    using String = XqCore::Private::String;
    using Action = std::function<void(const String& line)>;
    struct CommandEntry {
        String help;
        Action action;
    };

    explicit Manager(Delegate* delegate);
    ~Manager() override;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    Delegate* GetDelegate() const { return m_delegate; }
    virtual void Execute(String line);

    // False, with the table unchanged, for a name holding a blank or one already registered.
    bool AddCommand(const String& name, const String& help, Action action);
    const std::map<String, CommandEntry>& GetCommands() const { return m_commands; }

    void ShowHelp(const String& line);
    // Shows the box about 750 ms after the current command returned; dropped while another is
    // pending, and never shown when the manager goes first.
    void ShowMessageLater(const String& caption, const String& text);

    void GetValueCommand(const String& line);
    void SetValueCommand(const String& line);
    // "scramble", "default", "comptodefault", "comptoseed" and "snapshot".
    void ParamCommand(const String& line);
    void PerfCommand(const String& line);

    // Neither returns: a segmentation fault raised on this thread, and the C runtime's abort.
    [[noreturn]] static void Crash();
    [[noreturn]] static void Abort();
    void CopyVersion();
    void SetDesignSwitch(const char* valueName, bool value);
    void ShowDesignAid();
    void VirErurCommand(const String& line);
    void PresetCommand(const String& line);
    void SaveLayouts();
    void OpenIssuePage(const String& line);
    // The address "bug" opens for the line; empty without a configured issue tracker.
    String MakeIssuePageAddress(const String& line);

private:
    void RegisterCommands();
    void ShowMessage(const String& caption, const String& text, int icon = 0);
    void ShowPendingMessage();

    std::map<String, CommandEntry> m_commands;
    Delegate* m_delegate;
    std::unique_ptr<UI::SimpleTimer> m_messageTimer;
    std::unique_ptr<UI::SimpleTimer> m_alertTimer;
    String m_pendingTitle;
    String m_pendingText;
};

} // namespace ConsoleCommand
