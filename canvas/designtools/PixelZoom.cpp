/*
 * Shows a magnified piece of another frame around its cursor, with its colour, position, pixel
 * grid and two design grids. Each timer tick asks the target's renderer for the pixels of the last
 * drawn area and then invalidates the window; Draw works out the area, paints it from those pixels
 * or from the target's back buffer, and lays grids, selection and readouts on top. The mouse
 * handlers rely on what the last Draw left behind: m_zoomArea in the target's logical coordinates
 * and m_zoomView in this window's. Freezing holds the area and parks a new target until it is
 * released, while the pixels go on refreshing.
 */
#include "canvas/designtools/PixelZoom.h"

#include "PluginCore/CanvasConstants.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/designtools/ToolSupport.h"
#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/Blit.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/image_files/ImageExport.h"
#include "canvas/native/FileDialogs.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/MessageBox.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/SimpleSliderGroup.h"
#include "canvas/widgets/Text.h"
#include "controller/Clipboard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace UI {

using XqCore::Private::String;
using XqCore::Private::checked_value;

namespace {

constexpr std::uint32_t kZoomBackground = 0xFFEEEEEEu;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kFirstGridColour = 0xFF898989u;
constexpr unsigned kRefreshPeriod = 50;

// Stored settings are outside input: a value outside the range is brought into it, a non-finite
// one counts as absent.
void BringIntoRange(Controller::FloatParam& param)
{
    const float value = param.GetValue();
    // The finite test has to come first: NaN compares false with both ends of the range and would
    // pass as a value inside it. The last branch writes the same value back and relies on SetValue
    // to limit it.
    if (!std::isfinite(value))
        param.SetValue(param.GetDefaultValue());
    else if (const value_range<float> r = param.GetValueRange(); value < r.min || value > r.max)
        param.SetValue(value);
}

// The stored value is corrected here, before a slider is bound to the parameter or a handler
// connected, so the correction does not reach this window's listeners. The caller owns the result;
// controls get plain pointers to it.
std::unique_ptr<Controller::FloatParamConfigFile> MakeFloat(float initial, value_range<float> range,
                                                             XqCore::Private::ConfigFileImpl* store, String key)
{
    auto param = std::make_unique<Controller::FloatParamConfigFile>(initial, range, store, std::move(key));
    BringIntoRange(*param);
    return param;
}

// The pixel at an index clamped into the bitmap, so no lookup leaves it.
std::uint32_t PixelAt(const DIBits& bits, int x, int y)
{
    // The stride counts pixels, not bytes. The product is taken in 64 bits, and an empty bitmap
    // gives -1, which is caught together with missing pixels and reads as colour 0.
    const long long last = static_cast<long long>(bits.stride) * std::max(bits.Height(), 0) - 1;
    if (!bits.pixels || last < 0)
        return 0;
    // The clamp acts on the linear index, not on x and y apart. With stride 100 and height 50 the
    // last index is 4999, so (120, 49) gives 5020 and reads pixel 4999.
    const long long index = std::clamp(static_cast<long long>(x) + static_cast<long long>(y) * bits.stride, 0LL, last);
    return bits.pixels[static_cast<std::size_t>(index)];
}

// Callers pass one colour channel masked to 0..255, so two digits are enough.
String Hex2(unsigned value)
{
    return String::NumberUInt(value, 16, checked_value<unsigned>(2u));
}

// Appends the lowest byte first: 54 in four bytes becomes 36 00 00 00 in hex. A pixel 0xAARRGGBB
// thus lands as blue, green, red, alpha, the order a 32-bit BMP uses.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A BMP file of the picture: its 14-byte file header, then the device-independent bitmap (40-byte
// header, 32 bits a pixel, rows bottom-up, 72 pixels per inch both ways).
std::vector<std::uint8_t> BmpFileOf(const DIBits& image)
{
    // The casts assume sizes that are not negative; copyZoomViewToClipboard turns empty pictures
    // away before it calls this.
    const auto w = static_cast<std::uint32_t>(image.Width());
    const auto h = static_cast<std::uint32_t>(image.Height());
    const std::uint32_t pixelBytes = w * h * 4;
    std::vector<std::uint8_t> out;
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    // The whole file's size: a picture of 2 x 2 has 16 bytes of pixels, so 70 goes here and 16
    // into the image size field further down.
    PutLittleEndian(out, 54 + pixelBytes, 4);
    PutLittleEndian(out, 0, 4);
    // Offset of the pixels from the start of the file, the 14 and 40 header bytes together. It
    // must change if a header grows.
    PutLittleEndian(out, 54, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, w, 4);
    // A positive height declares the rows bottom-up, which is why the loop below starts at the
    // last row.
    PutLittleEndian(out, h, 4);
    // One colour plane, then 32 bits a pixel; both fields are two bytes wide, unlike their
    // neighbours.
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 32, 2);
    PutLittleEndian(out, 0, 4); // no compression
    PutLittleEndian(out, pixelBytes, 4);
    // The resolution is stored in pixels per metre: 72 / 0.0254 is about 2835.
    PutLittleEndian(out, 2835, 4);
    PutLittleEndian(out, 2835, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4);
    // Testing before the decrement lets the unsigned counter run from h - 1 down to 0 and stop,
    // and skips the loop when h is 0. Four-byte pixels need no padding at the end of a row.
    for (std::uint32_t row = h; row-- > 0;) {
        const std::uint32_t* pixels = image.Row(static_cast<int>(row));
        for (std::uint32_t x = 0; x < w; ++x)
            PutLittleEndian(out, pixels[x], 4);
    }
    return out;
}

// The screenshot's save dialog and overwrite question on the platform's dialogs.
class NativeScreenshotDialogs final : public ScreenshotDialogs {
public:
    explicit NativeScreenshotDialogs(Native::NativeWindow owner) : m_owner(owner) {}
    FilePath AskForSaveFile(const FolderPath& folder, const String& fileName, const String& filterDescription,
                            const String& filterPattern, const String& title) override
    {
        return Native::ShowSaveFileDialog(folder, fileName, filterDescription, filterPattern, nullptr, title, m_owner);
    }
    bool AskYesNo(const String& caption, const String& text) override
    {
        return Native::ShowYesNoMessageBox(m_owner, caption, text, true, Native::Question);
    }

private:
    // Window handle that both dialogs are opened over; it is kept here but not owned.
    Native::NativeWindow m_owner;
};

} // namespace

// The raw pointer may outlive its frame, so the token is tested before the frame is touched;
// swapping the two tests would read a destroyed object. A frame that is being torn down counts as
// gone too.
Frame* PixelZoom::TrackedFrame::Get() const
{
    if (!frame || alive.expired() || frame->IsBeingDestroyed())
        return nullptr;
    return frame;
}

// Pointer and token change together. Without a frame the token is empty, which reads as expired.
void PixelZoom::TrackedFrame::Set(Frame* f)
{
    frame = f;
    alive = f ? f->GetToken() : std::weak_ptr<xq_signal_detail::TrackableInternals>();
}

// The parameters are created before the controls that keep plain pointers to them, and the change
// handlers are connected at the end, when the members they read exist. m_settings is held as a
// shared pointer because the parameters work on the plain one taken from it.
PixelZoom::PixelZoom(Frame* frame, std::shared_ptr<XqCore::Private::ConfigFileImpl> settings)
    : Window(frame, nullptr, String("PixelZoom")), m_settings(std::move(settings))
{
    using Controller::WriteOnDestruction;
    XqCore::Private::ConfigFileImpl* store = m_settings.get();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    // The callback captures this, so the timer must not outlive the window; the destructor resets
    // it first.
    m_timer = std::make_unique<SimpleTimer>([this] { requestLoupePixels(); }, kRefreshPeriod,
                                            canvas ? canvas->GetUICodeToken() : nullptr, 0);

    m_zoomFactor = MakeFloat(8.0f, {4.0f, 32.0f}, store, PluginCore::kPixelZoomFactorKey);
    m_zoomSlider = new SimpleSliderGroup(frame, this, String("Zoom Factor Slider"), String("Zoom factor"), Horizontal,
                                         m_zoomFactor.get());
    m_zoomSlider->SetNumReadoutDecimals(0);
    m_zoomSlider->SetUnitLabelText(String("x"));
    m_zoomSlider->SetUnitLabelXOffset(19);

    m_gridSizes.resize(2);
    m_gridSliders.resize(2);
    // Settings keys count grids from 0, while the slider names and labels count from 1: g = 0 is
    // shown as "Design Grid #1".
    for (unsigned g = 0; g < 2; ++g) {
        for (unsigned d = 0; d < 2; ++d)
            m_gridSizes[g].push_back(
                MakeFloat(10.0f, {4.0f, 32.0f}, store, PluginCore::kPixelZoomRulerSizeKey.Arg(g).Arg(d)));
        m_gridLinks.push_back(std::make_shared<Controller::BoolParamConfigFile>(
            true, store, PluginCore::kLinkedDimensionsKey.Arg(g), WriteOnDestruction));
        std::vector<Controller::FloatParam*> members{m_gridSizes[g][0].get(), m_gridSizes[g][1].get()};
        // The linker joins the X and Y sizes of one grid under that grid's link switch. The
        // sliders below bind to the linker's parameters and not to the sizes themselves, otherwise
        // moving one would bypass the link.
        m_gridLinkers.push_back(std::make_shared<Controller::AbsoluteLinkController<Controller::FloatParam>>(
            members, m_gridLinks[g].get()));
        for (unsigned d = 0; d < 2; ++d) {
            auto* slider = new SimpleSliderGroup(
                frame, this, String("Design Grid %1 Dim %2 Size Slider").Arg(g + 1).Arg(d),
                String("Design Grid #%1 %2 Size").Arg(g + 1).Arg(d == 0 ? "X" : "Y"), Horizontal,
                m_gridLinkers[g]->GetLinkedParam(d));
            slider->SetNumReadoutDecimals(0);
            slider->SetUnitLabelText(String("px"));
            slider->SetUnitLabelXOffset(19);
            m_gridSliders[g].push_back(slider);
        }
        auto* link = new CheckBox(frame, this, String("Link Grid %1 Dimensions CheckBox").Arg(g), String("Link"),
                                  m_gridLinks[g].get());
        link->SetFixedSize(10, 10);
        m_gridLinkBoxes.push_back(link);
        // Each grid starts switched on, but this by itself affects just the zoom view; the main
        // window has its own switch below, which starts off.
        m_showGrids.push_back(std::make_shared<Controller::BoolParamConfigFile>(
            true, store, PluginCore::kPixelZoomDesignGridKey.Arg(g), WriteOnDestruction));
        // The label holds the control byte 0x10 between "Show " and "Design".
        auto* show = new CheckBox(frame, this, String("Show Design Grid %1 CheckBox").Arg(g + 1),
                                  String("Show \x10" "Design Grid %1").Arg(g + 1), m_showGrids[g].get());
        show->SetFixedSize(14, 14);
        m_showGridBoxes.push_back(show);
    }
    // The range matches an 8-bit alpha, which is what drawDesignGridLines turns the value into.
    m_gridOpacity = MakeFloat(255.0f, {0.0f, 255.0f}, store, PluginCore::kDesignGridOpacityKey);
    m_gridOpacitySlider = new SimpleSliderGroup(frame, this, String("Design Grid Opacity Slider"),
                                                String("Design Grid Opacity"), Horizontal, m_gridOpacity.get());

    m_pixelGrid = std::make_unique<Controller::BoolParamConfigFile>(false, store, PluginCore::kPixelZoomGridKey,
                                                                    WriteOnDestruction);
    m_pixelGridBox = new CheckBox(frame, this, String("Show Pixel Grid CheckBox"), String("Show Pixel Grid"),
                                  m_pixelGrid.get());

    m_showGridsOnWindow = std::make_unique<Controller::BoolParamConfigFile>(
        false, store, PluginCore::kWindowDesignGridKey, WriteOnDestruction);
    m_showGridsOnWindowBox = new CheckBox(frame, this, String("Show Pixel Grid On Window CheckBox"),
                                          String("Show Grid In Main Window"), m_showGridsOnWindow.get());
    m_showGridsOnWindowBox->SetFixedSize(14, 14);

    // A memory parameter, unlike the stored ones around it: the freeze is not kept, and each new
    // window starts live.
    m_freeze = std::make_unique<Controller::BoolParamMemory>(false);
    m_freezeBox = new CheckBox(frame, this, String("Freeze CheckBox"), String("Freeze Loupe (alt+F)"), m_freeze.get());
    m_freezeBox->SetFixedSize(14, 14);
    SetToolTip(m_freezeBox->GetLabelWindow(),
               String("When frozen, click in the zoom view to see colors and coordinates.\n"
                      "Click and drag to measure."));

    m_freeze->GetValueChangedSignal().Connect(&PixelZoom::onFreezeChanged, this);

    const Trackable& self = *this;
    // One generic handler serves both float and bool signals. It is connected to the values that
    // GetDesignGrids reports, so a listener can fetch them again; zoom factor, pixel grid and
    // freeze are not among them and do not emit it.
    auto changed = [this](const auto&) { m_designGridsChanged.Emit(); };
    for (auto& grid : m_gridSizes)
        for (auto& size : grid)
            size->GetValueChangedSignal().Connect(self, changed);
    for (auto& show : m_showGrids)
        show->GetValueChangedSignal().Connect(self, changed);
    m_gridOpacity->GetValueChangedSignal().Connect(self, changed);
    m_showGridsOnWindow->GetValueChangedSignal().Connect(self, changed);
}

PixelZoom::~PixelZoom()
{
    // Stopped before the controls go, so that no tick runs requestLoupePixels on a half-destroyed
    // window.
    m_timer.reset();
    // The controls are bound to the parameters below: they go first.
    DeleteChildren();
}

// An index past the last grid gives null, so callers can probe without asking for the count first.
Controller::BoolParam* PixelZoom::GetShowDesignGridParam(unsigned grid) const
{
    return grid < m_showGrids.size() ? m_showGrids[grid].get() : nullptr;
}

// Null when either index is out of range. The parameter returned is the size itself, not the
// linker's.
Controller::FloatParam* PixelZoom::GetDesignGridSizeParam(unsigned grid, unsigned dimension) const
{
    if (grid >= m_gridSizes.size() || dimension >= m_gridSizes[grid].size())
        return nullptr;
    return m_gridSizes[grid][dimension].get();
}

// A snapshot by value. The overall switch and each grid's own switch are reported separately, so a
// grid can be flagged as shown while `shown` is false.
DesignAidLink::DesignGrids PixelZoom::GetDesignGrids() const
{
    DesignAidLink::DesignGrids grids;
    grids.shown = m_showGridsOnWindow->GetValue();
    grids.opacity = m_gridOpacity->GetValue();
    for (unsigned g = 0; g < GetDesignGridCount(); ++g)
        grids.grids.push_back({m_showGrids[g]->GetValue(), m_gridSizes[g][0]->GetValue(), m_gridSizes[g][1]->GetValue()});
    return grids;
}

Frame* PixelZoom::GetTarget() const
{
    return m_target.Get();
}

// While frozen the frame is just parked, and a null frame clears the parked one; onFreezeChanged
// applies it later. Otherwise the captured pixels are thrown away, as they show the frame before,
// and the generation moves on so that replies still under way are refused.
void PixelZoom::SetTarget(Frame* frame)
{
    if (IsFrozen()) {
        m_pending.Set(frame);
        return;
    }
    m_target.Set(frame);
    m_pending.Set(nullptr);
    m_captured.reset();
    ++m_targetGeneration;
}

// Unlike SetTarget(nullptr) this takes effect while frozen and leaves the parked frame alone.
void PixelZoom::dropTarget()
{
    m_target.Set(nullptr);
    m_captured.reset();
    ++m_targetGeneration;
}

Frame* PixelZoom::liveTarget()
{
    // A null result with the raw pointer still set means that the frame has died. dropTarget
    // clears that pointer, so the drop happens once and not on each tick and draw.
    Frame* target = m_target.Get();
    if (!target && m_target.frame)
        dropTarget();
    // Also forgets a parked frame that died during the freeze, so its stale pointer is not kept.
    if (!m_pending.Get())
        m_pending.Set(nullptr);
    return target;
}

void PixelZoom::ToggleFreeze()
{
    m_freeze->SetValue(!m_freeze->GetValue());
}

void PixelZoom::onFreezeChanged(bool frozen)
{
    if (frozen)
        return;
    // SetTarget must find IsFrozen() false by now, or it would park the frame again. It clears
    // m_pending itself, which does no harm as the pointer was copied out.
    if (Frame* pending = m_pending.Get())
        SetTarget(pending);
    else
        m_pending.Set(nullptr);
}

// The order of the pushes is the order in the focus list: zoom, the grid sizes X before Y,
// opacity, then the check boxes.
void PixelZoom::AppendFocusChain(std::vector<Window*>& list) const
{
    list.push_back(m_zoomSlider);
    for (const auto& grid : m_gridSliders)
        for (SimpleSliderGroup* slider : grid)
            list.push_back(slider);
    list.push_back(m_gridOpacitySlider);
    list.push_back(m_freezeBox);
    list.push_back(m_pixelGridBox);
    for (CheckBox* box : m_showGridBoxes)
        list.push_back(box);
}

// Null without a target, and also when its back buffer is not held in memory; Draw then stops
// after the background.
BaseMemoryDrawContext* PixelZoom::targetBackBuffer(Frame* target) const
{
    // Read each time: a host window replaces its back buffer when it is re-attached.
    return target ? dynamic_cast<BaseMemoryDrawContext*>(target->GetBackBuffer()) : nullptr;
}

// The two sources differ in extent: the captured bitmap covers just the zoom area, the fallback
// the whole back buffer. Callers compare the result with m_captured to know which origin applies.
std::shared_ptr<DIBits> PixelZoom::getSourceBits(BaseMemoryDrawContext* backBuffer) const
{
    if (m_captured)
        return m_captured;
    return backBuffer ? backBuffer->CreateBitmap() : nullptr;
}

// Whole view pixels for one logical pixel of the target: a factor of 8.4 gives 8. The minimum of 1
// keeps the divisions by it valid.
int PixelZoom::currentStep() const
{
    return std::max(1, RoundHalfAway(m_zoomFactor->GetValue()));
}

bool PixelZoom::inView(Point point) const
{
    return m_zoomView.Contains(point);
}

// Runs while frozen as well: the area stands still then, but its pixels stay current.
void PixelZoom::requestLoupePixels()
{
    Frame* target = liveTarget();
    VeruzorAruzov::VeruzorAruzovInterface* renderer = target ? target->GetAnimationRenderer() : nullptr;
    // The area comes from the last Draw, so before the first one there is nothing to ask for.
    if (renderer && !m_zoomArea.IsEmpty()) {
        // The renderer is asked in device pixels: an area starting at 20 on a frame of scale 2
        // starts at 40.
        const Rect r = m_zoomArea.Scale(target->GetScaleFactor());
        // The reply may come after this window is gone, so the lambda tests the token before it
        // uses this. The generation is copied to tell whether the target changed in between.
        const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
        const std::uint64_t generation = m_targetGeneration;
        renderer->GetLoupePixels({r.left, r.top}, {r.Width(), r.Height()},
                                 [this, alive, generation](VeruzorAruzov::PixelBuffer buffer) {
                                     if (!alive.expired())
                                         onLoupePixels(std::move(buffer), generation);
                                 });
    } else {
        // Dropping the old capture makes getSourceBits fall back to the back buffer instead of
        // showing stale pixels.
        m_captured.reset();
    }
    Frame* own = GetFrame();
    HostWindow* host = own ? own->GetHostWindow() : nullptr;
    const auto* native = dynamic_cast<const Native::HostWindow*>(host);
    // No repaint for a hidden window. A host that is not a Native::HostWindow cannot be asked and
    // counts as visible.
    if (IsShownInTree() && host && (!native || native->IsVisible()))
        Invalidate();
}

void PixelZoom::onLoupePixels(VeruzorAruzov::PixelBuffer buffer, std::uint64_t generation)
{
    // Pixels asked for before the target changed belong to the frame before.
    if (generation != m_targetGeneration || !m_target.Get())
        return;
    const int width = buffer.size.width;
    const int height = buffer.size.height;
    // Counted in pixels; zero or less is taken to mean rows without a gap between them.
    const int rowLength = buffer.rowLength > 0 ? buffer.rowLength : width;
    if (!buffer.pixels || width <= 0 || height <= 0 || rowLength < width)
        return;
    auto bits = DIBits::Create({width, height});
    if (!bits || !bits->pixels)
        return;
    // Copied row by row because the source rows may be longer than the picture; each row is width
    // * 4 bytes.
    for (int y = 0; y < height; ++y)
        std::memcpy(bits->Row(y), buffer.pixels + static_cast<std::ptrdiff_t>(y) * rowLength,
                    static_cast<std::size_t>(width) * 4);
    // Assigned after the copy has succeeded, so a bad or failed reply leaves the earlier picture
    // in place.
    m_captured = std::move(bits);
    // Lets go of the buffer's owner now that the pixels are copied; this must stay after the loop,
    // which still reads them.
    buffer.owner = boost::any();
}

// Sets m_zoomArea, m_zoomStep, m_centre and m_anchor for the rest of the draw. Returns false,
// before it changes any of them, when not one cell fits or the target has no size.
bool PixelZoom::updateZoomArea(Frame* target, BaseMemoryDrawContext* backBuffer)
{
    const int step = currentStep();
    // The subtracted pixels are the side margins and the strip of controls at the bottom. A window
    // of 408 x 634 at step 8 holds 50 columns and 50 rows.
    int columns = (Width() - 8) / step;
    int rows = (Height() - 234) / step;
    if (columns < 1 || rows < 1)
        return false;
    const Size requested = backBuffer->GetRequestedSize();
    const std::shared_ptr<Native::DIBSection> buffer = backBuffer->GetBuffer();
    // A negative requested size means none is set, and the size of the buffer itself counts.
    const int W = requested.width >= 0 ? requested.width : buffer->size.width;
    const int H = requested.height >= 0 ? requested.height : buffer->size.height;
    if (W < 1 || H < 1)
        return false;
    // The area may not exceed the target; the shift into the frame further down depends on this to
    // end at 0 or more.
    columns = std::min(columns, W);
    rows = std::min(rows, H);

    const bool frozen = IsFrozen();
    Point p = frozen ? m_anchor : target->GetCursorPosition();
    // Clamped when frozen too, since the target may have shrunk since the anchor was set.
    p.x = std::clamp(p.x, 0, W - 1);
    p.y = std::clamp(p.y, 0, H - 1);
    m_anchor = p;
    // The centre follows the cursor just while live. Frozen, a click moves the anchor but must not
    // scroll the picture under the mouse.
    if (!frozen)
        m_centre = p;
    int left = m_centre.x - columns / 2;
    int top = m_centre.y - rows / 2;

    // Zooming in while frozen keeps the selection in view: the area stays at the edge of the old
    // one on the side the selection lies.
    if (frozen && step > m_zoomStep && !m_zoomArea.IsEmpty()) {
        const Point lo{std::min(m_anchor.x, m_current.x), std::min(m_anchor.y, m_current.y)};
        const Point hi{std::max(m_anchor.x, m_current.x), std::max(m_anchor.y, m_current.y)};
        // Middle of the selection, rounded up: from 10 to 13 it is 10 + 4 / 2 = 12. Each axis is
        // then compared with the centre separately.
        const Point mid{lo.x + (hi.x - lo.x + 1) / 2, lo.y + (hi.y - lo.y + 1) / 2};
        if (mid.x != m_centre.x || mid.y != m_centre.y) {
            if (mid.x < m_centre.x)
                left = m_zoomArea.left;
            else if (mid.x > m_centre.x)
                left = m_zoomArea.right - columns + 1;
            if (mid.y < m_centre.y)
                top = m_zoomArea.top;
            else if (mid.y > m_centre.y)
                top = m_zoomArea.bottom - rows + 1;
            // The centre is moved to match the new area, or the next draw would jump back. If the
            // old area ends at 149 and 25 columns remain, left is 125 and the centre 137; the next
            // draw gets 137 - 12 = 125 again.
            m_centre = {left + columns / 2, top + rows / 2};
        }
    }
    // Stored after the comparison above, which needs the step of the draw before.
    m_zoomStep = step;

    // Shifts the area back inside without resizing it: with W = 200 and 50 columns, a left of 170
    // becomes 150.
    if (left < 0)
        left = 0;
    else if (left + columns - 1 >= W)
        left = W - columns;
    if (top < 0)
        top = 0;
    else if (top + rows - 1 >= H)
        top = H - rows;
    // Right and bottom are inclusive, hence the - 1; the rectangle's order is left, right, top,
    // bottom.
    m_zoomArea = {left, left + columns - 1, top, top + rows - 1};
    return true;
}

// The order of the steps matters: the area must be known before it is drawn, drawZoomArea sets the
// view that the grids and selection are placed in, and drawSelection may reset the anchor that the
// readouts use.
void PixelZoom::Draw(DrawContext& dc)
{
    dc.FillRect({0, Width() - 1, 0, Height() - 1}, DrawContext::DrawMode::Fill, kZoomBackground, 255);
    Frame* target = liveTarget();
    BaseMemoryDrawContext* backBuffer = targetBackBuffer(target);
    const std::shared_ptr<Native::DIBSection> buffer = backBuffer ? backBuffer->GetBuffer() : nullptr;
    if (!buffer || !buffer->bits)
        return;
    if (!updateZoomArea(target, backBuffer)) {
        Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
        if (Font* font = canvas ? canvas->GetFont(checked_value<int>(0)) : nullptr) {
            dc.DrawText(*font, GetLocalRect(), {0, -7}, String("Make this window larger to"), kToolBlack, 255,
                        1, 1);
            dc.DrawText(*font, GetLocalRect(), {0, 7}, String("use the Pixel Zoom tool."), kToolBlack, 255, 1,
                        1);
        }
        return;
    }
    const float targetScale = target->GetScaleFactor();
    // Fetched once and passed to both the picture and the readouts, so the swatch shows a colour
    // from the same pixels.
    const std::shared_ptr<DIBits> source = getSourceBits(backBuffer);
    if (!source)
        return;
    drawZoomArea(dc, source, targetScale);
    if (m_pixelGrid->GetValue())
        drawPixelGrid(dc);
    if (std::any_of(m_showGrids.begin(), m_showGrids.end(), [](const auto& p) { return p->GetValue(); }))
        drawDesignGrids(dc);
    drawSelection(dc);
    drawReadouts(dc, source, targetScale);
    Window::Draw(dc);
}

void PixelZoom::drawZoomArea(DrawContext& dc, const std::shared_ptr<DIBits>& source, float targetScale)
{
    const float ownScale = GetFrame() ? GetFrame()->GetScaleFactor() : 1.0f;
    const int zoomW = m_zoomStep * m_zoomArea.Width();
    const int zoomH = m_zoomStep * m_zoomArea.Height();
    const int viewLeft = (Width() - zoomW) / 2;
    const int viewTop = (Height() - zoomH - 230) / 2;
    // Set before the early returns below, because the grids, the selection and the mouse handlers
    // need it even when no picture could be made.
    m_zoomView = {viewLeft, viewLeft + zoomW - 1, viewTop, viewTop + zoomH - 1};

    const bool captured = source == m_captured;
    Rect r = m_zoomArea.Scale(targetScale);
    if (!m_circleMode) {
        // A captured bitmap begins at the zoom area's corner, so the rectangle moves to the
        // origin: 150..249 becomes 0..99.
        if (captured)
            r = r.Offset({-r.left, -r.top});
        source->SetScale(targetScale);
        // The picture is made in this window's device pixels: a view 400 wide at scale 1.5 needs
        // 600.
        m_zoomImage = DIBits::Create({static_cast<int>(static_cast<float>(zoomW) * ownScale),
                                      static_cast<int>(static_cast<float>(zoomH) * ownScale)});
        if (!m_zoomImage || !m_zoomImage->pixels)
            return;
        m_zoomImage->SetScale(ownScale);
        StretchDIBits(*source, r, *m_zoomImage, m_zoomImage->GetRect());
        dc.DrawBitmap(*m_zoomImage, m_zoomImage->GetRect(), {m_zoomView.left, m_zoomView.top}, 255);
        return;
    }
    if (!dynamic_cast<BaseMemoryDrawContext*>(&dc))
        return;
    AGGInlineRenderer renderer(String("PixelZoom Circle Renderer"), &dc);
    const float step = static_cast<float>(m_zoomStep);
    // Circles are drawn for each device pixel of the target, so a cell shrinks with its scale:
    // step 16 at scale 2 gives cells of 8 and circles of radius 3.5, one pixel apart.
    const float cell = step / targetScale;
    for (int j = 0; j < r.Height(); ++j)
        for (int i = 0; i < r.Width(); ++i) {
            const std::uint32_t colour = captured ? PixelAt(*source, i, j) : PixelAt(*source, r.left + i, r.top + j);
            renderer.FillCircle(static_cast<float>(m_zoomView.left) + static_cast<float>(i) * cell + step * 0.5f + 0.5f,
                                static_cast<float>(m_zoomView.top) + static_cast<float>(j) * cell + step * 0.5f + 0.5f,
                                cell * 0.5f - 0.5f, colour);
        }
}

void PixelZoom::drawPixelGrid(DrawContext& dc)
{
    const Rect& v = m_zoomView;
    // The <= adds the closing line just outside the view: 400 pixels at step 8 give 51 lines, the
    // last at left + 400. Selection and design grids grow by one pixel to match it.
    for (int k = 0; k * m_zoomStep <= v.Width(); ++k) {
        const int x = v.left + k * m_zoomStep;
        dc.DrawLine({x, v.top}, {x, v.top + v.Height()}, kToolBlack, false, 255, 1.0f);
    }
    for (int k = 0; k * m_zoomStep <= v.Height(); ++k) {
        const int y = v.top + k * m_zoomStep;
        dc.DrawLine({v.left, y}, {v.left + v.Width(), y}, kToolBlack, false, 255, 1.0f);
    }
}

void PixelZoom::drawDesignGrids(DrawContext& dc)
{
    for (unsigned g = 0; g < m_showGrids.size(); ++g) {
        if (!m_showGrids[g]->GetValue())
            continue;
        // Fractions are cut off: a size of 10.7 draws as 10. The second grid is painted over the
        // first where they meet.
        drawDesignGridLines(dc, static_cast<int>(m_gridSizes[g][0]->GetValue()),
                            static_cast<int>(m_gridSizes[g][1]->GetValue()), g == 0 ? kFirstGridColour : kWhite);
    }
}

void PixelZoom::drawDesignGridLines(DrawContext& dc, int xSpacing, int ySpacing, std::uint32_t colour)
{
    const auto alpha = static_cast<std::uint8_t>(std::clamp(static_cast<int>(m_gridOpacity->GetValue()), 0, 255));
    const int p = m_pixelGrid->GetValue() ? 1 : 0;
    const Rect& v = m_zoomView;
    const int dx = xSpacing * m_zoomStep;
    const int dy = ySpacing * m_zoomStep;
    // The dx > 0 test keeps a spacing of 0 from looping for ever. The lines stick out of the view
    // by two pixels at both ends.
    for (int k = 0; dx > 0 && k * dx <= v.Width(); ++k) {
        const int x = v.left + k * dx;
        dc.FillRect({x, x, v.top - 2, v.bottom + 2 + p}, DrawContext::DrawMode::Fill, colour, alpha);
    }
    for (int k = 0; dy > 0 && k * dy <= v.Height(); ++k) {
        const int y = v.top + k * dy;
        dc.FillRect({v.left - 2, v.right + 2 + p, y, y}, DrawContext::DrawMode::Fill, colour, alpha);
    }
}

void PixelZoom::drawSelection(DrawContext& dc)
{
    // If either end has left the area, the selection falls back to the single pixel at the centre.
    if (!m_zoomArea.Contains(m_anchor) || !m_zoomArea.Contains(m_current))
        m_anchor = m_current = m_centre;
    if (!IsFrozen())
        m_current = m_anchor;
    // Both ends belong to the selection, so 10 to 13 counts as 4 columns.
    const int cols = std::abs(m_current.x - m_anchor.x) + 1;
    const int rows = std::abs(m_current.y - m_anchor.y) + 1;
    const int left = m_zoomView.left + (std::min(m_anchor.x, m_current.x) - m_zoomArea.left) * m_zoomStep;
    const int top = m_zoomView.top + (std::min(m_anchor.y, m_current.y) - m_zoomArea.top) * m_zoomStep;
    const int grow = m_pixelGrid->GetValue() ? 1 : 0;
    const int right = left + cols * m_zoomStep - 1 + grow;
    const int bottom = top + rows * m_zoomStep - 1 + grow;
    // A white frame inside a black one, so that the outline stands out on light and dark pixels
    // alike.
    dc.FillRect({left, right, top, bottom}, DrawContext::DrawMode::Outline, kWhite, 255);
    dc.FillRect({left - 1, right + 1, top - 1, bottom + 1}, DrawContext::DrawMode::Outline, kToolBlack, 255);
    // A single pixel gets no size label.
    if (m_anchor.x == m_current.x && m_anchor.y == m_current.y)
        return;
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    Font* font = canvas ? canvas->GetFont({}) : nullptr;
    if (!font)
        return;
    const String text = String("%1 x %1").Arg(cols).Arg(rows);
    const int w = static_cast<int>(font->GetStringWidth(text, dc.GetScaleFactor()));
    // Centres a box of w + 4 pixels under the selection: for 100..163 and w = 40 it starts at 100
    // + 32 - 22 = 110 and ends at 153.
    const int boxLeft = left + (right - left + 1) / 2 - (w + 4) / 2;
    dc.FillRect({boxLeft, boxLeft + w + 3, bottom + 2, bottom + 14}, DrawContext::DrawMode::Fill, kToolBlack,
                136);
    dc.DrawText(*font, Point{boxLeft + 2, bottom + 2}, text, kWhite, 255);
}

void PixelZoom::drawReadouts(DrawContext& dc, const std::shared_ptr<DIBits>& source, float targetScale)
{
    const int h = Height() - 1;
    // The upper left pixel of the selection in the target's device pixels: 30 at scale 2 reads 60.
    const Point p{RoundHalfAway(static_cast<float>(std::min(m_anchor.x, m_current.x)) * targetScale),
                  RoundHalfAway(static_cast<float>(std::min(m_anchor.y, m_current.y)) * targetScale)};
    // The position shown stays p; the lookup needs another origin when the bitmap holds just the
    // zoom area. With the area starting at 20 and scale 2, 60 becomes 20.
    Point at = p;
    if (source == m_captured)
        at = {p.x - RoundHalfAway(static_cast<float>(m_zoomArea.left) * targetScale),
              p.y - RoundHalfAway(static_cast<float>(m_zoomArea.top) * targetScale)};
    const std::uint32_t c = PixelAt(*source, at.x, at.y);
    const unsigned red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;

    dc.FillRect({6, 19, h - 220, h - 207}, DrawContext::DrawMode::Fill, c, 255);
    dc.FillRect({5, 20, h - 221, h - 206}, DrawContext::DrawMode::Outline, kToolBlack, 255);
    // Kept for the copy menu of the swatch, and set before the font check so that it is current
    // even without text.
    m_lastColor = c;
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    Font* font = canvas ? canvas->GetFont(checked_value<int>(0)) : nullptr;
    if (!font)
        return;
    dc.DrawText(*font, Point{25, h - 221},
                String("0x%1 0x%1 0x%1").Arg(Hex2(red)).Arg(Hex2(green)).Arg(Hex2(blue)), kToolBlack, 255);
    dc.DrawText(*font, Point{130, h - 221}, String("(%1 %1 %1)").Arg(red).Arg(green).Arg(blue), kToolBlack,
                255);
    dc.DrawText(*font, Point{5, h - 204}, String("Pos in frame: (%1, %1)").Arg(p.x).Arg(p.y), kToolBlack,
                255);
}

bool PixelZoom::OnLeftMouseDown(Point point, int)
{
    if (IsFrozen() && inView(point)) {
        // Turns a view position into a target pixel by whole cells: with the view at 4, the area
        // at 75 and step 8, x = 30 gives 26 / 8 = 3 and pixel 78.
        const int step = currentStep();
        m_anchor = m_current = {(point.x - m_zoomView.left) / step + m_zoomArea.left,
                                (point.y - m_zoomView.top) / step + m_zoomArea.top};
        // With the capture held, a drag is still followed outside the view; OnMouseMove takes the
        // capture as the sign of a running drag.
        if (Frame* frame = GetFrame())
            frame->SetMouseCapture(this);
        Invalidate();
    }
    return true;
}

bool PixelZoom::OnMouseMove(Point point, int)
{
    Frame* frame = GetFrame();
    if (IsFrozen() && frame && frame->GetCaptureWindow() == this) {
        const int step = currentStep();
        Frame* target = m_target.Get();
        const float s = target ? target->GetScaleFactor() : 1.0f;
        const int imageWidth = m_zoomImage ? m_zoomImage->Width() : m_zoomView.Width();
        const int imageHeight = m_zoomImage ? m_zoomImage->Height() : m_zoomView.Height();
        // Holds a drag that leaves the view to the cells of the picture. The std::max keeps the
        // upper bound at 0 or more, as std::clamp needs bounds in order.
        const int col = std::clamp(static_cast<int>(static_cast<float>((point.x - m_zoomView.left) / step) * s), 0,
                                   std::max(0, imageWidth / step - 1));
        const int row = std::clamp(static_cast<int>(static_cast<float>((point.y - m_zoomView.top) / step) * s), 0,
                                   std::max(0, imageHeight / step - 1));
        m_current = {m_zoomArea.left + col, m_zoomArea.top + row};
    } else {
        // Without a drag the far end joins the anchor again, so a measurement lasts until the
        // first move after the button is released.
        m_current = m_anchor;
    }
    return true;
}

bool PixelZoom::OnLeftMouseUp(Point, int)
{
    // Released just when this window holds the capture, so that another window's drag is not cut
    // off.
    if (Frame* frame = GetFrame(); frame && frame->GetCaptureWindow() == this)
        frame->ReleaseMouseCapture();
    return true;
}

bool PixelZoom::OnRightMouseDown(Point point, int)
{
    const int h = Height() - 1;
    // Covers the swatch and the hex and decimal texts beside it; it must follow the positions used
    // in drawReadouts.
    if (point.x >= 5 && point.x <= 220 && point.y >= h - 221 && point.y <= h - 206) {
        executeColorSwatchContextMenu();
        return true;
    }
    if (inView(point)) {
        executeZoomAreaContextMenu();
        return true;
    }
    // A click in the top right corner switches between stretched pixels and circles. It still
    // returns false, as does a click that hits nothing.
    if (point.x >= Width() - 5 && point.y <= 5) {
        m_circleMode = !m_circleMode;
        Invalidate();
    }
    return false;
}

bool PixelZoom::OnMouseWheelSteps(Point point, int delta, int)
{
    if (!inView(point))
        return false;
    // A delta of 120 adds 3 to the factor. As in BringIntoRange, SetValue is relied on to keep it
    // within the range.
    m_zoomFactor->SetValue(m_zoomFactor->GetValue() + static_cast<float>(delta) * 0.025f);
    return true;
}

void PixelZoom::executeColorSwatchContextMenu()
{
    Frame* frame = GetFrame();
    std::shared_ptr<Native::PopupMenu> menu(Native::PlatformSupport::CreatePopupMenu());
    if (!frame || !menu)
        return;
    // The colour of the last draw. The texts are built before the menu opens, so what is copied
    // matches the item even if the pixel changes meanwhile.
    const unsigned r = (m_lastColor >> 16) & 0xFF, g = (m_lastColor >> 8) & 0xFF, b = m_lastColor & 0xFF;
    const String texts[] = {
        String("%1%2%3").Arg(Hex2(r)).Arg(Hex2(g)).Arg(Hex2(b)),
        String("0x%1, 0x%2, 0x%3").Arg(Hex2(r)).Arg(Hex2(g)).Arg(Hex2(b)),
        String("%1, %2, %3").Arg(r).Arg(g).Arg(b),
        String("MakePixel(0x%1, 0x%2, 0x%3)").Arg(Hex2(r)).Arg(Hex2(g)).Arg(Hex2(b)),
        String("MakePixel(%1, %2, %3)").Arg(r).Arg(g).Arg(b),
    };
    void* owner = frame->GetHostWindowHandle();
    const Trackable& self = *this;
    for (const String& text : texts)
        if (Signal<>* chosen = menu->AddItem(String("Copy '%1'").Arg(text)))
            chosen->Connect(self, [owner, text] { Util::SetClipboardText(owner, text); });
    // Shown last, when the items are connected.
    menu->Track(owner, frame->GetCursorScreenPosition());
}

void PixelZoom::executeZoomAreaContextMenu()
{
    Frame* frame = GetFrame();
    std::shared_ptr<Native::PopupMenu> menu(Native::PlatformSupport::CreatePopupMenu());
    if (!frame || !menu)
        return;
    const Trackable& self = *this;
    if (Signal<>* chosen = menu->AddItem(String("Copy zoom area to clipboard")))
        chosen->Connect(self, [this] { copyZoomViewToClipboard(); });
    if (Signal<>* chosen = menu->AddItem(String("Save zoom area as a PNG")))
        chosen->Connect(self, [this] { saveZoomView(); });
    menu->Track(frame->GetHostWindowHandle(), frame->GetCursorScreenPosition());
}

void PixelZoom::copyZoomViewToClipboard()
{
    Frame* frame = GetFrame();
    auto* backBuffer = frame ? dynamic_cast<BaseMemoryDrawContext*>(frame->GetBackBuffer()) : nullptr;
    if (!backBuffer || m_zoomView.IsEmpty())
        return;
    // The picture is read from the back buffer, so that must be brought up to date first.
    RepaintNow();
    const std::shared_ptr<DIBits> picture =
        CaptureFrameArea(backBuffer, frame->GetScaleFactor(), m_zoomView.Offset(GetFramePosition()));
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0)
        return;
    const std::vector<std::uint8_t> bmp = BmpFileOf(*picture);
    Util::SetClipboardData(frame->GetHostWindowHandle(), Util::RegisterClipboardFormat(String("image/bmp")), bmp,
                           String());
}

void PixelZoom::saveZoomView()
{
    Frame* frame = GetFrame();
    auto* backBuffer = frame ? dynamic_cast<BaseMemoryDrawContext*>(frame->GetBackBuffer()) : nullptr;
    if (!backBuffer || m_zoomView.IsEmpty())
        return;
    // Repainted first for the same reason as in copyZoomViewToClipboard: the screenshot is taken
    // from the back buffer.
    RepaintNow();
    NativeScreenshotDialogs dialogs(frame->GetHostWindowHandle());
    SaveScreenshot(dialogs, backBuffer, frame->GetScaleFactor(), frame->GetSize(),
                   m_zoomView.Offset(GetFramePosition()));
}

void PixelZoom::OnResized()
{
    // The controls are placed from the bottom edge up, inside the strip that updateZoomArea keeps
    // free; a change of their height must be matched by the numbers there.
    const int w = Width() - 1;
    const int h = Height() - 1;
    // Between 0 and 190: w = 300 gives 156, w = 400 gives 190.
    const int sliderWidth = std::max(0, std::min(w - 144, 190));
    m_zoomSlider->SetGeometry(220, h - 216, sliderWidth, 14);

    // Flattened to X1, Y1, X2, Y2, opacity. The gap rule below depends on this order: odd places
    // up to 3 are the Y sliders.
    std::vector<SimpleSliderGroup*> sliders;
    for (const auto& grid : m_gridSliders)
        sliders.insert(sliders.end(), grid.begin(), grid.end());
    sliders.push_back(m_gridOpacitySlider);
    sliders[0]->SetGeometry(5, h - 166, sliderWidth, 14);
    for (std::size_t i = 1; i < sliders.size(); ++i) {
        const Rect& before = sliders[i - 1]->GetRect();
        // A Y slider sits closer under its own X slider than a grid under the one before.
        const int gap = (i % 2 == 1 && i < 4) ? 20 : 24;
        sliders[i]->SetGeometry(before.left, before.bottom + gap, before.Width(), before.Height());
    }
    for (std::size_t g = 0; g < m_gridLinkBoxes.size(); ++g) {
        const Rect& x = m_gridSliders[g][0]->GetRect();
        // Puts the link box to the right of the X slider and just below it, beside the gap to the
        // Y slider.
        m_gridLinkBoxes[g]->SetPosition(x.right + 5, x.bottom + 5);
    }

    // The column ends one pixel inside the right edge with the widest label, "Show Grid In Main Window".
    const Text* label = m_showGridsOnWindowBox->GetLabelWindow();
    // Distance from the left edge of the box to the right end of its label, or of the box alone if
    // it has none; the freeze box is moved left from the window's edge by this much.
    const int extent = label ? label->GetRect().right - m_showGridsOnWindowBox->GetRect().left
                             : m_showGridsOnWindowBox->Width() - 1;
    m_freezeBox->SetPosition((w - 1) - extent, h - 85);
    Window* above = m_freezeBox;
    std::vector<Window*> column{m_pixelGridBox, m_showGridsOnWindowBox};
    column.insert(column.end(), m_showGridBoxes.begin(), m_showGridBoxes.end());
    for (Window* box : column) {
        // Each box hangs from the one above, so moving the freeze box moves the whole column.
        box->SetPosition(above->GetRect().left, above->GetRect().bottom + 5);
        above = box;
    }
}

} // namespace UI
