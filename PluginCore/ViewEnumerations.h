#pragma once

#include "XqBase/common/Enum.h"
#include "dsp/eq/EQViewGrid.h"

// Named enumerations of the views (rulers, curves, spectra, equalizer display, keys), read by
// property editors, style sheets and value trees.
namespace Glass {
XQ_ENUM(RulerViewOrientation, int, Bottom, Top, Left, Right);
XQ_ENUM(RulerViewUnitMode, int, PerLabel, Axis);
XQ_ENUM(RulerViewBackgroundMode, int, None, Solid, Gradient);
XQ_ENUM(RulerViewAxisUnitPlacement, int, Beginning, End);
XQ_ENUM(KeyModifier, int, CAPS_LOCK, COMMAND, CONTROL, FUNCTION, OPTION, SHIFT);
XQ_ENUM(CurveViewFillDirection, int, Above, Below, Both);
XQ_ENUM(CurveViewGradientMode, int, Off, Mask, Proportional);
XQ_ENUM(SpectrumViewSpectraType, int, PreAndPost, Difference);
XQ_ENUM(DifferenceCurveViewType, int, HideCurve, ShowCurve);
} // namespace Glass

namespace UI {
XQ_ENUM(OverlappingDiffCalculation, int, Max, Min, Mean);
} // namespace UI

XQ_ENUM(SpectrumFillMode, int, FillBelowLine, FillToZero);
XQ_ENUM(PeakSelectionMode, int, First, Loudest);
XQ_ENUM(SpectrumLabelEdge, int, Top, Bottom);
XQ_ENUM(SpectrumFillGradientMode, int, GradientColors, GradientPoints);
XQ_ENUM(ViewEdge, int, Top, Bottom, Left, Right);

// The filter-shape menu offers the first sixteen band shapes, Bell to Baxandall_Treble.
XQ_ENUM(EQShapeMenuShape, int, Bell, Proportional_Q, Vintage_Bell, Band_Shelf, Analog_Low_Shelf,
        Resonant_Low_Shelf, Vintage_Low_Shelf, Analog_High_Shelf, Resonant_High_Shelf, Vintage_High_Shelf,
        Flat_Lowpass, Resonant_Lowpass, Flat_Highpass, Resonant_Highpass, Baxandall_Bass, Baxandall_Treble);
XQ_ENUM(PhaseHandling, int, UsePhase, IgnorePhase);
XQ_ENUM(EQViewVisibility, int, Show, Hide);
XQ_ENUM(EQNodeClickAction, int, BandSolo, SetToDefault);
// EQNodeArrowState is the engines' own (dsp/eq/EQViewGrid.h): one enumeration of that name.
XQ_ENUM(HUDEdge, int, Bottom, Left, Right, Top);
