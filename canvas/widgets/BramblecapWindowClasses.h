#pragma once

namespace UI {

class WindowFactory;

namespace Bramblecap {
// The product family's window classes that layout files name: "XYPad" and "MouseCaptureWindow".
// Names already registered are left as they are. UI thread.
void RegisterWindowClasses(WindowFactory& factory);
} // namespace Bramblecap

} // namespace UI
