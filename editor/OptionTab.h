#pragma once

#include "XqBase/Util/ByteStream.h"
#include "XqBase/common/CheckedValue.h"
#include "canvas/core/Window.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace UI::Dialog::OptionTab {

// A parameter one of the page's views is bound to, by its kind.
using CollectedParam = std::variant<Controller::FloatParam*, Controller::EnumParam*, Controller::BoolParam*>;

// One page of the options dialog: an ordinary window subtree whose parameter views are found by
// walking it, so a page keeps no list of its own parameters. Each opening of the dialog takes a
// snapshot of their values (a float as 4 bytes, an unsigned as 4, a bool as 1, in walking order,
// no header, never leaving memory) that Cancel puts back. UI thread only.
class Base : public Window {
public:
    using String = XqCore::Private::String;
    using AnimationTag = XqCore::Private::checked_value<int>;

    // Named "Option Tab <name>".
    Base(Frame* frame, Window* parent, const String& name, std::uint32_t helpTopic);
    // Named by the name itself; help topic 0.
    Base(Frame* frame, Window* parent, const String& name);
    ~Base() override;

    // The page's own name (its caption), whatever the window is named.
    const String& GetTabName() const { return m_tabName; }
    std::uint32_t GetHelpTopic() const { return m_helpTopic; }
    Signal<std::uint32_t>& HelpRequestedSignal() { return m_helpRequested; }

    virtual void AppendFocusOrder(std::vector<Window*>& windows) = 0;
    // Depth first from the page itself; a parameter view's own children are not searched.
    virtual std::vector<CollectedParam> CollectControllers();
    // The dialog's windows that take no part in its transitions; a page may add its own.
    virtual void AddNoFadeWindows(std::vector<Window*>&) {}
    virtual void SaveExtraState(Util::ByteStream&) {}
    virtual void RestoreExtraState(Util::ByteStream&) {}
    virtual void OnReset() {}
    virtual void OnDialogFadeIn(const AnimationTag&, std::uint32_t, const AnimationTag&) {}
    virtual void OnDialogFadeOut(const AnimationTag&, std::uint32_t, const AnimationTag&) {}
    virtual void OnDialogCloseFinished(const AnimationTag&, std::uint32_t, const AnimationTag&) {}

    // A stream error drops the snapshot (and the extra-state hooks with it); values restored
    // before the error keep their new values.
    void TakeSnapshot();
    void RestoreSnapshot();
    void ResetToDefaults();
    const Util::ByteStream* GetSnapshot() const { return m_snapshot.get(); }

private:
    String m_tabName;
    std::uint32_t m_helpTopic = 0;
    Signal<std::uint32_t> m_helpRequested;
    std::unique_ptr<Util::ByteStream> m_snapshot;
};

} // namespace UI::Dialog::OptionTab
