#pragma once

#include "PluginCore/Context/ConnectionSelection.h"

#include <memory>
#include <optional>
#include <vector>

namespace Context {
class PlumblineContextBase;
}

// The footer's plug-in selector: for every value of the context's connection list it gives the
// pop-up a new list of the entries' names whose selection follows the context's selected
// connection, applies the user's choice to the context, and shows or hides the footer's
// equalizer-dependent controls. UI thread only.
namespace Glass {

class PluginFooterView;
class PopUpButton;
struct CustomPopUpButtonController;

class PluginSelectorController {
public:
    using Snapshot = std::shared_ptr<const std::vector<Context::ConnectionSelection>>;

    // Rebuilds the pop-up from the list now and on every later change, while the footer lives.
    static void Install(PluginFooterView& footer, std::weak_ptr<PopUpButton> selector,
                        Context::PlumblineContextBase& context);

    // The pop-up's controller over one list value.
    static CustomPopUpButtonController MakeController(const std::shared_ptr<PluginFooterView>& footer, Snapshot snapshot,
                                                      Context::PlumblineContextBase& context);

    // The item of the first entry with that id; none for an empty id or one not listed.
    static std::optional<int> IndexOf(const std::vector<Context::ConnectionSelection>& entries,
                                      const XqCore::Private::String& id);

private:
    static void rebuild(const std::weak_ptr<PluginFooterView>& footer, const std::weak_ptr<PopUpButton>& selector,
                        Context::PlumblineContextBase& context, std::vector<Context::ConnectionSelection> list);
};

} // namespace Glass
