#pragma once

namespace UI {

class StandardControlCreators;
class WindowFactory;

// The widgets' classes that layout files name: "Text" (an empty label), "Line", "ListBox",
// "PixmapButton", "SimpleBannerBG" and "OnOffButton", every option unset, and "SimpleCheckBox",
// "SimpleEdit" and "RadioButton" (with an empty text).
void RegisterStandardWidgetClasses(WindowFactory& factory);
// The plain look of the standard controls: the simple scroll bar, check box, splitter and focus
// indicator.
void InstallStandardControlCreators(StandardControlCreators& creators);
// Into the process-wide defaults that every canvas copies when it is made; once is enough,
// again changes nothing. Runs when this library is loaded; the product's start-up may call it
// first. UI thread, before the first canvas.
void InstallStandardWidgets();

} // namespace UI
