#pragma once

#include "glass/core/View.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The in-place editable name of a selected custom target: light text over its row button, cut
// with an ellipsis when long, edited on a dark field as wide as the label; a committed text goes
// to `rename` (which must not be empty). UI thread only.
namespace RodedoUI::TargetList {

std::shared_ptr<Glass::View> makeRenamableLabel(std::string_view text, std::function<void(std::string)> rename,
                                                float fontSize);

} // namespace RodedoUI::TargetList
