#pragma once

#include "XqBase/common/Enum.h"

#include <cstdint>

// The equalizer's band shapes, shared by the EQ element and the equalizer screens, with the
// names of their one name table. Pure: any thread; no allocation.
XQ_ENUM_CLASS(BandShape, std::int32_t, Bell, Proportional_Q, Vintage_Bell, Band_Shelf, Analog_Low_Shelf,
              Resonant_Low_Shelf, Vintage_Low_Shelf, Analog_High_Shelf, Resonant_High_Shelf, Vintage_High_Shelf,
              Flat_Lowpass, Resonant_Lowpass, Flat_Highpass, Resonant_Highpass, Baxandall_Bass,
              Baxandall_Treble, Brickwall_Lowpass, Brickwall_Highpass, Surgical_Bell, Surgical_Low_Shelf,
              Surgical_High_Shelf, Surgical_Lowpass, Surgical_Highpass);
