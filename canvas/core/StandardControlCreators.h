#pragma once

#include "XqBase/common/String.h"

#include <functional>

namespace Controller {
class EnumParam;
class FloatParam;
} // namespace Controller

namespace UI {

class CheckBox;
class ComboBox;
class ComboBoxPopup;
class FocusIndicatorOverlay;
class Frame;
class PushButton;
class ScrollBar;
class SliderGroupBase;
class Splitter;
class ToolTip;
class Window;
namespace Native {
class HostWindow;
}
// Defined with the controls that take it.
enum Orientation : int;

// One creator per standard control kind, so that framework code makes controls without naming
// their classes and a product can give a canvas's controls another look. The process-wide
// defaults are filled while the libraries load, before any canvas exists; each canvas copies
// them when it is made. UI thread.
class StandardControlCreators {
public:
    using String = XqCore::Private::String;
    using FocusIndicatorCreator = std::function<FocusIndicatorOverlay*(Frame*, Window*)>;
    using ToolTipCreator = std::function<ToolTip*(Frame*, Window*)>;
    using PushButtonCreator = std::function<PushButton*(Frame*, Window*, String, String, String)>;
    using ScrollBarCreator = std::function<ScrollBar*(Frame*, Window*, String, Orientation)>;
    using ComboBoxCreator = std::function<ComboBox*(Frame*, Window*, String, String, Controller::EnumParam*)>;
    using ComboBoxPopupCreator = std::function<ComboBoxPopup*(Native::HostWindow*, ComboBox*)>;
    using CheckBoxCreator = std::function<CheckBox*(Frame*, Window*, String, String)>;
    using NameAndTextCreator = std::function<Window*(Frame*, Window*, String, String)>;
    using SplitterCreator = std::function<Splitter*(Frame*, Window*, String, Orientation, bool)>;
    using NameCreator = std::function<Window*(Frame*, Window*, String)>;
    using SliderGroupCreator = std::function<SliderGroupBase*(Frame*, Window*, String, String, Orientation,
                                                              Controller::FloatParam*)>;
    // The parts framework panels (dialogs, menus) are built of: a box with its draw mode (0 fill,
    // 1 outline), a one-line text label with its text, a line.
    using BoxCreator = std::function<Window*(Frame*, Window*, String, int)>;
    using TextCreator = std::function<Window*(Frame*, Window*, String, String)>;
    using LineCreator = std::function<Window*(Frame*, Window*, String)>;

    // Read-only once the libraries are loaded.
    static const StandardControlCreators& GetDefaults();
    // For the control libraries while they load, and for tests.
    static StandardControlCreators& GetMutableDefaults();

    // Each takes the creator and leaves the source empty.
    void SetFocusIndicatorCreator(FocusIndicatorCreator&& c) { Take(m_focusIndicator, c); }
    void SetToolTipCreator(ToolTipCreator&& c) { Take(m_toolTip, c); }
    void SetPushButtonCreator(PushButtonCreator&& c) { Take(m_pushButton, c); }
    void SetScrollBarCreator(ScrollBarCreator&& c) { Take(m_scrollBar, c); }
    void SetComboBoxCreator(ComboBoxCreator&& c) { Take(m_comboBox, c); }
    void SetComboBoxPopupCreator(ComboBoxPopupCreator&& c) { Take(m_comboBoxPopup, c); }
    void SetCheckBoxCreator(CheckBoxCreator&& c) { Take(m_checkBox, c); }
    void SetNameAndTextCreator(NameAndTextCreator&& c) { Take(m_nameAndText, c); }
    void SetSplitterCreator(SplitterCreator&& c) { Take(m_splitter, c); }
    void SetNameCreator(NameCreator&& c) { Take(m_name, c); }
    void SetSliderGroupCreator(SliderGroupCreator&& c) { Take(m_sliderGroup, c); }
    void SetBoxCreator(BoxCreator&& c) { Take(m_box, c); }
    void SetTextCreator(TextCreator&& c) { Take(m_text, c); }
    void SetLineCreator(LineCreator&& c) { Take(m_line, c); }

    // The new control, or null when the slot is empty. The focus indicator never gets a parent.
    FocusIndicatorOverlay* CreateFocusIndicator(Frame* frame) const
    {
        return Call(m_focusIndicator, frame, nullptr);
    }
    ToolTip* CreateToolTip(Frame* frame, Window* parent) const { return Call(m_toolTip, frame, parent); }
    PushButton* CreatePushButton(Frame* frame, Window* parent, String name, String a, String b) const
    {
        return Call(m_pushButton, frame, parent, std::move(name), std::move(a), std::move(b));
    }
    ScrollBar* CreateScrollBar(Frame* frame, Window* parent, String name, Orientation o) const
    {
        return Call(m_scrollBar, frame, parent, std::move(name), o);
    }
    ComboBox* CreateComboBox(Frame* frame, Window* parent, String name, String text,
                             Controller::EnumParam* p) const
    {
        return Call(m_comboBox, frame, parent, std::move(name), std::move(text), p);
    }
    ComboBoxPopup* CreateComboBoxPopup(Native::HostWindow* host, ComboBox* box) const
    {
        return Call(m_comboBoxPopup, host, box);
    }
    CheckBox* CreateCheckBox(Frame* frame, Window* parent, String name, String text) const
    {
        return Call(m_checkBox, frame, parent, std::move(name), std::move(text));
    }
    Window* CreateNameAndText(Frame* frame, Window* parent, String name, String text) const
    {
        return Call(m_nameAndText, frame, parent, std::move(name), std::move(text));
    }
    Splitter* CreateSplitter(Frame* frame, Window* parent, String name, Orientation o, bool flag) const
    {
        return Call(m_splitter, frame, parent, std::move(name), o, flag);
    }
    Window* CreateNamed(Frame* frame, Window* parent, String name) const
    {
        return Call(m_name, frame, parent, std::move(name));
    }
    SliderGroupBase* CreateSliderGroup(Frame* frame, Window* parent, String name, String text, Orientation o,
                                       Controller::FloatParam* p) const
    {
        return Call(m_sliderGroup, frame, parent, std::move(name), std::move(text), o, p);
    }

    // These three never answer null: without a creator they make a plain window that draws only its
    // children, so that a panel keeps its layout and colours until the widget libraries are loaded.
    Window* CreateBox(Frame* frame, Window* parent, String name, int drawMode) const;
    Window* CreateText(Frame* frame, Window* parent, String name, String text) const;
    Window* CreateLine(Frame* frame, Window* parent, String name) const;

private:
    template <class F> static void Take(F& slot, F& source)
    {
        slot = std::move(source);
        source = nullptr;
    }
    template <class R, class... P, class... A> static R Call(const std::function<R(P...)>& slot, A&&... args)
    {
        return slot ? slot(std::forward<A>(args)...) : nullptr;
    }

    FocusIndicatorCreator m_focusIndicator;
    ToolTipCreator m_toolTip;
    PushButtonCreator m_pushButton;
    ScrollBarCreator m_scrollBar;
    ComboBoxCreator m_comboBox;
    ComboBoxPopupCreator m_comboBoxPopup;
    CheckBoxCreator m_checkBox;
    NameAndTextCreator m_nameAndText;
    SplitterCreator m_splitter;
    NameCreator m_name;
    SliderGroupCreator m_sliderGroup;
    BoxCreator m_box;
    TextCreator m_text;
    LineCreator m_line;
};

} // namespace UI
