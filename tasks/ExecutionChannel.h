#pragma once

#include <string_view>

// The plug-in's execution channels, in declaration order.
enum class ExecutionChannel : int {
    Processing = 0,
    UI = 1,
};

// Name table "Processing,UI,"; a value outside the enumeration has an empty name.
constexpr std::string_view ExecutionChannelName(ExecutionChannel channel) noexcept
{
    switch (channel) {
    case ExecutionChannel::Processing:
        return "Processing";
    case ExecutionChannel::UI:
        return "UI";
    }
    return {};
}
