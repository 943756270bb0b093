/*
 * Keeps two chosen targets, a primary and a secondary, and derives from them the one target in
 * effect. A change of either choice loads its curve and meter ranges into its slot and then
 * recomputes the target in effect: the primary, the secondary or a blend of both. Moving the blend
 * amount only starts a glide, which the ticks carry on. The params of both choices are made when a
 * list with entries arrives, so selecting or restoring a target has no effect before that.
 */
#include "targets/PlumblineViewController.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/ConstantValueReporter.h"
#include "controller/ParamConfigFile.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/ReporterAndSetterStorage.h"
#include "targets/FactoryTargets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Controller {

namespace {

using Plumbline::TargetCurve;
using XqCore::Private::String;

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read it, also when the core was loaded after that handler was set.
const String& kPrimaryPathKey = *new String("Primary Curve Path");
const String& kSecondaryPathKey = *new String("Secondary Curve Path");
const String& kBlendAmountKey = *new String("Target Blend Amount");

std::vector<String> ToStrings(const std::vector<std::string>& texts)
{
    return std::vector<String>(texts.begin(), texts.end());
}

bool IsFavouriteMark(const std::optional<Referencing::ReferenceMetadata>& metadata)
{
    return metadata && metadata->pellmarFavorited && *metadata->pellmarFavorited;
}

template <class T> std::unique_ptr<Param<T>> MakeMemoryParam(T initial)
{
    return std::make_unique<Param<T>>(MakeParamMemoryStorage<T>(std::move(initial)));
}

} // namespace

PlumblineViewController::PlumblineViewController(
    DSP::DSPSetBase* dspSet, const KeyValueCoding* valueTree, CurveLoader loadReferenceCurve,
    RangesLoader getReferenceMeterRanges, ValueReporter<bool>* showBlenderReporter,
    PendingReporter* pendingReferenceReporter,
    std::shared_ptr<Referencing::ReferenceCollection> referenceCollection, bool withAltSolo, Clock clock)
    : m_dspSet(dspSet), m_settingsStore(std::make_shared<XqCore::Private::ConfigFileImpl>(
                            String(fmt::format("SOFTWARE\\{}\\{}", "Korvane", "VLT")))),
      m_referenceCollection(std::move(referenceCollection)),
      m_currentTargetParam(
          std::make_unique<Plumbline::TargetCurveParam>(std::make_unique<Plumbline::TargetCurveStorage>())),
      m_loadReferenceCurve(std::move(loadReferenceCurve)),
      m_getReferenceMeterRanges(std::move(getReferenceMeterRanges)),
      m_showBlenderReporter(showBlenderReporter), m_pendingReferenceReporter(pendingReferenceReporter),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_favoritesOnlyParam(std::make_unique<BoolParam>(MakeParamMemoryStorage<bool>(false))),
      m_categoryParam(0u, value_range<unsigned int>{0u, 2u}, ToStrings(MakeCategoryParam()))
{
    // The paths are built in two steps: "dsp.%1" becomes "dsp.Alt Solo", and the gain is then
    // looked up at "dsp.Alt Solo.Alt Solo Gain". Without a value tree the controller is still
    // made, with default options.
    if (withAltSolo) {
        const String prefix = String("dsp.%1").Arg(String("Alt Solo"));
        const auto path = [&](const char* name) { return String("%1.%2").Arg(prefix).Arg(String(name)); };
        AltSoloController::Options options;
        if (valueTree) {
            options.frequency = GetParam<FloatParam>(*valueTree, path("Alt Solo Freq"));
            options.gain = GetParam<FloatParam>(*valueTree, path("Alt Solo Gain"));
            options.q = GetParam<FloatParam>(*valueTree, path("Alt Solo Q"));
            options.active = GetParam<BoolParam>(*valueTree, path("Alt Solo Active"));
        }
        m_altSoloController = std::make_shared<AltSoloController>(AltSoloController{options});
    }

    m_categoryParam.SetDefaultValue(0u);
    m_categoryParam.GetValueChangedSignal().Connect(
        *this, [this](const unsigned int&) { RefreshFilteredTargets(); });
    m_favoritesOnlyParam->SetDefaultValue(false);
    m_favoritesOnlyParam->GetValueChangedSignal().Connect(*this,
                                                          [this](const bool&) { RefreshFilteredTargets(); });

    m_searchTextParam = MakeMemoryParam<std::string>({});
    m_searchTextParam->GetValueChangedSignal().Connect(
        *this, [this](const std::string&) { RefreshFilteredTargets(); });

    m_blendAmountParam =
        std::make_unique<FloatParamMemory>(50.0f, value_range<float>{0.0f, 100.0f}, String("%"));

    // A missing reporter reads false or "nothing pending" for good.
    if (!m_showBlenderReporter)
        m_showBlenderReporter = &m_noBlender;
    if (!m_pendingReferenceReporter)
        m_pendingReferenceReporter = &m_nothingPending;
    // Hooked up after the two fallbacks above, because both pointers have to be valid here. Either
    // reporter can switch the blend on or off without a change of target.
    ValueReporter_detail::hookUpValueReportersTrackable(
        *this, [this](const bool&, const Plumbline::PendingReference&) { UpdateEffectiveTarget(); },
        m_showBlenderReporter, m_pendingReferenceReporter);
    UpdateEffectiveTarget();

    // The new amount is not applied here: the flag lets TickBlendSmoothing move the smoothed
    // amount towards it.
    m_blendAmountParam->GetValueChangedSignal().Connect(
        *this, [this](const float&) { m_blendSmoothingActive = true; });
    m_smoothedBlendAmount = m_blendAmountParam->GetValue();
}

PlumblineViewController::~PlumblineViewController() = default;

// Rebuilds the list and carries both choices over by value, since positions shift when names come
// and go. A choice that is gone falls back to the first entry in sorted order.
void PlumblineViewController::UpdateTargetList(std::vector<std::string> names)
{
    std::optional<Target> previousPrimary;
    if (m_primaryTargetParam)
        previousPrimary = m_primaryTargetParam->GetValue();

    m_allTargets.clear();
    m_allTargets.reserve(Plumbline::GetFactoryTargets().size() + names.size());
    for (const std::int32_t index : Plumbline::GetFactoryTargets())
        m_allTargets.emplace_back(Plumbline::FactoryTargetMetadata{
            index, std::string(Plumbline::GetFactoryTargetDisplayName(index))});
    for (std::string& name : names)
        m_allTargets.emplace_back(Plumbline::ReferenceTargetMetadata{name, name});
    Plumbline::SortTargets(m_allTargets);

    if (m_allTargets.empty()) {
        m_primaryTargetParam.reset();
        m_filteredTargetsParam.reset();
        m_currentTargetParam->SetValue(std::nullopt);
        m_effectiveRanges = {};
        return;
    }

    const Target* primary = &m_allTargets.front();
    if (previousPrimary) {
        const auto found = std::find(m_allTargets.begin(), m_allTargets.end(), *previousPrimary);
        if (found != m_allTargets.end())
            primary = &*found;
    }
    // A copy: the reactions below may not rebuild the list, but they must not see a moving entry.
    createTargetController(Target(*primary));
    // Has to follow createTargetController, which makes the param that the filtered list is
    // written to.
    RefreshFilteredTargets();

    const auto count = static_cast<unsigned int>(m_allTargets.size());
    unsigned int position = 0;
    {
        const Target secondary = m_secondaryTargetParam->GetValue();
        const auto found = std::find(m_allTargets.begin(), m_allTargets.end(), secondary);
        if (found != m_allTargets.end())
            position = static_cast<unsigned int>(found - m_allTargets.begin());
    }
    std::vector<String> displayNames;
    displayNames.reserve(m_allTargets.size());
    for (const Target& entry : m_allTargets)
        displayNames.emplace_back(Plumbline::GetDisplayName(entry));
    // An empty list has returned above, so count - 1 cannot wrap; five entries give the range 0 to
    // 4. The chooser is made anew because its range and names fit one list only.
    auto chooser = std::make_unique<EnumParamMemory>(position, value_range<unsigned int>{0u, count - 1},
                                                     std::move(displayNames));
    chooser->GetValueChangedSignal().Connect(*this, [this](const unsigned int& chosen) {
        if (chosen < m_allTargets.size() && m_secondaryTargetParam)
            m_secondaryTargetParam->SetValue(Target(m_allTargets[chosen]));
    });
    if (position < m_allTargets.size())
        m_secondaryTargetParam->SetValue(Target(m_allTargets[position]));

    // Listeners hear of the new chooser while the old one is still alive, so they can let go of
    // it. After the swap the local holds the old chooser and destroys it on return.
    m_secondaryTargetChooserChanged.Emit(chooser.get());
    std::swap(chooser, m_secondaryTargetChooser);
}

// Without a primary param, makes the params of both choices together, the secondary starting as a
// copy of the primary; otherwise only the primary is moved.
void PlumblineViewController::createTargetController(const Target& target)
{
    if (m_primaryTargetParam) {
        m_primaryTargetParam->SetValue(target);
    } else {
        m_primaryTargetParam = MakeMemoryParam<Target>(target);
        m_primaryTargetParam->GetValueChangedSignal().Connect(*this, [this](const Target& chosen) {
            ApplyTargetToSlot(&chosen, m_primaryCurve, m_primaryRanges);
        });

        m_secondaryTargetParam = MakeMemoryParam<Target>(target);
        ValueReporter_detail::hookUpValueReportersTrackable(
            *this,
            [this](const Target& chosen) { ApplyTargetToSlot(&chosen, m_secondaryCurve, m_secondaryRanges); },
            static_cast<ValueReporter<Target>*>(m_secondaryTargetParam.get()));
        const Target chosen = m_secondaryTargetParam->GetValue();
        ApplyTargetToSlot(&chosen, m_secondaryCurve, m_secondaryRanges);
    }
    if (!m_filteredTargetsParam)
        m_filteredTargetsParam = MakeMemoryParam<TargetList>(std::make_shared<const std::vector<Target>>());
    // Runs even when the target is the one already chosen, so a list update asks for its curve and
    // ranges again and picks up a record stored anew under the same name.
    ApplyTargetToSlot(&target, m_primaryCurve, m_primaryRanges);
}

void PlumblineViewController::RefreshFilteredTargets()
{
    if (!m_filteredTargetsParam || !m_favoritesOnlyParam || !m_searchTextParam)
        return;
    Plumbline::TargetFilter filter;
    filter.category = static_cast<std::int32_t>(m_categoryParam.GetValue());
    filter.favouritesOnly = m_favoritesOnlyParam->GetValue();
    filter.search = m_searchTextParam->GetValue();
    std::vector<Target> filtered =
        Plumbline::FilterTargets(m_allTargets, filter, [this](const Target& entry) {
            BoolParam* flag = GetFavoritedControllerForTarget(entry);
            return flag && flag->GetValue();
        });
    Plumbline::SortTargets(filtered);
    // A new list object each time, so a reader that still holds the previous one keeps it
    // unchanged.
    m_filteredTargetsParam->SetValue(std::make_shared<const std::vector<Target>>(std::move(filtered)));
}

// Fills one slot from its target. A record that cannot be had empties the slot instead of leaving
// the previous target's data in it. A null target leaves the slot alone, yet the target in effect
// is still recomputed.
void PlumblineViewController::ApplyTargetToSlot(const Target* target, std::optional<TargetCurve>& curveSlot,
                                                Plumbline::ExtraMeterRanges& rangesSlot)
{
    if (target && !target->valueless_by_exception()) {
        if (const auto* custom = std::get_if<Plumbline::ReferenceTargetMetadata>(target)) {
            curveSlot = m_loadReferenceCurve ? m_loadReferenceCurve(custom->name) : std::nullopt;
            rangesSlot = m_getReferenceMeterRanges ? m_getReferenceMeterRanges(custom->name)
                                                   : Plumbline::ExtraMeterRanges{};
        } else {
            const auto& factory = std::get<Plumbline::FactoryTargetMetadata>(*target);
            const std::optional<Referencing::ReferenceData> record =
                Plumbline::LoadFactoryTarget(factory.index);
            curveSlot = record ? record->targetCurve : std::nullopt;
            rangesSlot =
                record ? Plumbline::ExtraMeterRanges::FromRecord(*record) : Plumbline::ExtraMeterRanges{};
        }
    }
    UpdateEffectiveTarget();
}

// A pending BlendedCurve counts as a request by itself, whether or not the blender is shown.
bool PlumblineViewController::IsBlendRequested() const
{
    if (m_pendingReferenceReporter) {
        const Plumbline::PendingReference pending = m_pendingReferenceReporter->GetValue();
        if (std::holds_alternative<Plumbline::PendingReference::BlendedCurve>(pending))
            return true;
    }
    return m_showBlenderReporter && m_showBlenderReporter->GetValue();
}

// Without a primary curve no target is in effect, even if the secondary has one. The primary
// stands alone unless a blend is requested, a secondary curve is there and the smoothed amount is
// above 0; it is also the fallback when the two cannot be blended.
void PlumblineViewController::UpdateEffectiveTarget()
{
    if (!m_primaryCurve) {
        m_currentTargetParam->SetValue(std::nullopt);
        m_effectiveRanges = {};
        return;
    }
    const float amount = m_smoothedBlendAmount;
    const auto primaryAlone = [this] {
        m_currentTargetParam->SetValue(m_primaryCurve);
        m_effectiveRanges = m_primaryRanges;
    };
    if (!m_secondaryCurve || !IsBlendRequested() || amount <= 0.0f) {
        primaryAlone();
        return;
    }
    // Tested before compatibility: at 100 nothing is mixed, so a secondary curve that does not fit
    // the primary can still be used whole.
    if (amount >= 100.0f) {
        m_currentTargetParam->SetValue(m_secondaryCurve);
        m_effectiveRanges = m_secondaryRanges;
        return;
    }
    if (!Plumbline::AreTargetCurvesCompatible(*m_primaryCurve, *m_secondaryCurve)) {
        primaryAlone();
        return;
    }
    // An amount of 25 gives x = 0.25. Curve, energy bounds and meter ranges all get the same x, so
    // that they are blended to the same degree.
    const float x = amount / 100.0f;
    TargetCurve blended = Plumbline::BlendTargetCurves(*m_primaryCurve, *m_secondaryCurve, x);
    std::optional<std::vector<Plumbline::EnergyBound>> bands =
        Plumbline::BlendEnergyBounds(m_primaryCurve->energyBounds, m_secondaryCurve->energyBounds, x);
    // The curve is already mixed here, but it is dropped when the bounds cannot be, so that curve
    // and bounds come from the same blend.
    if (!bands) {
        primaryAlone();
        return;
    }
    blended.energyBounds = std::move(*bands);
    m_currentTargetParam->SetValue(std::move(blended));
    m_effectiveRanges = Plumbline::BlendMeterRanges(m_primaryRanges, m_secondaryRanges, x);
}

// The step depends on the time since the last tick, not on the number of ticks, so a glide takes
// about as long at any tick rate.
void PlumblineViewController::TickBlendSmoothing()
{
    const std::chrono::steady_clock::time_point now = m_clock();
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_lastTickTime).count();
    const float dt = static_cast<float>(elapsed) / 1e9f;
    // Kept up to date also while nothing glides; otherwise the first step of a new glide would
    // count all the idle time and jump.
    m_lastTickTime = now;
    if (!m_blendSmoothingActive)
        return;
    const float target = m_blendAmountParam->GetValue();
    // The share of the remaining way covered in dt. For dt = kBlendGlideSeconds it is 1 - 1/e,
    // about 0.632, so a glide from 50 to 100 then stands near 81.6.
    const float f = 1.0f - std::exp(-dt / kBlendGlideSeconds);
    float next = std::lerp(m_smoothedBlendAmount, target, f);
    // A clock that stepped back gives a negative dt; the glide then simply waits for the next tick.
    if (!std::isfinite(next))
        next = m_smoothedBlendAmount;
    // An exponential glide only nears its target, so the last bit is closed by a snap. This also
    // gives exactly 0 or 100 at the ends, where UpdateEffectiveTarget takes one target whole.
    if (std::fabs(next - target) <= kBlendArrivedWithin) {
        m_blendSmoothingActive = false;
        next = target;
    }
    m_smoothedBlendAmount = next;
    UpdateEffectiveTarget();
}

// Jumps to the end of a running glide without waiting for ticks.
void PlumblineViewController::FinishBlendSmoothing()
{
    if (!m_blendSmoothingActive)
        return;
    m_blendSmoothingActive = false;
    m_smoothedBlendAmount = m_blendAmountParam->GetValue();
    UpdateEffectiveTarget();
}

// Saves the amount the param is set to, not the smoothed one, so a state taken in mid-glide holds
// where the glide is going.
Util::Dictionary PlumblineViewController::GetViewControllerState() const
{
    Util::Dictionary state;
    if (m_primaryTargetParam)
        state[kPrimaryPathKey] = String(MakeTargetPath(m_primaryTargetParam->GetValue()));
    if (m_secondaryTargetParam)
        state[kSecondaryPathKey] = String(MakeTargetPath(m_secondaryTargetParam->GetValue()));
    state[kBlendAmountKey] = m_blendAmountParam->GetValue();
    return state;
}

// Each part is restored by itself: a missing key, a value of another type or a path that matches
// no target leaves that part as it is.
void PlumblineViewController::SetViewControllerState(Util::Dictionary state)
{
    const auto text = [&](const String& key) -> const String* {
        const auto entry = state.find(key);
        return entry == state.end() ? nullptr : entry->second.GetString();
    };
    if (const String* path = text(kPrimaryPathKey))
        if (std::optional<Target> found = FindTargetByPath(path->View()); found && m_primaryTargetParam)
            m_primaryTargetParam->SetValue(*found);
    if (const String* path = text(kSecondaryPathKey)) {
        if (std::optional<Target> found = FindTargetByPath(path->View())) {
            if (m_secondaryTargetParam)
                m_secondaryTargetParam->SetValue(*found);
            // The chooser drives the secondary param but not the other way round, so it has to be
            // moved here too or it would show the old choice.
            const auto at = std::find(m_allTargets.begin(), m_allTargets.end(), *found);
            if (m_secondaryTargetChooser && at != m_allTargets.end())
                m_secondaryTargetChooser->SetValue(static_cast<unsigned int>(at - m_allTargets.begin()));
        }
    }
    if (const auto entry = state.find(kBlendAmountKey); entry != state.end())
        if (const float* amount = entry->second.GetFloat()) {
            // A stored amount is outside input: a non-finite one counts as absent.
            if (std::isfinite(*amount)) {
                m_blendAmountParam->SetValue(*amount);
                // Set directly, so a restored amount does not glide; a flag raised by the change
                // then only makes the next tick recompute the target.
                m_smoothedBlendAmount = m_blendAmountParam->GetValue();
            }
        }
}

// The param is made on first request and cached by target id. The map owns it, so the pointer
// holds until ForgetReferenceFavorite drops the entry or the controller ends. Custom targets keep
// the mark in the collection's metadata, factory targets in the settings store.
BoolParam* PlumblineViewController::GetFavoritedControllerForTarget(const Target& target)
{
    const std::string id = MakeTargetId(&target);
    if (const auto found = m_favoriteParams.find(id); found != m_favoriteParams.end())
        return found->second.get();

    std::unique_ptr<BoolParam> flag;
    if (const auto* custom = std::get_if<Plumbline::ReferenceTargetMetadata>(&target))
        flag = MakeReferenceFavorite(custom->name);
    else
        flag = std::make_unique<BoolParamConfigFile>(false, m_settingsStore.get(),
                                                     String(fmt::format("{}-favorite", id)), WriteOnChange);
    // A changed mark can add or remove an entry when only favourites are listed.
    flag->GetValueChangedSignal().Connect(*this, [this](const bool&) { RefreshFilteredTargets(); });
    BoolParam* result = flag.get();
    m_favoriteParams.insert_or_assign(id, std::move(flag));
    return result;
}

// The param has no value of its own: it reads the mark out of the record's metadata and writes it
// back there. It keeps the raw metadata pointer and so must not outlive what that points to.
std::unique_ptr<BoolParam> PlumblineViewController::MakeReferenceFavorite(const std::string& name)
{
    Referencing::ReferenceCollection::MetadataParam* metadata =
        m_referenceCollection ? m_referenceCollection->GetMetadataParam(name) : nullptr;
    // Without readable metadata there is nowhere to keep the mark: a flag that stays false.
    if (!metadata)
        return std::make_unique<AlwaysFalseController>();

    using Metadata = std::optional<Referencing::ReferenceMetadata>;
    auto reporter = std::make_shared<
        ValueReporter_detail::AppliedFunctionValueReporter<bool (*)(const Metadata&), Metadata>>(
        &IsFavouriteMark, metadata);
    auto setter = [this, name, metadata](bool favourite) {
        // The whole metadata is copied, changed in one field and stored, so that its other fields
        // survive.
        Metadata current = metadata->GetValue();
        if (!current)
            return;
        current->pellmarFavorited = favourite;
        // The new mark comes back through the refresh that the update runs.
        (void)m_referenceCollection->SetMetadata(name, std::move(current));
    };
    return std::make_unique<BoolParam>(
        std::make_unique<ReporterAndSetterStorage<bool>>(std::move(reporter), std::move(setter)));
}

// Builds the same entry as UpdateTargetList, with the name in both fields, so that the ids match.
// Pointers to this param handed out earlier are invalid afterwards; the next request makes a new
// one.
void PlumblineViewController::ForgetReferenceFavorite(const std::string& name)
{
    const Target entry = Plumbline::ReferenceTargetMetadata{name, name};
    m_favoriteParams.erase(MakeTargetId(&entry));
}

// Goes through the primary param, whose handler loads the slot and recomputes the target. A name
// that is not in the current list changes nothing, and factory targets are passed over.
void PlumblineViewController::SelectReferenceTarget(const std::string& name)
{
    for (const Target& entry : m_allTargets) {
        const auto* custom = std::get_if<Plumbline::ReferenceTargetMetadata>(&entry);
        if (custom && custom->name == name) {
            if (m_primaryTargetParam)
                m_primaryTargetParam->SetValue(Target(entry));
            return;
        }
    }
}

} // namespace Controller
