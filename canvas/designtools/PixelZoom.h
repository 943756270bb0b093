#pragma once

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Window.h"
#include "canvas/design/DesignAidLink.h"
#include "canvas/draw/VeruzorAruzovInterface.h"
#include "controller/AbsoluteLinkController.h"
#include "controller/BoolParam.h"
#include "controller/FloatParam.h"
#include "controller/ParamConfigFile.h"
#include "controller/ParamMemory.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class BaseMemoryDrawContext;
class CheckBox;
class DIBits;
class SimpleSliderGroup;
class SimpleTimer;

// The design aid's loupe: the pixels around the pointer in the frame the pointer last entered,
// enlarged, with a pixel grid, two design grids, a colour and position read-out, a freeze in which
// a click picks a pixel and a drag measures a rectangle, and menus that copy colour texts or copy
// or save the enlarged area. Pixels come from the target host's animation renderer when it has one
// (read back every 50 ms), else from a snapshot of the target's memory back buffer.
// Switches and sizes live in the settings store it is given. UI thread only.
class PixelZoom : public Window {
public:
    PixelZoom(Frame* frame, std::shared_ptr<XqCore::Private::ConfigFileImpl> settings);
    ~PixelZoom() override;

    void Draw(DrawContext& dc) override;
    void OnResized() override;
    bool OnLeftMouseDown(Point point, int modifiers) override;
    bool OnLeftMouseUp(Point point, int modifiers) override;
    bool OnRightMouseDown(Point point, int modifiers) override;
    bool OnMouseMove(Point point, int modifiers) override;
    // The raw wheel delta, 120 a notch.
    bool OnMouseWheelSteps(Point point, int delta, int modifiers) override;

    // While frozen the frame waits as pending target until the freeze ends. A frame that is
    // destroyed stops being the target or the pending target at once.
    void SetTarget(Frame* frame);
    Frame* GetTarget() const;
    void ToggleFreeze();
    bool IsFrozen() const { return m_freeze->GetValue(); }
    // The keyboard order of the tool's controls, appended.
    void AppendFocusChain(std::vector<Window*>& list) const;

    // What live design mode draws over the frames it edits.
    unsigned GetDesignGridCount() const { return static_cast<unsigned>(m_showGrids.size()); }
    Controller::BoolParam* GetShowDesignGridParam(unsigned grid) const;
    Controller::FloatParam* GetDesignGridSizeParam(unsigned grid, unsigned dimension) const;
    Controller::BoolParam* GetShowGridsOnWindowParam() const { return m_showGridsOnWindow.get(); }
    Controller::FloatParam* GetDesignGridOpacityParam() const { return m_gridOpacity.get(); }
    // After any change of a design-grid parameter above.
    Signal<>& DesignGridsChangedSignal() { return m_designGridsChanged; }
    // The parameters above as design mode reads them: drawn while "Show Grid In Main Window" is on.
    DesignAidLink::DesignGrids GetDesignGrids() const;

    Controller::FloatParam* GetZoomFactorParam() const { return m_zoomFactor.get(); }
    Controller::BoolParam* GetPixelGridParam() const { return m_pixelGrid.get(); }
    // The source pixels shown (target-frame coordinates) and where they are drawn, as of the last paint.
    Rect GetZoomArea() const { return m_zoomArea; }
    Rect GetZoomView() const { return m_zoomView; }
    bool IsCircleMode() const { return m_circleMode; }
    // The colour under the selection at the last paint (0xAARRGGBB).
    std::uint32_t GetLastColor() const { return m_lastColor; }

private:
    struct TrackedFrame {
        Frame* frame = nullptr;
        std::weak_ptr<xq_signal_detail::TrackableInternals> alive;
        Frame* Get() const;
        void Set(Frame* f);
    };

    void requestLoupePixels();
    void onLoupePixels(VeruzorAruzov::PixelBuffer buffer, std::uint64_t generation);
    void onFreezeChanged(bool frozen);
    void dropTarget();
    Frame* liveTarget();
    BaseMemoryDrawContext* targetBackBuffer(Frame* target) const;
    std::shared_ptr<DIBits> getSourceBits(BaseMemoryDrawContext* backBuffer) const;
    bool updateZoomArea(Frame* target, BaseMemoryDrawContext* backBuffer);
    void drawZoomArea(DrawContext& dc, const std::shared_ptr<DIBits>& source, float targetScale);
    void drawPixelGrid(DrawContext& dc);
    void drawDesignGrids(DrawContext& dc);
    void drawDesignGridLines(DrawContext& dc, int xSpacing, int ySpacing, std::uint32_t colour);
    void drawSelection(DrawContext& dc);
    void drawReadouts(DrawContext& dc, const std::shared_ptr<DIBits>& source, float targetScale);
    void executeColorSwatchContextMenu();
    void executeZoomAreaContextMenu();
    void copyZoomViewToClipboard();
    void saveZoomView();
    bool inView(Point point) const;
    int currentStep() const;

    std::shared_ptr<XqCore::Private::ConfigFileImpl> m_settings;
    TrackedFrame m_target;
    TrackedFrame m_pending;
    std::uint64_t m_targetGeneration = 0;
    std::unique_ptr<SimpleTimer> m_timer;

    std::unique_ptr<Controller::FloatParamConfigFile> m_zoomFactor;
    SimpleSliderGroup* m_zoomSlider = nullptr;

    std::vector<std::vector<std::shared_ptr<Controller::FloatParamConfigFile>>> m_gridSizes;
    std::vector<std::shared_ptr<Controller::BoolParamConfigFile>> m_gridLinks;
    std::vector<std::shared_ptr<Controller::AbsoluteLinkController<Controller::FloatParam>>> m_gridLinkers;
    std::vector<std::vector<SimpleSliderGroup*>> m_gridSliders;
    std::vector<CheckBox*> m_gridLinkBoxes;
    std::vector<std::shared_ptr<Controller::BoolParamConfigFile>> m_showGrids;
    std::vector<CheckBox*> m_showGridBoxes;
    std::unique_ptr<Controller::FloatParamConfigFile> m_gridOpacity;
    SimpleSliderGroup* m_gridOpacitySlider = nullptr;

    std::unique_ptr<Controller::BoolParamConfigFile> m_pixelGrid;
    CheckBox* m_pixelGridBox = nullptr;
    std::unique_ptr<Controller::BoolParamConfigFile> m_showGridsOnWindow;
    CheckBox* m_showGridsOnWindowBox = nullptr;
    std::unique_ptr<Controller::BoolParamMemory> m_freeze;
    CheckBox* m_freezeBox = nullptr;

    std::shared_ptr<DIBits> m_captured;
    std::shared_ptr<DIBits> m_zoomImage;
    Rect m_zoomArea{0, -1, 0, -1};
    Rect m_zoomView{0, -1, 0, -1};
    Point m_centre;
    Point m_anchor;
    Point m_current;
    std::uint32_t m_lastColor = 0;
    bool m_circleMode = false;
    int m_zoomStep = 0;

    Signal<> m_designGridsChanged;
};

} // namespace UI
