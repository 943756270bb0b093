#pragma once

// The running maxima live with the other running statistics of the building blocks.
#include "dsp/blocks/RunningMax.h"
