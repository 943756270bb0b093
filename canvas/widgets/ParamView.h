#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace UI {

namespace param_view_detail {

template <class T> struct ParamClass;
template <> struct ParamClass<float> {
    using type = Controller::FloatParam;
};
template <> struct ParamClass<bool> {
    using type = Controller::BoolParam;
};
template <> struct ParamClass<unsigned int> {
    using type = Controller::EnumParam;
};

// Receives the bound parameter's value signal and passes it on only while the owner window sits in
// a frame. Destroying it ends the value connection, which it tracks.
template <class T> class ParamViewSlotDelegate {
public:
    ParamViewSlotDelegate(Window* owner, std::function<void(T)> function)
        : m_function(std::move(function)), m_owner(owner)
    {
    }

    void OnValue(const T& value)
    {
        if (m_owner->GetFrame())
            m_function(value);
    }
    const Trackable& GetTrackable() const { return m_trackable; }

private:
    Trackable m_trackable;
    std::function<void(T)> m_function;
    Window* m_owner;
};

} // namespace param_view_detail

// Ties a window to one float, bool or enumeration parameter, found by key path through the window's
// frame, given as a pointer, or a private default parameter when neither yields one: a view is
// bound from the end of its construction on. The key path is the owner's "Controller Key Path"
// property (optionally prefixed). Value changes reach OnParamValueChanged while the window is in a
// frame; entering a frame re-sends the current value. An outside parameter that is destroyed while
// bound is replaced by a fresh default parameter, so the view never holds a dangling pointer.
// A subclass that overrides a hook calls initDerivedParamView once at the end of its constructor.
// UI thread only; nothing locks.
template <class T> class ParamView {
public:
    using String = XqCore::Private::String;
    using P = typename param_view_detail::ParamClass<T>::type;

    ParamView(Window* owner, const String& keyPath) : ParamView(owner, ConstructTag{})
    {
        createControllerProperty(keyPath);
        if (!keyPath.IsEmpty())
            if (P* found = Lookup(keyPath))
                bindController(found);
        if (!m_bound)
            SetController(nullptr);
        init();
    }
    ParamView(Window* owner, P* controller) : ParamView(owner, ConstructTag{})
    {
        createControllerProperty(String());
        bindController(controller);
        init();
    }
    explicit ParamView(Window* owner) : ParamView(owner, static_cast<P*>(nullptr)) {}

    virtual ~ParamView()
    {
        m_prefix.reset();
        m_delegate.reset();
        m_destroyConnection.Disconnect();
        m_gesture.reset();
        m_orphanedGesture.reset();
        m_valueConnection.Disconnect();
        m_default.reset();
    }
    ParamView(const ParamView&) = delete;
    ParamView& operator=(const ParamView&) = delete;

    // Binds what the path leads to; an empty path, or one that leads to no parameter of this kind,
    // keeps the current binding. A window outside any frame has nothing to resolve in.
    virtual void SetControllerKeyPath(const String& keyPath)
    {
        if (keyPath.IsEmpty())
            return;
        if (P* found = Lookup(keyPath))
            bindController(found);
    }
    // Null binds a fresh default parameter. Clears the key-path property's text either way.
    virtual void SetController(P* controller)
    {
        bindController(controller);
        m_owner->SetValue<String>(PropertyName(), String());
    }
    virtual P* GetController() const { return m_bound; }
    virtual P* GetController() { return m_bound; }
    virtual void SetControllerPropertyPrefix(const String& prefix)
    {
        m_prefix = prefix;
        createControllerProperty(String());
    }

    void initDerivedParamView()
    {
        onRebindController();
        OnParamValueChanged(GetController()->GetValue());
    }
    // The new gesture opens before the one held so far ends.
    void GrabController()
    {
        std::shared_ptr<Controller::GrabbedParamHandle<T>> handle = GetController()->Grab();
        m_gesture = std::move(handle);
        m_orphanedGesture.reset();
    }
    void ReleaseController()
    {
        m_gesture.reset();
        m_orphanedGesture.reset();
    }
    bool IsControllerGrabbed() const { return m_gesture != nullptr; }

    String GetControllerPropertyName() const { return PropertyName(); }
    Window* GetParamViewOwner() const { return m_owner; }

protected:
    virtual void onRebindController() {}
    virtual void OnParamValueChanged(T) {}

private:
    struct ConstructTag {};
    ParamView(Window* owner, ConstructTag) : m_owner(owner)
    {
        m_delegate = std::make_unique<param_view_detail::ParamViewSlotDelegate<T>>(
            owner, [this](T value) { OnParamValueChanged(value); });
    }

    String PropertyName() const
    {
        return (m_prefix ? *m_prefix : String()) + String("Controller Key Path");
    }

    P* Lookup(const String& keyPath) const
    {
        Frame* frame = m_owner->GetFrame();
        return frame ? Controller::GetParam<P>(*frame, keyPath) : nullptr;
    }

    void createControllerProperty(const String& keyPath)
    {
        const String name = PropertyName();
        if (m_owner->template GetValue<String>(name).IsValid())
            return;
        m_owner->AddProperty<String>(name, String("KeyPath"), keyPath);
        m_owner->template SetPropertyRequiredValueType<P*>(name);
        m_owner->GetPropertyChangedSignal(name).Connect(*m_owner, [this] {
            SetControllerKeyPath(m_owner->template GetValue<String>(PropertyName()).ValueOr(String()));
        });
        m_owner->SetControllersProvider([this](Point) {
            return std::vector<Object*>{static_cast<Object*>(GetController())};
        });
    }

    void bindController(P* controller)
    {
        m_valueConnection.Disconnect();
        m_destroyConnection.Disconnect();
        m_gesture.reset();
        if (controller) {
            m_bound = controller;
            if (m_default && m_default.get() != controller)
                m_default.reset();
        } else {
            auto fresh = std::make_unique<DefaultController<T>>();
            m_default = std::move(fresh);
            m_bound = m_default.get();
        }
        m_valueConnection = m_bound->GetValueChangedSignal().Connect(
            m_delegate->GetTrackable(), [delegate = m_delegate.get()](const T& v) { delegate->OnValue(v); });
        if (m_bound != m_default.get())
            m_destroyConnection =
                m_bound->DestroyedSignal().Connect(m_delegate->GetTrackable(), [this] { OnBoundDestroyed(); });
        onRebindController();
        if (m_owner->GetFrame())
            OnParamValueChanged(m_bound->GetValue());
    }

    void OnBoundDestroyed()
    {
        // An open gesture's handle notices the destruction itself, after this slot; dropping it
        // now would end the gesture on a parameter that is half gone.
        m_orphanedGesture = std::move(m_gesture);
        m_bound = nullptr;
        bindController(nullptr);
    }

    void init()
    {
        m_owner->FrameChangedSignal().Connect(m_lifetime, [this] {
            if (m_bound && m_owner->GetFrame())
                OnParamValueChanged(m_bound->GetValue());
        });
    }

    Window* m_owner;
    P* m_bound = nullptr;
    std::unique_ptr<DefaultController<T>> m_default;
    Connection m_valueConnection;
    Connection m_destroyConnection;
    std::shared_ptr<Controller::GrabbedParamHandle<T>> m_gesture;
    std::shared_ptr<Controller::GrabbedParamHandle<T>> m_orphanedGesture;
    Trackable m_lifetime;
    std::unique_ptr<param_view_detail::ParamViewSlotDelegate<T>> m_delegate;
    std::optional<String> m_prefix;
};

} // namespace UI
