/*
 * Reads sprite sheets from resource names that carry the frame size and count, and shows a value
 * from 0 to 1 as one frame of such a sheet. Drag and wheel input both end in ChangeValue, which
 * stores the value itself only when no handlers are set. With handlers it just reports the
 * request, and the knob turns once the owner calls SetValue. Draw takes its frame from FrameIndex,
 * which also guards the divisions there.
 */
#include "glass/controls/PrimitiveKnob.h"

#include "XqBase/Util/ResourceManager.h"
#include "glass/controls/detail/PrimitiveInput.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Glass {
namespace {

// Optional blanks, decimal digits, optional blanks, within the 32-bit signed range.
std::optional<std::int32_t> SheetEntry(std::string_view text)
{
    // The range from tab to carriage return takes in line feed, vertical tab and form feed.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    const std::size_t digits = i;
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is:
        // 2147483647 passes, 2147483648 does not.
        if (value > INT32_MAX)
            return std::nullopt;
        ++i;
    }
    // Rejects empty and blank entries, and signed ones too, since a sign is not a digit.
    if (i == digits)
        return std::nullopt;
    while (i < text.size() && blank(text[i]))
        ++i;
    if (i != text.size())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

// Splits a name such as "knob[64,64,128].png" into width 64, height 64, count 128 and the path
// "knob.png", then loads that path. Failures of any kind give nullopt; the catch is needed because
// an exception leaving a noexcept function ends the program.
std::optional<SpriteSheet> SpriteSheetPropertyType::deserialize(const std::string& text,
                                                                const Image::Loader* loader) noexcept
{
    try {
        const std::size_t open = text.find('[');
        if (open == std::string::npos || !loader)
            return std::nullopt;
        // The second piece runs to the next "[", as a split there would cut it.
        const std::size_t next = text.find('[', open + 1);
        std::string numbers = text.substr(open + 1, next == std::string::npos ? std::string::npos : next - open - 1);
        // The piece still holds the bracket and the extension: "64,64,128].png" becomes "64,64,128
        // " after both steps, and SheetEntry accepts the trailing blank. With ".jpg" a "j" would
        // remain and the count would be rejected.
        std::replace(numbers.begin(), numbers.end(), ']', ' ');
        std::erase_if(numbers, [](char c) { return c == '.' || c == 'p' || c == 'n' || c == 'g'; });
        // These views point into numbers, which must stay unchanged while they are in use.
        std::vector<std::string_view> entries;
        for (std::size_t from = 0;;) {
            const std::size_t comma = numbers.find(',', from);
            entries.push_back(std::string_view(numbers).substr(from, comma == std::string::npos ? comma : comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        // Entries after the third are ignored.
        if (entries.size() < 3)
            return std::nullopt;
        const std::optional<std::int32_t> width = SheetEntry(entries[0]);
        const std::optional<std::int32_t> height = SheetEntry(entries[1]);
        const std::optional<std::int32_t> count = SheetEntry(entries[2]);
        // Both sizes are divisors when frames are located. A count of 0 passes here, but
        // FrameIndex then gives no frame.
        if (!width || !height || !count || *width == 0 || *height == 0)
            return std::nullopt;
        const std::size_t close = text.find(']', open);
        const std::string path =
            text.substr(0, open) + (close == std::string::npos ? std::string() : text.substr(close + 1));
        // Checks the joined path, after the bracket part is cut out and before anything is loaded.
        if (!Util::IsSafeResourcePath(path))
            return std::nullopt;
        std::optional<Image> image = Image::MakeOptional(Resource::Path{path}, ImageLoadMode::Raster, *loader);
        if (!image)
            return std::nullopt;
        return SpriteSheet{text, *count, *width, *height, std::move(*image)};
    } catch (...) {
        return std::nullopt;
    }
}

namespace Primitive {

struct Knob::Impl {
    Knob* owner;
    float value = 0.0f;
    float valueAtDragStart = 0.0f;
    std::optional<SpriteSheet> sheet;
    std::optional<Handlers> handlers;
    std::optional<Point> dragStart;
    Detail::FocusableParent focus;
    float sensitivity = 0.4f;
    float textImageSpacing = 10.0f;

    template <class... Args> void Call(std::function<void(Args...)> Handlers::*which, Args... args) const
    {
        if (!handlers)
            return;
        // Works on a copy, so a handler may replace the handlers while it runs.
        const std::function<void(Args...)> call = (*handlers).*which;
        if (call)
            call(args...);
    }

    void ChangeValue(float requested)
    {
        // NaN would pass through clamp unchanged, so it is dropped here; infinities are dropped
        // too instead of becoming 0 or 1.
        if (!std::isfinite(requested))
            return;
        const float v = std::clamp(requested, 0.0f, 1.0f);
        // The stored value stays as it is, even when onValueChanged has no target.
        if (handlers) {
            Call(&Handlers::onValueChanged, v);
            return;
        }
        value = v;
        owner->SetNeedsDisplay();
    }

    void Reset()
    {
        // With handlers the owner chooses the value to go back to; without them it is 0.
        if (handlers) {
            Call(&Handlers::onReset);
            return;
        }
        value = 0.0f;
        owner->SetNeedsDisplay();
    }
};

Knob::Knob(MVTag tag, const Rect& frame)
    : View(tag, frame), HasIntrinsicSize<Knob>(frame.size), m_impl(std::make_unique<Impl>())
{
    m_impl->owner = this;
    SetTracksMouseMoves();
}

Knob::~Knob() = default;

void Knob::SetValue(float value)
{
    // Stored without clamping or a callback. Outside 0 to 1 the knob draws nothing, as FrameIndex
    // then returns nullopt.
    m_impl->value = value;
    SetNeedsDisplay();
}

float Knob::GetValue() const
{
    return m_impl->value;
}

void Knob::SetSpriteSheet(std::optional<SpriteSheet> sheet)
{
    m_impl->sheet = std::move(sheet);
    const auto& s = m_impl->sheet;
    // One frame, not the whole sheet, sets the size that layout sees.
    SetIntrinsicSize(s ? Geometry::SizeType<float>{static_cast<float>(s->frameWidth), static_cast<float>(s->frameHeight)}
                       : Geometry::SizeType<float>{10.0f, 10.0f});
    SetNeedsDisplay();
}

const std::optional<SpriteSheet>& Knob::GetSpriteSheet() const
{
    return m_impl->sheet;
}

void Knob::SetHandlers(std::optional<Handlers> handlers)
{
    m_impl->handlers = std::move(handlers);
}

void Knob::SetSensitivity(float sensitivity)
{
    m_impl->sensitivity = sensitivity;
}

float Knob::GetSensitivity() const
{
    return m_impl->sensitivity;
}

void Knob::SetTextImageSpacing(float spacing)
{
    m_impl->textImageSpacing = spacing;
}

float Knob::GetTextImageSpacing() const
{
    return m_impl->textImageSpacing;
}

std::optional<std::int32_t> Knob::FrameIndex() const
{
    const auto& sheet = m_impl->sheet;
    const float value = m_impl->value;
    // Written as negated comparisons so that NaN, for which both are false, is rejected as well.
    if (!sheet || sheet->frameCount <= 0 || sheet->frameWidth <= 0 || sheet->frameHeight <= 0 || !(value >= 0.0f) ||
        !(value <= 1.0f))
        return std::nullopt;
    const std::int32_t columns = static_cast<std::int32_t>(std::floor(sheet->image.size.width / sheet->frameWidth));
    // An image narrower than one frame has no columns, and Draw divides by that number.
    if (columns <= 0)
        return std::nullopt;
    // Adding 0.5 before the cut rounds to the nearest frame: with 128 frames, 0.5 gives 64 and 1
    // gives 127.
    return static_cast<std::int32_t>(value * static_cast<float>(sheet->frameCount - 1) + 0.5f);
}

void Knob::Draw(const Rect&, DrawContext& context)
{
    const std::optional<std::int32_t> index = FrameIndex();
    if (!index)
        return;
    const SpriteSheet& sheet = *m_impl->sheet;
    const std::int32_t columns = static_cast<std::int32_t>(std::floor(sheet.image.size.width / sheet.frameWidth));
    const float fw = static_cast<float>(sheet.frameWidth);
    const float fh = static_cast<float>(sheet.frameHeight);
    // Frames run left to right, then down: with 64 by 64 frames in an image 640 wide, index 64 is
    // column 4 of row 6, at 256, 384.
    const Rect source(static_cast<float>(*index % columns) * fw, static_cast<float>(*index / columns) * fh, fw, fh);
    // A frame that lies outside the image (too few rows for the count) shows nothing.
    if (source.origin.y >= sheet.image.size.height)
        return;
    const Image frame(sheet.image, source);
    const Rect bounds = GetBounds();
    context.DrawImage(frame, Point{(bounds.size.width - frame.size.width) * 0.5f,
                                   (bounds.size.height - frame.size.height) * 0.5f});
}

void Knob::MouseDown(Event& event)
{
    // Tested first, so a reset click starts no drag and does not call onBegin.
    if (Detail::IsResetClick(event)) {
        m_impl->Reset();
        return;
    }
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    if (!mouse)
        return;
    m_impl->dragStart = mouse->location;
    m_impl->valueAtDragStart = m_impl->value;
    m_impl->Call(&Handlers::onBegin);
}

void Knob::MouseMoved(Event& event)
{
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    if (!mouse || !m_impl->dragStart || mouse->button != 0)
        return;
    // Measured from the start of the drag, not the last move, so it does not matter whether the
    // owner has written the reported values back. Moving up 100 points at sensitivity 0.4 adds
    // 0.4, or 0.04 with Command or Control held.
    float d = (m_impl->dragStart->y - mouse->location.y) * 0.01f * m_impl->sensitivity;
    const std::uint32_t modifiers = Detail::Modifiers(event);
    if (Detail::Has(modifiers, KeyModifier::COMMAND) || Detail::Has(modifiers, KeyModifier::CONTROL))
        d *= 0.1f;
    m_impl->ChangeValue(m_impl->valueAtDragStart + d);
}

void Knob::MouseUp(Event&)
{
    // Ends the drag before onEnd runs; moves after this are ignored until the next MouseDown.
    m_impl->dragStart.reset();
    m_impl->Call(&Handlers::onEnd);
    m_impl->focus.GiveFocus();
}

void Knob::ScrollWheel(Event& event)
{
    const std::optional<float> step = Detail::WheelStep(event, m_impl->sensitivity);
    if (!step)
        return;
    // Steps start from the current value, so with handlers they add up only if the owner writes
    // each one back through SetValue.
    m_impl->ChangeValue(m_impl->value + *step);
    m_impl->focus.GiveFocus();
}

void Knob::ViewWillMoveToSuperview(std::shared_ptr<View>)
{
    // Forgetting before the move and remembering after it keeps the old superview's entry from
    // being used under the new one.
    m_impl->focus.Forget();
}

void Knob::ViewDidMoveToSuperview()
{
    m_impl->focus.Remember(*this);
}

} // namespace Primitive
} // namespace Glass
