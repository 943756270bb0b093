/*
 * Turns one value of a key-value tree into a view that shows or edits it. Each creator tests the
 * value for one kind and builds a control for it, or returns null. The constructor fills the list
 * of creators, and rebuildEditorView asks them from the newest to the oldest until one answers; a
 * new value and a new creator both lead there. Parameter controls and read-outs work on the tree's
 * own objects, while text labels and action buttons keep copies.
 */
#include "editor/devtools/DebugEditor.h"
#include "editor/devtools/detail/Placeholder.h"

#include "canvas/core/Window.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/Knob.h"
#include "glass/controls/Label.h"
#include "glass/controls/PopUpButton.h"
#include "glass/core/Flex.h"
#include "messaging/LiteMutation.h"

#include <fmt/format.h>

#include <utility>

namespace GlassAudio {

namespace {

namespace BP = Glass::ButtonProperties;
using Controller::KVCAny;
using ViewPtr = std::shared_ptr<Glass::View>;

const Glass::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Objects of the tree are reached through their KVCObject base or as exactly their own pointer;
// plain values (functions, texts) only as exactly their own pointer.
template <class T> T* Match(const KVCAny& value)
{
    if constexpr (std::is_base_of_v<Controller::KVCObject, T>)
        return value.GetAs<T>();
    else {
        // The pointer form of any_cast gives null for another type instead of throwing. The held
        // type has to be exactly T*, so a const T* does not match.
        T* const* held = boost::any_cast<T*>(&value.Any());
        return held ? *held : nullptr;
    }
}

// Wraps a typed maker so that creators for different types fit one list. Null tells
// rebuildEditorView to ask the next creator.
template <class T> EditorViewCreator MakeEditorViewCreator(ViewPtr (*view)(T&))
{
    return [view](const KVCAny& value) -> ViewPtr {
        T* object = Match<T>(value);
        return object ? view(*object) : nullptr;
    };
}

std::string ReadoutText(int value)
{
    return std::to_string(value);
}
std::string ReadoutText(unsigned int value)
{
    return std::to_string(value);
}
std::string ReadoutText(bool value)
{
    return value ? "1" : "0";
}
std::string ReadoutText(float value)
{
    // Six decimals: 0.5 reads "0.500000".
    return fmt::format("{:f}", value);
}
std::string ReadoutText(const std::string& value)
{
    return value;
}
std::string ReadoutText(const XqCore::Private::String& value)
{
    return value.StdString();
}

std::shared_ptr<Glass::Primitive::Label> MakeWhiteLabel(const std::string& text)
{
    auto label = Glass::View::Make<Glass::Primitive::Label>(Detail::kPlaceholder);
    label->SetText(text);
    label->SetTextColor(kWhite);
    label->SetNeedsDisplay();
    return label;
}

// Follows the reporter until the label goes; once the reporter goes the last text stays.
template <class T> ViewPtr StringReadout(Controller::ValueReporter<T>& reporter)
{
    auto label = MakeWhiteLabel(ReadoutText(reporter.GetValue()));
    Glass::Primitive::Label* shown = label.get();
    // The handler holds the label by raw pointer, which is enough because the connection is tied
    // to the label's own backing view.
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(
        *label->GetBackingView(), [shown](const T& value) { shown->SetText(ReadoutText(value)); }, &reporter);
    return label;
}

ViewPtr StringLabel(std::string& text)
{
    // Shows the text as it is now; a later change to the string appears at the next rebuild.
    return MakeWhiteLabel(text);
}

ViewPtr KnobEditor(Controller::FloatParam& param)
{
    auto knob = Glass::View::Make<Glass::Knob>(Detail::kPlaceholder);
    Glass::Image strip(Glass::Resource::Path{fmt::format("{}knob.png", "UI/png/knobs/")}, Glass::ImageLoadMode::Raster);
    Glass::SpriteSheet sheet{std::nullopt, 129, 43, 43, std::move(strip)};
    Glass::SetProperty<Glass::KnobProperties::SpriteSheet>(*knob, sheet);
    Glass::SetProperty<Glass::KnobProperties::Controller>(*knob, Glass::EnumOrFloatController(&param));
    Glass::SetProperty<Glass::KnobProperties::LabelTextColor>(*knob, kWhite);
    return knob;
}

ViewPtr PopUpEditor(Controller::EnumParam& param)
{
    auto popUp = Glass::View::Make<Glass::PopUpButton>(Detail::kPlaceholder);
    Glass::SetProperty<Glass::PopUpButtonProperties::Controller>(*popUp, Glass::PopUpButtonController(&param));
    popUp->GetFlex().SetHeight(20.0f);
    return popUp;
}

ViewPtr ToggleEditor(Controller::BoolParam& param)
{
    auto button = Glass::View::Make<Glass::Button>(Detail::kPlaceholder);
    Glass::SetProperty<BP::Interaction>(*button, Glass::ButtonInteraction(Glass::ButtonInteraction::Toggle{&param}));
    return button;
}

// A button over its own copy of the action; an empty action makes a push do nothing.
ViewPtr ActionButton(std::function<void()> action, const char* caption)
{
    auto button = Glass::View::Make<Glass::Button>(Detail::kPlaceholder);
    Glass::SetProperty<BP::Interaction>(*button,
                                        Glass::ButtonInteraction(Glass::ButtonInteraction::PushButton{
                                            [action = std::move(action)] {
                                                // Calling an empty std::function would throw
                                                // std::bad_function_call.
                                                if (action)
                                                    action();
                                            }}));
    Glass::SetProperty<BP::Text>(*button, std::string(caption));
    return button;
}

ViewPtr EngageButton(std::function<void()>& action)
{
    // The action is passed by value, so replacing the tree's function later has no effect on this
    // button until the view is rebuilt.
    return ActionButton(action, "Engage");
}

// The tree keeps its mutations by value; a pointer to one is taken as well.
EditorViewCreator MutationButtonCreator()
{
    return [](const KVCAny& value) -> ViewPtr {
        // MakeEditorViewCreator would look for a pointer alone, so this creator does its own
        // matching: first the mutation held by value, then a pointer to one.
        const RKVCLite::Mutation* mutation = boost::any_cast<RKVCLite::Mutation>(&value.Any());
        if (!mutation)
            mutation = Match<RKVCLite::Mutation>(value);
        if (!mutation)
            return nullptr;
        // The button owns a copy of the mutation and does not depend on the value passed in. A
        // push calls it with an empty argument array and drops the result; an empty mutation is
        // not called.
        return ActionButton([copy = *mutation] {
            if (copy)
                (void)copy(array_ref<char>());
        }, "Attempt to Execute with No Args");
    };
}

} // namespace

DebugEditor::DebugEditor(MVTag tag, const Rect& frame) : FlexItemView(tag, frame), Glass::HasProperties<DebugEditor, DebugEditorProperties::List>(this)
{
    // Later entries are asked first, so the parameter editors go in after the read-outs: a value
    // that matches both FloatParam and ValueReporter<float> gets the knob, not the text.
    AddEditorViewCreator(MakeEditorViewCreator<std::string>(&StringLabel));
    AddEditorViewCreator(MakeEditorViewCreator<Controller::ValueReporter<XqCore::Private::String>>(
        &StringReadout<XqCore::Private::String>));
    AddEditorViewCreator(MakeEditorViewCreator<Controller::ValueReporter<std::string>>(&StringReadout<std::string>));
    AddEditorViewCreator(MakeEditorViewCreator<Controller::ValueReporter<float>>(&StringReadout<float>));
    AddEditorViewCreator(MakeEditorViewCreator<Controller::ValueReporter<bool>>(&StringReadout<bool>));
    AddEditorViewCreator(MakeEditorViewCreator<Controller::ValueReporter<unsigned int>>(&StringReadout<unsigned int>));
    AddEditorViewCreator(MakeEditorViewCreator<Controller::ValueReporter<int>>(&StringReadout<int>));
    AddEditorViewCreator(MakeEditorViewCreator<Controller::FloatParam>(&KnobEditor));
    AddEditorViewCreator(MakeEditorViewCreator<Controller::EnumParam>(&PopUpEditor));
    AddEditorViewCreator(MakeEditorViewCreator<Controller::BoolParam>(&ToggleEditor));
    AddEditorViewCreator(MakeEditorViewCreator<std::function<void()>>(&EngageButton));
    AddEditorViewCreator(MutationButtonCreator());
    GetFlex().SetFlexDirection(Glass::FlexDirection::Column);
}

DebugEditor::~DebugEditor() = default;

void DebugEditor::AddEditorViewCreator(EditorViewCreator creator)
{
    // An empty creator is stored too; the rebuild passes over it.
    m_creators.push_back(std::move(creator));
    rebuildEditorView();
}

void DebugEditor::didSet(DebugEditorProperties::Value)
{
    rebuildEditorView();
}

void DebugEditor::rebuildEditorView()
{
    // The old view leaves the children before a new one is sought, so an empty value, or one that
    // no creator accepts, leaves the editor blank.
    if (m_editorView) {
        m_editorView->RemoveFromParent();
        m_editorView.reset();
    }
    const KVCAny value = GetPropertyValue<DebugEditorProperties::Value>();
    if (value.IsEmpty())
        return;
    // Newest first, so an added creator can override a built-in one. A creator must not add
    // another to this editor while it is being asked: push_back can move the vector's storage
    // under this loop.
    for (auto creator = m_creators.rbegin(); creator != m_creators.rend(); ++creator) {
        if (!*creator)
            continue;
        // The assignment is the test: a null answer leaves m_editorView null and the search goes
        // on.
        if ((m_editorView = (*creator)(value))) {
            AddChild(m_editorView);
            return;
        }
    }
}

} // namespace GlassAudio
