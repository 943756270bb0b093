#pragma once

#include "glass/draw/Typeface.h"

// The fonts the product's views start with, built once while the library loads and never changed:
// views copy them into their properties, so changing a view's font leaves these as they are.
// Naming a font file only records its resource path; nothing is opened until text is drawn.
namespace Glass::Typefaces {

// The value-hierarchy browser's defaults.
extern const Typeface& kHierarchyBrowserHeaderFont;                 // sans-serif 10
extern const Typeface& kHierarchyBrowserCurrentDirectoryHeaderFont; // the same, bold
extern const Typeface& kHierarchyMenuFont;                          // sans-serif 12
extern const Typeface& kHierarchyMenuFontItalic;                    // the same, italic

// The analytics opt-in dialog: its title, its body and the label of its link.
extern const Typeface& kAnalyticsOptInTitleFont; // Roboto Medium 14
extern const Typeface& kAnalyticsOptInBodyFont;  // Roboto Regular 14
extern const Typeface& kAnalyticsOptInLinkFont;  // Roboto Regular 12

// The band meter's text.
extern const Typeface& kMeterFont; // Arial 11

// The EQ display: the font of its node labels, its ruler's default (a copy of it) and the value of
// its "Frequency Label Font".
extern const Typeface& kEQDisplayFont;               // the default font at 12
extern const Typeface& kEQDisplayRulerFont;          // the default font at 12
extern const Typeface& kEQDisplayFrequencyLabelFont; // the default font at 10

// The equalizer view's "Ruler Font" and the band heads-up display's readouts and labels.
extern const Typeface& kEQViewRulerFont; // Arial 11
extern const Typeface& kHUDFont;         // Roboto Regular 12

inline constexpr const char* kRobotoRegularResource = "UI/fonts/Roboto-Regular.ttf";
inline constexpr const char* kRobotoMediumResource = "UI/fonts/Roboto-Medium.ttf";

} // namespace Glass::Typefaces
