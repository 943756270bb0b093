#pragma once

#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/String.h"
#include "canvas/core/CommandManager.h"
#include "canvas/core/Palette.h"
#include "canvas/core/StandardControlCreators.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/core/WindowTimerList.h"
#include "canvas/core/DefaultFonts.h"
#include "canvas/draw/FontDescription.h"
#include "canvas/draw/Geometry.h"
#include "controller/CanvasUICodeToken.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamConfigFile.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/StyleSheet.h"
#include "controller/Trackable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Language {
class Translator;
}

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace UI {

class Window;
class FocusIndicatorOverlay;
class Frame;
class HostWindow;
class SimpleTimer;
class Font;
class StringWidthCache;
class ToolTipHost;

// Told when a canvas window becomes modal and when it stops; the platform layer keeps the other
// native windows from taking input meanwhile. UI thread.
class ModalWindowTracker {
public:
    virtual ~ModalWindowTracker() = default;
    virtual void SetModal(Window* window, bool modal) = 0;
};

// What the windows of all frames of one editor share: settings, style sheet, property types,
// widget factories, fonts, palette, translation, the list of windows being drawn, the command
// manager, the UI code token, and the key-value node that UI objects register under by name.
// Created, used and destroyed on the UI thread; windows check that they are made there. The owner
// (the application or the plug-in's editor) holds it in a shared pointer.
class Canvas : public Controller::KeyValueCoding, public Trackable, public std::enable_shared_from_this<Canvas> {
public:
    using String = XqCore::Private::String;
    using Translator = std::function<String(const String&)>;
    using ResourceReader = std::function<std::span<const std::byte>(const std::string&)>;

    // Whether the canvas keeps the widths its fonts measure, and the folder of the file that keeps
    // them across runs (none: in memory only).
    struct FontCacheOptions {
        bool useStringWidthCache = false;
        std::optional<String> cacheFile;
    };

    // Reads its settings below "SOFTWARE/Korvane", points the resource override folders at the
    // canvas's own settings, sets the process's DPI scaling and loads the style sheet.
    Canvas(const String& name, unsigned int version, unsigned int iconResourceId, const String& resourceFolder,
           const String& layoutFolder, bool accessibilityEnabled, FontCacheOptions fontCache);
    // An unnamed canvas with layouts under "UI/Layout".
    Canvas();
    explicit Canvas(FontCacheOptions fontCache);
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    const String& GetName() const { return m_name; }
    unsigned int GetVersion() const { return m_version; }
    unsigned int GetIconResourceId() const { return m_iconResourceId; }
    const String& GetResourceFolder() const { return m_resourceFolder; }
    bool IsAccessibilityEnabled() const { return m_accessibilityEnabled; }
    bool IsDesignAllowed() const { return m_designAllowed; }
    void SetDesignAllowed(bool allowed) { m_designAllowed = allowed; }
    bool GetDesignSwitch() const { return m_designSwitch; }
    void SetDesignSwitch(bool on) { m_designSwitch = on; }
    bool GetFocusOnClick() const { return m_focusOnClick; }
    void SetFocusOnClick(bool focus) { m_focusOnClick = focus; }

    // False when the program's name holds both "pro" and "tools" in any case.
    static bool WantsDpiScaling(const String& programName);
    // The DPI this canvas's top-level windows draw at unless they keep their owner's: an editor's
    // own (its host's scale), since editors in one process may each be at another; 0, the
    // default: the platform's.
    int GetDrawingDpi() const { return m_drawingDpi; }
    void SetDrawingDpi(int dpi) { m_drawingDpi = dpi; }

    // Key-value children: a name already taken keeps its first child.
    void AddChild(std::string_view name, Controller::KVCAny value);
    void RemoveChild(const String& name);
    Controller::KVCAny LookupKey(std::string_view key) const override;
    std::set<String> ListKeys() const override;

    // Frames add themselves when made and remove themselves when destroyed.
    void AddFrame(Frame* frame);
    void RemoveFrame(Frame* frame);
    std::size_t GetFrameCount() const { return m_frames.size(); }
    Frame* GetFrame(std::size_t index) const { return m_frames.at(index); }
    // The frame of the editor's main window; tool windows use its native window as owner.
    Frame* GetActiveFrame() const { return m_activeFrame; }
    void SetActiveFrame(Frame* frame) { m_activeFrame = frame; }
    // Receives the keys the other frames leave unhandled.
    Frame* GetKeyboardFallbackFrame() const { return m_keyboardFallbackFrame; }
    void SetKeyboardFallbackFrame(Frame* frame) { m_keyboardFallbackFrame = frame; }
    // A frame without a host window, made on first request and kept until the canvas goes.
    Frame* GetDetachedFrame();

    // The window stack: a pop of anything but the last window changes nothing.
    void PushWindow(Window* window) { m_drawingStack.push_back(window); }
    void PopWindow(Window* window);

    const std::shared_ptr<XqCore::Private::ConfigFileImpl>& GetSettings() const { return m_settings; }
    // The settings the primary and the secondary resource override folders follow; a change
    // applies at once (reporters connected later run after the folder changed).
    Controller::StringParamConfigFile* GetOverridePathSetting() const { return m_overridePath.get(); }
    Controller::StringParamConfigFile* GetSecondaryOverridePathSetting() const
    {
        return m_secondaryOverridePath.get();
    }
    WindowFactory& GetWindowFactory() { return m_windowFactory; }
    // A copy of the defaults as they were when the canvas was made.
    StandardControlCreators& GetControlCreators() { return m_controlCreators; }

    // Empty until an application exists or a token is set.
    std::shared_ptr<CanvasUICodeToken> GetUICodeToken() const { return m_uiCodeToken; }
    // Also handed to the master update timer.
    void SetUICodeToken(std::shared_ptr<CanvasUICodeToken> token);

    // A new sheet from "UI/StyleSheet.json" once the program's resources are loaded.
    void LoadStyleSheet();
    // The sheet read again, then applied to every window of every frame, parents first.
    void ReloadStyleSheet();

    // The value types window properties are written with, under their type names.
    static void RegisterPropertyTypes(Util::PropertySerializer& serializer);

    Util::PropertySerializer& GetPropertySerializer() { return m_serializer; }
    const std::shared_ptr<Util::StyleSheet>& GetStyleSheet() const { return m_styleSheet; }
    void SetStyleSheet(std::shared_ptr<Util::StyleSheet> sheet) { m_styleSheet = std::move(sheet); }
    static ResourceReader MakeResourceReader();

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
    // Makes a font of this canvas from its description; by default the installed face.
    using FontFactory = std::function<std::shared_ptr<Font>(const FontDescription&)>;
    void SetFontFactory(FontFactory factory) { m_fontFactory = std::move(factory); }
    // The process-wide maker of the standard fonts (MakeFont) for canvases without a factory of
    // their own, installed by the layer that draws text (null: the installed face). UI thread,
    // before canvases exist.
    using DefaultFontFactory = std::function<std::shared_ptr<Font>(Canvas*, const FontDescription&)>;
    static void SetDefaultFontFactory(DefaultFontFactory factory);
    // A font of this canvas: its factory's, else the process-wide one's, else the installed face.
    std::shared_ptr<Font> MakeFont(const FontDescription& description);
    // The seventeen standard fonts of the set under ids 0 to 16, replacing what was there, and
    // "Font" registered as their named enumeration unless it is registered already.
    void SetupDefaultFonts(FontSet set);

    // A new, empty palette from construction on; null only when set so. Windows re-read palette
    // values when the code that replaces the palette tells them.
    Palette* GetPalette() const { return m_palette.get(); }
    // The custom palette in the settings store (PalettePersistence); loading returns whether any
    // saved entry was found, clearing leaves the live palette alone.
    void SaveCustomPalette(const XqCore::Private::ConfigFileImpl& store, const String& enableKey,
                           const String& paletteKey);
    bool LoadCustomPalette(const XqCore::Private::ConfigFileImpl& store, const String& enableKey,
                           const String& paletteKey);
    bool LoadCustomPalette(const XqCore::Private::ConfigFileImpl& store);
    static void ClearCustomPalette(const XqCore::Private::ConfigFileImpl& store, const String& enableKey,
                                   const String& paletteKey);
    void SetPalette(std::unique_ptr<Palette> palette) { m_palette = std::move(palette); }
    // The palette editor lives in a host window of its own, one per canvas, kept until the canvas
    // goes. The design tools install the opener, which makes the host into the slot on the first
    // call and shows the one there on later calls; without an opener nothing opens.
    using PaletteEditorOpener = std::function<void(Canvas&, Frame* from, std::unique_ptr<HostWindow>& host)>;
    static void SetPaletteEditorOpener(PaletteEditorOpener opener);
    void ShowPaletteEditor(Frame* from);
    HostWindow* GetPaletteEditorHost() const { return m_paletteEditorHost.get(); }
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
    // The language table the canvas's texts go through, made on first use and shared.
    std::shared_ptr<Language::Translator> GetTranslator();
    void SetTranslator(std::shared_ptr<Language::Translator> translator)
    {
        m_languageTable = std::move(translator);
    }

    // Dialogs while they are open, in the order they opened; registering twice keeps one entry, and
    // the tracker hears of each change once.
    void RegisterModalWindow(Window* window, bool add);
    // Makes the tracker of every canvas on its first modal window; without one nothing is tracked.
    using ModalWindowTrackerFactory = std::function<std::unique_ptr<ModalWindowTracker>()>;
    static void SetModalWindowTrackerFactory(ModalWindowTrackerFactory factory);
    // The first registered window that is `window` or one of its ancestors.
    bool FindEnclosingModalWindow(Window* window, Window*& out) const;

    std::vector<Window*>& GetDrawingStack() { return m_drawingStack; }

    // The design aid with its host window, made by the design tools on first request; the canvas
    // only keeps it alive, and lets go of it first when it goes.
    const std::shared_ptr<void>& GetDesignAidHolder() const { return m_designAidHolder; }
    // Every frame's design mode re-reads "RuntimeDesignEnable" and "PreventRuntimeDesign" and
    // applies them (frames that never enter design mode excepted).
    void ReloadDesignSwitches();
    // Every frame's design mode shows the design aid, or not, when it is next active.
    void SetDesignAidVisible(bool visible);
    void SetDesignAidHolder(std::shared_ptr<void> holder) { m_designAidHolder = std::move(holder); }

    Command::CommandManager* GetCommandManager() const { return m_commandManager.get(); }
    // The command manager's answer.
    bool ExecuteCommand(const Command::CommandInvocation& invocation);
    bool ExecuteCommand(String command, Window* sender);


    bool IsUIThread() const { return std::this_thread::get_id() == m_uiThread; }

    // The focus indicator of an attached frame, from the widget factory; null without one.
    FocusIndicatorOverlay* MakeFocusIndicator(Frame& frame);
    // The first frame's fonts: one "Arial" 11 font under ids 0 to 2 while the table is empty.
    void EnsureDefaultFonts();

    // Window timers and the master update. The clock is monotonic milliseconds (tests set their own).
    using Clock = std::function<std::uint64_t()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    std::uint64_t GetTickCount() const { return m_clock(); }
    unsigned SetTimer(Window* window, unsigned interval, bool oneShot)
    {
        WakeMasterUpdate();
        return m_timers.SetTimer(window, interval, oneShot);
    }
    void KillTimer(unsigned id) { m_timers.KillTimer(id); }
    void ProcessTimers() { m_timers.ProcessTimers(); }
    const WindowTimerList& GetTimers() const { return m_timers; }
    // Makes the master update timer only when none exists.
    void SetMasterUpdateInterval(int milliseconds);
    void RestartMasterUpdateTimer(int milliseconds);
    SimpleTimer* GetMasterUpdateTimer() const { return m_masterTimer.get(); }
    void SetMasterUpdateCallback(std::function<void()> callback) { m_masterCallback = std::move(callback); }
    // A master update that rests stops its timer once its ticks have found nothing to do for a
    // while (no animation, window timer, layout, tool tip, mouse capture or design mode, no master
    // callback, and no wake since the last tick); WakeMasterUpdate starts it again. Frames wake it
    // at input, invalidation, layout requests and new animations, window timers when set. Off
    // unless turned on, so that a master callback that polls keeps its ticks.
    void SetMasterUpdateRests(bool rests);
    void WakeMasterUpdate();
    bool IsMasterUpdateResting() const { return m_masterResting; }
    // A master update with a callback that polls can slow instead: once its ticks have found
    // nothing else to do for as long as a rest waits, it ticks every `milliseconds` until a wake
    // brings the usual interval back; nullopt keeps the usual interval.
    void SetMasterUpdateIdleInterval(std::optional<int> milliseconds);
    bool IsMasterUpdateSlowed() const { return m_masterSlowed; }
    // Tool tips: at most one on screen for all frames, in a host window of the canvas's own, shown
    // when the pointer has rested on a window with a tool tip for the show delay (none within the
    // re-show window after a hide). The host is made on first request by the platform's factory.
    using ToolTipHostFactory = std::function<std::unique_ptr<ToolTipHost>(Canvas&)>;
    // Process-wide, installed by the platform layer; without one there are no tool tips.
    static void SetToolTipHostFactory(ToolTipHostFactory factory);
    Frame* GetToolTipFrame();
    ToolTipHost* GetToolTipHost() const { return m_toolTipHost.get(); }
    // Lets the tool-tip host window go with the tool-tip window shown in it (so that an editor that
    // closes leaves no native window behind); the next GetToolTipFrame makes a new one.
    void ReleaseToolTipHost();
    // The window that shows the text inside the host (a ToolTip for text to appear).
    void SetToolTipWindow(Window* window);
    Window* GetToolTipWindow() const { return m_toolTipWindow; }
    Window* GetShownToolTipSource() const { return m_toolTipShown; }
    // Every mouse message a frame handles, in frame coordinates.
    void ToolTipMouseEvent(Frame* frame, int message, const Point& position);
    void ToolTipWindowGone(Window* window);
    void HideToolTip();
    // Off hides a shown tool tip at once and shows none until turned on again.
    void SetToolTipsEnabled(bool enabled);
    bool AreToolTipsEnabled() const { return m_toolTipsEnabled; }
    std::pair<unsigned, unsigned> GetToolTipDelays() const { return {m_toolTipDelay, m_toolTipReshowWindow}; }
    void UseLongToolTipDelay() { m_toolTipDelay = 1500; }
    void ProcessToolTips();
    // Hands "Set Dynamic Help Layout Key" commands to the command manager when the window with a
    // help layout key under the pointer changes, once something handles that command.
    void ProcessDynamicHelp();
    bool FindHelpWindow(Window*& out);
    Window* FindToolTipWindow(Frame* frame, Point point);
    bool IsCoveredByDialog(Window* window, Point point) const;

    // One master tick: the master callback (never nested), every frame's tick, the due timers,
    // then the help steps.
    void MasterUpdate();

private:
    // Whether the tick just run leaves anything for the next one.
    bool MasterUpdateHasWork() const;
    bool FramesHaveWork() const;
    void createMasterUpdateTimer(int milliseconds);
    bool ReadStyleSheet();
    // The canvas's own factory's font, else the installed face.
    std::shared_ptr<Font> MakeInstalledFaceFont(const FontDescription& description);
    void createMasterUpdateTimer();
    static std::uint64_t DefaultClock();

    String m_name;
    unsigned int m_version = 0;
    unsigned int m_iconResourceId = 0;
    String m_resourceFolder;
    bool m_designAllowed = true;
    bool m_accessibilityEnabled = false;
    Util::PropertySerializer m_serializer;
    WindowFactory m_windowFactory = WindowFactory::GetDefaults();
    StandardControlCreators m_controlCreators = StandardControlCreators::GetDefaults();
    Controller::KeyValueCodingMap m_children;
    std::vector<Frame*> m_frames;
    std::unique_ptr<Frame> m_detachedFrame;
    Frame* m_activeFrame = nullptr;
    Frame* m_keyboardFallbackFrame = nullptr;
    bool m_focusOnClick = true;
    int m_drawingDpi = 0;
    bool m_designSwitch = false;
    std::unique_ptr<Controller::StringParamConfigFile> m_overridePath;
    std::unique_ptr<Controller::StringParamConfigFile> m_secondaryOverridePath;
    std::shared_ptr<CanvasUICodeToken> m_uiCodeToken;
    std::shared_ptr<XqCore::Private::ConfigFileImpl> m_settings;
    std::shared_ptr<Util::StyleSheet> m_styleSheet;
    std::unique_ptr<Palette> m_palette;
    std::unique_ptr<HostWindow> m_paletteEditorHost;
    std::map<int, std::shared_ptr<Font>> m_fonts;
    std::map<int, std::shared_ptr<Font>> m_fallbackFonts;
    unsigned int m_madeFallbackFonts = 0; // one bit per id 0 to 2
    bool m_fontCacheEnabled = false;
    std::shared_ptr<StringWidthCache> m_stringWidthCache;
    FontFactory m_fontFactory;
    String m_layoutFolder;
    Translator m_translator;
    std::shared_ptr<Language::Translator> m_languageTable;
    std::vector<Window*> m_drawingStack;
    std::vector<Window*> m_modalWindows;
    std::unique_ptr<ModalWindowTracker> m_modalTracker;
    std::unique_ptr<Command::CommandManager> m_commandManager = std::make_unique<Command::CommandManager>();
    std::thread::id m_uiThread;
    Clock m_clock = &DefaultClock;
    WindowTimerList m_timers{[this] { return m_clock(); }};
    std::optional<int> m_masterInterval;
    std::unique_ptr<SimpleTimer> m_masterTimer;
    std::function<void()> m_masterCallback;
    bool m_inMasterCallback = false;
    bool m_masterRests = false;
    bool m_masterResting = false;
    bool m_masterWoken = false;
    int m_idleMasterTicks = 0;
    std::optional<int> m_masterIdleInterval;
    bool m_masterSlowed = false;
    void ShowToolTip(Window* window);
    void HideToolTipNow();
    Frame* FindFrameUnderCursor();
    Window* FindToolTipWindowIn(Window* window, Point point);

    std::unique_ptr<ToolTipHost> m_toolTipHost;
    Window* m_toolTipWindow = nullptr;
    Window* m_toolTipShown = nullptr;
    Window* m_toolTipSuppressed = nullptr;
    unsigned m_toolTipDelay = 750;
    bool m_toolTipsEnabled = true;
    unsigned m_toolTipReshowWindow = 1000;
    std::optional<std::uint64_t> m_hoverStart;
    std::optional<std::uint64_t> m_lastToolTipHide;
    std::optional<std::uint64_t> m_lastToolTipCheck;
    std::optional<Point> m_lastPointer;
    bool m_toolTipCancel = false;
    bool m_inToolTipShow = false;
    Window* m_lastHelpWindow = nullptr;
    std::shared_ptr<void> m_designAidHolder;
};

} // namespace UI
