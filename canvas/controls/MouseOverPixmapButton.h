#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/widgets/Button.h"
#include "canvas/widgets/ParamView.h"
#include "controller/Signal.h"

#include <memory>

namespace UI {

class Image;

// An image button: one of four images, chosen by whether it is pressed (or on) and whether the
// pointer is over it, each optionally tinted with its own colour overlay, faded while disabled,
// and optionally bound to a bool parameter that a latching button mirrors. The picture is drawn
// by a child window that layouts can place inside the button. UI thread only; the state signal
// queues an emission asked for while it delivers another.
class MouseOverPixmapButton : public Button, public ParamView<bool> {
public:
    using String = XqCore::Private::String;
    struct State {
        bool enabled = false;
        bool pressed = false;
        bool mouseOver = false;
        bool on = false;
    };

    // Draws its image at its own origin and natural size.
    class InternalPixmap : public Window {
    public:
        InternalPixmap(Frame* frame, Window* parent, String name);
        ~InternalPixmap() override;
        void Draw(DrawContext& dc) override;
        // Invalidates also when the image is the same.
        void SetImage(std::shared_ptr<Image> image);
        const std::shared_ptr<Image>& GetImage() const { return m_image; }

    private:
        std::shared_ptr<Image> m_image;
    };

    MouseOverPixmapButton(Frame* frame, Window* parent, String name);
    ~MouseOverPixmapButton() override;

    // From outside (button groups): a latching button takes the state, the parameter follows.
    void SetOn(bool on);
    bool IsOn() const;
    bool ApplyInvert(bool value) const;
    State GetState() const;
    void EmitState();
    Connectable<State>& GetStateSignal() { return m_stateSignal; }
    InternalPixmap* GetInternalPixmap() const { return m_pixmap; }
    std::shared_ptr<Image> CurrentImage() const;
    void RefreshPixmap();
    void UpdateImages();
    void UpdateSize();
    void UpdateDisabledAlpha();
    void SetUndoDescription();
    bool IsLatching() const;
    bool IsMouseOver() const { return m_mouseOver; }

    void Draw(DrawContext& dc) override;
    void OnEnabledChanged(bool enabled) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnPressedChanged() override;
    virtual void OnClicked();

protected:
    void OnParamValueChanged(bool value) override;

private:
    enum Slot { PressedOut = 0, PressedOver = 1, ReleasedOut = 2, ReleasedOver = 3 };

    void ReloadMode();
    void ReloadInvert();
    void SyncPressedWithOn();

    Signal<State> m_stateSignal;
    bool m_mouseOver = false;
    InternalPixmap* m_pixmap = nullptr;
    std::shared_ptr<Image> m_images[4];
    bool m_usePressedState = false;
};

} // namespace UI
