#pragma once

#include "glass/controls/Button.h"
#include "glass/core/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The card that asks whether crash and usage data may be shared. It stores and sends nothing:
// recording the choice is the callers' business. UI thread only.
namespace Glass {

class Window;

// Which of the window's overlays carries the card.
enum class OptInModalHost { Window, NativeWindow };

// Shows the card modally over the window (which must not be empty) on an overlay of RGB 19, 22, 26
// at the given opacity (0 to 1). "Share" and "Don't Share" close it first and then call their
// callback; a press after the window is gone does nothing. Throws the image error when an archive
// image is missing, and then shows nothing.
void ShowAnalyticsOptInDialog(const std::shared_ptr<Window>& window, const std::function<void()>& share,
                              const std::function<void()>& dontShare, float overlayOpacity,
                              OptInModalHost host = OptInModalHost::Window);

// A plain view placed absolutely over all of its parent that centres its flow children.
std::shared_ptr<View> MakeCenteringFillView();

// The address that the card's link opens: the build setting, else the maker's privacy page.
std::string AnalyticsOptInLinkAddress();

namespace Private {
// Tests give the link an address of their own; none goes back to the build setting.
void SetAnalyticsOptInLinkAddressForTesting(std::optional<std::string> address);

std::shared_ptr<View> makeOptInText();
std::shared_ptr<View> makeExternalLinkRow(std::string_view text, std::string_view address);
std::shared_ptr<Button> makeShareButton();
std::shared_ptr<Button> makeDontShareButton();
} // namespace Private

} // namespace Glass
