#pragma once

#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/design/DesignAidLink.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vuzizi {
class DesignInterface;
}

namespace Controller {
class BoolParamConfigFile;
class FloatParamConfigFile;
class StringParamConfigFile;
} // namespace Controller

namespace UI {
class Canvas;
class CheckBox;
class Design;
class Frame;
class Image;
class SimpleComboBox;
class SimpleEdit;
class SimplePushButton;
class SimpleSliderGroup;
class PixelZoom;
class Text;
namespace Native {
class HostWindow;
}

// The tool window of live design mode: one per canvas, in a host window of its own. It follows
// the live design frame (the frame whose design mode was switched on last), keeps a copy of that
// frame's selection, shows and edits its geometry, carries the design switches, the resource
// override folders and the guide image, opens the design tools in host windows of their own and
// offers the command menu. The tools share the selection and listen to its signals. UI thread only.
class DesignAid : public Window, public DesignAidLink {
public:
    using String = XqCore::Private::String;
    using Selection = std::vector<Vuzizi::DesignInterface*>;

    // The tools the aid opens in host windows of their own.
    enum Tool : int { WindowMakerTool = 0, WindowTreeTool = 1, PropertyEditorTool = 2 };
    // A tool built in its host window's frame: its window and, for the window tree, its list
    // stepping and expanding.
    struct ToolWindow {
        Window* window = nullptr;
        std::function<void(bool forward)> stepSelection;
        std::function<void(bool expand)> setSelectedExpanded;
    };
    using ToolMaker = std::function<ToolWindow(Frame* toolFrame, DesignAid* aid)>;
    // Replaces how a tool is made (for tests); without one the aid builds its own tool.
    static void SetToolMaker(Tool tool, ToolMaker maker);
    // Opens the palette editor from a frame; without one the menu entry does nothing.
    using PaletteEditorOpener = std::function<void(Frame& frame)>;
    static void SetPaletteEditorOpener(PaletteEditorOpener opener);
    // The platform's folder and open-file dialogs (replaceable for tests); "" when cancelled.
    using FolderChooser = std::function<String(const String& title, const String& startFolder)>;
    using FileChooser = std::function<String(const String& title, const String& startFolder, const String& fileName)>;
    static void SetDialogs(FolderChooser folder, FileChooser file);
    // Installs the canvas's design aid as live design mode's provider: one per canvas, made on
    // first request with its "Design Aid Host Window" and kept until the canvas goes.
    static void Install();
    // The canvas's design aid, made on first request; null without a canvas or when the platform
    // makes no host window.
    static std::shared_ptr<DesignAid> ForCanvas(Canvas* canvas);

    // Guide images larger than this are refused before they are read or decoded.
    static constexpr std::uint64_t kMaxGuideImageBytes = 64u << 20;
    static constexpr std::uint32_t kMaxGuideImageSide = 16384;
    static constexpr std::uint64_t kMaxGuideImagePixels = 32u << 20;

    // Becomes the root window of `frame` (the frame of the canvas's design aid host window).
    explicit DesignAid(Frame* frame);
    ~DesignAid() override;

    void OnResized() override;

    // The frame live design edits, or null.
    Frame* GetTargetFrame() const { return m_liveFrame; }
    // Nothing when `frame` is already the live frame; otherwise empties the selection and emits
    // the live-frame signal.
    void SetLiveDesignFrame(Frame* frame) override;
    // The selected windows in selection order.
    const Selection& GetSelection() const { return m_selection; }
    // A non-empty list first makes the first window's frame the live frame.
    void SetSelection(const Selection& selection);

    // After every replacement of the selection.
    Signal<>& SelectionChangedSignal() { return m_selectionChanged; }
    // When design mode ends a place-new-window request (placed or abandoned).
    Signal<>& PlacementFinishedSignal() { return m_placementFinished; }
    // After design mode moved windows to a new parent.
    Signal<>& WindowsReparentedSignal() { return m_windowsReparented; }
    // After the property editor reloaded a window's layout.
    Signal<>& LayoutReloadedSignal() { return m_layoutReloaded; }
    // A window is leaving a frame that has design mode, children before their parent, just
    // before design mode forgets it.
    Signal<Window*>& WindowRemovedSignal() { return m_windowRemoved; }
    // After the live frame changed (the selection is emptied first).
    Signal<>& TargetFrameChangedSignal() { return m_targetFrameChanged; }
    // After the property editor changed window properties.
    Signal<>& PropertiesEditedSignal() { return m_propertiesEdited; }
    // Asks the tools to show their windows' state afresh (after a layout was loaded or saved).
    Signal<>& RefreshRequestedSignal() { return m_refreshRequested; }

    // The host window: opened (first time at its saved geometry) or brought forward.
    void Show() override;
    bool HasBeenShown() const override { return m_hostConfigured; }
    bool IsHostShown() const override;
    // Hides the host and unchecks the force box; nothing before the first Show.
    void OnHostClosed() override;
    // OnHostClosed and the tool host windows hidden.
    void HideAll();

    // Status texts, enabled states and geometry edits from the live frame and the selection.
    void UpdateStatus() override;
    void SetMessage(const String& text);
    // Typed geometry: moves and resizes the selected windows, or moves the selected guides.
    void ApplyGeometryEdits();
    // The pointer texts cannot be edited: a commit writes them again.
    void RestorePointerTexts();
    void showMoreOptionsMenu();

    void ToggleSnapToGuides();
    bool IsForceDesignOn() const override;
    void ToggleForceDesign();
    void SetForceDesignOn(bool on) override;
    void TogglePropertyEditor() override;
    void ApplyPropertyEditorVisibility() override;
    void ShowWindowMaker() override;
    void ShowWindowTree() override;
    void ShowPropertyEditor();
    void OnButton(unsigned index);
    // Alt+F over the shown aid freezes or thaws the pixel zoom; true when it did.
    bool HandleAltF(KeyboardMessage message, unsigned key) override;

    // The guide image of the live frame from a file; an empty path removes it.
    void LoadGuideImage(const String& path);
    void BrowseGuideImage();

    // Children by role, for the tools and tests.
    Text* GetNameText() const { return m_nameText; }
    Text* GetMessageText() const { return m_objectInfo; }
    SimpleEdit* GetPointerEdit() const { return m_pointerEdit; }
    SimpleEdit* GetPropertyPointerEdit() const { return m_propertyPointerEdit; }
    SimpleEdit* GetGeometryEdit(unsigned index) const { return m_geometryEdits.at(index); }
    CheckBox* GetSnapCheckBox() const { return m_snapBox; }
    CheckBox* GetForceCheckBox() const { return m_forceBox; }
    CheckBox* GetHideCheckBox() const { return m_hideBox; }
    SimpleEdit* GetResourcePathEdit(bool secondary) const { return m_pathRows[secondary ? 1 : 0].edit; }
    SimplePushButton* GetBrowseButton(unsigned row) const { return m_pathRows.at(row).browse; }
    SimplePushButton* GetClearButton(unsigned row) const { return m_pathRows.at(row).clear; }
    SimpleEdit* GetGuideImageEdit() const { return m_pathRows[2].edit; }
    SimpleSliderGroup* GetOpacitySlider() const { return m_opacitySlider; }
    SimplePushButton* GetButton(unsigned index) const { return m_buttons.at(index); }
    SimpleComboBox* GetHotDrawCombo() const { return m_hotDrawCombo; }
    CheckBox* GetSmoothAnimationCheckBox(unsigned index) const { return m_smoothBoxes.at(index); }
    Native::HostWindow* GetToolHostWindow(Tool tool) const { return m_tools[tool].host.get(); }
    Window* GetToolWindow(Tool tool) const { return m_tools[tool].tool.window; }
    PixelZoom* GetPixelZoom() const { return m_pixelZoom; }
    Controller::BoolParamConfigFile* GetSnapSetting() const { return m_snapToGuides.get(); }
    Controller::BoolParamConfigFile* GetPropertyEditorSetting() const { return m_propertyEditorVisible.get(); }
    Controller::FloatParamConfigFile* GetOpacitySetting() const { return m_guideOpacity.get(); }

    // DesignAidLink: what live design mode calls.
    void ShowStatus(const String& text) override { SetMessage(text); }
    void SelectionChanged(const Selection& selection) override { SetSelection(selection); }
    void RefreshSelection() override { UpdateStatus(); }
    void HideTools() override;
    void SelectInWindowTree(bool next) override;
    void ShowChildrenInWindowTree(bool show) override;
    void ToggleLoupeFreeze() override;
    DesignGrids GetDesignGrids() const override;
    void ConnectDesignGridsChanged(const Trackable& owner, std::function<void()> slot) override;
    bool IsSnapToGuides() const override;
    void SetSnapToGuides(bool on) override;
    void PlacementEnded() override { m_placementFinished.Emit(); }
    void WindowsReparented(const Selection&) override { m_windowsReparented.Emit(); }
    void LayoutReloaded() override { m_layoutReloaded.Emit(); }
    void WindowGoingAway(Vuzizi::DesignInterface* window) override;
    void FrameGoingAway(Frame* frame) override
    {
        if (frame == m_liveFrame)
            SetLiveDesignFrame(nullptr);
    }

protected:
    Signal<> m_selectionChanged;
    Signal<> m_placementFinished;
    Signal<> m_windowsReparented;
    Signal<> m_layoutReloaded;
    Signal<Window*> m_windowRemoved;
    Signal<> m_targetFrameChanged;
    Signal<> m_propertiesEdited;
    Signal<> m_refreshRequested;

    Frame* m_liveFrame = nullptr;
    Selection m_selection;

private:
    struct PathRow {
        Text* label = nullptr;
        SimpleEdit* edit = nullptr;
        SimplePushButton* browse = nullptr;
        SimplePushButton* clear = nullptr;
    };
    struct ToolSlot {
        std::unique_ptr<Native::HostWindow> host;
        ToolWindow tool;
    };

    static const PaletteEditorOpener& GetPaletteEditorOpener();
    static const FileChooser& GetFileChooser();
    Design* GetLiveDesign() const;
    bool IsLiveDesignActive() const;
    Native::HostWindow* GetAidHost() const;
    void* GetAidNativeWindow() const;
    void MakePathRow(unsigned row, const char* label, const char* editName, const char* editTip, const char* browse,
                     const char* browseTip, const char* clear, const char* clearTip);
    void BrowseResourceFolder(bool secondary);
    Controller::StringParamConfigFile* OverrideSetting(bool secondary) const;
    void OverrideChanged(bool secondary);
    void UpdateSaveButtonToolTip();
    void PlacePointerItems();
    void OnHideWindowToggled();
    void OnSmoothAnimationToggled(unsigned index);
    void ReadSmoothAnimationSwitches();
    void ApplyGuideImageOpacity();
    void RemoveGuideImage();
    void ShowTool(Tool tool);
    ToolWindow MakeTool(Tool tool, Frame* toolFrame);
    void ShowLoadFailure(const String& title, const String& text);

    PixelZoom* m_pixelZoom = nullptr;
    Text* m_objectInfo = nullptr;
    Text* m_nameText = nullptr;
    Text* m_pointerLabel = nullptr;
    SimpleEdit* m_pointerEdit = nullptr;
    Text* m_propertyPointerLabel = nullptr;
    SimpleEdit* m_propertyPointerEdit = nullptr;
    std::vector<SimpleEdit*> m_geometryEdits;
    CheckBox* m_snapBox = nullptr;
    CheckBox* m_forceBox = nullptr;
    CheckBox* m_hideBox = nullptr;
    std::array<PathRow, 3> m_pathRows;
    SimpleSliderGroup* m_opacitySlider = nullptr;
    std::vector<SimplePushButton*> m_buttons;
    Text* m_hotDrawLabel = nullptr;
    SimpleComboBox* m_hotDrawCombo = nullptr;
    std::array<CheckBox*, 3> m_smoothBoxes{};
    std::array<ToolSlot, 3> m_tools;
    std::shared_ptr<Controller::BoolParamConfigFile> m_snapToGuides;
    std::shared_ptr<Controller::BoolParamConfigFile> m_propertyEditorVisible;
    std::shared_ptr<Controller::FloatParamConfigFile> m_guideOpacity;
    bool m_hostConfigured = false;
};

} // namespace UI
