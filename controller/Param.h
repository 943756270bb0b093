#pragma once

#include "controller/ValueReporter.h"

#include <boost/any.hpp>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Controller {

// Where a parameter's value lives. A storage that holds the value itself announces every real
// change on its signal and stays silent for an equal value. Same thread as its parameter.
template <class T> class ParamStorage {
public:
    ParamStorage() = default;
    virtual ~ParamStorage() = default;
    ParamStorage(const ParamStorage&) = delete;
    ParamStorage& operator=(const ParamStorage&) = delete;

    virtual void SetValue(T value) = 0;
    virtual T GetValue() const = 0;

    // The storage's change signal; its owning parameter forwards it.
    Signal<const T&>& ChangedSignal() { return m_changed; }

private:
    Signal<const T&> m_changed;
};

template <class T> class GrabbedParamHandle;

// An editable value: every change runs inside a gesture and through the value constraints, then
// goes to the owned storage. UI thread; SetValue allocates nothing for scalar T.
template <class T> class Param : public ValueReporter<T> {
public:
    using ValueType = T;
    using Constraint = std::function<bool(T&)>;

    explicit Param(std::unique_ptr<ParamStorage<T>> storage)
        : ValueReporter<T>("Param"), m_storage(std::move(storage))
    {
        if (m_storage)
            m_storage->ChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                               [this](const T& value) { m_valueChanged.Emit(value); });
    }
    ~Param() override
    {
        m_constraints.clear();
        m_storage.reset();
    }

    Connectable<const T&>& GetValueChangedSignal() override { return m_valueChanged; }
    T GetValue() const override { return LoadValue(); }
    // What the parameter is bound to; empty here.
    virtual boost::any GetBinding() const { return {}; }

    void SetValue(const T& value)
    {
        const bool opened = !m_gestureOpen;
        if (opened) {
            m_gestureOpen = true;
            BeginGesture();
        }
        T local(value);
        try {
            for (auto& constraint : m_constraints)
                (void)constraint(local);
            StoreValue(std::move(local));
        } catch (...) {
            // A throwing constraint or slot must not leave the gesture open for good.
            if (opened) {
                m_gestureOpen = false;
                try {
                    EndGesture();
                } catch (...) {
                }
            }
            throw;
        }
        if (opened) {
            EndGesture();
            m_gestureOpen = false;
        }
    }

    void AddValueConstraint(Constraint constraint)
    {
        if (constraint)
            m_constraints.push_back(std::move(constraint));
    }

    // Announces the current value, changed or not.
    void NotifyValueChanged() { m_valueChanged.Emit(LoadValue()); }

    // Opens a gesture held for as long as the caller keeps the handle.
    std::shared_ptr<GrabbedParamHandle<T>> Grab();

    bool IsGestureOpen() const { return m_gestureOpen; }

protected:
    virtual void StoreValue(T value)
    {
        if (m_storage)
            m_storage->SetValue(std::move(value));
    }
    virtual T LoadValue() const { return m_storage->GetValue(); }
    virtual void BeginGesture() {}
    virtual void EndGesture() {}

    ParamStorage<T>* GetStorage() const { return m_storage.get(); }

private:
    friend class GrabbedParamHandle<T>;

    Signal<const T&> m_valueChanged;
    bool m_gestureOpen = false;
    std::unique_ptr<ParamStorage<T>> m_storage;
    std::vector<Constraint> m_constraints;
};

// One gesture kept open while the handle lives. Created only by Param::Grab; UI thread.
template <class T> class GrabbedParamHandle {
public:
    ~GrabbedParamHandle()
    {
        if (m_active) {
            m_param->EndGesture();
            m_param->m_gestureOpen = false;
        }
    }
    GrabbedParamHandle(const GrabbedParamHandle&) = delete;
    GrabbedParamHandle& operator=(const GrabbedParamHandle&) = delete;

    bool IsActive() const { return m_active; }

private:
    friend class Param<T>;
    explicit GrabbedParamHandle(Param<T>* param) : m_param(param)
    {
        m_param->m_gestureOpen = true;
        m_param->BeginGesture();
        // A parameter destroyed while the handle is held is left alone from then on.
        param->DestroyedSignal().Connect(m_tracker, [this] { m_active = false; });
    }

    Trackable m_tracker;
    Param<T>* m_param;
    bool m_active = true;
};

template <class T> std::shared_ptr<GrabbedParamHandle<T>> Param<T>::Grab()
{
    return std::shared_ptr<GrabbedParamHandle<T>>(new GrabbedParamHandle<T>(this));
}

// Compiled once, in Param.cpp, for the value types of the ready-made parameters.
extern template class ParamStorage<float>;
extern template class ParamStorage<bool>;
extern template class ParamStorage<unsigned int>;
extern template class Param<float>;
extern template class Param<bool>;
extern template class Param<unsigned int>;

} // namespace Controller
