/*
 * Stands up a headless canvas with one shown host window and supplies the windows that the
 * accessibility tests hang in its frame. A test sets the fields of a Widget or Bridge, asks the
 * accessibility servers about it and compares the answers; calls in the other direction leave
 * their trace in fields such as clicks, committed or actions. SetUp must have filled frame before
 * any lookup, because Root and ServerOf go through it. Rects are written left, right, top, bottom
 * with both ends included, so the default {0, 9, 0, 9} is 10 by 10 pixels.
 */
#pragma once

#include "canvas/core/Canvas.h"
#include "canvas/core/Window.h"
#include "canvas/native/AccessibilityServer.h"
#include "canvas/native/AccessibleWidget.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/tests/HeadlessFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace NativeTest {

using UI::Rect;
using UI::Native::AccessibleResult;
using UI::Native::AccessibleText;
using UI::Native::AccessibleVariant;
using UI::Native::AccessibleWidgetKind;
using XqCore::Private::String;

// A plain window: a container the tree descends into.
class Pane : public UI::Window {
public:
    Pane(UI::Frame* frame, UI::Window* parent, const char* name, Rect rect = {0, 9, 0, 9})
        : UI::Window(frame, parent, String(name))
    {
        SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    }
};

// A widget of any kind, answering from its fields.
class Widget : public UI::Window, public UI::Native::AccessibleWidget {
public:
    Widget(UI::Frame* frame, UI::Window* parent, const char* name, AccessibleWidgetKind kind, Rect rect = {0, 9, 0, 9})
        : UI::Window(frame, parent, String(name)), kind(kind)
    {
        SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    }
    bool ExposesChildrenToAccessibility() override { return container; }
    AccessibleWidgetKind GetAccessibleWidgetKind() const override { return kind; }
    String GetWidgetText() override { return text; }
    // Counts its calls, so a test can tell text that came in as a user's edit from text assigned
    // to the field.
    void SetTextFromUser(const String& t) override
    {
        text = t;
        ++userEdits;
    }
    bool IsChecked() override { return checked; }
    void SetChecked(bool c) override { checked = c; }
    int GetButtonMode() override { return mode; }
    bool IsPressed() override { return pressed; }
    std::optional<Rect> GetHitRect() override { return hitRect; }
    void Click() override { ++clicks; }
    float GetParameterValue() override { return value; }
    float GetParameterMinimum() override { return minimum; }
    float GetParameterMaximum() override { return maximum; }
    void SetParameterValue(float v) override { value = v; }
    unsigned GetPosition() override { return position; }
    unsigned GetMaximumPosition() override { return maxPosition; }
    // Clamps while still signed, so a negative position becomes 0 instead of wrapping to a huge
    // unsigned one; with the default maximum, 150 becomes 100.
    void SetPositionFromUser(int p) override { position = static_cast<unsigned>(std::clamp<int>(p, 0, static_cast<int>(maxPosition))); }
    std::size_t GetItemCount() override { return items.size(); }
    // An index past the end throws from at(), so a caller that skips its range check fails loudly.
    String GetItemText(std::size_t i) override { return String(items.at(i)); }
    // The first selected index, or an invalid value when nothing is selected. It is not checked
    // against items, which lets a test select an entry that does not exist.
    XqCore::Private::checked_value<unsigned> GetSelectedIndex() override
    {
        return selected.empty() ? XqCore::Private::checked_value<unsigned>() : XqCore::Private::checked_value<unsigned>(selected.front());
    }
    bool IsItemSelected(std::size_t i) override { return std::find(selected.begin(), selected.end(), i) != selected.end(); }
    std::vector<unsigned> GetSelectedIndices() override { return selected; }
    // Null past the end: itemWindows may be shorter than items, which stands for items without a
    // window.
    UI::Window* GetItemWindow(std::size_t i) override { return i < itemWindows.size() ? itemWindows[i] : nullptr; }
    // Matches the whole text with its case. A hit replaces the entire selection; a miss leaves it
    // as it was.
    bool SelectItemByText(const String& t) override
    {
        for (unsigned i = 0; i < items.size(); ++i)
            if (items[i] == t.StdString()) {
                selected = {i};
                return true;
            }
        return false;
    }
    std::optional<String> GetLastSelectedPath() override { return lastPath; }
    XqCore::Private::checked_value<unsigned> GetHighlightedIndex() override
    {
        return highlighted ? XqCore::Private::checked_value<unsigned>(*highlighted) : XqCore::Private::checked_value<unsigned>();
    }
    // Rows of 10 pixels across the full width, relative to the widget: item 2 covers y 20 to 29.
    Rect GetItemRect(std::size_t i) override { return {0, Width() - 1, static_cast<int>(i) * 10, static_cast<int>(i) * 10 + 9}; }
    void SelectItem(std::size_t i) override { highlighted = static_cast<unsigned>(i); }
    // Records the highlight at the time of the call, so SelectItem has to come first; 99 marks a
    // commit with nothing highlighted.
    void CommitSelection() override { committed.push_back(highlighted.value_or(99)); }

    AccessibleWidgetKind kind;
    bool container = false;
    String text;
    bool checked = false;
    int mode = 0;
    bool pressed = false;
    std::optional<Rect> hitRect;
    int clicks = 0;
    int userEdits = 0;
    float value = 0, minimum = 0, maximum = 1;
    unsigned position = 0, maxPosition = 100;
    std::vector<std::string> items;
    std::vector<unsigned> selected;
    std::vector<UI::Window*> itemWindows;
    std::optional<String> lastPath;
    std::optional<unsigned> highlighted;
    std::vector<unsigned> committed;
};

// A window that answers through the accessibility interface.
class Bridge : public UI::Window, public UI::AccessibilityInterface {
public:
    Bridge(UI::Frame* frame, UI::Window* parent, const char* name) : UI::Window(frame, parent, String(name))
    {
        SetGeometry(0, 0, 10, 10);
    }
    UI::AccessibilityInterface* GetAccessibilityInterface() override { return this; }
    String GetAccessibleName() override { return accessibleName; }
    bool IsAccessibilityIgnored() override { return ignored; }
    std::optional<UI::AccessibilityRole> GetAccessibleRole() override { return role; }
    std::optional<UI::AccessibilityValue> GetAccessibleValue() override { return value; }
    void PerformAccessibleAction(int action) override { actions.push_back(action); }

    String accessibleName{"Bridge name"};
    bool ignored = false;
    std::optional<UI::AccessibilityRole> role;
    std::optional<UI::AccessibilityValue> value;
    std::vector<int> actions;
};

// A canvas with accessibility on and one shown host window at (100, 50) without decorations.
class AccessibilityTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // Must precede the creation of the host: without decorations the client area starts at the
        // window's own corner, (100, 50), which the location tests count from.
        platform->SetDecorations({.caption = 0, .toolCaption = 0, .menu = 0, .border = 0, .resizeBorder = 0});
        platform->SetTickCount(10'000);
        host = UI::Native::PlatformSupport::CreateHostWindow(&canvas, String("Host"), nullptr, nullptr);
        host->Create(nullptr, nullptr, String("Title"), {100, 299, 50, 249}, true, {}, false);
        frame = host->GetFrame();
        // Handles what creating the window posted, so that no leftover message runs in the middle
        // of a test.
        platform->DispatchPostedMessages();
    }
    void TearDown() override
    {
        // The host goes before the base fixture is torn down; frame came from it and must not be
        // used after this.
        host.reset();
        HeadlessTest::TearDown();
    }

    UI::Native::AccessibilityServerRootImpl* Root()
    {
        return UI::Native::AccessibilityServerRootImpl::FromRoot(frame->GetAccessibilityRoot());
    }
    // The server of a window, wherever it stands.
    UI::Native::AccessibilityServer* ServerOf(UI::Window* w) { return Root()->FindServerByWindow(w); }

    // Id 0 addresses the queried object itself; its children count from 1.
    static AccessibleVariant Self() { return AccessibleVariant::Id(0); }
    // Keeps a missing text apart from an empty one.
    static std::string Text(const AccessibleText& t) { return t ? t->StdString() : "<null>"; }

    UI::Canvas canvas{String("Test"), 1, 0, String(""), String("UI/Layout"), true, {}};
    std::unique_ptr<UI::Native::HostWindow> host;
    UI::Frame* frame = nullptr;
};

} // namespace NativeTest
