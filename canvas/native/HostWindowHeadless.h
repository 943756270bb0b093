#pragma once

#include "canvas/native/HostWindow.h"

namespace UI::Native {

class PlatformSupportFactoryHeadless;

// A host window over a fake native window of the headless services: geometry, activation, focus
// and the close sequence behave as on a desktop without a window manager, the update message
// paints the frame into the back buffer and copies the dirty areas to the fake window's pixels.
// UI thread only.
class HostWindowHeadless : public HostWindow {
public:
    HostWindowHeadless(PlatformSupportFactoryHeadless& platform, Canvas* canvas, const String& name, Frame* frame,
                       XqCore::Private::ConfigFileImpl* settings);
    ~HostWindowHeadless() override;

    bool IsModified() const { return m_modified; }
    const std::set<String>& GetDropFormats() const { return m_dropFormats; }
    bool AcceptsFileDrops() const { return m_fileDrop; }
    void* GetMenuBarHandle() const { return m_menuHandle; }
    const Cursor* GetSystemCursor() const { return m_cursor; }

    // UI::HostWindow
    bool IsActive() const override;
    void SetSystemCursor(const Cursor* cursor) override { m_cursor = cursor; }
    void ReleaseCapture() override {}
    void RequestUpdate() override;
    void SetAcceptedDropTypes(const std::set<String>& types) override { SetDropFormats(types); }

    void Close() override;
    String GetFrameTitle() override { return GetTitle(); }
    void SetTitle(const String& title, bool modified) override;
    void SetResizable(bool resizable, bool force) override;
    void SetTopmost(bool topmost, bool force) override;
    Point GetContentOffset() override { return {}; }
    void SetWindowRect(int x, int y, int width, int height) override;
    Rect GetContainerRect() override { return GetWindowRect(); }
    Rect GetNormalRect() override { return m_normalRect; }
    Point GetClientOrigin() override;
    Point GetTopLevelClientOrigin() override { return GetClientOrigin(); }
    void SetMaximized(bool maximized) override;
    void Minimize() override { m_minimized = true; }
    void Restore() override;
    bool IsMinimized() override { return m_minimized; }
    bool IsObscured() override { return m_minimized || !IsVisible(); }
    void Show(bool activate) override;
    void Hide() override;
    void BringToTop(bool showFirst, bool activate) override;
    void SendToBottom(bool showFirst, bool activate) override;
    void EnableFileDrop() override { m_fileDrop = true; }
    void SetDropFormats(std::set<String> formats) override { m_dropFormats = std::move(formats); }
    bool HasFocus() override;
    void SetFocus() override;
    void Destroy(bool destroyNative) override;
    void UpdateWindowRect() override {}
    void UpdateClientRect() override;
    void RevokeDropTarget() override { m_fileDrop = false; }

protected:
    PlatformSupportFactoryImpl& GetPlatform() const override;
    void create(NativeWindow owner, NativeWindow parent, const String& title) override;
    void AttachMenuBar(Menu* menu) override;

private:
    std::intptr_t HandleMessage(unsigned message, std::uint32_t wParam, std::intptr_t lParam);
    void Paint();
    void Activate();
    void Deactivate();
    // The client area in physical screen pixels, for the fake window.
    void SyncNativeWindow();
    Rect ClientInScreen();

    PlatformSupportFactoryHeadless& m_platform;
    NativeWindow m_parent = nullptr;
    Rect m_normalRect;
    bool m_minimized = false;
    bool m_modified = false;
    bool m_fileDrop = false;
    bool m_focused = false;
    bool m_activating = false;
    bool m_deactivating = false;
    std::set<String> m_dropFormats;
    void* m_menuHandle = nullptr;
    const Cursor* m_cursor = nullptr;
};

} // namespace UI::Native
