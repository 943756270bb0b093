#pragma once

#include "dsp/blocks/PolygonBag.h"

// One sweep over the closed argument loops and the bag's loops; fills `result` only after a complete
// sweep. False on any inconsistency.
bool SweepPolygonOperands(SetOperands operands, PolygonBag::SetOp op, PolygonBag& result);
