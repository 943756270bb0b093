#pragma once

#include <optional>
#include <string>

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace Referencing {

// What the open-file dialog shows; the lists are newline-separated, names and patterns paired by
// position.
struct OpenFileDialogOptions {
    std::string initialFolder;
    std::string filterNames;
    std::string filterPatterns;
    std::string defaultExtensions;
    std::string title;
};

// The editor's dialogs and settings as the reference code uses them. The UI framework supplies
// the real ones over its canvas; tests answer with paths.
// Threads: the UI thread only. The dialogs block until the user closes them.
class ReferenceDialogs {
public:
    virtual ~ReferenceDialogs() = default;

    // The canvas's settings store; null when it has none.
    virtual XqCore::Private::ConfigFileImpl* GetSettings() = 0;
    // Disables the canvas's enabled host windows; EndModal enables again the ones it disabled.
    virtual void BeginModal() = 0;
    virtual void EndModal() = 0;
    // The chosen file; empty when the user cancelled or the dialog failed.
    virtual std::string ShowOpenFileDialog(const OpenFileDialogOptions& options) = 0;
    // The chosen folder; nothing when the user cancelled.
    virtual std::optional<std::string> ShowFolderDialog(const std::string& startFolder,
                                                        const std::string& title) = 0;
};

// Holds the canvas's windows disabled for as long as it lives, on every path out of a dialog.
class ModalDialogScope {
public:
    explicit ModalDialogScope(ReferenceDialogs& dialogs) : m_dialogs(dialogs) { m_dialogs.BeginModal(); }
    ~ModalDialogScope() { m_dialogs.EndModal(); }
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;

private:
    ReferenceDialogs& m_dialogs;
};

// The settings key of the folder the reference dialogs start in.
inline constexpr const char* kLastReferenceDirectoryKey = "Referencing.LastReferenceDirectory";

// The folder dialog with the canvas's windows disabled, starting in the remembered folder (which
// it does not change); nothing when the user cancelled.
std::optional<std::string> ChooseReferenceFolder(ReferenceDialogs& dialogs, const std::string& title);

} // namespace Referencing
