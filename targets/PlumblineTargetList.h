#pragma once

#include "PluginCore/Context/ContextSubsystems.h"
#include "controller/ValueReporter.h"
#include "targets/GenericReferenceCollection.h"
#include "targets/PlumblineViewController.h"

#include <memory>
#include <string>

namespace Controller {

// The context's providers over a collection: a custom target's curve by name (empty when the
// collection holds no such record or the record has no curve) and its meter ranges (all absent
// when there is no such record). Each call reads the record's file anew. UI thread.
PlumblineViewController::CurveLoader
MakeReferenceCurveLookup(std::shared_ptr<Referencing::ReferenceCollection> collection);
PlumblineViewController::RangesLoader
MakeReferenceMeterRangesLookup(std::shared_ptr<Referencing::ReferenceCollection> collection);

// The target list as the plug-in context drives it: the view controller over the reference
// controller's collection, pending reference and the "Show Blender" state. UI thread only.
class PlumblineTargetList : public Context::TargetListInterface {
public:
    explicit PlumblineTargetList(const Context::TargetListSetup& setup,
                                 PlumblineViewController::Clock clock = {});
    ~PlumblineTargetList() override;

    void UpdateReferenceList(std::vector<std::string> names) override;
    void SelectUserReference(const XqCore::Private::String& name) override;
    void DropReferenceControllers(const XqCore::Private::String& name) override;
    Util::Dictionary GetState() override;
    void SetState(const Util::Dictionary& state) override;
    void Tick() override;
    ValueReporter<Plumbline::TargetMetadata>* GetSelectedTargetReporter() override
    {
        return m_controller->GetPrimaryTargetParam();
    }
    ValueReporter<std::optional<Plumbline::TargetCurve>>* GetCurrentTargetCurveReporter() override
    {
        return m_controller->GetCurrentTargetParam();
    }

    PlumblineViewController& GetViewController() { return *m_controller; }

private:
    std::unique_ptr<PlumblineViewController> m_controller;
};

// The factory that the context's makeTargetList is installed with.
std::unique_ptr<Context::TargetListInterface> MakeTargetList(const Context::TargetListSetup& setup);

} // namespace Controller
