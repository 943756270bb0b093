#pragma once

namespace UI {

class StandardControlCreators;
class WindowFactory;

// Registers the controls of this library that layout files make by class name: "Box",
// "MultiText", "MouseOverPixmapButton", "LabeledMouseOverPixmapButton", "TaskListBox", "PushButton"
// and "SimpleComboBox"; names already registered are kept.
void RegisterControlClasses(WindowFactory& factory);
// The combo box and its list as every canvas makes them by default.
void InstallComboBoxCreators(StandardControlCreators& creators);
// Into the process-wide standard classes that every canvas's factory starts from; once is
// enough. Runs when this library is loaded. UI thread, before the first canvas.
void InstallStandardControls();

} // namespace UI
