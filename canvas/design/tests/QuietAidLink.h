#pragma once

#include "canvas/design/DesignAidLink.h"

// A design aid that does nothing and is never shown, for tests that give design mode a stand-in:
// derive and override what the test watches.
struct QuietAidLink : UI::DesignAidLink {
    void ShowStatus(const String&) override {}
    void SelectionChanged(const Selection&) override {}
    void RefreshSelection() override {}
    void UpdateStatus() override {}
    void Show() override {}
    bool HasBeenShown() const override { return false; }
    bool IsHostShown() const override { return false; }
    void OnHostClosed() override {}
    bool IsForceDesignOn() const override { return false; }
    void SetForceDesignOn(bool) override {}
    void SetLiveDesignFrame(UI::Frame*) override {}
    void HideTools() override {}
    void ApplyPropertyEditorVisibility() override {}
    void TogglePropertyEditor() override {}
    void ShowWindowMaker() override {}
    void ShowWindowTree() override {}
    void SelectInWindowTree(bool) override {}
    void ShowChildrenInWindowTree(bool) override {}
    void ToggleLoupeFreeze() override {}
    DesignGrids GetDesignGrids() const override { return {}; }
    void ConnectDesignGridsChanged(const Trackable&, std::function<void()>) override {}
    bool IsSnapToGuides() const override { return false; }
    void SetSnapToGuides(bool) override {}
    void PlacementEnded() override {}
    void WindowsReparented(const Selection&) override {}
    void LayoutReloaded() override {}
    void WindowGoingAway(Vuzizi::DesignInterface*) override {}
};
