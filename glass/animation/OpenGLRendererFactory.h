#pragma once

// Host windows in OpenGL mode get the X11 renderer from now on (UI thread, at start-up; running it
// again changes nothing). Mesa's software rasterizers serve only while the developer setting
// "UI/AllowSoftwareOpenGL" under "SOFTWARE/Korvane" is on.
namespace VeruzorAruzov {

void InstallOpenGLRendererFactory();

} // namespace VeruzorAruzov
