/*
 * Keeps a pop-up in step with the context's connection list and turns a pick into a selection on
 * the context. Install subscribes to the list and runs the first rebuild itself; each rebuild
 * freezes the list in a shared snapshot and gives the pop-up a controller made over it. The index
 * picked and the index displayed both refer to that snapshot, so a later list cannot shift them
 * but brings a new controller. The callbacks hold the footer weakly and the context by plain
 * pointer, so the context must outlive them.
 */
#include "editor/main/PluginSelectorController.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "editor/main/PluginFooterView.h"
#include "glass/controls/PopUpButton.h"
#include "glass/core/HasProperties.h"

#include <utility>

namespace Glass {

using XqCore::Private::String;

std::optional<int> PluginSelectorController::IndexOf(const std::vector<Context::ConnectionSelection>& entries,
                                                     const String& id)
{
    // Tested before the search, so an entry that itself has an empty id is not reported as
    // selected.
    if (id.IsEmpty())
        return std::nullopt;
    // The first match wins: with ids "a", "b", "b", looking for "b" gives 1 and looking for "c"
    // gives none.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == id)
            return static_cast<int>(i);
    return std::nullopt;
}

CustomPopUpButtonController PluginSelectorController::MakeController(const std::shared_ptr<PluginFooterView>& footer,
                                                                     Snapshot snapshot,
                                                                     Context::PlumblineContextBase& context)
{
    CustomPopUpButtonController controller;
    // Items keep the snapshot's order, so item i of the pop-up is entry i; selectIndex and IndexOf
    // rely on this.
    for (const Context::ConnectionSelection& entry : *snapshot)
        controller.items.push_back(entry.name.StdString());
    // The footer owns the pop-up that receives this controller, so a strong pointer here would
    // close an ownership cycle.
    const std::weak_ptr<PluginFooterView> weakFooter = footer;
    Context::PlumblineContextBase* ctx = &context;
    controller.selectIndex = [weakFooter, snapshot, ctx](int index) {
        // The pop-up lists exactly the snapshot, but a stale or foreign index must not reach past it.
        if (index < 0 || static_cast<std::size_t>(index) >= snapshot->size())
            return;
        const Context::ConnectionSelection& entry = (*snapshot)[static_cast<std::size_t>(index)];
        const String id = entry.id;
        const String mothership = entry.mothershipId;
        // The selection has to be applied first, because updateBypassButton reads the connection
        // back from the context.
        ctx->ApplySelection(id, mothership);
        if (const std::shared_ptr<PluginFooterView> owner = weakFooter.lock()) {
            owner->updateBypassButton();
            // An entry with an empty id stands for no connection, so choosing it hides the gain,
            // spectrum and equalizer controls.
            owner->setEQControlsVisible(!id.IsEmpty());
        }
    };
    // Every id found refreshes the bypass binding: the selection it stands for may be a new equalizer.
    auto indexOf = [weakFooter, snapshot](const String& id) {
        const std::optional<int> index = IndexOf(*snapshot, id);
        if (index)
            if (const std::shared_ptr<PluginFooterView> owner = weakFooter.lock())
                owner->updateBypassButton();
        return index;
    };
    using IndexReporter = ::Controller::ValueReporter_detail::AppliedFunctionValueReporter<decltype(indexOf), String>;
    // Translates the context's selected id into an item index through indexOf, so a selection made
    // elsewhere also reaches the pop-up. An id that is not listed gives no index.
    controller.selectedIndex = std::make_shared<IndexReporter>(std::move(indexOf), &context.GetSelectedEQ());
    controller.placeholder = "None";
    return controller;
}

void PluginSelectorController::rebuild(const std::weak_ptr<PluginFooterView>& footer,
                                       const std::weak_ptr<PopUpButton>& selector,
                                       Context::PlumblineContextBase& context,
                                       std::vector<Context::ConnectionSelection> list)
{
    const std::shared_ptr<PluginFooterView> owner = footer.lock();
    if (!owner)
        return;
    // The list is moved behind a pointer to const: both callbacks share this one copy, and it
    // cannot change under an index.
    auto snapshot = std::make_shared<const std::vector<Context::ConnectionSelection>>(std::move(list));
    CustomPopUpButtonController controller = MakeController(owner, std::move(snapshot), context);
    // The button may be gone while the footer lives; the visibility below is still brought up to
    // date then.
    if (const std::shared_ptr<PopUpButton> button = selector.lock())
        (void)SetProperty<PopUpButtonProperties::Controller>(
            *button, std::optional<PopUpButtonController>(PopUpButtonController(std::move(controller))));
    owner->setEQControlsVisible(context.GetConnectionInfo().mode != 0);
}

void PluginSelectorController::Install(PluginFooterView& footer, std::weak_ptr<PopUpButton> selector,
                                       Context::PlumblineContextBase& context)
{
    const std::weak_ptr<PluginFooterView> weakFooter =
        std::static_pointer_cast<PluginFooterView>(footer.shared_from_this());
    Context::PlumblineContextBase* ctx = &context;
    // Each notice rebuilds from the list's value at that moment.
    auto handler = [weakFooter, selector, ctx](std::vector<Context::ConnectionSelection> list) {
        rebuild(weakFooter, selector, *ctx, std::move(list));
    };
    ::Controller::ValueReporter_detail::hookUpValueReportersTrackable(footer, handler, &context.GetConnectionList());
    // The hook-up above serves later changes; this call builds the pop-up from the list as it
    // stands now.
    handler(context.GetConnectionList().GetValue());
}

} // namespace Glass
