#pragma once

#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/FolderPath.h"
#include "XqBase/common/String.h"
#include "canvas/native/PlatformSupport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace UI::Native {

// Folders offered in a combo box of the caller's dialog template; the dialog drops folders that
// have gone. The templates and hooks these records name are a Windows facility: no Linux dialog
// reads them, and no caller of this system sets them.
struct RecentFoldersList {
    std::shared_ptr<std::vector<XqCore::Private::String>> folders;
    int controlId = 0;
};
using FileDialogHook = void*;

struct OpenFileDialogOptions {
    FolderPath initialFolder;
    XqCore::Private::String defaultFileName;
    // One description, and one ";"-separated pattern list, per line.
    XqCore::Private::String filterDescriptions;
    XqCore::Private::String filterPatterns;
    int initialFilterIndex = 0;
    // For the caller; the dialog does not read them.
    XqCore::Private::String acceptedExtensions;
    XqCore::Private::String title;
    NativeWindow owner = nullptr;
    int* selectedFilterIndex = nullptr;
    // Set: several files may be chosen and arrive here.
    std::vector<FilePath>* selectedFiles = nullptr;
    RecentFoldersList* recentFolders = nullptr;
    FileDialogHook hook = nullptr;
    std::intptr_t hookData = 0;
    const char* templateName = nullptr;
    bool includeNotifications = false;
};

struct SaveFileDialogOptions {
    FolderPath initialFolder;
    XqCore::Private::String defaultFileName;
    XqCore::Private::String filterDescriptions;
    XqCore::Private::String filterPatterns;
    XqCore::Private::String fileNameLabel;
    bool setLabel = false;
    int initialFilterIndex = 0;
    int* selectedFilterIndex = nullptr;
    XqCore::Private::String title;
    NativeWindow owner = nullptr;
    // Offer the default name without its extension.
    bool stripExtension = false;
    RecentFoldersList* recentFolders = nullptr;
    FileDialogHook hook = nullptr;
    std::intptr_t hookData = 0;
    const char* templateName = nullptr;
    bool includeNotifications = false;
};

struct FileDialogFilter {
    XqCore::Private::String description;
    // ";"-separated, as given.
    XqCore::Private::String patterns;
    bool operator==(const FileDialogFilter&) const = default;
};

// The filters of the description and pattern lines, paired by line; descriptions lead, so an
// exhausted pattern text gives empty patterns and extra pattern lines are ignored.
std::vector<FileDialogFilter> ParseFileDialogFilters(const XqCore::Private::String& descriptions,
                                                     const XqCore::Private::String& patterns);
// The name before its last "." when that dot is not the first character.
XqCore::Private::String StripFileNameExtension(const XqCore::Private::String& name);

// Modal dialogs: the desktop portal's file chooser when one answers on the session bus, else a
// dialog program (zenity, then kdialog) started with an argument vector; with neither the answer
// is empty. Every window of the thread takes no input meanwhile, the owner included (a dialog
// program cannot block it), and the windows keep painting. Cancel and failure give an empty path.
// UI thread; block until the dialog closes.
FilePath ShowSaveFileDialog(const FolderPath& initialFolder, const XqCore::Private::String& defaultFileName,
                            const XqCore::Private::String& filterDescriptions,
                            const XqCore::Private::String& filterPatterns, const void* unused,
                            const XqCore::Private::String& title, NativeWindow owner);
FilePath ShowOpenFileDialog(const FolderPath& initialFolder, const XqCore::Private::String& defaultFileName,
                            const XqCore::Private::String& filterDescriptions,
                            const XqCore::Private::String& filterPatterns, const void* unused,
                            std::optional<int> unusedA, std::optional<int> unusedB,
                            const XqCore::Private::String& extensions, const XqCore::Private::String& title,
                            NativeWindow owner);
// Single selection: the chosen file. Multiple selection: the files go to the options' list (left
// alone on cancel) and the result is empty.
FilePath ShowOpenFileDialogWithOptions(OpenFileDialogOptions& options);
FilePath ShowSaveFileDialogWithOptions(SaveFileDialogOptions& options);
FolderPath ShowFolderDialog(const FolderPath& initialFolder, const XqCore::Private::String& title,
                            NativeWindow owner);

} // namespace UI::Native
