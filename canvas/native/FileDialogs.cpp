/*
 * Shows file and folder dialogs by asking the desktop portal first and then the programs zenity
 * and kdialog. The public functions pack their arguments into a DialogRequest, RunDialog hands it
 * to one chooser after another until one answers, and the DialogAnswer is turned back into paths.
 * An empty optional from a chooser means that it could not be asked, while a cancelled dialog is
 * an answer and ends the search. The calling thread waits throughout, and a pump callback keeps
 * its events moving.
 */
#include "canvas/native/FileDialogs.h"

#include "canvas/native/ThreadWindowsDisabler.h"
#include "platform/portal/FileChooserPortal.h"
#include "platform/shell/Process.h"

#include <string>

namespace UI::Native {

using XqCore::Private::String;

namespace {

// Longest default name handed over, in characters.
constexpr std::size_t kMaxDefaultNameCharacters = 1023;
// Limits how many paths one multiple selection adds to the caller's list.
constexpr std::size_t kMaxSelectedFiles = 100000;
// In bytes: 8 shifted left by 20 is 8388608, or 8 MiB.
constexpr std::size_t kMaxProgramOutput = 8u << 20;

enum class DialogKind { Open, Save, Folder };

// What the user is to be asked, in a form that suits the portal and both programs. An
// initialFilter of -1 means that there are no filters, and multiple is heeded by the program
// dialogs only for Open.
struct DialogRequest {
    DialogKind kind = DialogKind::Open;
    std::string folder;  // absolute and normalised, without a trailing '/'; empty for none
    std::string defaultName;
    std::vector<FileDialogFilter> filters;
    int initialFilter = -1;
    std::string title;
    NativeWindow owner = nullptr;
    bool multiple = false;
};

// What a chooser gave back. A cancelled dialog has accepted false, and chosenFilter stays -1
// unless the chooser reports a filter.
struct DialogAnswer {
    bool accepted = false;
    std::vector<std::string> paths;
    int chosenFilter = -1;
};

// Removes the first line from the text and returns it without its newline. "a\nb" gives "a" and
// leaves "b"; "a\n" gives "a" and leaves nothing, so a final newline adds no empty line for
// callers that loop until the text is empty.
std::string TakeLine(std::string& text)
{
    const std::size_t end = text.find('\n');
    std::string line = text.substr(0, end);
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
    return line;
}

// Splits at semicolons, trims blanks and tabs, and drops empty pieces: "*.png; *.jpg;" gives
// "*.png" and "*.jpg".
std::vector<std::string> SplitPatterns(const String& patterns)
{
    std::vector<std::string> out;
    std::string rest = patterns.StdString();
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string one = rest.substr(0, end);
        rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
        const std::size_t first = one.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        out.push_back(one.substr(first, one.find_last_not_of(" \t") - first + 1));
    }
    return out;
}

// Cuts UTF-8 text only at the start of a character, so that no sequence is split. With a limit of
// 2, "aéb" is cut before the "b" at byte 3, because "é" takes two bytes but counts once.
std::string CutToCharacters(const std::string& text, std::size_t characters)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted.
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u)
            continue;
        if (count == characters)
            return text.substr(0, i);
        ++count;
    }
    return text;
}

std::string FolderText(const FolderPath& folder)
{
    return folder.IsEmpty() ? std::string() : folder.GetStringWithSlash().StdString();
}

// Where the dialog starts: the folder and the name in it.
std::string StartPath(const DialogRequest& request)
{
    // Without a folder the bare name is all there is to start from, and it may be empty.
    if (request.folder.empty())
        return request.defaultName;
    std::string start = request.folder;
    // The root already ends in a slash; adding one would give "//name". For "/home/u" and "a.txt"
    // the result is "/home/u/a.txt", and for a folder dialog it is "/home/u/".
    if (start != "/")
        start.push_back('/');
    if (request.kind != DialogKind::Folder)
        start.append(request.defaultName);
    return start;
}

// Reads one path per line, which is why both argument builders ask for newline-separated output
// when several files may be chosen.
std::vector<std::string> SplitOutput(const std::string& output)
{
    std::vector<std::string> paths;
    std::string rest = output;
    while (!rest.empty())
        if (std::string line = TakeLine(rest); !line.empty())
            paths.push_back(std::move(line));
    return paths;
}

// Translates the request for the portal and runs it. An empty result means that the portal did not
// answer and a program should be tried; a cancel comes back as an answer that is not accepted.
std::optional<DialogAnswer> AskPortal(const DialogRequest& request, const std::function<void()>& pump)
{
    XqPlatform::Portal::FileChooserRequest question;
    question.kind = request.kind == DialogKind::Open   ? XqPlatform::Portal::FileChooserKind::Open
                    : request.kind == DialogKind::Save ? XqPlatform::Portal::FileChooserKind::Save
                                                       : XqPlatform::Portal::FileChooserKind::Folder;
    // Without platform support the question goes out with no parent window.
    if (PlatformSupportFactoryImpl* platform = GetPlatformSupport())
        question.parentWindow = platform->GetPortalWindowHandle(request.owner);
    question.title = request.title;
    question.currentFolder = request.folder;
    question.currentName = request.defaultName;
    question.multiple = request.multiple;
    for (const FileDialogFilter& f : request.filters)
        question.filters.push_back({f.description.StdString(), SplitPatterns(f.patterns)});
    question.currentFilter = request.initialFilter;
    const XqPlatform::Portal::FileChooserAnswer reply = XqPlatform::Portal::RunFileChooser(question, pump);
    if (!reply.answered)
        return std::nullopt;
    return DialogAnswer{reply.accepted, reply.paths, reply.chosenFilter};
}

// Builds the argument vector for zenity. The initial filter is not passed on, since only the
// filter list itself is given as options.
std::vector<std::string> ZenityArguments(const DialogRequest& request)
{
    // Values are joined to their options, so that none can be read as an option of its own.
    std::vector<std::string> args{"--file-selection", std::string("--title=").append(request.title)};
    if (request.kind == DialogKind::Save)
        args.push_back("--save");
    if (request.kind == DialogKind::Folder)
        args.push_back("--directory");
    if (request.multiple && request.kind == DialogKind::Open) {
        args.push_back("--multiple");
        // zenity separates paths with "|" by default, and SplitOutput expects lines.
        args.push_back("--separator=\n");
    }
    if (const std::string start = StartPath(request); !start.empty())
        args.push_back(std::string("--filename=").append(start));
    if (request.kind != DialogKind::Folder)
        for (const FileDialogFilter& f : request.filters) {
            // Gives a value such as "Images | *.png *.jpg", with the description before the bar.
            std::string line = "--file-filter=";
            line.append(f.description.StdString()).append(" |");
            for (const std::string& p : SplitPatterns(f.patterns))
                line.append(" ").append(p);
            args.push_back(line);
        }
    return args;
}

// Builds the argument vector for kdialog, which takes the start path and the filters by position
// after the options.
std::vector<std::string> KdialogArguments(const DialogRequest& request)
{
    std::string start = StartPath(request);
    // The start path has a fixed place before the filters, so it is filled with the current
    // directory when nothing is known.
    if (start.empty())
        start.push_back('.');
    std::vector<std::string> args{std::string("--title=").append(request.title)};
    if (request.kind == DialogKind::Folder) {
        args.push_back("--getexistingdirectory");
        // Everything after "--" is a value, whatever it starts with.
        args.insert(args.end(), {"--", start});
        return args;
    }
    args.push_back(request.kind == DialogKind::Save ? "--getsavefilename" : "--getopenfilename");
    if (request.multiple && request.kind == DialogKind::Open)
        args.insert(args.end(), {"--multiple", "--separate-output"});
    // One filter per line with the patterns first, the reverse of zenity's order: "*.png
    // *.jpg|Images". With no filters the text stays empty but is still passed.
    std::string filters;
    for (const FileDialogFilter& f : request.filters) {
        if (!filters.empty())
            filters.push_back('\n');
        bool first = true;
        for (const std::string& p : SplitPatterns(f.patterns)) {
            if (!first)
                filters.push_back(' ');
            filters.append(p);
            first = false;
        }
        filters.push_back('|');
        filters.append(f.description.StdString());
    }
    args.insert(args.end(), {"--", start, filters});
    return args;
}

// Runs a dialog program and reads the chosen paths from its output. An empty result means only
// that the program did not start, so RunDialog goes on to the next one.
std::optional<DialogAnswer> AskProgram(const std::string& program, const std::vector<std::string>& arguments,
                                       const std::function<void()>& pump)
{
    const XqPlatform::ProgramOutput run = XqPlatform::RunProgram(program, arguments, kMaxProgramOutput, pump);
    if (!run.started)
        return std::nullopt;
    DialogAnswer answer;
    // A non-zero exit code counts as a cancel: the output is ignored, the answer is not accepted,
    // and no second dialog opens after it.
    if (run.exitCode == 0)
        answer.paths = SplitOutput(run.output);
    answer.accepted = !answer.paths.empty();
    return answer;
}

// Tries the choosers in order and returns the first answer. The disabler is a local of the whole
// function, so windows stay blocked across the attempts and are released on each return path.
DialogAnswer RunDialog(const DialogRequest& request)
{
    // The owner goes too: a dialog of another program does not block it.
    const ThreadWindowsDisabler disabler(nullptr);
    // Handed to the portal and the programs alike, so that the thread's windows can handle events
    // during the wait.
    const auto pump = [] {
        if (PlatformSupportFactoryImpl* platform = GetPlatformSupport())
            platform->DispatchPendingEvents();
    };
    if (auto answer = AskPortal(request, pump))
        return *answer;
    if (auto answer = AskProgram("zenity", ZenityArguments(request), pump))
        return *answer;
    if (auto answer = AskProgram("kdialog", KdialogArguments(request), pump))
        return *answer;
    return {};
}

DialogRequest MakeRequest(DialogKind kind, const FolderPath& folder, const String& defaultName,
                          const String& descriptions, const String& patterns, int initialFilter, const String& title,
                          NativeWindow owner)
{
    DialogRequest request;
    request.kind = kind;
    request.folder = FolderText(folder);
    request.defaultName = CutToCharacters(defaultName.StdString(), kMaxDefaultNameCharacters);
    request.filters = ParseFileDialogFilters(descriptions, patterns);
    // The descriptions decide whether there are filters: with an empty description text the index
    // becomes -1, even if patterns were given.
    request.initialFilter = request.filters.empty() ? -1 : initialFilter;
    request.title = title.StdString();
    request.owner = owner;
    return request;
}

// Checks the list as well as the flag, because front() on an empty list is undefined.
FilePath FirstPath(const DialogAnswer& answer)
{
    return answer.accepted && !answer.paths.empty() ? FilePath(String(answer.paths.front())) : FilePath();
}

} // namespace

std::vector<FileDialogFilter> ParseFileDialogFilters(const String& descriptions, const String& patterns)
{
    std::vector<FileDialogFilter> filters;
    std::string names = descriptions.StdString();
    std::string globs = patterns.StdString();
    // An empty line in the middle still makes a filter, so positions match the caller's filter
    // indices: "A\n\nB" gives three filters, with "B" at index 2.
    while (!names.empty()) {
        std::string name = TakeLine(names);
        std::string pattern = TakeLine(globs);
        filters.push_back({String(name), String(pattern)});
    }
    return filters;
}

// Only the last extension goes: "archive.tar.gz" becomes "archive.tar", while ".profile" and names
// without a dot come back unchanged.
String StripFileNameExtension(const String& name)
{
    const std::string& text = name.StdString();
    const std::size_t dot = text.rfind('.');
    return dot != std::string::npos && dot > 0 ? String(text.substr(0, dot)) : name;
}

FilePath ShowSaveFileDialog(const FolderPath& initialFolder, const String& defaultFileName,
                            const String& filterDescriptions, const String& filterPatterns, const void*,
                            const String& title, NativeWindow owner)
{
    return FirstPath(RunDialog(MakeRequest(DialogKind::Save, initialFolder, defaultFileName, filterDescriptions,
                                           filterPatterns, 0, title, owner)));
}

FilePath ShowOpenFileDialog(const FolderPath& initialFolder, const String& defaultFileName,
                            const String& filterDescriptions, const String& filterPatterns, const void*,
                            std::optional<int>, std::optional<int>, const String&, const String& title,
                            NativeWindow owner)
{
    return FirstPath(RunDialog(MakeRequest(DialogKind::Open, initialFolder, defaultFileName, filterDescriptions,
                                           filterPatterns, 0, title, owner)));
}

FilePath ShowOpenFileDialogWithOptions(OpenFileDialogOptions& options)
{
    DialogRequest request =
        MakeRequest(DialogKind::Open, options.initialFolder, options.defaultFileName, options.filterDescriptions,
                    options.filterPatterns, options.initialFilterIndex, options.title, options.owner);
    // The presence of the list is what asks for multiple selection.
    request.multiple = options.selectedFiles != nullptr;
    // Written before the dialog runs, so the caller has a defined value after a cancel too; it is
    // -1 when there are no filters.
    if (options.selectedFilterIndex)
        *options.selectedFilterIndex = request.initialFilter;
    const DialogAnswer answer = RunDialog(request);
    if (!options.selectedFiles)
        return FirstPath(answer);
    if (answer.accepted) {
        // Cleared only once the user has accepted, so a cancel keeps the earlier contents.
        options.selectedFiles->clear();
        for (const std::string& path : answer.paths) {
            if (options.selectedFiles->size() >= kMaxSelectedFiles)
                break;
            options.selectedFiles->push_back(FilePath(String(path)));
        }
    }
    return {};
}

FilePath ShowSaveFileDialogWithOptions(SaveFileDialogOptions& options)
{
    const String name = options.stripExtension ? StripFileNameExtension(options.defaultFileName)
                                               : options.defaultFileName;
    const DialogRequest request = MakeRequest(DialogKind::Save, options.initialFolder, name, options.filterDescriptions,
                                              options.filterPatterns, options.initialFilterIndex, options.title,
                                              options.owner);
    // Sets the starting value, which stays if the dialog is cancelled or the chooser names no
    // filter.
    if (options.selectedFilterIndex)
        *options.selectedFilterIndex = request.initialFilter;
    const DialogAnswer answer = RunDialog(request);
    // Only a chooser that reports its filter changes the index.
    if (answer.accepted && options.selectedFilterIndex && answer.chosenFilter >= 0)
        *options.selectedFilterIndex = answer.chosenFilter;
    return FirstPath(answer);
}

// Passes no name and no filters, so the dialog starts from the folder alone.
FolderPath ShowFolderDialog(const FolderPath& initialFolder, const String& title, NativeWindow owner)
{
    const DialogAnswer answer =
        RunDialog(MakeRequest(DialogKind::Folder, initialFolder, String(), String(), String(), 0, title, owner));
    return answer.accepted && !answer.paths.empty() ? FolderPath(String(answer.paths.front())) : FolderPath();
}

} // namespace UI::Native
