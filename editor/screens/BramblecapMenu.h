#pragma once

#include "canvas/core/Menu.h"

#include <array>
#include <memory>

namespace UI {

class Image;

// The family's pop-up menu: the framework menu's items, selection and input with a flat skin of
// its own (one-pixel frame, separators between items, a flat highlight, sub-menu arrows).
// UI thread only.
class BramblecapMenu : public Menu {
public:
    static constexpr const char* kArrowUnselectedPath = "UI/png/MarigalProperMenu_RightArrowUnselected.png";
    static constexpr const char* kArrowSelectedPath = "UI/png/MarigalProperMenu_RightArrowSelected.png";

    BramblecapMenu(Frame* frame, Window* parent, const String& name);
    ~BramblecapMenu() override;

    void Draw(DrawContext& dc) override;

private:
    // 0 for items that are not highlighted, 1 for the highlighted one.
    std::array<std::shared_ptr<Image>, 2> m_arrowImages;
};

} // namespace UI
