#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/CommandManager.h"
#include "canvas/core/Palette.h"
#include "canvas/draw/FontDescription.h"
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
class Font;
class StringWidthCache;

// Reads and writes the layout files of windows; the layout subsystem implements it.
class LayoutIO {
public:
    virtual ~LayoutIO() = default;
    virtual bool LoadLayout(Window& window, const XqCore::Private::String& key) = 0;
    // Without the window's own position, size and properties when childrenOnly is set.
    virtual bool SaveLayout(Window& window, bool childrenOnly) = 0;
};

// What the windows of all frames of one editor share: style sheet, property types, palette,
// translation, the list of windows being drawn and the command manager. Created, used and
// destroyed on the UI thread; windows check that they are made there.
class Canvas {
public:
    using String = XqCore::Private::String;
    using Translator = std::function<String(const String&)>;

    // Whether the canvas keeps the widths its fonts measure, and where it persists them (no
    // folder: in memory only).
    struct FontCacheOptions {
        bool enabled = false;
        std::optional<String> folder;
    };

    // With the cache enabled and the setting "ForceSystemFontRenderer" off, makes the width cache.
    Canvas();
    explicit Canvas(FontCacheOptions fontCache);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The value types window properties are written with, under their type names.
    static void RegisterPropertyTypes(Util::PropertySerializer& serializer);

    Util::PropertySerializer& GetPropertySerializer() { return m_serializer; }
    const std::shared_ptr<Util::StyleSheet>& GetStyleSheet() const { return m_styleSheet; }
    void SetStyleSheet(std::shared_ptr<Util::StyleSheet> sheet) { m_styleSheet = std::move(sheet); }

    // Fonts by id. Null when the table is empty; an invalid or unknown id answers font 0 (an
    // empty entry for 0 is made when it is missing).
    Font* GetFont(XqCore::Private::checked_value<int> id);
    void SetFont(int id, std::shared_ptr<Font> font);
    // The fonts for characters the chosen font lacks; ids 0 to 2 are made on first request, once.
    Font* GetFallbackFont(XqCore::Private::checked_value<int> id);
    void SetFallbackFont(int id, std::shared_ptr<Font> font);
    void EnsureFallbackFont(unsigned int id);
    // The width cache and whether text measuring uses it; null when none was made.
    StringWidthCache* GetStringWidthCache() const { return m_stringWidthCache.get(); }
    bool IsFontCacheEnabled() const { return m_fontCacheEnabled; }
    // Makes a font of this canvas from its description; until one is set no fallback is made.
    using FontFactory = std::function<std::shared_ptr<Font>(const FontDescription&)>;
    void SetFontFactory(FontFactory factory) { m_fontFactory = std::move(factory); }

    // A new, empty palette from construction on; null only when set so. Windows re-read palette
    // values when the code that replaces the palette tells them.
    Palette* GetPalette() const { return m_palette.get(); }
    void SetPalette(std::unique_ptr<Palette> palette) { m_palette = std::move(palette); }
    // Without a palette setters do nothing and getters answer empty, false or 0.
    void SetPaletteColor(const String& name, std::uint32_t argb);
    bool HasPaletteColor(const String& name) const;
    XqCore::Private::checked_value<std::uint32_t> GetPaletteColor(const String& name) const;
    void SetPaletteBool(const String& name, bool value);
    bool HasPaletteBool(const String& name) const;
    XqCore::Private::checked_value<bool> GetPaletteBool(const String& name) const;
    void SetPaletteAlpha(const String& name, XqCore::Private::checked_value<std::uint8_t> alpha);
    bool HasPaletteAlpha(const String& name) const;
    XqCore::Private::checked_value<std::uint8_t> GetPaletteAlpha(const String& name) const;
    void SetPaletteInt(const String& name, XqCore::Private::checked_value<int> value);
    bool HasPaletteInt(const String& name) const;
    XqCore::Private::checked_value<int> GetPaletteInt(const String& name) const;
    void GetPaletteColorNames(std::vector<String>& names) const;
    void GetPaletteBoolNames(std::vector<String>& names) const;
    void GetPaletteAlphaNames(std::vector<String>& names) const;
    void GetPaletteIntNames(std::vector<String>& names) const;
    int GetPaletteIndex() const { return m_palette ? m_palette->GetIndex() : 0; }
    void SetPaletteIndex(int index);

    const String& GetLayoutFolder() const { return m_layoutFolder; }
    void SetLayoutFolder(String folder) { m_layoutFolder = std::move(folder); }

    // The text itself without a translation function.
    String TranslateText(const String& text) const { return m_translator ? m_translator(text) : text; }
    void SetTextTranslator(Translator translator) { m_translator = std::move(translator); }
    bool HasTextTranslator() const { return static_cast<bool>(m_translator); }

    // Dialogs while they are open, in the order they opened; registering twice keeps one entry.
    void RegisterModalWindow(Window* window, bool add);
    // The first registered window that is `window` or one of its ancestors.
    bool FindEnclosingModalWindow(Window* window, Window*& out) const;

    std::vector<Window*>& GetDrawingStack() { return m_drawingStack; }

    Command::CommandManager* GetCommandManager() const { return m_commandManager.get(); }
    // The command manager's answer.
    bool ExecuteCommand(const Command::CommandInvocation& invocation);
    bool ExecuteCommand(String command, Window* sender);

    LayoutIO* GetLayoutIO() const { return m_layoutIO; }
    void SetLayoutIO(LayoutIO* io) { m_layoutIO = io; }

    bool IsUIThread() const { return std::this_thread::get_id() == m_uiThread; }

private:
    Util::PropertySerializer m_serializer;
    std::shared_ptr<Util::StyleSheet> m_styleSheet;
    std::unique_ptr<Palette> m_palette;
    std::map<int, std::shared_ptr<Font>> m_fonts;
    std::map<int, std::shared_ptr<Font>> m_fallbackFonts;
    unsigned int m_madeFallbackFonts = 0; // one bit per id 0 to 2
    bool m_fontCacheEnabled = false;
    std::shared_ptr<StringWidthCache> m_stringWidthCache;
    FontFactory m_fontFactory;
    String m_layoutFolder;
    Translator m_translator;
    std::vector<Window*> m_drawingStack;
    std::vector<Window*> m_modalWindows;
    std::unique_ptr<Command::CommandManager> m_commandManager = std::make_unique<Command::CommandManager>();
    LayoutIO* m_layoutIO = nullptr;
    std::thread::id m_uiThread;
};

} // namespace UI
