#pragma once

namespace UI {

class WindowFactory;

// Makes the meter windows that layout files create by class name ("LevelIndicator"). UI thread.
void RegisterMeterWindowClasses(WindowFactory& factory);

} // namespace UI
