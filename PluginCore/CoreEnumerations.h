#pragma once

#include "XqBase/common/Enum.h"

// Named enumerations of the plug-in context, the instance links and the task views.
XQ_ENUM(BusKind, int, Main, Aux);
XQ_ENUM(GainUnit, int, GAIN_DB);
XQ_ENUM(InstanceNameSource, int, DEFAULT_NAME, TRACK_ASSISTANT_NAME, DAW_TRACK_NAME, USER_SET_NAME);
XQ_ENUM(DataMuxConnectionState, int, DISCONNECTED, CONNECTED);
XQ_ENUM(TaskProgress, int, FUTURE, WORKING, DONE);
