#pragma once

#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/PersistentParam.h"

// The band Q that the heads-up display shows, in the units the band's shape calls for, over a Q
// that has no display form of its own. A shape value that is no BandShape reads as Bell. UI
// thread, like the parameters they wrap, which must outlive them.
namespace UI {

// A band Q in the legacy encoding, 0.1 to 40 for every shape, shown as a slope of 6..48 dB/oct for
// the flat passes, a scale of 1..24 for the analog and vintage shelves, and as it is otherwise.
// Range and value follow the shape; listeners hear every change of the shape or of the Q.
class LegacyRemoteQParam : public Controller::FloatParam {
public:
    static constexpr value_range<float> kLegacyRange{0.1f, 40.0f};

    LegacyRemoteQParam(Controller::EnumParam* shape, Controller::FloatParam* bandQ);
    ~LegacyRemoteQParam() override;

    // "dB/oct" for a slope shape, else empty.
    XqCore::Private::String GetUnit() const override;

private:
    void UpdateRange(unsigned int shape);

    Controller::EnumParam* m_shape;
    Controller::FloatParam* m_bandQ;
};

// A display Q of a remote equalizer as it is, with its units by shape; a shape change is announced
// as a change of its value.
class RemoteDisplayQ : public Controller::PersistentFloatParam {
public:
    RemoteDisplayQ(Controller::EnumParam* shape, Controller::FloatParam* wrapped);
    ~RemoteDisplayQ() override;

    // "dB/oct" for a slope shape, else empty; the wrapped parameter's without a shape.
    XqCore::Private::String GetUnit() const override;

private:
    Controller::FloatParam* m_wrapped;
    Controller::EnumParam* m_shape;
};

} // namespace UI
