#pragma once

#include "glass/controls/ImageView.h"
#include "glass/controls/LabelView.h"
#include "glass/core/Pane.h"
#include "glass/draw/Image.h"
#include "glass/style/Color.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A 40-point header bar (an optional icon and a bold title at its left end, an accessory area
// for the owner's controls at its right end) over a bordered body that takes the remaining
// height; header and body together form one rounded rectangle. Built of standard Glass views
// only. UI thread only.
namespace RodedoUI {

class HeaderAndBodyPane : public Glass::Pane {
public:
    HeaderAndBodyPane(MVTag tag, const Rect& frame);
    ~HeaderAndBodyPane() override;

    // The same views on every call.
    std::shared_ptr<Glass::LayoutContainer> GetHeaderAccessoryContainer() const { return m_accessories; }
    std::shared_ptr<Glass::Pane> GetBody() const { return m_body; }

    void SetTitle(std::string_view title);
    // A font file of the archive at `size` points, weight and style normal (the file is bold).
    void SetTitleFont(std::string fontPath, float size);
    // With an image the icon gets a 6-point margin all round; without one neither image nor margin.
    void SetIcon(std::optional<Glass::Image> image);
    void SetHeaderBackground(Glass::ColorOrGradient background);
    void SetBodyBorderColor(Glass::Color colour);

    std::shared_ptr<Glass::Label> GetTitleLabel() const { return m_title; }
    std::shared_ptr<Glass::ImageView> GetIconView() const { return m_icon; }
    std::shared_ptr<Glass::Pane> GetHeaderBar() const { return m_header; }

private:
    std::shared_ptr<Glass::LayoutContainer> m_accessories;
    std::shared_ptr<Glass::Pane> m_body;
    std::shared_ptr<Glass::Label> m_title;
    std::shared_ptr<Glass::ImageView> m_icon;
    std::shared_ptr<Glass::Pane> m_header;
};

} // namespace RodedoUI
