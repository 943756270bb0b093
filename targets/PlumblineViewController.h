#pragma once

#include "XqBase/Util/Dictionary.h"
#include "controller/BoolParam.h"
#include "controller/ConstantValueReporter.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/Param.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "targets/GenericReferenceCollection.h"
#include "targets/PendingReference.h"
#include "targets/ReferenceData.h"
#include "targets/TargetBlend.h"
#include "targets/TargetCurveStorage.h"
#include "targets/TargetMetadata.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DSP {
class DSPSetBase;
}
namespace XqCore::Private {
class ConfigFileImpl;
}

namespace Controller {

// The four parameters of the alternative-solo module that the target pane's solo view drives;
// any of them null when the module lacks it.
struct AltSoloController {
    struct Options {
        FloatParam* frequency = nullptr;
        FloatParam* gain = nullptr;
        FloatParam* q = nullptr;
        BoolParam* active = nullptr;
    };
    Options options;
};

// The model behind the target pane: every selectable target (the built-in ones and the user's
// custom ones), the filtered list the pane shows, the primary and secondary target with their
// curves and meter ranges, the smoothed blend between them, and the favourite flags.
// Threads: created, used and destroyed on the UI thread only; no lock. Every reaction runs inside
// the change that triggers it. UpdateTargetList, applying a target and the favourite flags read
// files or settings (they block and allocate); TickBlendSmoothing allocates while a glide runs.
class PlumblineViewController : public Trackable {
public:
    using Target = Plumbline::TargetMetadata;
    using TargetList = std::shared_ptr<const std::vector<Target>>;
    using TargetParam = Param<Target>;
    using TargetListParam = Param<TargetList>;
    using CurveLoader = std::function<std::optional<Plumbline::TargetCurve>(const std::string&)>;
    using RangesLoader = std::function<Plumbline::ExtraMeterRanges(const std::string&)>;
    using PendingReporter = ValueReporter<Plumbline::PendingReference>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr float kBlendGlideSeconds = 0.07f;
    static constexpr float kBlendArrivedWithin = 0.01f;

    // The curve and range loaders give a custom target's curve and meter ranges by name. Either
    // reporter may be null (it then reads false or "nothing pending"), and so may the collection
    // (custom flags then read false). The clock is the steady clock unless one is given.
    PlumblineViewController(DSP::DSPSetBase* dspSet, const KeyValueCoding* valueTree,
                            CurveLoader loadReferenceCurve, RangesLoader getReferenceMeterRanges,
                            ValueReporter<bool>* showBlenderReporter,
                            PendingReporter* pendingReferenceReporter,
                            std::shared_ptr<Referencing::ReferenceCollection> referenceCollection,
                            bool withAltSolo, Clock clock = {});
    ~PlumblineViewController();
    PlumblineViewController(const PlumblineViewController&) = delete;
    PlumblineViewController& operator=(const PlumblineViewController&) = delete;

    // Rebuilds the list from the built-in targets and these custom names, keeping the primary and
    // the secondary target when they are still listed (else the first entry takes their place).
    void UpdateTargetList(std::vector<std::string> names);
    void RefreshFilteredTargets();
    // Loads the target's curve and ranges into the slot (nothing for null), then recomputes.
    void ApplyTargetToSlot(const Target* target, std::optional<Plumbline::TargetCurve>& curveSlot,
                           Plumbline::ExtraMeterRanges& rangesSlot);
    // The favourite flag of a target, made on first request and owned by the controller.
    BoolParam* GetFavoritedControllerForTarget(const Target& target);
    // Drops the cached flag of the custom target of that name.
    void ForgetReferenceFavorite(const std::string& name);
    // Makes the first custom entry of exactly that name the primary target.
    void SelectReferenceTarget(const std::string& name);

    void UpdateEffectiveTarget();
    void TickBlendSmoothing();
    // Ends a running glide at the amount set, so what is kept is the blend the field shows.
    void FinishBlendSmoothing();
    // "Primary Curve Path", "Secondary Curve Path" (when set) and "Target Blend Amount".
    Util::Dictionary GetViewControllerState() const;
    void SetViewControllerState(Util::Dictionary state);

    static std::string MakeTargetId(const Target* target) { return Plumbline::MakeTargetId(target); }
    static std::string MakeTargetPath(const Target& target) { return Plumbline::MakeTargetPath(target); }
    static std::vector<std::string> MakeCategoryParam() { return Plumbline::MakeCategoryParam(); }
    std::optional<Target> FindTargetByPath(std::string_view path) const
    {
        return Plumbline::FindTargetByPath(path, m_allTargets);
    }

    // What the pane, the meters and the assistant bind to; owned by the controller. The primary,
    // secondary, chooser and filtered-list parameters are null until the first UpdateTargetList.
    Plumbline::TargetCurveParam* GetCurrentTargetParam() const { return m_currentTargetParam.get(); }
    const Plumbline::ExtraMeterRanges& GetEffectiveRanges() const { return m_effectiveRanges; }
    TargetParam* GetPrimaryTargetParam() const { return m_primaryTargetParam.get(); }
    TargetParam* GetSecondaryTargetParam() const { return m_secondaryTargetParam.get(); }
    EnumParamMemory* GetSecondaryTargetChooser() const { return m_secondaryTargetChooser.get(); }
    Connectable<EnumParam*>& SecondaryTargetChooserChanged() { return m_secondaryTargetChooserChanged; }
    TargetListParam* GetFilteredTargetsParam() const { return m_filteredTargetsParam.get(); }
    FloatParamMemory* GetBlendAmountParam() const { return m_blendAmountParam.get(); }
    BoolParam* GetFavoritesOnlyParam() const { return m_favoritesOnlyParam.get(); }
    EnumParamMemory* GetCategoryParam() { return &m_categoryParam; }
    Param<std::string>* GetSearchTextParam() const { return m_searchTextParam.get(); }
    const std::shared_ptr<AltSoloController>& GetAltSoloController() const { return m_altSoloController; }
    const std::vector<Target>& GetAllTargets() const { return m_allTargets; }
    const std::optional<Plumbline::TargetCurve>& GetPrimaryCurve() const { return m_primaryCurve; }
    const std::optional<Plumbline::TargetCurve>& GetSecondaryCurve() const { return m_secondaryCurve; }
    float GetSmoothedBlendAmount() const { return m_smoothedBlendAmount; }
    bool IsBlendSmoothingActive() const { return m_blendSmoothingActive; }
    const std::shared_ptr<XqCore::Private::ConfigFileImpl>& GetSettingsStore() const
    {
        return m_settingsStore;
    }
    const std::shared_ptr<Referencing::ReferenceCollection>& GetReferenceCollection() const
    {
        return m_referenceCollection;
    }

private:
    void createTargetController(const Target& target);
    std::unique_ptr<BoolParam> MakeReferenceFavorite(const std::string& name);
    bool IsBlendRequested() const;

    Signal<EnumParam*> m_secondaryTargetChooserChanged;
    // Stand in for reporters the creator did not give.
    ValueReporter_detail::ConstantValueReporter<bool> m_noBlender{false};
    ValueReporter_detail::ConstantValueReporter<Plumbline::PendingReference> m_nothingPending{{}};
    DSP::DSPSetBase* m_dspSet;
    std::shared_ptr<XqCore::Private::ConfigFileImpl> m_settingsStore;
    std::shared_ptr<Referencing::ReferenceCollection> m_referenceCollection;
    std::unique_ptr<Plumbline::TargetCurveParam> m_currentTargetParam;
    std::optional<Plumbline::TargetCurve> m_primaryCurve;
    std::optional<Plumbline::TargetCurve> m_secondaryCurve;
    Plumbline::ExtraMeterRanges m_effectiveRanges;
    Plumbline::ExtraMeterRanges m_primaryRanges;
    Plumbline::ExtraMeterRanges m_secondaryRanges;
    std::vector<Target> m_allTargets;
    std::unique_ptr<TargetParam> m_primaryTargetParam;
    std::unique_ptr<TargetParam> m_secondaryTargetParam;
    std::unique_ptr<EnumParamMemory> m_secondaryTargetChooser;
    std::unique_ptr<TargetListParam> m_filteredTargetsParam;
    std::shared_ptr<AltSoloController> m_altSoloController;
    CurveLoader m_loadReferenceCurve;
    RangesLoader m_getReferenceMeterRanges;
    ValueReporter<bool>* m_showBlenderReporter;
    PendingReporter* m_pendingReferenceReporter;
    std::unique_ptr<FloatParamMemory> m_blendAmountParam;
    float m_smoothedBlendAmount = 0.0f;
    bool m_blendSmoothingActive = false;
    std::chrono::steady_clock::time_point m_lastTickTime{};
    Clock m_clock;
    std::map<std::string, std::unique_ptr<BoolParam>, std::less<>> m_favoriteParams;
    std::unique_ptr<BoolParam> m_favoritesOnlyParam;
    EnumParamMemory m_categoryParam;
    std::unique_ptr<Param<std::string>> m_searchTextParam;
};

} // namespace Controller
