/*
 * Keeps a push button's looks and press state, paints its background and border, and feeds two
 * child views and the owner's callbacks. Looks sit in tables indexed by state, then mode; the mode
 * is computed from the hover and pressed flags, so after a flag changes UpdateLabel and Draw
 * simply resolve the entries again. Mouse and key input share beginPress and endPress, and
 * pressSource records which of them holds the button, so a new press is ignored until that one
 * ends. The children exist from construction, but UpdateLabel, called by Init and by setters,
 * decides which of them are attached.
 */
#include "glass/controls/PrimitiveButton.h"

#include "glass/core/Flex.h"

#include <boost/variant/get.hpp>

#include <algorithm>

namespace Glass::Primitive {
namespace {

// These counts and the state indexes below must match the order of the alternatives in Mode and
// State, because index() is used directly as a subscript.
constexpr std::size_t kModes = 4;
constexpr std::size_t kStates = 2;
constexpr std::size_t kActive = 0;
constexpr std::size_t kInactive = 1;

enum class PressSource { Keyboard = 0, Mouse = 1 };

// Indexed [state][mode]. An empty optional means unset and falls back; a transparent colour is a
// set value and does not.
template <class T> using Table = std::array<std::array<std::optional<T>, kModes>, kStates>;

// The entry drawn for a mode: its own, else along the chain to Normal, within one state.
template <class T> std::optional<T> Resolve(const Table<T>& table, std::size_t mode, std::size_t state)
{
    const auto& row = table[state];
    // Rows are padded to four entries with Normal, so a short chain only tests that entry again.
    // For HoverPressed with just Hover and Normal set, 3 and 2 are empty and the entry at 1 is
    // returned.
    static constexpr std::size_t kChains[kModes][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 2, 1, 0}};
    for (std::size_t candidate : kChains[mode])
        if (row[candidate])
            return row[candidate];
    return std::nullopt;
}

// The stored entry; an empty Active one gives the Inactive entry of the mode.
template <class T> std::optional<T> Stored(const Table<T>& table, std::size_t mode, std::size_t state)
{
    // Falls back across states but not modes, the reverse of Resolve. If only Inactive Normal is
    // set, Active Normal gives that entry, while Active Hover gives nothing.
    if (table[state][mode] || state != kActive)
        return table[state][mode];
    return table[kInactive][mode];
}

// Moves the corners inward by offset and caps them at limit, keeping the one-value or four-value
// form. With offset 0.5 and limit 9.5, a radius of 3 becomes 2.5 and one of 50 becomes 9.5.
Float4Dim LimitRadii(const Float4Dim& radii, float offset, float limit)
{
    if (const float* one = boost::get<float>(&radii))
        return Float4Dim(std::min(*one - offset, limit));
    // The pointer form of get above yields null for another type, but this form throws, so a
    // Float4Dim has to hold one of these two types.
    std::array<float, 4> four = boost::get<std::array<float, 4>>(radii);
    for (float& r : four)
        r = std::min(r - offset, limit);
    return Float4Dim(four);
}

Color Grey(int value)
{
    return Color{value / 255.0f, value / 255.0f, value / 255.0f, 1.0f};
}

} // namespace

struct Button::Impl {
    Float4Dim cornerRadius = Float4Dim(3.0f);
    float borderWidth = 1.0f;
    Table<ColorOrGradient> background;
    // Empty by default, so no border is stroked until a colour is set, whatever borderWidth says.
    Table<Color> borderColour;
    Table<Color> textColour;
    // Made when the first image is set: most buttons have none, and without the table the state
    // stays below the allocator's large-block size, whose requests make it sort every freed block.
    std::unique_ptr<Table<Image>> image;
    std::optional<std::string> text;
    ButtonTextPosition textPosition = ButtonTextPosition::Left;
    float textImageSpacing = 5.0f;
    bool hover = false;
    bool pressed = false;
    bool active = false;
    std::optional<Handlers> handlers;
    // Set when a press starts and reset once its release handlers have run; empty means a new
    // press may start.
    std::optional<PressSource> pressSource;
    std::vector<std::int32_t> activationKeys{kEnterKey};
    // Counts only while pressSource is Keyboard, when KeyUp compares it with the released key.
    std::int32_t pressKey = 0;
    std::string accessibilityName;
    std::uint32_t accessibilityRole = 2;

    // Fills only Normal, which the other modes reach through Resolve. Both states need their own
    // entry, since drawing never falls back from one state to the other.
    Impl()
    {
        background[kInactive][0].emplace(std::in_place_type<Color>, 86 / 255.0f, 96 / 255.0f, 104 / 255.0f, 1.0f);
        background[kActive][0].emplace(std::in_place_type<Color>, 27 / 255.0f, 174 / 255.0f, 216 / 255.0f, 1.0f);
        textColour[kInactive][0] = Grey(235);
        textColour[kActive][0] = Grey(235);
    }
    // Gives the index order of Mode: 1 for hover plus 2 for pressed makes 3, HoverPressed.
    std::size_t ModeIndex() const { return (hover ? 1u : 0u) + (pressed ? 2u : 0u); }
    std::size_t StateIndex() const { return active ? kActive : kInactive; }
    // Called through a copy, so the handler may replace the handlers while it runs.
    void Call(std::function<void()> Handlers::*which) const
    {
        if (!handlers)
            return;
        // Copying also matters for a handler that clears the handlers: the function being executed
        // would otherwise be destroyed under it. A function without a target is skipped, as
        // invoking it would throw.
        const std::function<void()> call = (*handlers).*which;
        if (call)
            call();
    }
};

const char* Button::Name(const Mode& mode)
{
    static constexpr const char* kNames[] = {"Normal", "Hover", "Pressed", "HoverPressed"};
    return kNames[mode.index()];
}

const char* Button::Name(const State& state)
{
    return state.index() == kActive ? "Active" : "Inactive";
}

Button::Button(MVTag tag, const Rect& frame)
    : View(tag, frame), m_impl(std::make_unique<Impl>()),
      m_image(View::Make<ImageView>(Rect(0.0f, 0.0f, 100.0f, 100.0f))),
      m_label(View::Make<Label>(Rect(0.0f, 0.0f, 100.0f, 100.0f)))
{
    SetTracksMouseMoves();
    // With growing and shrinking off, layout neither stretches nor squeezes the image along the
    // main axis when space is left over or short.
    m_image->GetFlex().SetFlexGrow(0.0f);
    m_image->GetFlex().SetFlexShrink(0.0f);
    GetFlex().SetPadding(FlexEdge::All, 10.0f);
    GetFlex().SetJustifyContent(JustifyContent::Center);
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Button::~Button() = default;

void Button::Init()
{
    UpdateLabel();
}

void Button::SetBackgroundColor(std::optional<ColorOrGradient> value, const Mode& mode, const State& state)
{
    m_impl->background[state.index()][mode.index()] = std::move(value);
    SetNeedsDisplay();
}

void Button::SetBorderColor(std::optional<Color> value, const Mode& mode, const State& state)
{
    m_impl->borderColour[state.index()][mode.index()] = value;
    SetNeedsDisplay();
}

void Button::SetTextColor(std::optional<Color> value, const Mode& mode, const State& state)
{
    m_impl->textColour[state.index()][mode.index()] = value;
    // The label paints the text, so a new colour must be handed to it; background and border need
    // only a redraw, as Draw reads them from the tables.
    UpdateLabel();
}

void Button::SetImage(std::optional<Image> value, const Mode& mode, const State& state)
{
    // Clearing an image that was never set does not create the table.
    if (value && !m_impl->image)
        m_impl->image = std::make_unique<Table<Image>>();
    if (m_impl->image)
        (*m_impl->image)[state.index()][mode.index()] = std::move(value);
    UpdateLabel();
}

std::optional<ColorOrGradient> Button::GetBackgroundColor(const Mode& mode, const State& state) const
{
    return Stored(m_impl->background, mode.index(), state.index());
}

std::optional<Color> Button::GetBorderColor(const Mode& mode, const State& state) const
{
    return Stored(m_impl->borderColour, mode.index(), state.index());
}

std::optional<Color> Button::GetTextColor(const Mode& mode, const State& state) const
{
    return Stored(m_impl->textColour, mode.index(), state.index());
}

std::optional<Image> Button::GetImage(const Mode& mode, const State& state) const
{
    if (!m_impl->image)
        return std::nullopt;
    // Unlike the colour getters, this never looks at the Inactive entries for an Active request.
    return Resolve(*m_impl->image, mode.index(), state.index());
}

void Button::SetText(std::optional<std::string> text)
{
    m_impl->text = std::move(text);
    UpdateLabel();
}

std::optional<std::string> Button::GetText() const
{
    return m_impl->text;
}

void Button::SetTextPosition(ButtonTextPosition position)
{
    m_impl->textPosition = position;
    UpdateLabel();
}

ButtonTextPosition Button::GetTextPosition() const
{
    return m_impl->textPosition;
}

void Button::SetTextImageSpacing(float spacing)
{
    m_impl->textImageSpacing = spacing;
    UpdateLabel();
}

float Button::GetTextImageSpacing() const
{
    return m_impl->textImageSpacing;
}

void Button::SetFont(const Typeface& font)
{
    // The font is held by the label alone and UpdateLabel leaves it as it is. A new font can
    // change the size of the text, hence the layout request.
    m_label->SetFont(font);
    SetNeedsLayout();
    SetNeedsDisplay();
}

Typeface Button::GetFont() const
{
    return m_label->GetFont();
}

void Button::SetTextTruncation(std::optional<TextTruncationMode> mode)
{
    m_label->SetTextTruncation(mode);
}

std::optional<TextTruncationMode> Button::GetTextTruncation() const
{
    return m_label->GetTextTruncation();
}

void Button::SetCornerRadius(const Float4Dim& radius)
{
    m_impl->cornerRadius = radius;
    SetNeedsDisplay();
}

Float4Dim Button::GetCornerRadius() const
{
    return m_impl->cornerRadius;
}

void Button::SetBorderWidth(float width)
{
    m_impl->borderWidth = width;
    SetNeedsDisplay();
}

float Button::GetBorderWidth() const
{
    return m_impl->borderWidth;
}

void Button::SetActive(bool active)
{
    if (m_impl->active == active)
        return;
    m_impl->active = active;
    // The state also selects the text colour and the image, so the children need refreshing along
    // with the button's own painting.
    UpdateLabel();
    SetNeedsDisplay();
}

void Button::SetHover(bool hover)
{
    if (m_impl->hover == hover)
        return;
    m_impl->hover = hover;
    UpdateLabel();
    SetNeedsDisplay();
}

// Changes the look only: no handler runs and pressSource stays as it is, so a button can be shown
// pressed without a press being started.
void Button::SetPressed(bool pressed)
{
    if (m_impl->pressed == pressed)
        return;
    m_impl->pressed = pressed;
    UpdateLabel();
    SetNeedsDisplay();
}

bool Button::IsActive() const
{
    return m_impl->active;
}

bool Button::IsHover() const
{
    return m_impl->hover;
}

bool Button::IsPressed() const
{
    return m_impl->pressed;
}

void Button::SetMode(const Mode& mode)
{
    // The inverse of ModeIndex: 1 and 3 include hover, 2 and 3 include pressed. Going from Normal
    // to HoverPressed passes through Hover, with one UpdateLabel for each flag that changes.
    SetHover(mode.index() == 1 || mode.index() == 3);
    SetPressed(mode.index() >= 2);
}

Button::Mode Button::GetMode() const
{
    switch (m_impl->ModeIndex()) {
    case 1:
        return Mode::Hover{};
    case 2:
        return Mode::Pressed{};
    case 3:
        return Mode::HoverPressed{};
    default:
        return Mode::Normal{};
    }
}

Button::State Button::GetState() const
{
    if (m_impl->active)
        return State::Active{};
    return State::Inactive{};
}

void Button::SetHandlers(std::optional<Handlers> handlers)
{
    // Takes effect from the next callback: if onClick replaces the handlers, onRelease goes to the
    // new set. With nullopt the pressed look still follows the input, but nothing is called.
    m_impl->handlers = std::move(handlers);
}

void Button::SetActivationKeys(std::vector<std::int32_t> keys)
{
    // An empty list stops keys from starting a press. A key press already held can still end,
    // because KeyUp compares with pressKey and not with this list.
    m_impl->activationKeys = std::move(keys);
}

void Button::SetAccessibilityRole(std::uint32_t role)
{
    m_impl->accessibilityRole = role;
}

void Button::SetAccessibilityName(std::string name)
{
    m_impl->accessibilityName = std::move(name);
}

void Button::UpdateLabel()
{
    const std::size_t mode = m_impl->ModeIndex();
    const std::size_t state = m_impl->StateIndex();
    m_label->SetText(m_impl->text.value_or(std::string()));
    // White is used when the whole chain is empty in this state, for example after its Normal text
    // colour was cleared.
    m_label->SetTextColor(Resolve(m_impl->textColour, mode, state).value_or(Color{1.0f, 1.0f, 1.0f, 1.0f}));
    m_label->SetNeedsDisplay();
    const std::optional<Image> image = m_impl->image ? Resolve(*m_impl->image, mode, state) : std::nullopt;
    m_image->SetImage(image);
    GetFlex().SetAlignItems(FlexAlignment::Center);

    Flex& label = m_label->GetFlex();
    // Each text position sets a single margin. Without this reset, going from Left to Right would
    // keep the old right margin beside the new left one.
    const auto clearMargins = [&label] {
        for (FlexEdge::Value edge : {FlexEdge::Left, FlexEdge::Top, FlexEdge::Right, FlexEdge::Bottom})
            label.SetMargin(edge, 0.0f);
    };
    // Children are added in visual order: label first for Left and Top, image first for Right and
    // Bottom. The flex direction lays that order out, and the label margin that faces the image
    // makes the gap.
    if (image && m_impl->text) {
        clearMargins();
        const float spacing = m_impl->textImageSpacing;
        switch (m_impl->textPosition) {
        case ButtonTextPosition::Left:
            GetFlex().SetFlexDirection(FlexDirection::Row);
            label.SetMargin(FlexEdge::Right, spacing);
            AddChild(m_label);
            AddChild(m_image);
            break;
        case ButtonTextPosition::Right:
            GetFlex().SetFlexDirection(FlexDirection::Row);
            label.SetMargin(FlexEdge::Left, spacing);
            AddChild(m_image);
            AddChild(m_label);
            break;
        case ButtonTextPosition::Top:
            GetFlex().SetFlexDirection(FlexDirection::Column);
            label.SetMargin(FlexEdge::Bottom, spacing);
            AddChild(m_label);
            AddChild(m_image);
            break;
        case ButtonTextPosition::Bottom:
            GetFlex().SetFlexDirection(FlexDirection::Column);
            label.SetMargin(FlexEdge::Top, spacing);
            AddChild(m_image);
            AddChild(m_label);
            break;
        }
    } else if (image) {
        // The label's margins may keep old values here, since both branches that attach it clear
        // them first.
        AddChild(m_image);
        m_label->RemoveFromParent();
    } else if (m_impl->text) {
        clearMargins();
        AddChild(m_label);
        m_image->RemoveFromParent();
    } else {
        m_image->RemoveFromParent();
        m_label->RemoveFromParent();
    }
    SetNeedsDisplay();
}

void Button::Draw(const Rect&, DrawContext& context)
{
    context.antiAlias = true;
    const float w = GetBounds().size.width;
    const float h = GetBounds().size.height;
    // Only the size of the view's bounds is used; the shapes are placed from 0, 0.
    const Rect bounds(0.0f, 0.0f, w, h);
    const std::size_t mode = m_impl->ModeIndex();
    const std::size_t state = m_impl->StateIndex();
    if (const std::optional<ColorOrGradient> background = Resolve(m_impl->background, mode, state)) {
        // Half the shorter side is the largest radius that fits: in a 100 by 20 button, 50 is cut
        // to 10 and the ends become half circles.
        const Float4Dim radii = LimitRadii(m_impl->cornerRadius, 0.0f, std::min(w, h) / 2.0f);
        if (const Color* colour = std::get_if<Color>(&*background)) {
            context.fillColor = *colour;
            context.FillRoundedRect(bounds, radii);
        } else {
            context.FillGradient(std::get<LinearGradient>(*background), bounds, radii);
        }
    }
    if (const std::optional<Color> border = Resolve(m_impl->borderColour, mode, state)) {
        const float b = m_impl->borderWidth;
        // Inset by half the width, so the stroke's outer edge lies on the bounds.
        const Rect stroke(b / 2.0f, b / 2.0f, w - b, h - b);
        // The stroke's centre line runs b / 2 inside the bounds, so its radius shrinks by as much
        // to follow the background's corner: radius 3 with width 2 gives 2.
        const Float4Dim radii = LimitRadii(m_impl->cornerRadius, b / 2.0f, std::min(w - b, h - b) / 2.0f);
        context.strokeColor = *border;
        context.strokeWidth = b;
        context.StrokeRoundedRect(stroke, radii);
    }
}

void Button::beginPress()
{
    // Comes before the handler check, so the look changes without handlers too and onPress already
    // finds IsPressed() true.
    SetPressed(true);
    if (!m_impl->handlers)
        return;
    const std::shared_ptr<View> keep = shared_from_this();
    m_impl->Call(&Handlers::onPress);
}

// Clears the pressed look, then calls onClick if the press counts as a click, then onRelease in
// either case. The location is compared with the window origin, so it must be in window
// coordinates; an empty one counts as outside.
void Button::endPress(std::optional<Point> location)
{
    SetPressed(false);
    if (!m_impl->handlers)
        return;
    const Point origin = GetOriginInWindow();
    const Geometry::SizeType<float> size = GetBounds().size;
    // The edges count as inside: with origin 10, 20 and size 100 by 40, x from 10 to 110 and y
    // from 20 to 60 click.
    const bool inside = location && location->x >= origin.x && location->y >= origin.y &&
                        location->x <= origin.x + size.width && location->y <= origin.y + size.height;
    // onClick may drop the owner's last reference, and onRelease is still read from m_impl
    // afterwards.
    const std::shared_ptr<View> keep = shared_from_this();
    // A key press clicks wherever the pointer is. Callers must leave pressSource set until this
    // has been read.
    if (inside || m_impl->pressSource == PressSource::Keyboard)
        m_impl->Call(&Handlers::onClick);
    m_impl->Call(&Handlers::onRelease);
}

void Button::MouseDown(Event&)
{
    if (m_impl->pressSource)
        return;
    m_impl->pressSource = PressSource::Mouse;
    beginPress();
}

void Button::MouseUp(Event& event)
{
    // Drops a release that has no mouse press of this button behind it, including one that arrives
    // while a key holds the button.
    if (m_impl->pressSource != PressSource::Mouse)
        return;
    std::optional<Point> location;
    if (const auto* mouse = dynamic_cast<const MouseEvent*>(&event))
        location = mouse->location;
    // An event that carries no mouse data leaves the location empty, so the press ends with
    // onRelease but no onClick.
    endPress(location);
    // Comes last, so that a MouseDown or KeyDown arriving from inside the handlers is still
    // ignored.
    m_impl->pressSource.reset();
}

void Button::MouseEntered(Event&)
{
    SetHover(true);
}

void Button::MouseExited(Event&)
{
    SetHover(false);
}

void Button::ViewWillMoveToWindow(std::shared_ptr<Window>)
{
    // Drops the hover look without depending on a MouseExited for the window being left.
    SetHover(false);
}

std::int32_t Button::KeyDown(Event& event)
{
    const auto* key = dynamic_cast<const KeyboardEvent*>(&event);
    const std::vector<std::int32_t>& keys = m_impl->activationKeys;
    // Also filters key repeat: while the key is held, further key-downs return 0 and onPress is
    // not called again.
    if (m_impl->pressSource || !key || std::find(keys.begin(), keys.end(), key->keyCode) == keys.end())
        return 0;
    m_impl->pressSource = PressSource::Keyboard;
    m_impl->pressKey = key->keyCode;
    beginPress();
    return 1;
}

std::int32_t Button::KeyUp(Event& event)
{
    const auto* key = dynamic_cast<const KeyboardEvent*>(&event);
    // If Space started the press, releasing Return ends it as well; the later release of Space
    // then finds no press and returns 0.
    if (m_impl->pressSource != PressSource::Keyboard || !key ||
        (key->keyCode != kEnterKey && key->keyCode != kReturnKey && key->keyCode != m_impl->pressKey))
        return 0;
    std::optional<Point> location;
    if (const auto* mouse = dynamic_cast<const MouseEvent*>(&event))
        location = mouse->location;
    endPress(location);
    m_impl->pressSource.reset();
    return 1;
}

void Button::PerformAccessibilityAction()
{
    const Point origin = GetOriginInWindow();
    const Rect bounds = GetBounds();
    const Point centre{origin.x + bounds.origin.x + bounds.size.width / 2.0f,
                       origin.y + bounds.origin.y + bounds.size.height / 2.0f};
    // The click passes through the same two methods as real mouse input, so the handlers run in
    // the usual order. While a key holds the button, both calls return at once and nothing is
    // clicked.
    CompositeEvent<MouseEvent> click(Event::Clock::now(), MouseEvent{centre, 1u, 0, 1});
    // Spans both calls, as onPress may drop the last other reference before MouseUp runs.
    const std::shared_ptr<View> keep = shared_from_this();
    MouseDown(click);
    MouseUp(click);
}

std::uint32_t Button::GetAccessibilityRole()
{
    return m_impl->accessibilityRole;
}

std::string Button::GetAccessibilityName()
{
    return m_impl->accessibilityName;
}

std::optional<UI::AccessibilityValue> Button::GetAccessibilityValue()
{
    std::optional<UI::AccessibilityValue> value;
    // Reports the active flag, not the pressed one.
    value.emplace(std::in_place_type<bool>, m_impl->active);
    return value;
}

} // namespace Glass::Primitive
