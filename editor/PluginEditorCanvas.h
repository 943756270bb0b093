#pragma once

#include "PluginCore/Context/ContextSubsystems.h"

namespace UI {

class Canvas;

// The plug-in editor's canvas as the instance's context prepares it: the standard fonts, the
// product's palette and window classes, the long hover-help delay, and the context's values
// published into the canvas's key-value tree while an editor is open. UI thread.
class PluginEditorCanvas : public Context::EditorCanvas {
public:
    using String = XqCore::Private::String;

    explicit PluginEditorCanvas(Canvas& canvas) : m_canvas(canvas) {}

    // Options 0 the installed families, 1 the archive's font files.
    void RegisterStandardFonts(int options) override;
    // The standard font's other fields, with this family and size.
    void SetFont(int number, const String& family, float size) override;
    void InstallProductPalette() override;
    // The canvas knows one longer delay than its default: asked for 1500 ms or more, it takes it.
    void SetHoverHelpDelay(int milliseconds) override;
    void RegisterWindowClasses() override;
    void AddValue(const String& key, const Controller::KVCAny& value) override;
    void RemoveValue(const String& key) override;

    // The standard system set with the larger headings of ids 6 and 7 (15 and 18).
    void SetUpFonts();
    // What the context does to a new canvas, for an instance without a context.
    void Prepare();

private:
    Canvas& m_canvas;
};

// Makes contexts reach their editor canvases through PluginEditorCanvas. Once, at start-up.
void InstallPluginEditorCanvas();

} // namespace UI
