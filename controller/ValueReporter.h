#pragma once

#include "XqBase/common/String.h"
#include "controller/DestructorObserver.h"
#include "controller/KeyValueCoding.h"
#include "controller/Object.h"
#include "controller/Signal.h"

namespace Controller {

// An observable value: read it, and hear of each change through its signal. Created, read and
// destroyed on one thread (the UI thread); announcements run synchronously on the changing thread.
template <class T> class ValueReporter : public KVCObject, public Object, public DestructorObserver {
public:
    explicit ValueReporter(XqCore::Private::String name) : Object(std::move(name)) {}
    ~ValueReporter() override = default;

    virtual Connectable<const T&>& GetValueChangedSignal() = 0;
    virtual T GetValue() const = 0;
};

// Compiled once, in Param.cpp, for the parameters' value types.
extern template class ValueReporter<float>;
extern template class ValueReporter<bool>;
extern template class ValueReporter<unsigned int>;

} // namespace Controller
