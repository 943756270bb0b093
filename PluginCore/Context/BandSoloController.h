#pragma once

#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/ParamMemory.h"
#include "controller/Trackable.h"

#include <cstdint>
#include <memory>

namespace Context {

// One band's solo switch over the band-solo element's two parameters: it reads true when solo is
// on and the index is its band; setting it writes the switch and then the index. Every change of
// either element parameter makes it announce its current value. Both parameters must outlive it.
// Threads: the thread that sets the parameters (the UI thread); no lock.
class BandSoloController : public Controller::BoolParamMemory {
public:
    BandSoloController(std::int32_t band, Controller::BoolParam* enabled, Controller::EnumParam* index);
    ~BandSoloController() override;

    std::int32_t GetBand() const { return m_band; }

protected:
    void StoreValue(bool value) override;
    bool LoadValue() const override;

private:
    Controller::BoolParam* m_enabled;
    Controller::EnumParam* m_index;
    std::int32_t m_band;
    std::shared_ptr<xq_signal_detail::TrackableInternals> m_tracker;
};

} // namespace Context
