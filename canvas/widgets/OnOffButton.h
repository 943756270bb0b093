#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/draw/PulseOverlayTimer.h"
#include "canvas/widgets/ParamView.h"
#include "canvas/widgets/PixmapButton.h"
#include "controller/Signal.h"

#include <array>
#include <cstdint>
#include <memory>

namespace UI {

class StretchableBits;

// A two-state image button bound to a bool parameter: on and off images, each with a pressed
// variant (or four nine-slice images that follow the button's size), disabled variants, a
// per-state colour tint, per-state overlay images, a caption in per-state colours and, while on,
// a pulse image faded by a shared pulse timer. A click toggles the parameter and names the change
// for the undo history ("UndoPrefix: On"/"Off"); Alt-click resets it to its default. "Inverted"
// swaps the images and the tint, not the caption, overlay, pulse or undo text. The state is read
// from the parameter at every drawing. UI thread only.
class OnOffButton : public PixmapButton, public ParamView<bool>, public PulseOverlayTimerClient {
public:
    using String = XqCore::Private::String;
    using CheckedUInt = XqCore::Private::checked_value<unsigned int>;

    OnOffButton(Frame* frame, Window* parent, String name);
    OnOffButton(Frame* frame, Window* parent, String name, const String& keyPath);
    ~OnOffButton() override;

    void Draw(DrawContext& dc) override;
    String GetAccessibleValueText() override;
    void OnResized() override;
    void SetCaption(const String& text) override;
    using PixmapButton::SetOverlayImages;
    void SetOverlayImages(std::shared_ptr<Image> off, std::shared_ptr<Image> on, Point offOffset,
                          Point onOffset) override;
    std::shared_ptr<Image> GetCurrentImage() override;
    std::optional<std::pair<std::shared_ptr<Image>, Point>> GetCurrentOverlay() override;

    bool IsOn() const { return GetController()->GetValue(); }
    // Writes the parameter only when the value differs, then emits toggled; names no undo step.
    void SetOn(bool on);
    String GetCaption() const;
    void SetCaption(const String& text, std::uint32_t on, std::uint32_t onPressed, std::uint32_t off,
                    std::uint32_t offPressed, int offsetX, int offsetY);
    virtual void SetCaptionColors(std::uint32_t on, std::uint32_t off);
    void SetCaptionColors(std::uint32_t on, std::uint32_t onPressed, std::uint32_t off, std::uint32_t offPressed);
    // Takes effect at the next drawing.
    void SetCaptionFont(const XqCore::Private::checked_value<unsigned int>& font) { m_captionFont = font; }
    // On, on pressed, off, off pressed; the button takes the off image's size.
    void SetImages(std::shared_ptr<Image> on, std::shared_ptr<Image> onPressed, std::shared_ptr<Image> off,
                   std::shared_ptr<Image> offPressed);
    void SetImages(const std::shared_ptr<DIBits>& on, const std::shared_ptr<DIBits>& onPressed,
                   const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& offPressed);
    // Nine-slice images that take the button's size from now on; the size stays the button's.
    void SetStretchableImages(std::shared_ptr<Image> on, std::shared_ptr<Image> onPressed,
                              std::shared_ptr<Image> off, std::shared_ptr<Image> offPressed, int left, int right,
                              int top, int bottom);
    void SetOverlayBitmaps(const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& on, Point offOffset,
                           Point onOffset);
    void SetOverlayBitmap(const std::shared_ptr<DIBits>& bitmap, Point offset);
    // The points are the overlays' top-left corners.
    void SetOverlayBitmapsAt(const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& on, Point offAt,
                             Point onAt);
    void SetOverlayImage(std::shared_ptr<Image> image, Point offset);
    // The timer is not owned; null stops pulsing. The pressed image may be null.
    void SetPulseOverlay(PulseOverlayTimer* timer, std::shared_ptr<Image> pulse, std::shared_ptr<Image> pressedPulse,
                         Point offset, Point pressedOffset);
    void SetPulseOverlay(PulseOverlayTimer* timer, const std::shared_ptr<DIBits>& pulse,
                         const std::shared_ptr<DIBits>& pressedPulse, Point offset, Point pressedOffset);
    void SetPulseOverlay(PulseOverlayTimer* timer, const std::shared_ptr<DIBits>& pulse, Point offset,
                         Point pressedOffset);
    // A client of the timer exactly while on.
    void UpdatePulseRegistration();
    bool IsPulseRegistered() const { return m_registered; }
    // The alpha a pulse image is drawn with: a single pulse image never fades below 95.
    static std::uint8_t PulseAlpha(std::uint8_t pulse, std::uint8_t effective, bool hasPressedPulse);

    void OnPulse(std::uint32_t state, std::uint8_t level) override;
    void OnPulseTimerDestroyed(PulseOverlayTimer* timer) override;

    Signal<> toggled;

protected:
    virtual void OnClicked();
    virtual void OnCaptionChanged() { Invalidate(); }
    virtual void EmitUndoText();
    void OnParamValueChanged(bool value) override;

private:
    enum StateSlot { On = 0, OnPressed = 1, Off = 2, OffPressed = 3 };

    void init();
    void OnAltClicked();
    void ApplySizeRule();
    bool IsEffectiveOn() const;
    bool ReadBool(const char* property) const;
    std::uint32_t ReadColour(const char* property) const;

    std::array<std::shared_ptr<Image>, 4> m_stateImages;
    std::shared_ptr<Image> m_pulseImage;
    std::shared_ptr<Image> m_pressedPulseImage;
    std::shared_ptr<Image> m_onOverlay;
    std::shared_ptr<Image> m_offOverlay;
    std::shared_ptr<Image> m_disabledOnImage;
    std::shared_ptr<Image> m_disabledOffImage;
    Point m_pulseOffset{0, 0};
    Point m_pressedPulseOffset{0, 0};
    Point m_onOverlayOffset{0, 0};
    Point m_offOverlayOffset{0, 0};
    // 0: overlays centred and moved by their offset; 1: the offset is the top-left corner.
    int m_overlayPlacement = 0;
    std::array<std::unique_ptr<StretchableBits>, 4> m_stretchable;
    XqCore::Private::checked_value<unsigned int> m_captionFont;
    std::array<CheckedUInt, 4> m_captionColours;
    Point m_captionOffset{0, 0};
    PulseOverlayTimer* m_pulseTimer = nullptr;
    bool m_registered = false;
};

} // namespace UI
