/*
 * Finds the parameters bound to a page's views by walking its windows, and saves, restores or
 * resets their values. The snapshot holds bare values, so TakeSnapshot and RestoreSnapshot agree
 * only while both walks yield the same parameters in the same order. A page's extra state follows
 * the values in the same stream.
 */
#include "editor/OptionTab.h"

#include "canvas/widgets/ParamView.h"

#include <optional>
#include <type_traits>

namespace UI::Dialog::OptionTab {

namespace {

// The entry a window gives, when it is a bound parameter view.
std::optional<CollectedParam> EntryOf(Window* window)
{
    // A view without a controller gives no entry, so Collect goes on into its children.
    if (auto* view = dynamic_cast<ParamView<float>*>(window); view && view->GetController())
        return CollectedParam(view->GetController());
    if (auto* view = dynamic_cast<ParamView<unsigned int>*>(window); view && view->GetController())
        return CollectedParam(view->GetController());
    if (auto* view = dynamic_cast<ParamView<bool>*>(window); view && view->GetController())
        return CollectedParam(view->GetController());
    return std::nullopt;
}

void Collect(Window* window, std::vector<CollectedParam>& entries)
{
    if (std::optional<CollectedParam> entry = EntryOf(window)) {
        entries.push_back(*entry);
        return;
    }
    for (Window* child : window->GetChildren())
        Collect(child, entries);
}

} // namespace

Base::Base(Frame* frame, Window* parent, const String& name, std::uint32_t helpTopic)
    : Window(frame, parent, String("Option Tab %1").Arg(name)), m_tabName(name), m_helpTopic(helpTopic)
{
}

Base::Base(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name), m_tabName(name) {}

Base::~Base() = default;

std::vector<CollectedParam> Base::CollectControllers()
{
    std::vector<CollectedParam> entries;
    Collect(this, entries);
    return entries;
}

void Base::TakeSnapshot()
{
    m_snapshot = std::make_unique<Util::ByteStream>();
    try {
        for (const CollectedParam& entry : CollectControllers())
            std::visit([this](auto* param) { *m_snapshot << param->GetValue(); }, entry);
    } catch (const Util::Exception::DataStreamIO&) {
        m_snapshot.reset();
    }
    if (m_snapshot)
        SaveExtraState(*m_snapshot);
}

void Base::RestoreSnapshot()
{
    if (!m_snapshot)
        return;
    // Each restore reads from the start, so one snapshot can be restored more than once.
    m_snapshot->Seek(0);
    try {
        for (const CollectedParam& entry : CollectControllers())
            std::visit(
                [this](auto* param) {
                    // The parameter's value type decides how much is read: a float and then a bool
                    // take bytes 0 to 3 and byte 4, and extra state starts at byte 5.
                    std::remove_cvref_t<decltype(param->GetValue())> value{};
                    *m_snapshot >> value;
                    param->SetValue(value);
                },
                entry);
    } catch (const Util::Exception::DataStreamIO&) {
        m_snapshot.reset();
    }
    if (m_snapshot)
        RestoreExtraState(*m_snapshot);
}

void Base::ResetToDefaults()
{
    for (const CollectedParam& entry : CollectControllers())
        std::visit([](auto* param) { param->SetValue(param->GetDefaultValue()); }, entry);
    // Runs after the parameters were set to their defaults, so an override can build on the new
    // values.
    OnReset();
}

} // namespace UI::Dialog::OptionTab
