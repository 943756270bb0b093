#pragma once

#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "editor/rodedo/EQNodeViewDelegate.h"
#include "glass/style/Color.h"

#include <functional>
#include <memory>
#include <optional>

namespace UI {
class EqualizerViewDelegate;
}

// The node-view delegate of one control set of the EQ display: the EQ widgets' delegate with the
// display's look on every node it hands out (band colour, small body, no number, dynamic arrows,
// band solo where the equalizer has it) and every node the user adds reported to the display's
// delegate. UI thread only.
class EqualizerNodeViewDelegate : public Rodedo::EQNodeViewDelegate {
public:
    using BandColorFunction = std::function<Glass::Color(int band)>;

    static constexpr float kNodeSize = 12.0f;

    EqualizerNodeViewDelegate(std::shared_ptr<Rodedo::EQController> equalizer,
                              std::shared_ptr<UI::EqualizerViewDelegate> displayDelegate,
                              Controller::BandSoloControllers bandSolo, bool bandSoloSupported,
                              BandColorFunction bandColor, std::optional<Glass::Color> selectedTextColor);
    ~EqualizerNodeViewDelegate() override;

    // The base's node, restyled on every fetch.
    std::shared_ptr<Glass::Node> GetNode(Glass::NodeView& view, unsigned index) override;
    void NodeWasAdded(Rodedo::EQNode& node) override;

    // The display's fade (1 = full strength), kept by every node fetched or added from now on.
    void SetFade(float factor) { m_fade = factor; }
    // The node's colours at the current fade.
    void ApplyColors(Rodedo::EQNode& node) const;

private:
    void restyle(Rodedo::EQNode& node) const;

    std::shared_ptr<Rodedo::EQController> m_equalizer;
    std::shared_ptr<UI::EqualizerViewDelegate> m_displayDelegate;
    Controller::BandSoloControllers m_bandSolo;
    bool m_bandSoloSupported;
    BandColorFunction m_bandColor;
    std::optional<Glass::Color> m_selectedTextColor;
    float m_fade = 1.0f;
};
