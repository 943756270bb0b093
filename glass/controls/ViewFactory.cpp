#include "glass/controls/ViewFactory.h"

#include "canvas/core/WindowFactory.h"
#include "glass/controls/Button.h"
#include "glass/controls/ImageView.h"
#include "glass/controls/Knob.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/PopUpButton.h"
#include "glass/controls/ScrubText.h"
#include "glass/controls/Slider.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/Pane.h"
#include "glass/core/ViewDesignInterface.h"

namespace Glass {

ViewFactory::ViewFactory(UI::WindowFactory* windowFactory) : m_windowFactory(windowFactory)
{
    Register<Button>("Glass::Button");
    Register<LayoutContainer>("Glass::LayoutContainer");
    Register<Knob>("Glass::Knob");
    Register<Pane>("Glass::Pane");
    Register<PopUpButton>("Glass::PopUpButton");
    Register<ScrubText>("Glass::ScrubText");
    Register<ImageView>("Glass::ImageView");
    Register<Label>("Glass::Label");
    Register<Slider>("Glass::Slider");
}

bool ViewFactory::RegisterMaker(std::string_view name, MakeView make, const std::type_info& type)
{
    // The creator holds its own copy of the maker, so nothing refers back to this object.
    UI::WindowFactory::Creator creator =
        [make](UI::Frame*, Vuzizi::DesignInterface* parent,
               const XqCore::Private::String& element) -> Vuzizi::DesignInterface* {
        // Glass views live only inside Glass views; under a canvas window nothing is made.
        auto* glassParent = dynamic_cast<ViewDesignInterface*>(parent);
        if (!glassParent || !glassParent->GetView())
            return nullptr;
        std::shared_ptr<View> view = make();
        view->SetIdentifier(element.StdString());
        glassParent->GetView()->AddChild(view);
        return view->GetBackingView()->GetDesignInterface();
    };
    const std::string key(name);
    const bool accepted =
        m_windowFactory->RegisterImpl(XqCore::Private::String(key), std::move(creator), type);
    if (accepted)
        m_registered.emplace(key, std::move(make));
    return accepted;
}

} // namespace Glass
