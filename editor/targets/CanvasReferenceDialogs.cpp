/*
 * Serves the reference code's requests for dialogs and settings by forwarding them to one canvas.
 * Strings are converted to the framework's types on the way in and back to native path strings on
 * the way out. The modal state is a stack of frame disablers, so frames stay disabled until the
 * outermost pair ends.
 */
#include "editor/targets/CanvasReferenceDialogs.h"

#include "canvas/core/Canvas.h"
#include "canvas/native/CanvasFramesDisabler.h"
#include "canvas/native/FileDialogs.h"

namespace Plumbline {

using XqCore::Private::String;

CanvasReferenceDialogs::CanvasReferenceDialogs(UI::Canvas& canvas) : m_canvas(canvas) {}

CanvasReferenceDialogs::~CanvasReferenceDialogs()
{
    // Undone last first, as the frames were disabled.
    while (!m_modal.empty())
        m_modal.pop_back();
}

XqCore::Private::ConfigFileImpl* CanvasReferenceDialogs::GetSettings()
{
    return m_canvas.GetSettings().get();
}

void CanvasReferenceDialogs::BeginModal()
{
    // Each call adds its own disabler, which works through its lifetime: destroying it is what
    // undoes it.
    m_modal.push_back(std::make_unique<UI::CanvasFramesDisabler>(&m_canvas));
}

void CanvasReferenceDialogs::EndModal()
{
    // An EndModal without a matching BeginModal is ignored, as pop_back on an empty vector is
    // undefined.
    if (!m_modal.empty())
        m_modal.pop_back();
}

std::string CanvasReferenceDialogs::ShowOpenFileDialog(const Referencing::OpenFileDialogOptions& options)
{
    const FilePath chosen = UI::Native::ShowOpenFileDialog(
        FolderPath(String(options.initialFolder)), String(), String(options.filterNames),
        String(options.filterPatterns), nullptr, std::nullopt, std::nullopt, String(options.defaultExtensions),
        String(options.title), UI::Native::GetDialogOwnerWindow(m_canvas));
    // An empty path becomes an empty string here, whereas ShowFolderDialog reports it as nullopt.
    return chosen.IsEmpty() ? std::string() : chosen.ToNativeString().StdString();
}

std::optional<std::string> CanvasReferenceDialogs::ShowFolderDialog(const std::string& startFolder,
                                                                    const std::string& title)
{
    const FolderPath chosen = UI::Native::ShowFolderDialog(FolderPath(String(startFolder)), String(title),
                                                           UI::Native::GetDialogOwnerWindow(m_canvas));
    if (chosen.IsEmpty())
        return std::nullopt;
    return chosen.ToNativeString().StdString();
}

} // namespace Plumbline
