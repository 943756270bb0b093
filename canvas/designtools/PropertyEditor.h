#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Window.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Util {
class PropertyHolder;
}
namespace Vuzizi {
class DesignInterface;
}

namespace UI {

class ColorPicker;
class ComboBox;
class DesignAid;
class PushButton;
class ScrollView;
class SimpleEdit;
class SimplePushButton;
class Text;
namespace Native {
class HostWindow;
}

// The design tool that shows and edits the named properties of the windows selected in live
// design mode, one row per property that every edited window has: the layout text ("Serialized",
// which marks the property as set and goes into layout files) and the current value ("Live", which
// does not), with a style-sheet variable, a colour swatch and picker, key-path and binding menus,
// an image browser and a clear button beside the layout text. Values that differ between the
// windows read "[…]" and applying that text changes nothing. Above the rows sit the controls of
// the window's layout file: its key, load and save, its geometry save mode, its parent and moving
// windows to another parent. The root window of its own frame; all rows are built up front. UI
// thread only; dialogs and menus are modal.
class PropertyEditor : public Window {
public:
    static constexpr unsigned kRowCount = 96;
    static constexpr int kRowHeight = 19;

    enum PropertyColumn : int { Serialized = 0, Live = 1 };

    // The geometry save modes of a window, as layout saving reads them.
    enum DynamicLayoutMode : int {
        Save = 0,
        SaveWithRootGeometry = 1,
        SaveChildrenSeparately = 2,
        SaveChildrenOnly = 3,
        NoSave = 4,
    };

    // One property while the rows are built, merged over the edited windows.
    struct PropertyRow {
        String typeName;
        String valueText;
        String variableText;
        bool explicitlySet = false;
        int windowCount = 0;
    };
    using PropertyRows = std::map<String, PropertyRow>;

    // The file-open dialog: (start folder, empty for the dialog's own; title; filter name; pattern)
    // to the chosen path, empty when cancelled.
    using FileChooser =
        std::function<String(const String& startFolder, const String& title, const String& filterName,
                              const String& pattern)>;

    static const char* const kMixed;
    static const char* const kNoVariable;

    // Becomes the root window of `frame`, whose host window the design aid made for it.
    PropertyEditor(Frame* frame, DesignAid* designAid);
    ~PropertyEditor() override;

    void OnResized() override;

    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    ColorPicker* GetColorPicker() const { return m_picker; }
    Native::HostWindow* GetColorPickerHost() const { return m_pickerHost.get(); }

    // The caption and the description of a save mode; empty for other values.
    static String DynamicLayoutCaption(int mode);
    static String DynamicLayoutDescription(int mode);
    // A chosen file as a path below the resource folder: without the first folder it begins with
    // (ASCII case ignored), then without the resource folder; else what follows the resource
    // folder and its separator where it occurs; else unchanged.
    static String ShortenResourcePath(const String& path, const std::vector<String>& folders,
                                      const String& resourceFolder);
    // The same for a layout file, then without the layout sub-folder and a final ".layout".
    static String LayoutKeyForPath(const String& path, const std::vector<String>& folders,
                                   const String& resourceFolder, const String& layoutFolder);

private:
    struct Row {
        SimpleEdit* label = nullptr;
        SimpleEdit* edit = nullptr;
        SimpleEdit* liveEdit = nullptr;
        ComboBox* combo = nullptr;
        ComboBox* liveCombo = nullptr;
        SimplePushButton* clear = nullptr;
        ComboBox* variable = nullptr;
        PushButton* swatch = nullptr;
        SimplePushButton* keyPath = nullptr;
        SimplePushButton* reporter = nullptr;
        SimplePushButton* browse = nullptr;
    };

    void buildFixedWindows();
    void buildRow(unsigned row);
    ComboBox* makeComboBox(Window* parent, const String& name);
    void openHostWindow();

    void refreshSelection();
    void rebuildFocusChain();
    void refreshColumns();
    std::vector<Vuzizi::DesignInterface*> currentTargets() const;
    PropertyRows collectProperties(PropertyColumn column) const;
    void refreshColumn(PropertyColumn column);
    void decorateSerializedRow(unsigned row, const PropertyRow& record, const std::vector<String>& variableNames);
    void layoutRows(unsigned count);
    void applyValue(unsigned row, const std::optional<String>& text, PropertyColumn column);
    void applySerialized(unsigned row, const String& text);
    void applyVariable(unsigned row, const std::optional<String>& name);
    void clearProperty(unsigned row);
    void showColorPicker(unsigned row);
    void followPicker(std::uint32_t colour);
    void browseResource(unsigned row);
    void showKeyPathMenu(unsigned row, bool binding);

    void updateLayoutSection();
    void updateSaveButton();
    void onLayoutKeyEdited();
    void browseLayoutFile();
    void reloadLayout();
    void saveLayout();
    void selectParent();
    void reparentWindows();

    bool guardRow(unsigned row) const;
    // For each target with properties: the outline repainted around `edit`, then the aid told.
    void editEachTarget(const std::vector<Vuzizi::DesignInterface*>& targets,
                        const std::function<void(Util::PropertyHolder&)>& edit);
    void repaintOutline(Vuzizi::DesignInterface* target) const;
    void showInScrollView(Window* window, bool shown);
    String chooseFile(const String& title, const String& filterName, const String& pattern) const;
    std::vector<String> overrideFolders() const;
    int textWidth(const String& text) const;

    DesignAid* m_designAid;

    Text* m_selectedWindowText = nullptr;
    Text* m_dynamicLayoutText = nullptr;
    Text* m_layoutEditText = nullptr;
    SimpleEdit* m_layoutKeyEdit = nullptr;
    SimplePushButton* m_layoutBrowseButton = nullptr;
    SimplePushButton* m_loadLayoutButton = nullptr;
    SimplePushButton* m_saveLayoutButton = nullptr;
    SimplePushButton* m_reparentButton = nullptr;
    SimplePushButton* m_parentText = nullptr;
    Text* m_noPropertiesText = nullptr;
    ComboBox* m_selectedWindowsCombo = nullptr;
    ScrollView* m_scrollView = nullptr;
    Text* m_serializedTitle = nullptr;
    Text* m_liveTitle = nullptr;
    std::vector<Row> m_rows;

    bool m_wideButtonColumn = false;
    std::vector<String> m_rowNames;
    std::vector<String> m_rowTypes;
    std::vector<Vuzizi::DesignInterface*> m_targetSnapshot;

    ColorPicker* m_picker = nullptr;
    std::unique_ptr<Native::HostWindow> m_pickerHost;
    unsigned m_pickerRow = 0;
    bool m_pickerOpen = false;
    std::uint32_t m_pickerStartColor = 0;

    bool m_overrideFolderSet = false;
    bool m_hasLayoutKey = false;
    String m_saveToolTip;

    FileChooser m_fileChooser;
};

} // namespace UI
