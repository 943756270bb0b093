#pragma once

#include "XqBase/common/Enum.h"

#include <cstdint>

// The equalizer's value identifiers, shared by the EQ element and the equalizer screens, with
// the names of their one name table. Pure: any thread; no allocation.
XQ_ENUM_CLASS(EQParamID, std::int32_t, BandFrequency, BandGain, BandQ, BandEnable, BandVisible, BandShape,
              BandIsStatic, BandDynamicsMode, BandThreshold, Bypass, GlobalBypass, MaxNumBands, AltSoloActive,
              AltSoloFrequency, AltSoloGain, AltSoloQ, BandSoloEnable, BandSoloBandIndex, BandSoloCutoffLow,
              BandSoloCutoffHigh, SupportedBandShapes, EQMode, IsHybridEQ, BandDisplayQ);
