#pragma once

namespace UI {

class WindowFactory;

// The widgets' classes that layout files name: "Text" (an empty label, every option unset).
void RegisterStandardWidgetClasses(WindowFactory& factory);
// Into the process-wide defaults that every canvas copies when it is made; once is enough,
// again changes nothing. Runs when this library is loaded; the product's start-up may call it
// first. UI thread, before the first canvas.
void InstallStandardWidgets();

} // namespace UI
