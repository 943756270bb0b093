#pragma once

namespace UI {

class WindowFactory;

// Registers the controls of this library that layout files make by class name: "Box",
// "MultiText", "MouseOverPixmapButton", "LabeledMouseOverPixmapButton", "TaskListBox" and
// "PushButton"; names
// already registered are kept.
void RegisterControlClasses(WindowFactory& factory);
// Into the process-wide standard classes that every canvas's factory starts from; once is
// enough. Runs when this library is loaded. UI thread, before the first canvas.
void InstallStandardControls();

} // namespace UI
