#pragma once

#include "XqBase/common/Enum.h"

#include <string_view>

// The plug-in's execution channels, in declaration order.
XQ_ENUM(ExecutionChannel, int, Processing = 0, UI = 1);

// Name table "Processing,UI,"; a value outside the enumeration has an empty name.
inline std::string_view ExecutionChannelName(ExecutionChannel channel) noexcept
{
    const char* name = XqCore::EnumName(channel);
    return name ? std::string_view(name) : std::string_view();
}
