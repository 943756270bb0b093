#pragma once

#include "canvas/core/Window.h"

#include <vector>

namespace Vuzizi {
class DesignInterface;
}

namespace UI {

class ComboBox;
class DesignAid;
class ExampleWindowItem;
class ScrollView;
class SimpleEdit;
class SimplePushButton;
class Text;

// The design-mode tool that adds windows to a running editor: it lists every class of the
// canvas's window factory (a combo box and a list of live examples, both in the factory's order),
// takes a name, and on "Create" arms the live design of the edited frame to place a window of the
// chosen class on the next click there. The one selected window, if any, becomes the parent. It
// only reads the design aid's selection and never makes the window itself. Classes registered
// after construction are not listed. UI thread only.
class WindowMaker : public Window {
public:
    // Becomes the root window of `frame`, the frame of the tool's own host window, and opens that
    // host window without showing it.
    WindowMaker(Frame* frame, DesignAid* designAid);
    ~WindowMaker() override;

    void OnResized() override;

private:
    void onDesignSelectionChanged();
    void onCreateClicked();
    void onPlacementFinished();
    void onNameEdited();
    void onWindowRemoved(Window* window);
    void onExampleItemClicked(ExampleWindowItem* item);
    void onTypeSelected();
    void updateExampleSelection();
    void setFocusOrder();
    void openHostWindow();

    DesignAid* designAid;
    Text* parentText = nullptr;
    ComboBox* typeComboBox = nullptr;
    SimpleEdit* nameEdit = nullptr;
    SimplePushButton* createButton = nullptr;
    Vuzizi::DesignInterface* parentInterface = nullptr;
    ScrollView* scrollView = nullptr;
    std::vector<ExampleWindowItem*> exampleItems;
    String selectedClassName;
};

} // namespace UI
