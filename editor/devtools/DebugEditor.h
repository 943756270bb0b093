#pragma once

#include "controller/KeyValueCoding.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasProperties.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A developer's editor for one value of a key-value tree: its "Value" property holds the value, and
// the last added creator that accepts it makes the view shown as the editor's only child (a knob
// for a float parameter, a pop-up for an enumeration, a toggle for a boolean parameter, buttons for
// actions, a live read-out for a reporter, a label for a plain text). Every write of "Value" and
// every added creator builds the view anew. UI thread only.
namespace GlassAudio {

// The editor for a value, or null when the value is not of the creator's kind.
using EditorViewCreator = std::function<std::shared_ptr<Glass::View>(const Controller::KVCAny&)>;

// No text form: only code sets the value.
struct KVCAnyPropertyType {
    using ValueType = Controller::KVCAny;
    static std::string TypeName() { return "Controller::KVCAny"; }
};

namespace DebugEditorProperties {
XQ_GLASS_PROPERTY(Value, KVCAnyPropertyType, "Value");
using List = Glass::PropertyList<Value>;
} // namespace DebugEditorProperties

class DebugEditor : public Glass::FlexItemView, public Glass::HasProperties<DebugEditor, DebugEditorProperties::List> {
public:
    DebugEditor(MVTag tag, const Rect& frame);
    ~DebugEditor() override;

    // Asked before every creator added earlier (the built-in ones included); rebuilds at once.
    void AddEditorViewCreator(EditorViewCreator creator);
    // The view shown; null when none.
    const std::shared_ptr<Glass::View>& GetEditorView() const { return m_editorView; }

    using Glass::FlexItemView::didSet;
    void didSet(DebugEditorProperties::Value);

private:
    void rebuildEditorView();

    std::shared_ptr<Glass::View> m_editorView;
    std::vector<EditorViewCreator> m_creators;
};

} // namespace GlassAudio
