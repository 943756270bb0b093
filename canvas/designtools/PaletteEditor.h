#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Palette.h"
#include "canvas/core/Window.h"
#include "controller/ParamMemory.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace UI {

class Box;
class Canvas;
class CheckBox;
class ColorPicker;
class HostWindow;
class ListBox;
class SimpleEdit;
class SimplePushButton;
class SimpleTimer;
class Text;
namespace Native {
class HostWindow;
}

// The developer's live view of the canvas palette: every colour, alpha, switch and integer entry
// in a filtered list, edited in place, through the colour picker or with an eyedropper that
// selects (find) or sets (grab) entries from the screen's pixels, reset to the values the editor
// opened with, and saved, reloaded or cleared as the custom palette. Every change goes into the
// live palette at once; the windows of all frames hear of it on the next 250 ms tick.
// UI thread only; nothing locks.
class PaletteEditor : public Window {
public:
    using String = XqCore::Private::String;

    struct Entry {
        enum Kind : std::int32_t { Color = 0, Alpha = 1, Bool = 2, Int = 3 };
        Kind kind = Color;
        String name;
        XqCore::Private::checked_value<unsigned> color;
        XqCore::Private::checked_value<std::uint8_t> alpha;
        XqCore::Private::checked_value<bool> boolValue;
        XqCore::Private::checked_value<int> intValue;
        std::shared_ptr<Controller::FloatParamMemory> floatParam;
        std::shared_ptr<Controller::BoolParamMemory> boolParam;
    };
    enum EyedropperMode : std::int32_t { NoEyedropper = 0, FindColor = 1, GrabColor = 2 };

    // Always a top-level window of the frame: `parent` is not used. Unset keys fall back to
    // "Palette/CustomPaletteEnable" and "Palette".
    PaletteEditor(Frame* frame, Window* parent, XqCore::Private::ConfigFileImpl* settings,
                  const XqCore::Private::checked_value<String>& enableKey,
                  const XqCore::Private::checked_value<String>& paletteKey);
    ~PaletteEditor() override;

    void Draw(DrawContext& dc) override;
    void OnResized() override;
    // Handled only while an eyedropper drag runs.
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;

    // Opens the canvas's palette editor from `from` (its host window owns the editor's), or shows
    // the one already open. The entry point of the design aid and the console.
    static void Show(Canvas& canvas, Frame* from);
    // Lets Canvas::ShowPaletteEditor open the editor; Show installs it too.
    static void InstallOpener();

    // The selected flag of the list item named so; false when no item has that text. Neither
    // announces a selection change.
    bool isEntrySelected(const String& name) const;
    void setEntrySelected(const String& name, bool selected);

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const Palette& GetDefaults() const { return m_defaults; }
    EyedropperMode GetEyedropperMode() const { return m_eyedropperMode; }
    bool IsPaletteChanged() const { return m_paletteChanged; }
    const String& GetEnableKey() const { return m_enableKey; }
    const String& GetPaletteKey() const { return m_paletteKey; }
    ListBox* GetListBox() const { return m_list; }
    SimpleEdit* GetSearchEdit() const { return m_searchEdit; }
    SimplePushButton* GetButton(const char* name) const;
    CheckBox* GetAutoSelectCheckBox() const { return m_autoSelect; }
    Box* GetSwatch() const { return m_swatch; }
    Text* GetColorText() const { return m_colorText; }
    Text* GetCountLabel() const { return m_countLabel; }
    Text* GetSearchLabel() const { return m_searchLabel; }
    ColorPicker* GetColorPicker() const { return m_colorPicker; }
    Native::HostWindow* GetColorPickerHost() const { return m_colorPickerHost.get(); }

private:
    Canvas* GetCanvasOf() const;
    void buildEntries();
    void removeDuplicateEntries();
    void rebuildList();
    void selectionChanged();
    void showColorPicker();
    void applyColorToSelection(std::uint32_t colour);
    void clearColorBackup() { m_colorBackup.clear(); }
    void restoreColorBackup();
    void entryValueChanged(std::size_t index);
    void resetEntries(bool selectedOnly);
    void resetAll();
    void savePalette();
    void loadPalette();
    void exportPaletteCode();
    void startFindColor() { startEyedropper(FindColor); }
    void startGrabColor() { startEyedropper(GrabColor); }
    void startEyedropper(EyedropperMode mode);
    // Selects the entries of the first of the pixel and its neighbours that any entry has; the
    // swatch's colour.
    std::uint32_t findColor(Point screen, std::uint32_t colour);
    void notifyPaletteChanged();
    void onTimer();
    // The colour of an entry into its list item and the live palette.
    void showEntryColor(const Entry& entry);
    bool isColorPickerShown() const;
    XqCore::Private::checked_value<unsigned> itemIndexOf(const String& name) const;

    XqCore::Private::ConfigFileImpl* m_settings = nullptr;
    String m_enableKey;
    String m_paletteKey;
    Palette m_defaults;
    ListBox* m_list = nullptr;
    SimpleEdit* m_searchEdit = nullptr;
    Text* m_searchLabel = nullptr;
    SimplePushButton* m_setButton = nullptr;
    SimplePushButton* m_resetItemButton = nullptr;
    SimplePushButton* m_findButton = nullptr;
    SimplePushButton* m_grabButton = nullptr;
    Box* m_swatch = nullptr;
    Text* m_colorText = nullptr;
    Text* m_countLabel = nullptr;
    SimplePushButton* m_resetAllButton = nullptr;
    SimplePushButton* m_saveButton = nullptr;
    SimplePushButton* m_loadButton = nullptr;
    std::shared_ptr<Controller::BoolParamMemory> m_autoSelectParam;
    CheckBox* m_autoSelect = nullptr;
    ColorPicker* m_colorPicker = nullptr;
    std::unique_ptr<Native::HostWindow> m_colorPickerHost;
    std::vector<Entry> m_entries;
    // List items by their text, rebuilt with the list.
    std::map<String, unsigned> m_itemIndex;
    std::map<unsigned, std::uint32_t> m_colorBackup;
    bool m_paletteChanged = false;
    std::shared_ptr<SimpleTimer> m_timer;
    EyedropperMode m_eyedropperMode = NoEyedropper;
};

} // namespace UI
