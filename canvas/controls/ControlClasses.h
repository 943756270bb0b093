#pragma once

namespace UI {

class WindowFactory;

// Registers the controls of this library that layout files make by class name; names already
// registered are kept.
void RegisterControlClasses(WindowFactory& factory);

} // namespace UI
