#pragma once

#include "targets/ReferenceDialogs.h"

#include <memory>
#include <vector>

namespace UI {
class Canvas;
class CanvasFramesDisabler;
} // namespace UI

// The reference code's dialogs over an editor canvas: the platform's open-file and folder
// prompts owned by the canvas's window, the canvas's settings store, and its frames held disabled
// between BeginModal and EndModal (nested pairs allowed). UI thread only; the prompts block.
namespace Plumbline {

class CanvasReferenceDialogs : public Referencing::ReferenceDialogs {
public:
    // The canvas must outlive the object.
    explicit CanvasReferenceDialogs(UI::Canvas& canvas);
    ~CanvasReferenceDialogs() override;

    XqCore::Private::ConfigFileImpl* GetSettings() override;
    void BeginModal() override;
    void EndModal() override;
    std::string ShowOpenFileDialog(const Referencing::OpenFileDialogOptions& options) override;
    std::optional<std::string> ShowFolderDialog(const std::string& startFolder, const std::string& title) override;

private:
    UI::Canvas& m_canvas;
    std::vector<std::unique_ptr<UI::CanvasFramesDisabler>> m_modal;
};

} // namespace Plumbline
