#pragma once

// The whole VST 3 interface set of the module.
#include "platform/vst3/Vst3Base.h"
#include "platform/vst3/Vst3Controller.h"
#include "platform/vst3/Vst3Extensions.h"
#include "platform/vst3/Vst3Processing.h"
#include "platform/vst3/Vst3Types.h"
