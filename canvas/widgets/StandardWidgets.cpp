/*
 * Makes the standard widgets available in two ways: by class name for layouts, through a
 * WindowFactory, and by role for code that asks for a standard control, through
 * StandardControlCreators. Both sets of lambdas create objects with new and hand back raw
 * pointers. InstallStandardWidgets fills the process-wide defaults of both, and a constant at the
 * end of the file triggers it during static initialisation.
 */
#include "canvas/widgets/StandardWidgets.h"

#include "canvas/core/Bitmap.h"
#include "canvas/core/StandardControlCreators.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/widgets/ImageSliderGroup.h"
#include "canvas/widgets/Line.h"
#include "canvas/widgets/ListBox.h"
#include "canvas/widgets/OnOffButton.h"
#include "canvas/widgets/PixmapButton.h"
#include "canvas/widgets/RadioButton.h"
#include "canvas/widgets/ScrubText.h"
#include "canvas/widgets/SimpleBannerBG.h"
#include "canvas/widgets/SimpleCheckBox.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/SimpleFocusIndicator.h"
#include "canvas/widgets/SimpleScrollBar.h"
#include "canvas/widgets/SimpleSlider.h"
#include "canvas/widgets/SimpleSliderGroup.h"
#include "canvas/widgets/SimpleToolTip.h"
#include "canvas/widgets/Splitter.h"
#include "canvas/widgets/Text.h"

namespace UI {

namespace {

// The horizontal simple slider that layouts name; no other orientation is made.
template <int O> class CanvasSimpleSliderFixedOrientation : public SimpleSlider {
public:
    // Any instantiation other than 0 fails to compile, since the base constructor called below is
    // given no orientation.
    static_assert(O == 0);
    CanvasSimpleSliderFixedOrientation(Frame* frame, Window* parent, const XqCore::Private::String& name)
        : SimpleSlider(frame, parent, name, XqCore::Private::String("SimpleSlider"))
    {
    }
};

// What layouts name with the orientation in the class name.
template <int N> class CanvasSimpleSliderGroupFixedOrientation : public SimpleSliderGroup {
public:
    // N becomes the Orientation value, so 0 is Horizontal and 1 is Vertical, matching the class
    // names registered below. The group starts without a parameter; the cast gives the null
    // pointer its type.
    CanvasSimpleSliderGroupFixedOrientation(Frame* frame, Window* parent, const XqCore::Private::String& name)
        : SimpleSliderGroup(frame, parent, name, XqCore::Private::String("SimpleSliderGroup"), Orientation(N),
                            static_cast<Controller::FloatParam*>(nullptr))
    {
        SetLabelsFollowColor(true);
    }
};
} // namespace

void RegisterStandardWidgetClasses(WindowFactory& factory)
{
    // A layout supplies only frame, parent and name, so the lambda adds the text argument, here
    // empty. Classes registered without a lambda need no further arguments.
    factory.Register<Text>("Text", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
        return new Text(frame, parent, name, XqCore::Private::String());
    });
    factory.Register<SimpleCheckBox>(
        "SimpleCheckBox", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
            return new SimpleCheckBox(frame, parent, name, XqCore::Private::String());
        });
    // The class name carries the orientation because the three creation arguments have no room for
    // it. Existing layouts depend on these strings, spaces included.
    factory.Register<CanvasSimpleSliderGroupFixedOrientation<0>>("SimpleSliderGroup Horizontal");
    factory.Register<CanvasSimpleSliderGroupFixedOrientation<1>>("SimpleSliderGroup Vertical");
    factory.Register<Bitmap>("Bitmap");
    factory.Register<ImageSliderGroup>("ImageSliderGroup");
    factory.Register<Line>("Line");
    factory.Register<SimpleEdit>(
        "SimpleEdit", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
            return new SimpleEdit(frame, parent, name, XqCore::Private::String());
        });
    factory.Register<ListBox>("ListBox", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
        return new ListBox(frame, parent, name);
    });
    factory.Register<RadioButton>(
        "RadioButton", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
            return new RadioButton(frame, parent, name, XqCore::Private::String());
        });
    factory.Register<PixmapButton>("PixmapButton");
    factory.Register<SimpleBannerBG>("SimpleBannerBG");
    factory.Register<OnOffButton>("OnOffButton");
    // The control starts with a null parameter, as nothing in a layout's three arguments could
    // provide one.
    factory.Register<ScrubText>(
        "ScrubText", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
            return new ScrubText(frame, parent, name, static_cast<Controller::FloatParam*>(nullptr));
        });
    factory.Register<CanvasSimpleSliderFixedOrientation<0>>("CanvasSimpleSlider_Horizontal");
}

void InstallStandardControlCreators(StandardControlCreators& creators)
{
    using String = XqCore::Private::String;
    // The scroll bar takes a flag instead of an Orientation, hence the conversion.
    creators.SetScrollBarCreator([](Frame* frame, Window* parent, String name, Orientation o) -> ScrollBar* {
        return new SimpleScrollBar(frame, parent, std::move(name), IsVertical(o));
    });
    // The parent argument is dropped: the tool tip is built from the frame alone.
    creators.SetToolTipCreator([](Frame* frame, Window*) -> ToolTip* { return new SimpleToolTip(frame); });
    creators.SetCheckBoxCreator([](Frame* frame, Window* parent, String name, String text) -> CheckBox* {
        return new SimpleCheckBox(frame, parent, std::move(name), std::move(text));
    });
    creators.SetFocusIndicatorCreator([](Frame* frame, Window* parent) -> FocusIndicatorOverlay* {
        // The leading :: selects the global Canvas namespace, as UI has a Canvas class of its own.
        return new ::Canvas::SimpleFocusIndicator(frame, parent);
    });
    // Unlike the layout classes above, this creator passes on the caller's text, orientation and
    // parameter.
    creators.SetSliderGroupCreator([](Frame* frame, Window* parent, String name, String text, Orientation o,
                                      Controller::FloatParam* param) -> SliderGroupBase* {
        return new SimpleSliderGroup(frame, parent, std::move(name), std::move(text), o, param);
    });
    creators.SetSplitterCreator([](Frame* frame, Window* parent, String name, Orientation o, bool live) -> Splitter* {
        return new SimpleSplitter(frame, parent, std::move(name), o, live);
    });
}

void InstallStandardWidgets()
{
    // The initialiser of a function-local static runs on the first call alone, so later calls
    // return without registering again. The call at load and an explicit call from start-up can
    // therefore come in either order.
    static const bool installed = [] {
        RegisterStandardWidgetClasses(WindowFactory::GetMutableDefaults());
        InstallStandardControlCreators(StandardControlCreators::GetMutableDefaults());
        return true;
    }();
    (void)installed;
}

namespace {
// The comma expression runs the installation for its side effect and yields true. The initialiser
// runs with this file's other dynamic initialisation, so the defaults must be reachable through
// functions that work that early.
const bool kInstalledAtLoad = (InstallStandardWidgets(), true);
}

} // namespace UI
