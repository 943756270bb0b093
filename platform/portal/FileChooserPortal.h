#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace XqPlatform::Portal {

struct FileChooserFilter {
    std::string name;
    // Glob patterns such as "*.wav".
    std::vector<std::string> patterns;
};

enum class FileChooserKind { Open, Save, Folder };

// One question to the desktop's file chooser.
struct FileChooserRequest {
    FileChooserKind kind = FileChooserKind::Open;
    // The window the chooser belongs to, as the portal names windows ("x11:1a00003"); empty for none.
    std::string parentWindow;
    std::string title;
    // Absolute; empty lets the chooser decide.
    std::string currentFolder;
    // Save: the name offered.
    std::string currentName;
    bool multiple = false;
    std::vector<FileChooserFilter> filters;
    // Index into filters of the one selected first; -1 for none.
    int currentFilter = -1;
};

struct FileChooserAnswer {
    // False when no session bus or no file chooser answered: another way should be tried.
    bool answered = false;
    // The user confirmed; false for cancel and for a failed dialog.
    bool accepted = false;
    // Local paths of the chosen files or folder; addresses that are not local files are dropped.
    std::vector<std::string> paths;
    // Index into the request's filters of the filter in use at the end; -1 when not reported.
    int chosenFilter = -1;
};

// Asks org.freedesktop.portal.Desktop's FileChooser on the session bus (DBUS_SESSION_BUS_ADDRESS,
// else $XDG_RUNTIME_DIR/bus; no bus is ever started) and waits for the user's answer, calling
// `whileWaiting` (when set) about every 50 ms. The calling thread blocks; allocates.
FileChooserAnswer RunFileChooser(const FileChooserRequest& request, const std::function<void()>& whileWaiting = {});

// The local path of a "file://" address (host empty, "localhost" or `hostName` when given, percent
// escapes decoded); empty for anything else.
std::string PathFromFileUri(const std::string& uri, std::string_view hostName = {});

} // namespace XqPlatform::Portal
