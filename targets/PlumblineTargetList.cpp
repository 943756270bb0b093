/*
 * Joins a reference collection to the view controller and passes the context's calls on to it.
 * Curves and meter ranges are fetched by name through two lookups, which the controller runs when
 * it fills a slot for a custom target. The choices and the blend live in the controller.
 */
#include "targets/PlumblineTargetList.h"

namespace Controller {

PlumblineViewController::CurveLoader
MakeReferenceCurveLookup(std::shared_ptr<Referencing::ReferenceCollection> collection)
{
    // The captured shared pointer keeps the collection alive as long as the lookup. A null
    // collection, an unknown name and a record without a curve all give an empty result.
    return [collection](const std::string& name) -> std::optional<Plumbline::TargetCurve> {
        const std::shared_ptr<const Referencing::ReferenceData> record =
            collection ? collection->Get(name) : nullptr;
        return record ? record->targetCurve : std::nullopt;
    };
}

PlumblineViewController::RangesLoader
MakeReferenceMeterRangesLookup(std::shared_ptr<Referencing::ReferenceCollection> collection)
{
    return [collection](const std::string& name) {
        const std::shared_ptr<const Referencing::ReferenceData> record =
            collection ? collection->Get(name) : nullptr;
        return record ? Plumbline::ExtraMeterRanges::FromRecord(*record) : Plumbline::ExtraMeterRanges{};
    };
}

PlumblineTargetList::PlumblineTargetList(const Context::TargetListSetup& setup,
                                         PlumblineViewController::Clock clock)
{
    std::shared_ptr<Referencing::ReferenceCollection> collection;
    // Without a reference controller both stay null: the lookups then find nothing, and the view
    // controller puts a reporter of its own in place of the missing one.
    ValueReporter<Plumbline::PendingReference>* pending = nullptr;
    if (setup.references) {
        pending = &setup.references->PendingReferenceReporter();
        collection = setup.references->GetReferenceCollection();
    }
    m_controller = std::make_unique<PlumblineViewController>(
        setup.dspSet, setup.valueTree, MakeReferenceCurveLookup(collection),
        MakeReferenceMeterRangesLookup(collection), setup.showBlender, pending, collection,
        setup.hasAltSolo, std::move(clock));
}

PlumblineTargetList::~PlumblineTargetList() = default;

void PlumblineTargetList::UpdateReferenceList(std::vector<std::string> names)
{
    m_controller->UpdateTargetList(std::move(names));
}

void PlumblineTargetList::SelectUserReference(const XqCore::Private::String& name)
{
    m_controller->SelectReferenceTarget(name.StdString());
}

void PlumblineTargetList::DropReferenceControllers(const XqCore::Private::String& name)
{
    m_controller->ForgetReferenceFavorite(name.StdString());
}

Util::Dictionary PlumblineTargetList::GetState()
{
    return m_controller->GetViewControllerState();
}

void PlumblineTargetList::SetState(const Util::Dictionary& state)
{
    m_controller->SetViewControllerState(state);
}

void PlumblineTargetList::Tick()
{
    m_controller->TickBlendSmoothing();
}

std::unique_ptr<Context::TargetListInterface> MakeTargetList(const Context::TargetListSetup& setup)
{
    // Leaves the clock empty, which makes the view controller use the steady clock.
    return std::make_unique<PlumblineTargetList>(setup);
}

} // namespace Controller
