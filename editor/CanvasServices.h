#pragma once

namespace UI {

// The canvas framework's process-wide services that the product's windows rely on: the nested
// message loop, modal-window tracking, tool-tip host windows, layout files, live design mode
// (off unless its settings switch is on) with each canvas's design aid, the standard window classes
// and those of the controls and the audio widgets (knobs, film strips, hyperlinks), the default
// control factories, and the Glass property types with the views' enumerations,
// the Glass text path for the canvases' standard fonts, the contexts' face of the editor canvas and
// the plug-in factory's canvas theme (the product's focus indicator). Call before the first canvas
// exists (the core's start-up, XqPluginCore::StartCoreSubsystems, does); calling again changes
// nothing. Any one thread at a time, before any canvas exists.
void InstallCanvasServices();

} // namespace UI
