/*
 * Converts between a button's interaction and its text, and binds an interaction to a live button.
 * Reading matches a prefix, resolves the rest as a key path from a root object and returns the
 * interaction with a scratch record of that path; writing needs the record, since the interaction
 * itself holds only pointers or a callable. Binding produces the press, release and click handlers
 * and connects the Active look to the parameter. Parameters are held by raw pointer, so a shared
 * watch records their destruction and the handlers ask it before touching one.
 */
#include "glass/controls/ButtonInteraction.h"

#include "controller/AppliedFunctionValueReporter.h"
#include "controller/EnumToBool.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"

#include <boost/any.hpp>
#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace Glass {

namespace {

using Scratch = ButtonInteractionPropertyType::scratch_type;
using ReadResult = ScratchSpaceAndValue<Scratch, ButtonInteraction>;
using OptionalInteraction = std::optional<ButtonInteraction>;
using PushFunction = void (*)();

// Each prefix is matched exactly, including case and the single space. The format strings in
// serialize repeat them, so the two must change together or written text will not read back.
constexpr std::string_view kToggle = "toggle: ";
constexpr std::string_view kMomentary = "momentary: ";
constexpr std::string_view kRadio = "radio: ";
constexpr std::string_view kPush = "push: ";

// Digits up to the first '@', as an unsigned 32-bit number; the position after the '@'.
std::optional<std::pair<std::uint32_t, std::size_t>> RadioValue(std::string_view text)
{
    // Wider than the result so that overflow can be seen: the value is at most 0xFFFFFFFF before
    // each step, and ten times that plus nine still fits in 64 bits.
    std::uint64_t value = 0;
    std::size_t at = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
        ++at;
    }
    // Rejects text with no leading digit ("@a", "-1@a"), with no '@' ("12") and with anything
    // between the two ("12x@a").
    if (at == 0 || at == text.size() || text[at] != '@')
        return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(value), at + 1};
}

Controller::KVCAny Lookup(const Controller::KeyValueCoding& root, std::string_view keyPath)
{
    return root.LookupKeyPath(keyPath);
}

} // namespace

Controller::BoolParam* ButtonInteraction::Param() const
{
    return std::visit(
        [](const auto& kind) -> Controller::BoolParam* {
            // Decided at compile time for each kind: one without a param member, such as a push,
            // yields null.
            if constexpr (requires { kind.param; })
                return kind.param;
            else
                return nullptr;
        },
        static_cast<const variant&>(*this));
}

ButtonInteraction ButtonInteraction::MakeRadio(Controller::EnumParam& source, std::uint32_t value)
{
    auto view = std::make_shared<Controller::EnumToBool>(&source, value);
    // Points into the view that the Radio owns. Copies of the interaction share that ownership, so
    // the pointer stays good as long as one of them exists.
    Controller::BoolParam* param = view.get();
    return Watched(Radio{param, std::move(view), nullptr, &source});
}

ButtonInteraction ButtonInteraction::Watched(ButtonInteraction interaction)
{
    std::visit(
        [](auto& kind) {
            if constexpr (requires { kind.watch; }) {
                // An interaction that already has a watch keeps it, so copies share one and
                // repeated calls change nothing. The first call must come while the parameter is
                // alive, since the watch connects to its signal.
                if (kind.watch)
                    return;
                Controller::EnumParam* source = nullptr;
                // A radio also names its enum parameter, which it does not own: the view can
                // outlive it, so the end of either must count.
                if constexpr (requires { kind.source; })
                    source = kind.source;
                kind.watch = std::make_shared<ButtonInteractionParamWatch>(kind.param, source);
            }
        },
        static_cast<variant&>(interaction));
    return interaction;
}

const std::shared_ptr<const ButtonInteractionParamWatch>& ButtonInteraction::GetWatch() const
{
    // Never destroyed: views that a host ends from an exit handler still reach it.
    static const auto* const kNone = new std::shared_ptr<const ButtonInteractionParamWatch>;
    // The reference points into the interaction itself, so a caller that may outlive the
    // interaction has to copy the pointer.
    return std::visit(
        [](const auto& kind) -> const std::shared_ptr<const ButtonInteractionParamWatch>& {
            if constexpr (requires { kind.watch; })
                return kind.watch;
            else
                return *kNone;
        },
        static_cast<const variant&>(*this));
}

std::optional<ReadResult> ButtonInteractionPropertyType::deserialize(const std::string& text,
                                                                     Controller::KeyValueCoding* const* root)
{
    const std::string_view all(text);
    // A missing context and a null root are treated alike: without a tree, none of the prefixes
    // can be resolved.
    const Controller::KeyValueCoding* tree = root ? *root : nullptr;
    auto result = [](std::string_view keyPath, std::optional<std::uint32_t> radio, ButtonInteraction value) {
        return std::optional<ReadResult>(ReadResult{Scratch{std::string(keyPath), radio}, std::move(value)});
    };

    if (all.starts_with(kToggle) || all.starts_with(kMomentary)) {
        const bool toggle = all.starts_with(kToggle);
        // For "toggle: deck.play" the prefix takes 8 characters and the path is "deck.play";
        // "momentary: " takes 11.
        const std::string_view keyPath = all.substr(toggle ? kToggle.size() : kMomentary.size());
        if (!tree)
            return std::nullopt;
        const Controller::KVCAny found = Lookup(*tree, keyPath);
        Controller::BoolParam* param = found.GetAs<Controller::BoolParam>();
        if (!param)
            return std::nullopt;
        return toggle ? result(keyPath, std::nullopt, ButtonInteraction::Watched(ButtonInteraction::Toggle{param}))
                      : result(keyPath, std::nullopt,
                               ButtonInteraction::Watched(ButtonInteraction::Momentary{param}));
    }
    if (all.starts_with(kRadio)) {
        const std::string_view rest = all.substr(kRadio.size());
        const auto value = RadioValue(rest);
        if (!value || !tree)
            return std::nullopt;
        const std::string_view keyPath = rest.substr(value->second);
        const Controller::KVCAny found = Lookup(*tree, keyPath);
        Controller::EnumParam* param = found.GetAs<Controller::EnumParam>();
        if (!param)
            return std::nullopt;
        return result(keyPath, value->first, ButtonInteraction::MakeRadio(*param, value->first));
    }
    if (all.starts_with(kPush)) {
        const std::string_view keyPath = all.substr(kPush.size());
        if (!tree)
            return std::nullopt;
        const Controller::KVCAny found = Lookup(*tree, keyPath);
        // The cast matches this exact function pointer type; a callable of another type gives null
        // and the read fails.
        const PushFunction* function = boost::any_cast<PushFunction>(&found.Any());
        // An entry without a target would give a push that calls nothing.
        if (!function || !*function)
            return std::nullopt;
        // Copied out because the cast result points into found, which ends with this block.
        const PushFunction call = *function;
        return result(keyPath, std::nullopt, ButtonInteraction::PushButton{[call] { call(); }});
    }
    return std::nullopt;
}

std::optional<std::string> ButtonInteractionPropertyType::serialize(const ButtonInteraction& value,
                                                                    const std::optional<scratch_type>& scratch)
{
    // The key path cannot be recovered from the pointers, so an interaction without its scratch
    // record has no text.
    if (!scratch)
        return std::nullopt;
    // Relies on the order of the variant's alternatives, as the switch in BindButtonInteraction
    // does; reordering them would write the wrong prefix.
    switch (value.index()) {
    case 0:
        return fmt::format("toggle: {}", scratch->keyPath);
    case 1:
        return fmt::format("momentary: {}", scratch->keyPath);
    case 2:
        if (!scratch->radioValue)
            return std::nullopt;
        // The number is written afresh, so "radio: 007@a" comes back as "radio: 7@a".
        return fmt::format("radio: {}@{}", *scratch->radioValue, scratch->keyPath);
    default:
        return fmt::format("push: {}", scratch->keyPath);
    }
}

ButtonInteractionParamWatch::ButtonInteractionParamWatch(DestructorObserver* param, DestructorObserver* source)
{
    // The source is null for anything but a radio and is skipped. The callbacks hold a plain this,
    // but their connections belong to the watch's own tracker and end with it.
    for (DestructorObserver* watched : {param, source})
        if (watched)
            watched->DestroyedSignal().Connect(m_tracker, [this] { m_alive = false; });
}

ButtonInteractionBinding BindButtonInteraction(const ButtonInteraction& interaction, ButtonInteractionTime time,
                                               const Trackable& tracker, ButtonInteractionTarget target)
{
    // Watched covers an interaction that was built without a watch. It runs on a copy, so the
    // caller's own object stays unchanged.
    ButtonInteractionBinding binding{{}, 2, ButtonInteraction::Watched(interaction)};
    const std::shared_ptr<const ButtonInteractionParamWatch> watch = binding.interaction.GetWatch();
    // The handler the time selects; any other time value fills neither.
    std::function<void()>* timed = time == ButtonInteractionTime::MouseDown ? &binding.handlers.onPress
                                   : time == ButtonInteractionTime::MouseUp ? &binding.handlers.onClick
                                                                             : nullptr;
    // With a time that selects no handler the action is dropped, yet the role and the Active look
    // are still set up.
    auto fill = [&](std::function<void()> action) {
        if (timed)
            *timed = std::move(action);
    };
    // The copy of the interaction that each action keeps holds its owner (a radio's view) alive.
    const std::shared_ptr<const ButtonInteraction> kept = std::make_shared<const ButtonInteraction>(binding.interaction);
    const std::weak_ptr<const void> view = target.view;
    auto report = target.report;

    switch (interaction.index()) {
    case 0:
        binding.accessibilityRole = 3;
        fill([kept, watch, view, report] {
            if (view.expired() || !watch->IsAlive())
                return;
            Controller::BoolParam* param = kept->Param();
            // Setting the value can run listeners that end the view or the parameter, which is why
            // both are checked again before the report. If the parameter has gone, the report is
            // "Off".
            param->SetValue(!param->GetValue());
            if (!view.expired() && report)
                report(watch->IsAlive() && param->GetValue() ? "On" : "Off");
        });
        break;
    case 1:
        binding.accessibilityRole = 3;
        // The time is ignored, because a momentary switch needs both ends: true on press, false on
        // release. These handlers check only the parameter, not the view, and report nothing.
        binding.handlers.onPress = [kept, watch] {
            if (watch->IsAlive())
                kept->Param()->SetValue(true);
        };
        binding.handlers.onRelease = [kept, watch] {
            if (watch->IsAlive())
                kept->Param()->SetValue(false);
        };
        break;
    case 2:
        binding.accessibilityRole = 1;
        fill([kept, watch, view, report] {
            if (view.expired() || !watch->IsAlive())
                return;
            // Only ever sets true, so pressing the chosen radio button again does not clear the
            // choice.
            kept->Param()->SetValue(true);
            if (!view.expired() && report)
                report("");
        });
        break;
    default:
        binding.accessibilityRole = 2;
        fill([kept, view, report] {
            if (view.expired())
                return;
            // The get would throw for another kind, so a new alternative in the variant needs its
            // own case above.
            const auto& push = std::get<ButtonInteraction::PushButton>(*kept);
            if (push.action)
                push.action();
            // The action may have closed the view, so it is checked again. An empty action still
            // reports.
            if (!view.expired() && report)
                report("");
        });
        // Must return here: a push has no watch, and the code below dereferences it.
        return binding;
    }

    // The Active look follows the parameter until the tracker goes or the parameter does.
    if (!watch->IsAlive())
        return ButtonInteractionBinding{{}, binding.accessibilityRole, std::move(binding.interaction)};
    Controller::BoolParam* param = binding.interaction.Param();
    // Holds no copy of the interaction: a radio's view owns the signal this is connected to.
    auto show = [showActive = target.showActive, view, watch](bool value) {
        if (!view.expired() && watch->IsAlive() && showActive)
            showActive(value);
    };
    // The connection lasts no longer than the tracker, so a caller drops an old binding's look by
    // destroying the tracker it passed.
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(tracker, show, param);
    // Sets the look from the current value at once, without waiting for a change.
    show(param->GetValue());
    return binding;
}

void AddButtonInteractionPropertyTypes()
{
    using Registration = Private::GlobalPropertyData::RegistrationInfo;
    auto& table = Private::GlobalPropertyData::GetPropertyTypeDataMap();
    Private::GlobalPropertyData::detail::AddEntry(
        table, OptionalProperty<ButtonInteractionPropertyType>::TypeName(), [] {
            Registration info;
            info.SetContextType<Controller::KeyValueCoding*>();
            info.SetToTextFunction([](const boost::any& value,
                                      const boost::any& scratch) -> boost::optional<std::string> {
                // Three outcomes: a value of another type gives no text, an empty interaction
                // gives the fixed empty text, and a held one goes through serialize.
                const OptionalInteraction* held = boost::any_cast<OptionalInteraction>(&value);
                if (!held)
                    return boost::none;
                if (!*held)
                    return std::string(OptionalProperty<ButtonInteractionPropertyType>::kEmptyText);
                // Scratch of another type, or none at all, counts as missing, and serialize then
                // gives no text.
                const Scratch* kept = boost::any_cast<Scratch>(&scratch);
                std::optional<std::string> text = ButtonInteractionPropertyType::serialize(
                    **held, kept ? std::optional<Scratch>(*kept) : std::nullopt);
                if (!text)
                    return boost::none;
                return std::move(*text);
            });
            info.SetFromTextFunction([](const std::string& text, const boost::any& context)
                                         -> boost::optional<Util::PropertyDeserializationResult> {
                // Tested first, so clearing an interaction needs no root. The result holds an
                // empty optional, which differs from the none that marks a failed read.
                if (text == OptionalProperty<ButtonInteractionPropertyType>::kEmptyText)
                    return Util::PropertyDeserializationResult{boost::any(), boost::any(OptionalInteraction())};
                // A context of another type gives null here, which deserialize treats as having no
                // root.
                Controller::KeyValueCoding* const* root = boost::any_cast<Controller::KeyValueCoding*>(&context);
                std::optional<ReadResult> read = ButtonInteractionPropertyType::deserialize(text, root);
                if (!read)
                    return boost::none;
                // The scratch is filled on every successful read, so it can be dereferenced.
                // Handing it back with the value is what lets the text be written again later.
                return Util::PropertyDeserializationResult{boost::any(std::move(*read->scratch)),
                                                           boost::any(OptionalInteraction(std::move(read->value)))};
            });
            info.SetTypeForValueReporterConnection<OptionalInteraction>();
            return info;
        });
    (void)XqCore::EnumNames<ButtonInteractionTime>();
    (void)Private::GlobalPropertyData::AddPropertyTypeData(static_cast<PropertyType<ButtonInteractionTime>*>(nullptr));
}

} // namespace Glass
