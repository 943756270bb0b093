#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/CommandInvocation.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/StyleSheet.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace UI {

class Window;

// Reads and writes the layout files of windows; the layout subsystem implements it.
class LayoutIO {
public:
    virtual ~LayoutIO() = default;
    virtual bool LoadLayout(Window& window, const XqCore::Private::String& key) = 0;
    // Without the window's own position, size and properties when childrenOnly is set.
    virtual bool SaveLayout(Window& window, bool childrenOnly) = 0;
};

// Named colours shared by the windows of a canvas. UI thread.
class Palette {
public:
    std::optional<std::uint32_t> GetColor(const XqCore::Private::String& key) const;
    void SetColor(const XqCore::Private::String& key, std::uint32_t argb) { m_colors[key] = argb; }

private:
    std::map<XqCore::Private::String, std::uint32_t> m_colors;
};

// What the windows of all frames of one editor share: style sheet, property types, palette,
// translation, the list of windows being drawn and the command manager. Created, used and
// destroyed on the UI thread; windows check that they are made there.
class Canvas {
public:
    using String = XqCore::Private::String;
    using Translator = std::function<String(const String&)>;

    Canvas();
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The value types window properties are written with, under their type names.
    static void RegisterPropertyTypes(Util::PropertySerializer& serializer);

    Util::PropertySerializer& GetPropertySerializer() { return m_serializer; }
    const std::shared_ptr<Util::StyleSheet>& GetStyleSheet() const { return m_styleSheet; }
    void SetStyleSheet(std::shared_ptr<Util::StyleSheet> sheet) { m_styleSheet = std::move(sheet); }

    Palette* GetPalette() const { return m_palette.get(); }
    void SetPalette(std::unique_ptr<Palette> palette) { m_palette = std::move(palette); }

    const String& GetLayoutFolder() const { return m_layoutFolder; }
    void SetLayoutFolder(String folder) { m_layoutFolder = std::move(folder); }

    // The text itself without a translator.
    String Translate(const String& text) const { return m_translator ? m_translator(text) : text; }
    void SetTranslator(Translator translator) { m_translator = std::move(translator); }

    std::vector<Window*>& GetDrawingStack() { return m_drawingStack; }

    Command::CommandManager* GetCommandManager() const { return m_commandManager; }
    void SetCommandManager(Command::CommandManager* manager) { m_commandManager = manager; }

    LayoutIO* GetLayoutIO() const { return m_layoutIO; }
    void SetLayoutIO(LayoutIO* io) { m_layoutIO = io; }

    bool IsUIThread() const { return std::this_thread::get_id() == m_uiThread; }

private:
    Util::PropertySerializer m_serializer;
    std::shared_ptr<Util::StyleSheet> m_styleSheet;
    std::unique_ptr<Palette> m_palette;
    String m_layoutFolder;
    Translator m_translator;
    std::vector<Window*> m_drawingStack;
    Command::CommandManager* m_commandManager = nullptr;
    LayoutIO* m_layoutIO = nullptr;
    std::thread::id m_uiThread;
};

} // namespace UI
