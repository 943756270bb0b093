#include "editor/PluginEditorCanvas.h"

#include "canvas/core/Canvas.h"
#include "canvas/meters/MeterWindowClasses.h"
#include "editor/screens/BramblecapPalette.h"
#include "editor/screens/BramblecapWindowClasses.h"
#include "glass/controls/ViewFactory.h"

#include <memory>

namespace UI {

void PluginEditorCanvas::RegisterStandardFonts(int options)
{
    m_canvas.SetupDefaultFonts(static_cast<FontSet>(options));
}

void PluginEditorCanvas::SetFont(int number, const String& family, float size)
{
    FontDescription description = StandardFontDescription(FontSet::System, number);
    description.faceName = family;
    description.size = size;
    m_canvas.SetFont(number, m_canvas.MakeFont(description));
}

void PluginEditorCanvas::InstallProductPalette()
{
    // The family's windows take their colours from the palette as they are made.
    m_canvas.SetPalette(std::make_unique<PlumblinePalette>());
}

void PluginEditorCanvas::SetHoverHelpDelay(int milliseconds)
{
    if (milliseconds >= 1500)
        m_canvas.UseLongToolTipDelay();
}

void PluginEditorCanvas::RegisterWindowClasses()
{
    Bramblecap::RegisterWindowClasses(m_canvas.GetWindowFactory());
    RegisterMeterWindowClasses(m_canvas.GetWindowFactory());
    // The window factory keeps what the Glass factory registers; the object itself can go.
    Glass::ViewFactory glassViews(&m_canvas.GetWindowFactory());
}

void PluginEditorCanvas::AddValue(const String& key, const Controller::KVCAny& value)
{
    m_canvas.AddChild(key.StdString(), value);
}

void PluginEditorCanvas::RemoveValue(const String& key)
{
    m_canvas.RemoveChild(key);
}

void PluginEditorCanvas::SetUpFonts()
{
    RegisterStandardFonts(0);
    SetFont(DEFAULTFONT_EVEN_LARGER, String("Arial"), 15.0f);
    SetFont(DEFAULTFONT_HUGE, String("Arial"), 18.0f);
}

void PluginEditorCanvas::Prepare()
{
    SetUpFonts();
    InstallProductPalette();
    SetHoverHelpDelay(1500);
    RegisterWindowClasses();
}

void InstallPluginEditorCanvas()
{
    Context::ContextSubsystems subsystems = Context::GetContextSubsystems();
    // The face is only a view of the canvas: one, re-aimed at each request, serves every caller.
    subsystems.editorCanvas = [](Canvas* canvas) -> Context::EditorCanvas* {
        if (!canvas)
            return nullptr;
        // Never destroyed: instances that a host ends from an exit handler still reach it.
        static auto* const face = new std::unique_ptr<PluginEditorCanvas>;
        *face = std::make_unique<PluginEditorCanvas>(*canvas);
        return face->get();
    };
    Context::InstallContextSubsystems(std::move(subsystems));
}

} // namespace UI
