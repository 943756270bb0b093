/*
 * Holds what the windows of one user interface share: frames, fonts, palette, style sheet,
 * settings and the master timer. The constructor registers the text converters before it loads the
 * style sheet, whose values are read through them. After that the timer drives the canvas: each
 * MasterUpdate runs the callback, the frames, timers and tool tips, then decides whether the timer
 * keeps its pace, slows down or stops until WakeMasterUpdate. Factories and openers set through
 * the static setters are shared by all canvases of the process, and frames are borrowed, except
 * for the detached one.
 */
#include "canvas/core/Canvas.h"
#include "PluginCore/CanvasConstants.h"

#include "canvas/core/PalettePersistence.h"

#include "XqBase/common/CheckedValue.h"
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/Util/Timing.h"
#include "XqBase/common/SystemInfo.h"
#include "canvas/core/Application.h"
#include "canvas/core/Color.h"
#include "canvas/core/Cursor.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/core/Font.h"
#include "canvas/core/FocusIndicatorOverlay.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/core/Translator.h"
#include "canvas/core/Window.h"
#include "canvas/core/ToolTipHost.h"
#include "canvas/draw/Geometry.h"
#include "canvas/draw/StringWidthCache.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/Properties/CheckedValueTextConverter.h"
#include "controller/ValueRange.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

// The parts between commas; an empty text is one empty part.
std::vector<String> SplitAtCommas(const String& text)
{
    // Starting with one part makes n commas give n + 1 parts: "1,,2" gives "1", "" and "2", and a
    // trailing comma adds an empty last part.
    std::vector<std::string> parts{std::string()};
    for (char c : text.StdString()) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return std::vector<String>(parts.begin(), parts.end());
}

// Every part read by one reader, or invalid.
template <class T, std::size_t N, class Reader>
checked_value<std::array<T, N>> ReadParts(const String& text, Reader read)
{
    const std::vector<String> parts = SplitAtCommas(text);
    // The count must match exactly, so "1, 2, 3" is refused as a point instead of losing its last
    // number.
    if (parts.size() != N)
        return {};
    std::array<T, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        const checked_value<T> v = read(parts[i]);
        if (!v.valid)
            return {};
        values[i] = v.value;
    }
    return values;
}

bool IsBlank(char c)
{
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Comparing
    // them directly keeps the C locale out of it.
    return c == ' ' || (c >= 9 && c <= 13);
}

bool AllBlank(const std::string& t)
{
    for (char c : t)
        if (!IsBlank(c))
            return false;
    return true;
}

// The empty text is zero, but blanks alone are no number.
checked_value<int> ReadInt(const String& t)
{
    // AllBlank is true for the empty text as well, so emptiness has to be tested first to let ""
    // through to ToInt.
    if (!t.empty() && AllBlank(t.StdString()))
        return {};
    return String::ToInt(t);
}

checked_value<unsigned int> ReadUInt(const String& t)
{
    return String::ToUInt(t);
}

// Optional sign, digits with an optional fraction, optional exponent: nothing else (no
// hexadecimal, infinity or NaN words). The point is '.' or, under a C library locale that
// wants it, ','.
bool IsDecimalNotation(const std::string& t)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        ++i;
        mantissa += digits();
    }
    // Digits on either side of the point are enough: ".5" and "5." pass, while "." and "+" have
    // none and fail.
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (digits() == 0)
            return false;
    }
    // Whatever is left over refuses the text: in "0x10" the scan stops at index 1, short of the
    // length 4.
    return i == t.size();
}

checked_value<float> ReadFloat(const String& t)
{
    const std::string prepared = String::PrepareNumberText(t).StdString();
    // Leading blanks are skipped because the second half of a pair such as "0.5, 1.5" arrives here
    // as " 1.5".
    std::size_t from = 0;
    while (from < prepared.size() && IsBlank(prepared[from]))
        ++from;
    // The preparation may drop blanks at the end; look at the text as given.
    if (t.empty() || IsBlank(t.StdString().back()) || !IsDecimalNotation(prepared.substr(from)))
        return {};
    // Beyond the float range the text reads as an infinity, which no property takes.
    const checked_value<float> value = t.ToFloat();
    return value.valid && std::isfinite(value.value) ? value : checked_value<float>();
}

// The blank after the comma stays with the second part when SplitAtCommas takes the text apart
// again, so the readers have to accept leading blanks.
String PairText(const String& a, const String& b)
{
    return String(a.StdString() + ", " + b.StdString());
}

// The edges are inclusive, hence the + 1: left 10 and right 19 are written as width 10.
// RectFromText undoes this, and the two must change together.
String RectToText(const Rect& r)
{
    // Widths of extreme rectangles do not fit an int.
    const long long width = static_cast<long long>(r.right) - r.left + 1;
    const long long height = static_cast<long long>(r.bottom) - r.top + 1;
    return String(fmt::format("{}, {}, {}, {}", r.left, r.top, width, height));
}

// Left, top, width and height; a rectangle whose far edges leave the int range is refused.
checked_value<Rect> RectFromText(const String& text)
{
    const checked_value<std::array<int, 4>> v = ReadParts<int, 4>(text, ReadInt);
    if (!v.valid)
        return {};
    // Reverses RectToText: left 10 with width 10 gives 10 + 10 - 1 = 19, and width 0 puts the
    // right edge one before the left. The sum is made in long long so that the range test below
    // sees the true value.
    const long long right = static_cast<long long>(v.value[0]) + v.value[2] - 1;
    const long long bottom = static_cast<long long>(v.value[1]) + v.value[3] - 1;
    if (right < std::numeric_limits<int>::min() || right > std::numeric_limits<int>::max() ||
        bottom < std::numeric_limits<int>::min() || bottom > std::numeric_limits<int>::max())
        return {};
    // The initialiser runs left, right, top, bottom, whereas the text runs left, top, width,
    // height.
    return Rect{v.value[0], static_cast<int>(right), v.value[1], static_cast<int>(bottom)};
}

String PointToText(const Point& p)
{
    return PairText(String::NumberInt(p.x), String::NumberInt(p.y));
}

checked_value<Point> PointFromText(const String& text)
{
    const checked_value<std::array<int, 2>> v = ReadParts<int, 2>(text, ReadInt);
    if (!v.valid)
        return {};
    return Point{v.value[0], v.value[1]};
}

// The ends are ordered on reading, so minimum <= maximum.
template <class T, class Reader> checked_value<value_range<T>> RangeFromText(const String& text, Reader read)
{
    const checked_value<std::array<T, 2>> v = ReadParts<T, 2>(text, read);
    if (!v.valid)
        return {};
    value_range<T> range;
    range.min = v.value[0];
    range.max = v.value[1];
    // "8, 2" therefore reads as the range from 2 to 8 and is not an error.
    if (range.min > range.max)
        std::swap(range.min, range.max);
    return range;
}

// Stored texts always use '.', whatever the user's separator; reading takes either.
String FloatToText(const float& v)
{
    return String::NumberDoublePoint(v);
}

String ColorToText(const unsigned int& c)
{
    return Color::ToString(c, false);
}

template <class T>
void RegisterChecked(Util::PropertySerializer& serializer, const char* name, std::function<String(const T&)> toText,
                     std::function<checked_value<T>(const String&)> fromText)
{
    // Both functions below capture their own copy of the converter, so they do not depend on this
    // local after the call returns.
    const Util::CheckedValueTextConverter<T> converter(std::move(toText), std::move(fromText));
    serializer.RegisterType<checked_value<T>>(
        name, [converter](const checked_value<T>& v) { return converter.ToText(v); },
        [converter](const String& t) { return converter.FromText(t); });
}

String SameText(const String& v)
{
    return v;
}

checked_value<String> AnyText(const String& t)
{
    return checked_value<String>(t);
}

} // namespace

bool Canvas::WantsDpiScaling(const String& programName)
{
    // Scaling is refused just when the lowered name contains both words, in either order and with
    // anything between them: "Tools for projects" is refused, "Tools" is not.
    const std::string lower = programName.ToLower().StdString();
    return lower.find("pro") == std::string::npos || lower.find("tools") == std::string::npos;
}

Canvas::ResourceReader Canvas::MakeResourceReader()
{
    // The reader captures nothing and asks the resource manager on each call, so it follows later
    // changes of the override folders and does not depend on the canvas's lifetime.
    return [](const std::string& path) { return Util::ResourceManager::Instance().Find(String(path)); };
}

// The constructing thread is recorded as the UI thread, so a canvas has to be created on the
// thread that will run it. The steps in the body build on one another: settings, override folders,
// property types, then the style sheet.
Canvas::Canvas(const String& name, unsigned int version, unsigned int iconResourceId, const String& resourceFolder,
               const String& layoutFolder, bool accessibilityEnabled, FontCacheOptions fontCache)
    : m_name(name), m_version(version), m_iconResourceId(iconResourceId), m_resourceFolder(resourceFolder),
      m_accessibilityEnabled(accessibilityEnabled), m_palette(std::make_unique<Palette>()),
      m_fontCacheEnabled(fontCache.useStringWidthCache), m_layoutFolder(layoutFolder),
      m_uiThread(std::this_thread::get_id())
{
    const String kSettingsRoot("SOFTWARE/Korvane");
    bool forceSystemFontRenderer = false;
    {
        const XqCore::Private::ConfigFileImpl settings(kSettingsRoot);
        forceSystemFontRenderer = settings.GetBool(String("ForceSystemFontRenderer"), false);
    }
    // m_fontCacheEnabled keeps what was asked for, while the cache itself is made just when the
    // setting does not force the system font renderer. The flag can thus be true with
    // m_stringWidthCache null.
    if (fontCache.useStringWidthCache && !forceSystemFontRenderer)
        m_stringWidthCache = std::make_shared<StringWidthCache>(fontCache.cacheFile);

    // Without an Application the token stays null until a host supplies one through
    // SetUICodeToken.
    if (const Application* application = Application::GetInstance())
        m_uiCodeToken = application->GetUICodeToken();

    Native::SetDpiScalingEnabled(WantsDpiScaling(Util::GetModuleBaseName()));

    m_settings = std::make_shared<XqCore::Private::ConfigFileImpl>(kSettingsRoot);

    // The two keys put the canvas name on opposite sides of the dot.
    m_overridePath = std::make_unique<Controller::StringParamConfigFile>(
        m_settings.get(), String("%1.%2").Arg(PluginCore::kResourceOverrideKey).Arg(m_name),
        Controller::WriteOnChange, String());
    // For a canvas named "Main" this key is "Main.SecondaryResourceOverridePath".
    m_secondaryOverridePath = std::make_unique<Controller::StringParamConfigFile>(
        m_settings.get(), String(fmt::format("{}.{}", m_name.StdString(), "SecondaryResourceOverridePath")),
        Controller::WriteOnChange, String());
    // Each folder follows its setting from now on, until the canvas or the setting goes.
    const auto applyPrimary = [](const String& folder) { Util::ResourceManager::Instance().SetOverrideFolder(folder); };
    const auto applySecondary = [](const String& folder) {
        Util::ResourceManager::Instance().SetSecondaryOverrideFolder(folder);
    };
    const Trackable& tracker = *this;
    using Controller::ValueReporter_detail::hookUpValueReportersTrackable;
    hookUpValueReportersTrackable(tracker, applyPrimary, m_overridePath.get());
    hookUpValueReportersTrackable(tracker, applySecondary, m_secondaryOverridePath.get());
    // Applies the stored folders at once. This has to precede LoadStyleSheet, because the style
    // sheet is looked up through the same resource manager.
    applyPrimary(m_overridePath->GetValue());
    applySecondary(m_secondaryOverridePath->GetValue());

    // Has to come before LoadStyleSheet, which hands this serializer to the JSON reader to turn
    // texts into typed values.
    RegisterPropertyTypes(m_serializer);
    // The root of "$react(" key paths.
    m_serializer.SetContext<Controller::KeyValueCoding*>(this);
    m_serializer.SetContext<ResourceReader>(MakeResourceReader());

    LoadStyleSheet();
}

Canvas::Canvas() : Canvas(FontCacheOptions()) {}

Canvas::Canvas(FontCacheOptions fontCache)
    : Canvas(String(), 0, 0, String(), String("UI/Layout"), false, std::move(fontCache))
{
}

// Releases the members by hand in a chosen order instead of leaving it to their declaration order,
// since some of them still call into the canvas or use its other members while they are destroyed.
Canvas::~Canvas()
{
    // Cleared first so that no tick arriving during the teardown runs the callback again.
    m_masterCallback = nullptr;
    // Its frame and its timer still reach the canvas while they go.
    m_paletteEditorHost.reset();
    // The aid's settings live in the canvas's store, and its host window's frame is one of ours.
    m_designAidHolder.reset();
    m_toolTipWindow = nullptr;
    m_toolTipHost.reset();
    // The timer's function captures this canvas, so the timer goes while the palette, fonts and
    // frames that a tick may use still exist.
    m_masterTimer.reset();
    m_styleSheet.reset();
    m_settings.reset();
    m_translator = nullptr;
    m_stringWidthCache.reset();
    m_uiCodeToken.reset();
    m_palette.reset();
    m_secondaryOverridePath.reset();
    m_overridePath.reset();
    m_modalWindows.clear();
    m_modalTracker.reset();
    m_fallbackFonts.clear();
    m_fonts.clear();
    m_drawingStack.clear();
    // Other frames belong to their host windows, which must be gone before the canvas.
    m_detachedFrame.reset();
}

void Canvas::AddChild(std::string_view name, Controller::KVCAny value)
{
    m_children.emplace(String(name), std::move(value));
}

void Canvas::RemoveChild(const String& name) { m_children.erase(name); }

Controller::KVCAny Canvas::LookupKey(std::string_view key) const { return m_children.LookupKey(key); }

std::set<String> Canvas::ListKeys() const { return m_children.ListKeys(); }

void Canvas::AddFrame(Frame* frame)
{
    // Null and frames already listed are ignored, so a frame added twice still ticks once per
    // update.
    if (frame && std::find(m_frames.begin(), m_frames.end(), frame) == m_frames.end())
        m_frames.push_back(frame);
}

void Canvas::RemoveFrame(Frame* frame)
{
    m_frames.erase(std::remove(m_frames.begin(), m_frames.end(), frame), m_frames.end());
    // The list and these two members are borrowed pointers. All of them have to forget the frame
    // here, or they would point at a destroyed one.
    if (m_activeFrame == frame)
        m_activeFrame = nullptr;
    if (m_keyboardFallbackFrame == frame)
        m_keyboardFallbackFrame = nullptr;
}

// Made on the first request and then reused. The canvas owns this frame, unlike the ones in
// m_frames, and destroys it at the very end of its teardown.
Frame* Canvas::GetDetachedFrame()
{
    if (!m_detachedFrame)
        m_detachedFrame = std::make_unique<Frame>(this);
    return m_detachedFrame.get();
}

void Canvas::ReloadDesignSwitches()
{
    // Iterates over a copy, so that an observer which adds or removes a frame does not invalidate
    // the loop's iterators.
    const std::vector<Frame*> frames = m_frames;
    for (Frame* frame : frames)
        if (FrameDesignObserver* design = frame ? frame->GetDesignObserver() : nullptr)
            design->ReloadDesignSwitches();
}

void Canvas::SetDesignAidVisible(bool visible)
{
    const std::vector<Frame*> frames = m_frames;
    for (Frame* frame : frames)
        if (FrameDesignObserver* design = frame ? frame->GetDesignObserver() : nullptr)
            design->SetDesignAidVisible(visible);
}

void Canvas::PopWindow(Window* window)
{
    // Pops just when the window is on top. A call out of order leaves the stack as it is, so
    // pushes and pops have to be paired like brackets.
    if (!m_drawingStack.empty() && m_drawingStack.back() == window)
        m_drawingStack.pop_back();
}

bool Canvas::ReadStyleSheet()
{
    const std::span<const std::byte> bytes = Util::ResourceManager::Instance().Find(String("UI/StyleSheet.json"));
    if (bytes.empty())
        return false;
    // The view reads the resource bytes in place and carries their length, so the resource needs
    // no terminating zero.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return m_styleSheet->AddPropertiesFromJSONString(text, &m_serializer);
}

// The sheet object is made even when the resources are not loaded yet. It then stays empty, and
// ReloadStyleSheet can fill it later without a null test.
void Canvas::LoadStyleSheet()
{
    m_styleSheet = std::make_shared<Util::StyleSheet>(&m_serializer);
    if (Util::ResourceManager::Instance().IsLoaded())
        ReadStyleSheet();
}

namespace {
Window::TraversalControl UpdateFromStyleSheet(Window* window)
{
    window->UpdatePropertiesFromStyleSheet();
    return Window::TraversalControl::Continue;
}
} // namespace

void Canvas::ReloadStyleSheet()
{
    // Clearing comes first because ReadStyleSheet adds to the sheet, and a rule dropped from the
    // resource would otherwise survive. If the resource is missing, the sheet stays empty and the
    // windows are still updated from it.
    m_styleSheet->Clear();
    ReadStyleSheet();
    for (Frame* frame : std::vector<Frame*>(m_frames))
        for (Window* window : std::vector<Window*>(frame->GetTopLevelWindows())) {
            // The top-level window is updated by itself because the traversal below is for its
            // children. Both window lists are copies, so an update may open or close windows
            // without invalidating the loops.
            window->UpdatePropertiesFromStyleSheet();
            Window::TraverseChildren(window, UpdateFromStyleSheet);
        }
}

namespace {

// Tries the exact id, then entry 0: with fonts 0 to 2, id 7 or an invalid id gives font 0. An
// empty table gives null, so callers have to be ready for that.
Font* LookUpFont(std::map<int, std::shared_ptr<Font>>& table, checked_value<int> id)
{
    if (table.empty())
        return nullptr;
    if (id.valid) {
        const auto it = table.find(id.value);
        if (it != table.end())
            return it->second.get();
    }
    // operator[] adds an empty entry when 0 is missing, and the result is then null. This is also
    // why the table is not const.
    return table[0].get();
}

} // namespace

Font* Canvas::GetFont(checked_value<int> id)
{
    return LookUpFont(m_fonts, id);
}

void Canvas::SetFont(int id, std::shared_ptr<Font> font)
{
    // GetFont hands out raw pointers. Replacing an entry releases the canvas's share of the old
    // font, so pointers obtained earlier for this id have to be fetched again.
    m_fonts[id] = std::move(font);
}

Font* Canvas::GetFallbackFont(checked_value<int> id)
{
    // The cast turns a negative id into a large unsigned number, for example -1 into 4294967295,
    // which EnsureFallbackFont ignores as out of range.
    EnsureFallbackFont(static_cast<unsigned int>(id.value));
    return LookUpFont(m_fallbackFonts, id);
}

namespace {

Canvas::DefaultFontFactory& ProcessFontFactory()
{
    // A static inside a function is built on first use, so a setter called during the start-up of
    // other statics finds it ready.
    static Canvas::DefaultFontFactory factory;
    return factory;
}

} // namespace

void Canvas::SetDefaultFontFactory(DefaultFontFactory factory)
{
    // Applies to fonts made from now on, in every canvas. Fonts already in a table stay as they
    // are.
    ProcessFontFactory() = std::move(factory);
}

std::shared_ptr<Font> Canvas::MakeFont(const FontDescription& description)
{
    // The canvas's own factory wins over the process-wide one, and a plain Font is the last
    // resort. MakeInstalledFaceFont leaves out the process-wide step, for fonts that must not come
    // from there.
    if (const DefaultFontFactory& factory = ProcessFontFactory(); factory && !m_fontFactory)
        return factory(this, description);
    return MakeInstalledFaceFont(description);
}

std::shared_ptr<Font> Canvas::MakeInstalledFaceFont(const FontDescription& description)
{
    return m_fontFactory ? m_fontFactory(description) : std::make_shared<Font>(this, description);
}

void Canvas::SetupDefaultFonts(FontSet set)
{
    // The font property type is registered here and not in RegisterPropertyTypes, so texts that
    // name a default font need this call first. The loop replaces ids 0 to kDefaultFontCount - 1
    // and leaves higher ids alone.
    RegisterDefaultFontType(m_serializer);
    for (int id = 0; id < kDefaultFontCount; ++id)
        m_fonts[id] = MakeFont(StandardFontDescription(set, id));
}

void Canvas::SetFallbackFont(int id, std::shared_ptr<Font> font)
{
    m_fallbackFonts[id] = std::move(font);
}

void Canvas::EnsureFallbackFont(unsigned int id)
{
    // Bit n of m_madeFallbackFonts records that fallback n was made, so each is built once, on
    // first use: id 2 sets the bit with value 4. Testing the range first also keeps the shift
    // within the width of the mask.
    if (id >= 3 || (m_madeFallbackFonts & (1u << id)))
        return;
    static const char* const kFamilies[3] = {"Arial Unicode MS", "New Gulim", "Microsoft JhengHei"};
    FontDescription description(String(kFamilies[id]), 12.0f);
    description.secondName = String("Arial");
    // The canvas's own faces: they fill in for glyphs that its own fonts lack.
    m_fallbackFonts[static_cast<int>(id)] = MakeInstalledFaceFont(description);
    m_madeFallbackFonts |= 1u << id;
}

void Canvas::SetPaletteColor(const String& name, std::uint32_t argb)
{
    // The destructor drops the palette before the fonts and the detached frame. With no palette
    // this setter and the ones below do nothing, the Has queries answer false and the getters
    // return an invalid value.
    if (m_palette)
        m_palette->SetColor(name, argb);
}

bool Canvas::HasPaletteColor(const String& name) const
{
    return m_palette && m_palette->HasColor(name);
}

checked_value<std::uint32_t> Canvas::GetPaletteColor(const String& name) const
{
    return m_palette ? m_palette->GetColor(name) : checked_value<std::uint32_t>();
}

void Canvas::SetPaletteBool(const String& name, bool value)
{
    if (m_palette)
        m_palette->SetBool(name, checked_value<bool>(value));
}

bool Canvas::HasPaletteBool(const String& name) const
{
    return m_palette && m_palette->HasBool(name);
}

checked_value<bool> Canvas::GetPaletteBool(const String& name) const
{
    return m_palette ? m_palette->GetBool(name) : checked_value<bool>();
}

void Canvas::SetPaletteAlpha(const String& name, checked_value<std::uint8_t> alpha)
{
    if (!m_palette)
        return;
    // An invalid alpha removes the entry. SetPaletteInt differs: it passes the checked value to
    // the palette as it is, valid or not.
    if (alpha.valid)
        m_palette->SetAlpha(name, alpha.value);
    else
        m_palette->EraseAlpha(name);
}

bool Canvas::HasPaletteAlpha(const String& name) const
{
    return m_palette && m_palette->HasAlpha(name);
}

checked_value<std::uint8_t> Canvas::GetPaletteAlpha(const String& name) const
{
    return m_palette ? m_palette->GetAlpha(name) : checked_value<std::uint8_t>();
}

void Canvas::SetPaletteInt(const String& name, checked_value<int> value)
{
    if (m_palette)
        m_palette->SetInt(name, value);
}

bool Canvas::HasPaletteInt(const String& name) const
{
    return m_palette && m_palette->HasInt(name);
}

checked_value<int> Canvas::GetPaletteInt(const String& name) const
{
    return m_palette ? m_palette->GetInt(name) : checked_value<int>();
}

void Canvas::GetPaletteColorNames(std::vector<String>& names) const
{
    if (m_palette)
        m_palette->GetColorKeys(names);
}

void Canvas::GetPaletteBoolNames(std::vector<String>& names) const
{
    if (m_palette)
        m_palette->GetBoolKeys(names);
}

void Canvas::GetPaletteAlphaNames(std::vector<String>& names) const
{
    if (m_palette)
        m_palette->GetAlphaKeys(names);
}

void Canvas::GetPaletteIntNames(std::vector<String>& names) const
{
    if (m_palette)
        m_palette->GetIntKeys(names);
}

void Canvas::SetPaletteIndex(int index)
{
    if (m_palette)
        m_palette->SetIndex(index);
}

bool Canvas::ExecuteCommand(const Command::CommandInvocation& invocation)
{
    return m_commandManager->HandleCommand(invocation);
}

bool Canvas::ExecuteCommand(String command, Window* sender)
{
    // Takes the same path as the overload above, so the result is the command manager's answer
    // here too.
    return ExecuteCommand(Command::CommandInvocation(std::move(command), sender));
}

namespace {
Canvas::ModalWindowTrackerFactory& TrackerFactory()
{
    static Canvas::ModalWindowTrackerFactory factory;
    return factory;
}
} // namespace

void Canvas::SetModalWindowTrackerFactory(ModalWindowTrackerFactory factory) { TrackerFactory() = std::move(factory); }

void Canvas::RegisterModalWindow(Window* window, bool add)
{
    // The tracker is made on the first registration that finds a factory. To hear about every
    // modal window, the factory has to be installed before the first one registers.
    if (!m_modalTracker && TrackerFactory())
        m_modalTracker = TrackerFactory()();
    const auto it = std::find(m_modalWindows.begin(), m_modalWindows.end(), window);
    // Adding a window twice or removing an unknown one does nothing, so the tracker is told about
    // real changes only, after the list has been updated.
    if (add && it == m_modalWindows.end()) {
        m_modalWindows.push_back(window);
        if (m_modalTracker)
            m_modalTracker->SetModal(window, true);
    } else if (!add && it != m_modalWindows.end()) {
        m_modalWindows.erase(it);
        if (m_modalTracker)
            m_modalTracker->SetModal(window, false);
    }
}

// Walks up from the window, which counts as enclosing itself, for each modal window in order of
// registration. With nested modal windows the earliest registered one wins: if A is registered
// before its child B, a button in B yields A. When none matches, out is left untouched.
bool Canvas::FindEnclosingModalWindow(Window* window, Window*& out) const
{
    for (Window* modal : m_modalWindows) {
        for (Window* w = window; w; w = w->GetParent()) {
            if (w == modal) {
                out = modal;
                return true;
            }
        }
    }
    return false;
}

// The registered name picks the text form, not just the C++ type: "UInt" and "Color" both hold an
// unsigned int but are read by different functions. The "Checked" names register checked_value<T>,
// a type of its own, so that an invalid value can be stored too.
void Canvas::RegisterPropertyTypes(Util::PropertySerializer& serializer)
{
    const std::function<String(const int&)> intText = [](const int& v) { return String::NumberInt(v); };
    const std::function<String(const unsigned int&)> uintText = [](const unsigned int& v) {
        return String::NumberUInt(v);
    };
    serializer.RegisterType<int>("Int", intText, ReadInt);
    serializer.RegisterType<unsigned int>("UInt", uintText, ReadUInt);
    serializer.RegisterType<Point>("Point", PointToText, PointFromText);
    serializer.RegisterType<Size>(
        "Size", [](const Size& v) { return PairText(String::NumberInt(v.width), String::NumberInt(v.height)); },
        [](const String& t) -> checked_value<Size> {
            // A size has the same text form as a point, so "640, 480" is read as x and y and then
            // copied to width and height.
            const checked_value<Point> p = PointFromText(t);
            return p.valid ? checked_value<Size>(Size{p.value.x, p.value.y}) : checked_value<Size>();
        });
    serializer.RegisterType<Rect>("Rect", RectToText, RectFromText);
    RegisterChecked<Rect>(serializer, "Checked Rect", RectToText, RectFromText);
    serializer.RegisterType<String>("String", SameText, AnyText);
    serializer.RegisterType<String>("KeyPath", SameText, AnyText);
    serializer.RegisterType<String>("Image", SameText, AnyText);
    serializer.RegisterType<float>("Float", FloatToText, ReadFloat);
    RegisterChecked<unsigned int>(serializer, "Checked UInt", uintText, ReadUInt);
    RegisterChecked<int>(serializer, "Checked Int", intText, ReadInt);
    RegisterChecked<Point>(serializer, "Checked Point", PointToText, PointFromText);
    RegisterChecked<float>(serializer, "Checked Float", FloatToText, ReadFloat);
    serializer.RegisterType<bool>(
        "Bool", [](const bool& v) { return String(v ? "true" : "false"); },
        [](const String& t) -> checked_value<bool> {
            // Case is ignored, but no other words count: "1" or "yes" is invalid, not true.
            const String lower = t.ToLower();
            if (lower.StdString() == "true")
                return true;
            if (lower.StdString() == "false")
                return false;
            return {};
        });
    // Commas separate the two ends before ReadFloat sees them, so a decimal comma cannot be used
    // here: "0,5, 1" splits into three parts and is refused.
    serializer.RegisterType<value_range<float>>(
        "Float Range",
        [](const value_range<float>& r) {
            return PairText(String::NumberDoublePoint(r.min), String::NumberDoublePoint(r.max));
        },
        [](const String& t) { return RangeFromText<float>(t, ReadFloat); });
    serializer.RegisterType<value_range<unsigned int>>(
        "UInt Range",
        [](const value_range<unsigned int>& r) { return PairText(String::NumberUInt(r.min), String::NumberUInt(r.max)); },
        [](const String& t) { return RangeFromText<unsigned int>(t, ReadUInt); });
    serializer.RegisterType<unsigned int>("Color", ColorToText, Color::FromString);
    RegisterChecked<unsigned int>(serializer, "Checked Color", ColorToText, Color::FromString);
    serializer.RegisterType<String>("CommandID", SameText, AnyText);
}

void Canvas::EnsureDefaultFonts()
{
    // One font in the table, whatever its id, is enough to leave everything as it is. Otherwise
    // ids 0 to 2 share a single Font object.
    if (!m_fonts.empty())
        return;
    const FontDescription description(String("Arial"), 11.0f);
    const std::shared_ptr<Font> font = MakeInstalledFaceFont(description);
    for (int id = 0; id < 3; ++id)
        m_fonts[id] = font;
}

void Canvas::SetMasterUpdateInterval(int milliseconds)
{
    m_masterInterval = milliseconds;
    // A running timer keeps its present pace, and the new interval counts when the timer is next
    // made. RestartMasterUpdateTimer applies it at once.
    if (!m_masterTimer)
        createMasterUpdateTimer();
}

void Canvas::RestartMasterUpdateTimer(int milliseconds)
{
    m_masterInterval = milliseconds;
    createMasterUpdateTimer();
}

void Canvas::SetMasterUpdateRests(bool rests)
{
    // Turning rests on merely allows MasterUpdate to stop the timer later. Turning them off has to
    // wake the canvas, since a stopped timer would never tick again by itself.
    m_masterRests = rests;
    if (!rests)
        WakeMasterUpdate();
}

void Canvas::SetMasterUpdateIdleInterval(std::optional<int> milliseconds)
{
    m_masterIdleInterval = milliseconds;
    m_idleMasterTicks = 0;
    // A slowed timer goes back to the usual interval first. If there is still nothing to do, it
    // slows again after a fresh run of idle ticks, now with the new idle interval.
    if (m_masterSlowed)
        createMasterUpdateTimer();
}

void Canvas::WakeMasterUpdate()
{
    // The flag counts as work until the next MasterUpdate clears it. A timer at its usual pace is
    // left alone, because remaking it on every wake would keep pushing the next tick back.
    m_masterWoken = true;
    m_idleMasterTicks = 0;
    if (!m_masterResting && !m_masterSlowed)
        return;
    createMasterUpdateTimer();
}

void Canvas::createMasterUpdateTimer()
{
    // Until an interval has been set there is no timer to make, so waking a canvas that was never
    // started has no effect.
    if (!m_masterInterval)
        return;
    m_masterSlowed = false;
    createMasterUpdateTimer(*m_masterInterval);
}

void Canvas::createMasterUpdateTimer(int milliseconds)
{
    m_masterResting = false;
    // Negative intervals become 0 before the cast, which would otherwise turn -1 into a wait of
    // 4294967295 milliseconds.
    const unsigned interval = static_cast<unsigned>(std::max(milliseconds, 0));
    // The old timer is destroyed before the new one is built, so there are never two timers
    // ticking at once.
    m_masterTimer.reset();
    m_masterTimer = std::make_unique<SimpleTimer>([this] { MasterUpdate(); }, interval, m_uiCodeToken, 1);
}

void Canvas::SetUICodeToken(std::shared_ptr<CanvasUICodeToken> token)
{
    m_uiCodeToken = std::move(token);
    // A running timer was given the earlier token when it was made and has to be told. Later
    // timers take the new one from m_uiCodeToken.
    if (m_masterTimer)
        m_masterTimer->SetCodeToken(m_uiCodeToken);
}

FocusIndicatorOverlay* Canvas::MakeFocusIndicator(Frame& frame)
{
    return m_controlCreators.CreateFocusIndicator(&frame);
}

std::uint64_t Canvas::DefaultClock()
{
    return Util::GetTickCountMs();
}

void Canvas::MasterUpdate()
{
    // A callback that runs its own message loop can let the timer fire again. Such a nested tick
    // is skipped whole, frames and timers included.
    if (m_inMasterCallback)
        return;
    // Cleared before any work is done, so a wake that arrives during this tick is still set when
    // the pace is decided below.
    m_masterWoken = false;
    if (m_masterCallback) {
        // The guard clears the flag even when the callback throws. Otherwise every later tick
        // would return at the top.
        struct Guard {
            bool& flag;
            ~Guard() { flag = false; }
        } guard{m_inMasterCallback};
        m_inMasterCallback = true;
        m_masterCallback();
    }
    // A frame's tick may close frames; each is looked up again before it runs.
    const std::vector<Frame*> frames = m_frames;
    for (Frame* frame : frames)
        if (std::find(m_frames.begin(), m_frames.end(), frame) != m_frames.end())
            frame->Tick();
    ProcessTimers();
    ProcessToolTips();
    ProcessDynamicHelp();
    // A few idle ticks in a row before resting, so that a burst of changes keeps its pace.
    constexpr int kIdleTicksBeforeRest = 8;
    if (m_masterRests && !MasterUpdateHasWork()) {
        // The count has to reach 8 without a break: the eighth idle tick in a row stops the timer,
        // and one tick with work starts the count again from 0.
        if (++m_idleMasterTicks >= kIdleTicksBeforeRest && m_masterTimer) {
            // A tick usually comes from this very timer, so it is destroyed inside its own
            // callback, and nothing after this line may use it.
            m_masterTimer.reset();
            m_masterResting = true;
            m_masterSlowed = false;
        }
    } else if (m_masterIdleInterval && m_masterInterval && !FramesHaveWork()) {
        // Reached when rests are off or when the master callback alone prevents one. The callback
        // does not count as work here, so the canvas still ticks for it, only at the idle
        // interval.
        if (!m_masterSlowed && ++m_idleMasterTicks >= kIdleTicksBeforeRest && m_masterTimer) {
            createMasterUpdateTimer(*m_masterIdleInterval);
            // Set by hand because the overload taking an interval leaves this flag alone; the one
            // without arguments clears it.
            m_masterSlowed = true;
        }
    } else {
        m_idleMasterTicks = 0;
        // Work found by a slowed tick brings the usual pace back, even if nothing woke it.
        if (m_masterSlowed)
            createMasterUpdateTimer();
    }
}

// An installed callback always counts as work, so a canvas that has one never stops its timer and
// can at most slow down.
bool Canvas::MasterUpdateHasWork() const
{
    return m_masterCallback || FramesHaveWork();
}

// Lists everything that needs the next tick. A new kind of work done in MasterUpdate has to be
// added here or call WakeMasterUpdate, or it stalls once the timer rests.
bool Canvas::FramesHaveWork() const
{
    if (m_masterWoken || !m_timers.IsEmpty() || m_hoverStart || m_toolTipShown)
        return true;
    return std::any_of(m_frames.begin(), m_frames.end(), [](Frame* frame) {
        return !frame->GetWindowAnimator().GetAnimations().empty() || frame->IsDesignEnabled() ||
               frame->NeedsGlassLayout() || frame->GetCaptureWindow();
    });
}

std::shared_ptr<Language::Translator> Canvas::GetTranslator()
{
    // Made on the first request. The caller gets a share in it, so the table may outlive the
    // canvas.
    if (!m_languageTable)
        m_languageTable = std::make_shared<Language::Translator>();
    return m_languageTable;
}

void Canvas::SaveCustomPalette(const XqCore::Private::ConfigFileImpl& store, const String& enableKey,
                               const String& paletteKey)
{
    ScopedCursor busy{Cursor(Cursor::Hourglass), Cursor(Cursor::Arrow)};
    // Without a palette there is nothing to write, and just the enable key is set.
    if (m_palette)
        PalettePersistence::Save(store, enableKey, paletteKey, *m_palette);
    else
        store.SetBool(enableKey, true);
}

bool Canvas::LoadCustomPalette(const XqCore::Private::ConfigFileImpl& store, const String& enableKey,
                               const String& paletteKey)
{
    // A store whose enable key is off or absent ends here with false, before the cursor changes or
    // any palette data is read.
    if (!store.GetBool(enableKey, false))
        return false;
    ScopedCursor busy{Cursor(Cursor::Hourglass), Cursor(Cursor::Arrow)};
    return PalettePersistence::Load(store, enableKey, paletteKey, m_palette.get());
}

bool Canvas::LoadCustomPalette(const XqCore::Private::ConfigFileImpl& store)
{
    return LoadCustomPalette(store, String(PalettePersistence::kDefaultEnableKey),
                             String(PalettePersistence::kDefaultPaletteKey));
}

void Canvas::ClearCustomPalette(const XqCore::Private::ConfigFileImpl& store, const String& enableKey,
                                const String& paletteKey)
{
    PalettePersistence::Clear(store, enableKey, paletteKey);
}

namespace {
Canvas::PaletteEditorOpener& PaletteEditorOpenerSlot()
{
    static Canvas::PaletteEditorOpener opener;
    return opener;
}
} // namespace

void Canvas::SetPaletteEditorOpener(PaletteEditorOpener opener)
{
    // Shared by the whole process. An empty function turns ShowPaletteEditor into a call that does
    // nothing.
    PaletteEditorOpenerSlot() = std::move(opener);
}

void Canvas::ShowPaletteEditor(Frame* from)
{
    if (const PaletteEditorOpener& opener = PaletteEditorOpenerSlot())
        opener(*this, from, m_paletteEditorHost);
}

} // namespace UI
