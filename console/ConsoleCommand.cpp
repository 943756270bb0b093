/*
 * Turns a typed console line into an effect on the window behind a Delegate. Execute tries three
 * takers in order: the command table by the line's first word, an action found in the canvas's
 * value tree under the first token's key path, and last the delegate itself. The constructor fills
 * the table through AddCommand; handlers that take arguments receive the whole line, command word
 * included, and cut out their own part. Replies go out at once through ShowMessage, or after a
 * delay through ShowMessageLater and a timer. The timer callbacks use the manager, so they must
 * end before its other state does.
 */
#include "console/ConsoleCommand.h"

#include "XqBase/Util/Shell.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/Profiler.h"
#include "XqBase/common/UrlText.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/core/Window.h"
#include "canvas/native/MessageBox.h"
#include "controller/ArrayRef.h"
#include "controller/BoolParam.h"
#include "controller/Clipboard.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/StringParam.h"
#include "messaging/LiteMutation.h"

#include "console/PerfCommand.h"
#include <fmt/format.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>

namespace ConsoleCommand {

namespace {

using XqCore::Private::String;

// Counted from the call that queues the message, so the running command can return to the event
// loop before the box opens.
constexpr unsigned kDeferredMessageMilliseconds = 750;
// How often the profilers' pending dropouts are looked for.
constexpr unsigned kDropoutCheckMilliseconds = 500;
// The issue tracker's issue-creation page; a developer setting, none by default.
constexpr const char* kDeveloperKey = "SOFTWARE/xqodev/config";
constexpr const char* kIssueTrackerValue = "IssueTrackerAddress";

// Works on a copy, one char at a time, so the length stays the same and the caller's text is
// untouched.
String LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = String::ToLowerChar(c);
    return String(lower);
}

// Both sides are lowered, so neither argument has to be in lower case already.
bool EqualsIgnoringCase(const String& a, const char* b)
{
    return LowerAscii(a.View()) == LowerAscii(b);
}

// The text after the command word and one more character.
String ArgumentText(const String& line, std::size_t commandLength)
{
    // The extra character is the blank after the command word. For "get a.b" with a command length
    // of 3, the length 7 exceeds 4 and the result is Mid(4), "a.b". For "get" or "get " nothing
    // follows, and the result is empty.
    return line.Length() > commandLength + 1 ? line.Mid(static_cast<unsigned>(commandLength + 1)) : String();
}

// Null when there is no delegate, no frame or no canvas, so callers test this one result instead
// of the whole chain.
UI::Canvas* CanvasOf(Delegate* delegate)
{
    UI::Frame* frame = delegate ? delegate->GetFrame() : nullptr;
    return frame ? frame->GetCanvas() : nullptr;
}

// The result is a pointer that callers test for null, which lets them try one type after another
// on the same value.
template <class T> T* Find(const Controller::KVCAny& value)
{
    return value.GetAs<T>();
}

} // namespace

// Each pass of the outer loop finds the extent of one token, then copies it without its escaping
// backslashes. For the text "a b" c, with the double quotes typed, the first token starts at 1 and
// ends at 4, at moves to 5 where a blank must stand, and the second token is c.
std::optional<std::vector<String>> TokenizeLine(std::string_view text)
{
    std::vector<String> tokens;
    std::size_t at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && text[at] == ' ')
            ++at;
    };
    skipBlanks();
    while (at < text.size()) {
        const char first = text[at];
        // A quote character opens a quoted token only in first place; inside an unquoted token, as
        // in a"b, it is an ordinary character.
        const bool quoted = first == '"' || first == '\'';
        const char delimiter = quoted ? first : ' ';
        const std::size_t start = quoted ? at + 1 : at;
        std::size_t end = start;
        for (; end < text.size(); ++end) {
            // A backslash at the very end of the text has nothing to escape and is kept as a plain
            // character. The bound also keeps end from passing text.size().
            if (text[end] == '\\' && end + 1 < text.size()) {
                ++end; // an escaped character is never the delimiter
                continue;
            }
            if (text[end] == delimiter)
                break;
        }
        std::string_view raw;
        // The delimiter was not met. That is normal for the last unquoted token, but for a quoted
        // one it means the closing quote is missing, which makes the whole line invalid.
        if (end >= text.size()) {
            if (quoted)
                return std::nullopt;
            raw = text.substr(start);
            at = text.size();
        } else {
            raw = text.substr(start, end - start);
            // Steps over the delimiter. After a closing quote the next character must be a blank,
            // so "a"b is refused instead of being split in two.
            at = end + 1;
            if (quoted && at < text.size() && text[at] != ' ')
                return std::nullopt;
        }
        std::string token;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] != '\n' && raw[i + 1] != '\r')
                ++i;
            token += raw[i];
        }
        // Appended even when empty, so a pair of quotes with nothing between them is a way to pass
        // an empty argument.
        tokens.emplace_back(token);
        skipBlanks();
    }
    return tokens;
}

Util::Profiler& Delegate::GetProfilerRegistry()
{
    return Util::Profiler::Instance();
}

// The command table is complete before the dropout timer is created. The timer gets its canvas
// token once, here, but its callback asks the delegate for the frame at every tick, so the alerts
// are owned by the window current at that moment, or by none when there is no frame.
Manager::Manager(Delegate* delegate) : Object(String("Console Command Manager")), m_delegate(delegate)
{
    RegisterCommands();
    UI::Canvas* canvas = CanvasOf(m_delegate);
    m_alertTimer = std::make_unique<UI::SimpleTimer>(
        [this] {
            UI::Frame* frame = m_delegate->GetFrame();
            ShowPendingDropoutAlerts(frame ? frame->GetHostWindowHandle() : nullptr,
                                     m_delegate->GetProfilerRegistry());
        },
        kDropoutCheckMilliseconds, canvas ? canvas->GetUICodeToken() : nullptr, 0);
}

// Both timer callbacks capture this. The pending strings are declared after the timers and would
// be destroyed before them, so the timers are ended here while every member still exists.
Manager::~Manager()
{
    m_alertTimer.reset();
    m_messageTimer.reset(); // a pending message is never shown
}

bool Manager::AddCommand(const String& name, const String& help, Action action)
{
    // Execute looks commands up by the text before the first blank, so a name with a blank in it
    // could never be found. For a duplicate, the first registration stays in force.
    if (name.View().find(' ') != std::string_view::npos || m_commands.count(name) != 0)
        return false;
    m_commands.emplace(name, CommandEntry{help, std::move(action)});
    return true;
}

void Manager::RegisterCommands()
{
    // Adapts an action without arguments to the table's signature. The typed line is dropped, so
    // text after such a command has no effect.
    const auto plain = [this](const char* name, const String& help, std::function<void()> action) {
        AddCommand(String(name), help, [action = std::move(action)](const String&) { action(); });
    };
    // Binds a member function to this manager and hands it the whole line. The stored action
    // captures this, so a copy of it must not be called after the manager is gone.
    const auto withLine = [this](const char* name, const String& help,
                                 void (Manager::*action)(const String&)) {
        AddCommand(String(name), help, [this, action](const String& line) { (this->*action)(line); });
    };
    withLine(
        "help",
        String("Displays help about console commands. If given no arguments, this will list all available "
               "commands. If given the name of a specific command, this will show help for that command."),
        &Manager::ShowHelp);
    plain("crash2001", String("Crashes the plugin."), [] { Crash(); });
    plain("crash2002", String("Abort the plugin."), [] { Abort(); });
    plain("cv",
          String("Copies the plugin's version, the host's version, and the platform's version string to the "
                 "clipboard, suitable for pasting into bugs."),
          [this] { CopyVersion(); });
    // Joins the description, the command name and the argument list into one help text.
    const auto parameterHelp = [](const char* lead, const char* name, const char* usage) {
        return String(std::string(lead) + name + usage);
    };
    // This and the next four commands share ParamCommand, which works out from the start of the
    // line which of them was typed. A new name for this handler therefore also needs an entry in
    // ParamCommandModeFromLine, or it runs as a snapshot.
    withLine("scramble",
             parameterHelp(
                 "Sets all parameters to random values using the given seed, or time of day as the seed if "
                 "none is given. Usage: ",
                 "scramble", " [session|config|all] [nondefault] [random seed] [<repetition count>x]"),
             &Manager::ParamCommand);
    withLine("default",
             parameterHelp("Sets all parameters to their default values. Usage: ", "default",
                           " [session|config|all] [random seed]"),
             &Manager::ParamCommand);
    withLine("comptodefault",
             parameterHelp("Compares all parameters to their default values. Usage: ", "comptodefault",
                           " [session|config|all] [random seed]"),
             &Manager::ParamCommand);
    withLine(
        "comptoseed",
        parameterHelp("Compares all parameters to the random values generated by the given seed. Usage: ",
                      "comptoseed", " [session|config|all] [random seed]"),
        &Manager::ParamCommand);
    withLine("snapshot",
             parameterHelp("Puts a description of all parameters and their values on the clipboard. Usage: ",
                           "snapshot", " [session|config|all] [random seed]"),
             &Manager::ParamCommand);
    withLine("virerur",
             String("Allows us to see how often we're drawing so we can avoid extra drawing. Usage: virerur "
                    "[on|caps|cursor|off] OR virerur textonly [0|1]"),
             &Manager::VirErurCommand);
    plain("editpalette", String("Shows the palette editor, if this plugin supports it."),
          [this] { m_delegate->ShowPaletteEditor(); });
    withLine("perf",
             String("Sets state and accesses various options of the inline profiler. Options:\n"
                    "perf status: Show inline profiler status.\n"
                    "perf log [on|off]: Switches performance logging. Requires reinstantiation.\n"
                    "perf pause [on|off]: Pauses or resumes the performance log.\n"
                    "perf threshold n%: Sets dropout threshold to n%.\n"
                    "perf showalerts [on|off]: Shows dropout alerts when CPU usage crosses the threshold.\n"
                    "perf list: Shows a list of all registered profilers.\n"
                    "perf clearlog: Reinitializes the state of the current performance log.\n"
                    "perf copylog <profiler name or index>: Copies the performance log for a profiler to the "
                    "clipboard."),
             &Manager::PerfCommand);
    withLine(
        "preset",
        String("preset status: Shows the current status of our preset save/load settings.\n"
               "preset saveall: Saves all of the presets in the current preset directory using the current "
               "save settings.\n"
               "preset verbose [on|off]: When on, we save all information in preset files, including element "
               "name, parameter name, parameter range; even saves parameters that currently have default "
               "values.\n"),
        &Manager::PresetCommand);
    // The four design commands differ only in which of two stored switches they write and in its
    // value. Enabling and preventing are separate switches, so "preventdesignoff" does not itself
    // turn the enabling one on.
    plain("enabledesign", String("Enables live design mode in release builds."),
          [this] { SetDesignSwitch("RuntimeDesignEnable", true); });
    plain("disabledesign", String("Disables live design mode in release builds."),
          [this] { SetDesignSwitch("RuntimeDesignEnable", false); });
    plain("preventdesign",
          String(
              "Prevents live design mode from ever being enabled, for remote desktop sessions or other times "
              "when it's difficult to turn design mode on and off."),
          [this] { SetDesignSwitch("PreventRuntimeDesign", true); });
    plain("preventdesignoff", String("Allows live design mode if prevent design was turned on."),
          [this] { SetDesignSwitch("PreventRuntimeDesign", false); });
    plain("designaid", String("Shows Design Aid, our live design assistant with pixel zoom and other tools."),
          [this] { ShowDesignAid(); });
    withLine("bug", String("Opens Jira Create Bug Page"), &Manager::OpenIssuePage);
    plain("scriptconsole",
          String("In plugins that have a scripting engine, this shows a console for interacting with and "
                 "debugging it."),
          [this] { m_delegate->ShowScriptConsole(); });
    plain("savelayout", String("Saves the layout file tree"), [this] { SaveLayouts(); });
    withLine("set", String("Set a value, e.g., `set dsp.processor.param 3`"), &Manager::SetValueCommand);
    withLine("get", String("Gets a value, e.g., `get dsp.processor.param`"), &Manager::GetValueCommand);
}

// The line is a by-value copy that lives for the whole call, which keeps the view taken of it
// valid while actions run.
void Manager::Execute(String line)
{
    const std::string_view text = line.View();
    // Without a blank, find gives npos and substr takes the whole line. A leading blank gives an
    // empty word: " help" misses the command "help" and goes on to the value tree, where the
    // tokenizer skips the blank.
    const String first(std::string(text.substr(0, text.find(' '))));
    if (auto found = m_commands.find(first); found != m_commands.end()) {
        found->second.action(line);
        return;
    }
    // The rest of the line is tokenized only after the table has missed. A quoting error, an empty
    // line or a missing canvas skips the tree and leaves the line to the delegate.
    const auto tokens = TokenizeLine(text);
    UI::Canvas* canvas = CanvasOf(m_delegate);
    if (tokens && !tokens->empty() && canvas) {
        const Controller::KVCAny value = canvas->LookupKeyPath(tokens->front().View());
        // Actions without parameters run only when the path stands alone. With further words on
        // the line they are passed over, so the arguments are not silently lost.
        if (tokens->size() == 1) {
            if (auto* action = Find<std::function<void()>>(value); action && *action) {
                (*action)();
                return;
            }
            // A mutation is called with an empty argument array, and its result is ignored.
            if (const RKVCLite::Mutation* mutation = RKVCLite::GetMutation(value)) {
                (void)(*mutation)(array_ref<char>());
                return;
            }
        }
        using TextAction = std::function<void(array_ref<std::string>)>;
        // Takes any number of words after the path, also none: a path alone calls the action with
        // an empty list. For "a.b x y" the list is x, y, with quotes and escapes already resolved.
        if (auto* action = Find<TextAction>(value); action && *action) {
            std::vector<std::string> rest;
            for (std::size_t i = 1; i < tokens->size(); ++i)
                rest.push_back((*tokens)[i].StdString());
            (*action)(array_ref<std::string>(rest));
            return;
        }
    }
    // Also reached when the path leads to a value that is not one of the callable kinds above.
    // Only "get" and "set" read or write plain values.
    m_delegate->HandleUnrecognisedLine(line);
}

// Without a frame the box is shown with a null owner window.
void Manager::ShowMessage(const String& caption, const String& text, int icon)
{
    UI::Frame* frame = m_delegate ? m_delegate->GetFrame() : nullptr;
    UI::Native::ShowMessageBox(frame ? frame->GetHostWindowHandle() : nullptr, caption, text,
                               UI::Native::ApplicationModal, static_cast<UI::Native::MessageBoxIcon>(icon));
}

void Manager::PerfCommand(const String& line)
{
    UI::Frame* frame = m_delegate->GetFrame();
    // The qualified name is needed: inside this member, a plain PerfCommand would name the member
    // itself and not the free function of the namespace.
    ConsoleCommand::PerfCommand(frame ? frame->GetHostWindowHandle() : nullptr,
                                m_delegate->GetProfilerRegistry(), line);
}

// The list is shown only for the bare word in any case. "help perf" looks up "perf", the text from
// index 5 on. "help " with a trailing blank asks for an empty name and gets the reply that it is
// not a command.
void Manager::ShowHelp(const String& line)
{
    if (LowerAscii(line.View()) == String("help")) {
        std::string list = "Type \"help <command>\" for more information on a command:\n";
        for (const auto& [name, entry] : m_commands)
            list += name.StdString() + "\n";
        ShowMessage(String("Console Commands List"), String(list));
        return;
    }
    const String asked = ArgumentText(line, 4);
    // The rest of the line is used as the key unchanged, so a second blank before the name or one
    // after it makes the lookup fail.
    const auto found = m_commands.find(asked);
    if (found == m_commands.end()) {
        ShowMessage(String("Console Command Help"), String("\"%1\" is not a console command.").Arg(asked),
                    UI::Native::Exclamation);
        return;
    }
    ShowMessage(String("Console Command Help for \"%1\"").Arg(asked), found->second.help);
}

void Manager::ShowMessageLater(const String& caption, const String& text)
{
    // The first message wins until it has been taken for showing. The timer is tested too, because
    // a message with an empty caption and text would otherwise not count as pending.
    if (!m_pendingTitle.IsEmpty() || !m_pendingText.IsEmpty() || m_messageTimer)
        return;
    m_pendingTitle = caption;
    m_pendingText = text;
    UI::Canvas* canvas = CanvasOf(m_delegate);
    m_messageTimer =
        std::make_unique<UI::SimpleTimer>([this] { ShowPendingMessage(); }, kDeferredMessageMilliseconds,
                                          canvas ? canvas->GetUICodeToken() : nullptr, 0);
}

void Manager::ShowPendingMessage()
{
    // The timer goes first: the box below runs a nested loop that must not tick it again.
    std::unique_ptr<UI::SimpleTimer> ended = std::move(m_messageTimer);
    // The message moves into locals and the members are emptied before the box opens, so
    // ShowMessageLater can accept another message while the user is still reading this one.
    const String title = std::move(m_pendingTitle), text = std::move(m_pendingText);
    m_pendingTitle = String();
    m_pendingText = String();
    // A message lacking either a caption or a text is dropped here without a box.
    if (!title.IsEmpty() && !text.IsEmpty())
        ShowMessage(title, text);
}

// ---- get and set ---------------------------------------------------------------------------

void Manager::GetValueCommand(const String& line)
{
    // Exactly one token must follow "get". A path that contains blanks has to be quoted or
    // escaped.
    const auto tokens = TokenizeLine(ArgumentText(line, 3).View());
    if (!tokens || tokens->size() != 1) {
        ShowMessage(
            String("Command Syntax Error"),
            String(fmt::format("Expected something like `get dsp.processor.param`, got `{}`", line.View())));
        return;
    }
    const String& path = tokens->front();
    UI::Canvas* canvas = CanvasOf(m_delegate);
    // Without a canvas the value stays empty, no kind below matches, and the reply is the invalid
    // path message.
    const Controller::KVCAny value = canvas ? canvas->LookupKeyPath(path.View()) : Controller::KVCAny();
    std::optional<std::string> text;
    // Later kinds win, as a parameter is also a reporter of its type. The parameters that "set"
    // writes count even where the tree holds them by their own type.
    if (auto* b = Find<Controller::ValueReporter<bool>>(value))
        text = b->GetValue() ? "true" : "false";
    else if (auto* bp = Find<Controller::BoolParam>(value))
        text = bp->GetValue() ? "true" : "false";
    // The f format prints six decimals, so 0.5 is shown as 0.500000.
    if (auto* f = Find<Controller::ValueReporter<float>>(value))
        text = fmt::format("{:f}", static_cast<double>(f->GetValue()));
    else if (auto* fp = Find<Controller::FloatParam>(value))
        text = fmt::format("{:f}", static_cast<double>(fp->GetValue()));
    // An enumeration is reported by the name of its value. The unsigned case below is skipped for
    // it, since a value that also answers as an unsigned reporter would have its name replaced by
    // a number.
    auto* enumeration = Find<Controller::EnumParam>(value);
    if (enumeration)
        text = enumeration->GetValueName(enumeration->GetValue()).StdString();
    if (auto* u = Find<Controller::ValueReporter<unsigned int>>(value); u && !enumeration)
        text = std::to_string(u->GetValue());
    if (auto* s = Find<Controller::ValueReporter<String>>(value))
        text = s->GetValue().StdString();
    else if (auto* sp = Find<Controller::Param<String>>(value))
        text = sp->GetValue().StdString();
    if (text)
        ShowMessage(String("Get Value"), String(fmt::format("`{}` is `{}`", path.View(), *text)));
    else
        ShowMessage(String("Invalid Path Error"),
                    String(fmt::format("I couldn't find a value to get at path `{}`", path.View())));
}

// The parameter's type decides how the text is read. Each case returns after setting the value or
// explaining why it could not, so the invalid path message is reached only when no settable
// parameter was found.
void Manager::SetValueCommand(const String& line)
{
    const auto tokens = TokenizeLine(ArgumentText(line, 3).View());
    if (!tokens || tokens->size() != 2) {
        ShowMessage(String("Command Syntax Error"),
                    String(fmt::format("Expected something like `set dsp.processor.param 3`, got `{}`",
                                       line.View())));
        return;
    }
    const String& path = (*tokens)[0];
    const String& valueText = (*tokens)[1];
    // The lowered copy serves only to compare boolean words and enumeration names. Messages and
    // string parameters use the text as it was typed.
    const String lower = LowerAscii(valueText.View());
    UI::Canvas* canvas = CanvasOf(m_delegate);
    const Controller::KVCAny value = canvas ? canvas->LookupKeyPath(path.View()) : Controller::KVCAny();
    // For a path that was found but given a value it cannot take, as opposed to the invalid path
    // message at the end.
    const auto invalid = [this](const std::string& text) {
        ShowMessage(String("Invalid Value Error"), String(text));
    };

    // Compares with the lowered text, so "YES" and "True" are accepted as well. Any other word
    // leaves the parameter unchanged.
    if (auto* b = Find<Controller::BoolParam>(value)) {
        if (lower == String("true") || lower == String("1") || lower == String("yes"))
            b->SetValue(true);
        else if (lower == String("false") || lower == String("0") || lower == String("no"))
            b->SetValue(false);
        else
            invalid(
                fmt::format("{} requires a true or false value, buid I don't know whether `{}` is true or "
                            "false.  Try something like `true` or `false`.",
                            path.View(), valueText.View()));
        return;
    }
    if (auto* f = Find<Controller::FloatParam>(value)) {
        // Through the user's decimal separator to '.'; a value that is not finite is refused.
        const auto number = valueText.IsEmpty() ? XqCore::Private::checked_value<double>()
                                                : String::PrepareNumberText(valueText).ToDouble();
        if (number.valid && std::isfinite(number.value))
            f->SetValue(static_cast<float>(number.value));
        else
            invalid(fmt::format("{} requires a numeric value, but don't understand `{}` as a number.  Try "
                                "something like `3.3` or `8`.",
                                path.View(), valueText.View()));
        return;
    }
    // Enumerations are set by name, not by number. The names are collected first because a failed
    // match lists them all in the reply.
    if (auto* e = Find<Controller::EnumParam>(value)) {
        const auto range = e->GetValueRange();
        std::vector<std::string> names;
        // The break at range.max comes before the increment. If max were the largest unsigned
        // value, v would wrap to 0 and the condition would stay true for ever.
        for (unsigned v = range.min; !range.IsEmpty() && v <= range.max; ++v) {
            names.push_back(e->GetValueName(v).StdString());
            if (v == range.max)
                break;
        }
        // The index in names is the distance from range.min: with a minimum of 2, a match at index
        // 1 sets 3. If two values share a name, the lower one is chosen.
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (LowerAscii(names[k]) == lower) {
                e->SetValue(range.min + static_cast<unsigned>(k));
                return;
            }
        }
        std::string listed;
        for (const auto& name : names)
            listed += (listed.empty() ? "`" : ", `") + name + "`";
        invalid(fmt::format("`{}` isn't an allowed value for `{}`. Possible values are {}", valueText.View(),
                            path.View(), listed));
        return;
    }
    // Text parameters take the token as it is, after quotes and escapes are resolved. A value with
    // blanks must be quoted, or the count of tokens is wrong and the syntax message appears.
    if (auto* s = Find<Controller::Param<String>>(value)) {
        s->SetValue(valueText);
        return;
    }
    ShowMessage(String("Invalid Path Error"),
                String(fmt::format("I couldn't find a value to set at path `{}`", path.View())));
}

// ---- switches and tools --------------------------------------------------------------------

void Manager::Crash()
{
    std::raise(SIGSEGV);
    std::abort(); // only reached where the signal is ignored
}

void Manager::Abort()
{
    std::abort();
}

void Manager::CopyVersion()
{
    UI::Frame* frame = m_delegate->GetFrame();
    Util::SetClipboardText(frame ? frame->GetHostWindowHandle() : nullptr, m_delegate->GetVersionText());
}

// The switch is stored first and the canvas is asked to reload afterwards. Without a canvas the
// setting is still written.
void Manager::SetDesignSwitch(const char* valueName, bool value)
{
    XqCore::Private::ConfigFileImpl(String("SOFTWARE/Korvane")).SetBool(String(valueName), value);
    if (UI::Canvas* canvas = CanvasOf(m_delegate))
        canvas->ReloadDesignSwitches();
}

void Manager::ShowDesignAid()
{
    if (UI::Canvas* canvas = CanvasOf(m_delegate))
        canvas->SetDesignAidVisible(true);
}

// Lines of another shape or with unknown words are ignored without a reply.
void Manager::VirErurCommand(const String& line)
{
    const std::vector<String> words = line.Simplified().Split(' ');
    if (words.empty() || !EqualsIgnoringCase(words[0], "virerur"))
        return;
    if (words.size() == 2) {
        const String mode = LowerAscii(words[1].View());
        // The position in this array is the mode number passed to the frame: "virerur caps" sets 1
        // and "virerur on" sets 3. Reordering the words would change their meaning.
        const char* const modes[] = {"off", "caps", "cursor", "on"};
        for (int i = 0; i < 4; ++i)
            if (mode == String(modes[i]))
                UI::Frame::SetRedrawFlashMode(i);
    } else if (words.size() == 3 && EqualsIgnoringCase(words[1], "textonly")) {
        if (words[2] == String("0"))
            UI::Frame::SetRedrawFlashTextOnly(false);
        else if (words[2] == String("1"))
            UI::Frame::SetRedrawFlashTextOnly(true);
    }
}

// Checks the shape of the line and leaves the work to the delegate. The flag carries information
// only for "verbose", as on or off; the other two requests pass true.
void Manager::PresetCommand(const String& line)
{
    const std::vector<String> words = line.Simplified().Split(' ');
    if (words.empty() || !EqualsIgnoringCase(words[0], "preset"))
        return;
    if (words.size() == 2) {
        if (EqualsIgnoringCase(words[1], "status"))
            m_delegate->HandlePresetRequest(ConsoleCommandPresetMessage::Status, true);
        else if (EqualsIgnoringCase(words[1], "saveall"))
            m_delegate->HandlePresetRequest(ConsoleCommandPresetMessage::SaveAll, true);
    } else if (words.size() == 3 && EqualsIgnoringCase(words[1], "verbose")) {
        if (EqualsIgnoringCase(words[2], "on"))
            m_delegate->HandlePresetRequest(ConsoleCommandPresetMessage::Verbose, true);
        else if (EqualsIgnoringCase(words[2], "off"))
            m_delegate->HandlePresetRequest(ConsoleCommandPresetMessage::Verbose, false);
    }
}

void Manager::SaveLayouts()
{
    UI::Frame* frame = m_delegate->GetFrame();
    if (!frame)
        return;
    // Window::SaveLayout refuses keys that would leave the layout folder.
    const std::vector<UI::Window*> windows = frame->GetTopLevelWindows();
    // Null entries and windows without a layout key are skipped. The result of each save is
    // ignored, so one that is refused does not keep the remaining windows from being saved.
    for (UI::Window* window : windows)
        if (window && !window->GetLayoutKey().IsEmpty())
            (void)window->SaveLayout(false);
}

String Manager::MakeIssuePageAddress(const String& line)
{
    String endpoint = XqCore::Private::ConfigFileImpl(String(kDeveloperKey))
                          .GetString(String(kIssueTrackerValue), String());
    // The scheme is compared in lower case, and only the two web schemes pass. Any other
    // configured text gives an empty address, which OpenIssuePage takes as nothing to open.
    const String scheme = LowerAscii(Util::GetURLScheme(endpoint).View());
    if (endpoint.IsEmpty() || (scheme != String("https") && scheme != String("http")))
        return String();
    Delegate::BugReportFields fields;
    fields[String("os")] = String("linux");
    fields[String("environment")] = m_delegate->GetVersionText();
    // For "bug knob sticks" the summary is "knob sticks"; for "bug" alone the field is present but
    // empty.
    fields[String("summary")] = ArgumentText(line, 3);
    // Called after the built-in fields are set, so the owner can replace them as well as add its
    // own.
    m_delegate->AddBugReportFields(fields);
    std::string address = endpoint.StdString();
    // Trailing slashes are removed so that exactly one stands before the page name, however the
    // setting was written.
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    address += "/postbug?";
    bool first = true;
    // The fields come out in the map's key order, not in the order they were added, so the same
    // fields give the same address.
    for (const auto& [key, value] : fields) {
        if (!first)
            address += '&';
        first = false;
        // Key and value are encoded separately before they are joined, because '=' and '&' act as
        // separators in the finished address.
        address += Util::PercentEncode(key, String("+")).StdString() + "=" +
                   Util::PercentEncode(value, String("+")).StdString();
    }
    return String(address);
}

void Manager::OpenIssuePage(const String& line)
{
    // With no usable issue tracker configured the command does nothing and shows no message.
    const String address = MakeIssuePageAddress(line);
    if (!address.IsEmpty())
        (void)Util::OpenURLOrFile(address);
}

} // namespace ConsoleCommand
