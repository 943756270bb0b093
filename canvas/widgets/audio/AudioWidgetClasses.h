#pragma once

namespace UI {

class WindowFactory;

// Registers the audio widgets that layout files make by class name: "PixmapKnob",
// "FilmStripAnimationLoop", "Hyperlink" and "Marigal Divider"; names already registered are kept.
void RegisterAudioWidgetClasses(WindowFactory& factory);
// Into the process-wide standard classes that every canvas's factory starts from; once is
// enough. Runs when this library is loaded. UI thread, before the first canvas.
void InstallAudioWidgets();

} // namespace UI
