#include "editor/CanvasServices.h"

#include "editor/PluginEditorCanvas.h"
#include "editor/ValueTreeTool.h"
#include "editor/VFFocusIndicator.h"

#include "PluginCore/Plugin/PluginFactory.h"

#include "canvas/controls/ControlClasses.h"
#include "canvas/design/Design.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "canvas/native/ModalWindowTracker.h"
#include "canvas/native/PlatformMessageLoop.h"
#include "canvas/native/ToolTipHostWindow.h"
#include "canvas/widgets/StandardWidgets.h"
#include "canvas/widgets/audio/AudioWidgetClasses.h"
#include "editor/devtools/HierarchyBrowser.h"
#include "glass/draw/Font.h"
#include "glass/plot/PlotPropertyTypes.h"

namespace UI {

void InstallCanvasServices()
{
    static const bool installed = [] {
        Native::PlatformMessageLoop::Install();
        Native::ModalWindowTracker::Install();
        Native::ToolTipHostWindow::Install();
        LayoutFileLoader::Install();
        Design::Install();
        DesignAid::Install();
        InstallStandardWidgets();
        InstallStandardControls();
        InstallAudioWidgets();
        // Registered here rather than by load-time initialisers, which a static library drops
        // when nothing references them.
        Glass::RegisterPlotPropertyTypes();
        // The canvases' standard fonts draw through the Glass text path.
        Vuzizi::Font::InstallAsCanvasFonts();
        InstallPluginEditorCanvas();
        InstallValueTreeTool();
        GlassAudio::RegisterDevToolsPropertyTypes();
        // The plug-in's canvases draw keyboard focus with the product's own marks.
        XqPluginCore::PluginFactory::SetCanvasThemeHook([](Canvas& canvas) { InstallVFFocusIndicator(canvas); });
        return true;
    }();
    (void)installed;
}

} // namespace UI
