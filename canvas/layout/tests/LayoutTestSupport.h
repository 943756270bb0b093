/*
 * Gives layout tests a window type that records what happens to it and a scene that feeds layout
 * files to the loader from disk. A test writes text with InArchive or InOverride, calls Load with
 * the short key, and then looks at the windows, the diagnostics or Widget::log. The scene
 * redirects the process-wide resource manager to its own folder while it lives, so scenes must not
 * overlap.
 */
#pragma once

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/layout/LayoutFile.h"
#include "tools/testsupport/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace LayoutTest {

using XqCore::Private::String;

// A window with one property of each canvas value type, logging its notifications.
struct Widget : CanvasTest::TestWindow {
    Widget(UI::Frame* frame, UI::Window* parent, const String& name)
        : TestWindow(frame, parent, name.StdString().c_str())
    {
        for (const auto& [property, type] : Kinds()) {
            boost::any value = frame->GetCanvas()->GetPropertySerializer().DeserializeValue(String(type), String(Initial(type)));
            AddProperty(String(property), String(type), value, boost::any());
            // Connected after the property is added. The slot captures this, so it must not run
            // once the widget is gone.
            GetPropertyChangedSignal(String(property)).Connect(static_cast<const Trackable&>(*this), [this, p = std::string(property)] { Note(p); });
        }
        SetDynamicLayout(0);
    }
    void OnLayoutLoaded() override { Note("loaded " + GetName().StdString()); }

    // A new type also needs a text in Initial that its reader accepts and a value in the
    // round-trip test.
    static std::vector<std::pair<const char*, const char*>> Kinds()
    {
        return {{"Gain", "Float"},          {"Count", "Int"},         {"Steps", "UInt"},
                {"Origin", "Point"},        {"Extent", "Size"},       {"Area", "Rect"},
                {"Label Text", "String"},   {"Source", "KeyPath"},    {"Picture", "Image"},
                {"Lit", "Bool"},            {"Span", "Float Range"},  {"Ticks", "UInt Range"},
                {"Tint", "Checked Color"},  {"Limit", "Checked Float"}, {"Spot", "Checked Point"},
                {"Hot Area", "Checked Rect"}, {"Offset", "Checked Int"}, {"Levels", "Checked UInt"},
                {"Command", "CommandID"}};
    }
    static const char* Initial(const std::string& type)
    {
        if (type == "Float" || type == "Int" || type == "UInt")
            return "0";
        if (type == "Point" || type == "Size")
            return "0, 0";
        if (type == "Rect")
            return "0, 0, 0, 0";
        if (type == "Bool")
            return "false";
        if (type == "Float Range" || type == "UInt Range")
            return "0, 1";
        return "";
    }

    // Shared by all widgets and not owned: a test that points it at a vector must reset it before
    // that vector goes away. While null, nothing is recorded.
    static std::vector<std::string>* log;

private:
    void Note(const std::string& text)
    {
        if (log)
            log->push_back(text);
    }
};
inline std::vector<std::string>* Widget::log = nullptr;

// A canvas with the test classes registered and its archive stood in for by a folder on disk
// (the resource manager's override slot), plus a separate folder for the loader's override.
struct LayoutScene : CanvasTest::Scene {
    XqTest::TempFolder archive;
    XqTest::TempFolder overrides;

    LayoutScene()
    {
        canvas.GetWindowFactory().Register<Widget>(String("Widget"));
        // The resource manager outlives the scene, so the module is loaded once and later scenes
        // skip this.
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        Util::ResourceManager::Instance().SetOverrideFolder(String(archive.Path()));
        Util::ResourceManager::Instance().SetSecondaryOverrideFolder(String());
    }
    // Runs before the archive member is destroyed, so the manager does not keep pointing at a
    // folder whose owner is gone.
    ~LayoutScene() { Util::ResourceManager::Instance().SetOverrideFolder(String()); }

    static void Write(const std::string& folder, const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(folder) / relative;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps CR LF as given, and the temporary stream closes at the end of the
        // statement, so the file is complete on return.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void InArchive(const std::string& key, const std::string& text) { Write(archive.Path(), Key(key), text); }
    void InOverride(const std::string& key, const std::string& text) { Write(overrides.Path(), Key(key), text); }
    static std::string Key(const std::string& key) { return "UI/Layout/" + key + ".layout"; }

    // Without useOverride an empty folder is passed and the text has to come from the archive. Key
    // turns Panel into UI/Layout/Panel.layout.
    bool Load(const std::string& key, Vuzizi::DesignInterface* target, UI::LayoutFile::Diagnostics* notes = nullptr,
              bool useOverride = false)
    {
        return UI::LayoutFile::Load(useOverride ? FolderPath(String(overrides.Path())) : FolderPath(),
                                    String(Key(key)), &frame, target, notes);
    }
};

} // namespace LayoutTest
