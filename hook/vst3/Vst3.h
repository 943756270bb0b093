#pragma once

// The whole VST 3 interface set of the module.
#include "hook/vst3/Vst3Base.h"
#include "hook/vst3/Vst3Controller.h"
#include "hook/vst3/Vst3Extensions.h"
#include "hook/vst3/Vst3Processing.h"
#include "hook/vst3/Vst3Types.h"
