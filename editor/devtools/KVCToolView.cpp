/*
 * Builds the window of the value-tree tool and wires its two halves together. The canvas serves as
 * the root of the key-value tree: the provider lists that tree for the browser on the left, and
 * the delegate looks pressed leaves up in it and hands what it finds to the debug editor on the
 * right. The browser gets the provider as a plain pointer, while the delegate owns it, so the
 * provider lives as long as the delegate does.
 */
#include "editor/devtools/KVCToolView.h"
#include "editor/devtools/detail/Placeholder.h"

#include "canvas/core/Canvas.h"
#include "editor/devtools/HierarchyBrowser.h"
#include "editor/devtools/KVCHierarchyProvider.h"
#include "editor/devtools/KVCSelectionDelegate.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"

#include <utility>

namespace GlassAudio {

namespace {

// Pinned to the pane's edges: the left or the right half.
void PlaceHalf(Glass::View& view, bool left)
{
    Glass::Flex& flex = view.GetFlex();
    flex.SetPosition(Glass::FlexEdge::Top, 0.0f);
    // The right edge is inset by half the parent's width: in a pane 600 wide the left half spans 0
    // to 300 and the other branch gives 300 to 600.
    if (left) {
        flex.SetPosition(Glass::FlexEdge::Left, 0.0f);
        flex.SetPositionPercent(Glass::FlexEdge::Right, 50.0f);
    } else {
        flex.SetPositionPercent(Glass::FlexEdge::Left, 50.0f);
        flex.SetPosition(Glass::FlexEdge::Right, 0.0f);
    }
    flex.SetPosition(Glass::FlexEdge::Bottom, 0.0f);
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
}

} // namespace

std::shared_ptr<Glass::Window> MakeKVCToolView(const Glass::Geometry::RectType<float>& frame,
                                               std::shared_ptr<UI::Canvas> canvas,
                                               std::shared_ptr<XqCore::Private::ConfigFileImpl> configuration,
                                               ToolWindowOwner owner,
                                               const std::vector<EditorViewCreator>& extraEditorCreators)
{
    Glass::Window::Options options;
    options.style.borderless = false;
    options.style.toolWindow = true;
    options.style.resizable = true;
    options.style.minimizeBox = true;
    options.style.maximizeBox = true;
    options.style.layered = false;
    options.style.topmost = false;
    options.parent = std::move(owner);
    options.smoothAnimationMode = UI::Native::SmoothAnimationMode::None;
    options.serializationMode = Glass::WindowSerializationMode::Place;
    // Taken before the canvas is moved into the window, which leaves the shared pointer empty. The
    // provider and the delegate both keep this plain pointer.
    Controller::KeyValueCoding* root = canvas.get();
    auto window = std::make_shared<Glass::Window>(frame, std::move(canvas), std::move(configuration), options);

    auto pane = Glass::View::Make<Glass::Pane>(Detail::kPlaceholder);
    auto editor = Glass::View::Make<DebugEditor>(Detail::kPlaceholder);
    PlaceHalf(*editor, false);
    for (const EditorViewCreator& creator : extraEditorCreators)
        editor->AddEditorViewCreator(creator);
    pane->AddChild(editor);

    auto provider = std::make_unique<KVCHierarchyProvider>(root);
    auto browser = Glass::View::Make<HierarchyBrowser>(Detail::kPlaceholder);
    PlaceHalf(*browser, true);
    (void)Glass::SetProperty<HierarchyBrowserProperties::HierarchyProvider>(*browser, provider.get());
    // The provider moves into the delegate only after the browser has been given its address;
    // moving the unique pointer leaves the object where it is, so the browser's pointer stays
    // good.
    auto delegate = std::make_shared<KVCSelectionDelegate>(root, editor, std::move(provider));
    (void)Glass::SetProperty<HierarchyBrowserProperties::SelectionDelegate>(
        *browser, std::shared_ptr<HierarchySelectionDelegate>(std::move(delegate)));
    pane->AddChild(browser);

    window->SetRootView(pane);
    return window;
}

} // namespace GlassAudio
