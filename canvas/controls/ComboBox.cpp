#include "canvas/controls/ComboBox.h"

#include "canvas/controls/ComboBoxPopup.h"
#include "canvas/core/AccessibilityInterface.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/ScrollBar.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace UI {

namespace {

const char* const kBorderColor = "Border Color";
const char* const kLabelText = "Label Text";
const char* const kLabelColor = "Label Color";
const char* const kMaxPopupStringWidth = "Max Popup String Width";
const char* const kSelectOnHover = "Select On Hover";
const char* const kPopupHostName = "ComboBox Popup Host Window";

bool FarFrom(Point a, Point b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy)) >= 3.0f;
}

bool VerticalBarShown(ScrollView* view)
{
    ScrollBar* bar = view ? view->GetVerticalScrollBar() : nullptr;
    return bar && bar->IsVisible();
}

} // namespace

ComboBox::ComboBox(Frame* frame, Window* parent, String name, String labelText, Controller::EnumParam* param,
                   checked_value<unsigned int> colour, PopupCreation creation)
    : Window(frame, parent, std::move(name)), ParamView<unsigned int>(this, param)
{
    bound = param != nullptr;
    commonInit(labelText, colour, creation, Does_initDerivedParamView);
}

ComboBox::ComboBox(Frame* frame, Window* parent, String name, String labelText, String keyPath,
                   checked_value<unsigned int> colour)
    : Window(frame, parent, std::move(name)), ParamView<unsigned int>(this, keyPath)
{
    bound = true;
    commonInit(labelText, colour, PopupFromCanvas, Does_initDerivedParamView);
}

ComboBox::~ComboBox()
{
    m_defaultConnection.Disconnect();
    m_popupChosenConnection.Disconnect();
    // The label outlives us in the parent; it must not show the tool tip of a window that is gone.
    if (label)
        label->SetToolTipSource(nullptr);
    label = nullptr;
    popup = nullptr;
    popupScrollView = nullptr;
    popupHostWindow.reset();
}

void ComboBox::commonInit(const String& labelText, const checked_value<unsigned int>& colour, PopupCreation creation,
                          int initialisation)
{
    SetDynamicLayout(0);
    if (!labelText.IsEmpty())
        createTextLabel(labelText);
    if (FindProperty("Color"))
        SetColor(0xFFFFFFFFu);
    borderColor = colour.valid ? colour.value : 0xFF888888u;

    const Trackable& self = *this;
    AddProperty<unsigned int>(kBorderColor, "Color", borderColor);
    // A style sheet may have replaced the default.
    borderColor = GetValue<unsigned int>(kBorderColor).ValueOr(borderColor);
    GetPropertyChangedSignal(kBorderColor).Connect(self, [this] {
        borderColor = GetValue<unsigned int>(kBorderColor).ValueOr(borderColor);
        Invalidate();
    });
    AddProperty<String>(kLabelText, "String", labelText);
    GetPropertyChangedSignal(kLabelText).Connect(self, [this] { ReadLabelText(); });
    AddProperty<unsigned int>(kLabelColor, "Color", GetColor());
    GetPropertyChangedSignal(kLabelColor).Connect(self, [this] { ApplyLabelColor(); });
    AddProperty(kMaxPopupStringWidth, "Checked UInt", checked_value<unsigned int>());
    GetPropertyChangedSignal(kMaxPopupStringWidth).Connect(self, [this] { CopyMaxPopupStringWidth(); });
    AddProperty<bool>(kSelectOnHover, "Bool", false);

    if (bound && initialisation == Does_initDerivedParamView) {
        defaultValue = checked_value<unsigned int>(GetController()->GetDefaultValue());
        onRebindController();
        OnParamValueChanged(GetController()->GetValue());
    }

    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (canvas) {
        popupHostWindow = Native::PlatformSupport::CreateHostWindow(canvas, String(kPopupHostName), nullptr, nullptr);
        if (popupHostWindow && popupHostWindow->GetFrame()) {
            Native::PlatformSupport::PreparePopupHostWindow(popupHostWindow.get());
            popupScrollView = new ScrollView(popupHostWindow->GetFrame(), nullptr, String("Popup Scroll View"),
                                             ScrollView::Free, ScrollView::Never, colour);
            popupScrollView->SetFixedSize(30, 30);
            // Nothing to scroll until the first opening sizes the content.
            popupScrollView->SetContentSize({0, 0});
            if (creation != PopupFromOwner)
                SetPopup(canvas->GetControlCreators().CreateComboBoxPopup(popupHostWindow.get(), this));
        }
    }

    SetGeometry(GetRect().left, GetRect().top, 100, 20);
    resetRequested.Connect(self, [this] { ResetToDefault(); });
}

void ComboBox::createTextLabel(const String& text)
{
    label = new Text(GetFrame(), GetParent(), String("%1 Label Text").Arg(GetName()), text);
    label->SetToolTipSource(this);
    const Trackable& self = *this;
    label->FontChanged.Connect(self, [this] { OnResized(); });
    // The parent deletes its children last first, so the label can go before the box.
    label->DestroyedSignal().Connect(self, [this] { label = nullptr; });
}

void ComboBox::ReadLabelText()
{
    const String text = GetValue<String>(kLabelText).ValueOr(String());
    if (!label)
        createTextLabel(text);
    label->SetText(text);
    OnResized();
}

void ComboBox::ApplyLabelColor()
{
    if (label)
        label->SetColor(GetValue<unsigned int>(kLabelColor).ValueOr(0xFFFFFFFFu));
}

void ComboBox::CopyMaxPopupStringWidth()
{
    if (popup)
        popup->SetValue<checked_value<unsigned int>>(
            "Max String Width", GetValue<checked_value<unsigned int>>(kMaxPopupStringWidth).ValueOr({}));
}

void ComboBox::SetBorderColor(const unsigned int& colour) { SetValue<unsigned int>(kBorderColor, colour); }

void ComboBox::SetPopup(ComboBoxPopup* p)
{
    popup = p;
    if (popup && popupScrollView) {
        popup->SetParent(popupScrollView);
        popupScrollView->InsertWindow(static_cast<int>(popupScrollView->GetItems().size()), popup, {0, 0}, true);
    }
    ConnectPopup();
}

void ComboBox::ConnectPopup()
{
    if (!popup)
        return;
    // Attaching again replaces the choice connection rather than doubling every choice.
    m_popupChosenConnection.Disconnect();
    m_popupChosenConnection = popup->ItemChosen.Connect(*this, [this](unsigned int i) { ChooseItem(i); });
    if (Native::HostWindow* host = popup->GetHostWindow()) {
        ComboBoxPopup* list = popup;
        host->DeactivatedSignal.Connect(*list, [list] { list->Dismiss(); });
        host->ClosingSignal.Connect(*list, [list](Native::HostWindow*) { list->Dismiss(); });
    }
}

Font* ComboBox::GetTextFont() const
{
    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    return canvas ? canvas->GetFont(fontId) : nullptr;
}

float ComboBox::HostScale() const
{
    Frame* frame = GetFrame();
    return frame ? frame->GetScaleFactor() : 1.0f;
}

void ComboBox::Draw(DrawContext& dc)
{
    dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Outline, borderColor,
                static_cast<std::uint8_t>(borderColor >> 24));
    String text;
    if (selection.valid) {
        if (selection.value >= items.size())
            return;
        text = items[selection.value];
    } else {
        text = noSelectionText;
    }
    Font* font = GetTextFont();
    if (!font)
        return;
    const int x = centreText ? Width() / 2 - static_cast<int>(font->GetStringWidth(text, dc.GetScaleFactor())) / 2
                             : textMargin;
    const int y = (Height() - font->GetHeight()) / 2 + textOffsetY;
    dc.DrawText(*font, {x, y}, text, GetColor(), GetEffectiveAlpha());
}

int ComboBox::GetPreferredWidth()
{
    Font* font = GetTextFont();
    if (items.empty() || !font)
        return 0;
    int widest = 0;
    for (const String& text : items)
        widest = std::max(widest, static_cast<int>(font->GetStringWidth(text, HostScale())));
    return widest + 2 * textMargin;
}

void ComboBox::OnResized()
{
    if (!label)
        return;
    const Rect box = GetRect();
    const int w = label->Width();
    const int h = label->Height();
    label->SetGeometry(box.left - labelGap - w + labelOffset.x, box.top + (Height() - h + 1) / 2 + labelOffset.y, w,
                       h);
}

void ComboBox::OnShow()
{
    if (label)
        label->Show();
}

void ComboBox::OnHide()
{
    if (label)
        label->Hide();
}

void ComboBox::SetSelection(const checked_value<unsigned int>& s)
{
    if (s == selection)
        return;
    if (s.valid) {
        if (s.value >= items.size())
            return;
        selection = s;
        AccessibleValueChangedSignal.Emit();
        if (bound) {
            Controller::EnumParam* param = GetController();
            const unsigned int value = s.value + param->GetValueRange().min;
            if (value != param->GetValue())
                param->SetValue(value);
        }
        Invalidate();
        return;
    }
    selection = {};
    AccessibleValueChangedSignal.Emit();
    Invalidate();
}

void ComboBox::SetItems(const std::vector<String>& texts)
{
    items = texts;
    // Through the virtual setter, so that a derived box sees the new list at once.
    SetSelection({});
    Invalidate();
}

void ComboBox::SetNoSelectionText(String text)
{
    if (text == noSelectionText)
        return;
    noSelectionText = std::move(text);
    if (!selection.valid)
        Invalidate();
}

void ComboBox::SetControllerKeyPath(const String& keyPath)
{
    if (!keyPath.IsEmpty())
        bound = true;
    ParamView<unsigned int>::SetControllerKeyPath(keyPath);
}

void ComboBox::SetController(Controller::EnumParam* controller)
{
    bound = controller != nullptr;
    ParamView<unsigned int>::SetController(controller);
}

void ComboBox::onRebindController()
{
    Controller::EnumParam* param = GetController();
    const value_range<unsigned int> range = param->GetValueRange();
    if (range.IsEmpty())
        return;
    // Another parameter brings its own default: a reset must not choose the previous one's.
    if (!defaultValue.valid || m_defaultSource != param)
        defaultValue = checked_value<unsigned int>(param->GetDefaultValue());
    m_defaultSource = param;
    m_defaultConnection.Disconnect();
    m_defaultConnection = param->GetDefaultValueChangedSignal().Connect(
        *this, [this](unsigned int v) { defaultValue = checked_value<unsigned int>(v); });

    items.clear();
    selection = {};
    noSelectionText = String();
    Invalidate();
    // 64 bits, so that a range ending at the largest value ends the loop.
    for (std::uint64_t v = range.min; v <= range.max; ++v)
        items.push_back(param->GetValueName(static_cast<unsigned int>(v)));
    const unsigned int index = defaultValue.value - range.min;
    if (defaultValue.value >= range.min && index < items.size())
        selection = checked_value<unsigned int>(index);
}

void ComboBox::OnParamValueChanged(unsigned int value)
{
    if (!bound)
        return;
    const value_range<unsigned int> range = GetController()->GetValueRange();
    if (range.IsEmpty() || value < range.min)
        return;
    SetSelection(checked_value<unsigned int>(value - range.min));
}

void ComboBox::EmitChoice(unsigned int index)
{
    notifying = true;
    itemChosen.Emit();
    itemChosenIndex.Emit(index);
    itemChosenDone.Emit();
    notifying = false;
    const String prefix = GetValue<String>("UndoPrefix").ValueOr(String());
    if (!prefix.IsEmpty() && selection.valid && selection.value < items.size())
        UndoDescriptionSignal().Emit(String("%1: %2").Arg(prefix).Arg(items[selection.value]));
}

void ComboBox::ChooseItem(unsigned int index)
{
    if (notifying)
        return;
    SetSelection(checked_value<unsigned int>(index));
    EmitChoice(index);
}

bool ComboBox::SelectItemByText(const String& text)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) {
            ChooseItem(static_cast<unsigned int>(i));
            return true;
        }
    return false;
}

bool ComboBox::SelectItemContaining(String text)
{
    const String needle = text.ToLower();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].IsEmpty())
            continue;
        if (!needle.IsEmpty() && !items[i].ToLower().Find(needle.c_str()).valid)
            continue;
        if (notifying)
            return true;
        SetSelection(checked_value<unsigned int>(static_cast<unsigned int>(i)));
        EmitChoice(static_cast<unsigned int>(i));
        return true;
    }
    return false;
}

void ComboBox::ResetToDefault()
{
    if (!defaultValue.valid)
        return;
    const unsigned int index = defaultValue.value - GetController()->GetValueRange().min;
    if ((!selection.valid || selection.value != index) && index < items.size())
        ChooseItem(index);
}

bool ComboBox::IsPopupShown() const { return popup && popup->IsShown.GetValue(); }

bool ComboBox::OpenPopupAction()
{
    if (IsPopupShown())
        return true;
    return OnKeyDown(4096, 0, false);
}

void ComboBox::SizePopup()
{
    // The preferred width counts the scroll bar only while it shows, and showing it depends on the
    // height just set; a second pass settles a first opening whose bar appears or goes.
    for (int pass = 0; pass < 2; ++pass) {
        const bool barBefore = VerticalBarShown(popupScrollView);
        const Size s = popup->GetPreferredSize();
        popup->SetFixedSize(s.width, s.height);
        popupScrollView->SetFixedSize(s.width, std::min(s.height, GetMaxPopupHeight()));
        if (popupScrollView->GetContentSize() != s)
            popupScrollView->SetContentSize(s);
        popupScrollView->UpdateLayout();
        if (VerticalBarShown(popupScrollView) == barBefore)
            break;
    }
}

Rect ComboBox::ComputePopupScreenRect()
{
    Frame* frame = GetFrame();
    const int w = popupScrollView ? popupScrollView->Width() - 1 : 0;
    const int h = popupScrollView ? popupScrollView->Height() - 1 : 0;
    const Point o = frame ? Native::PlatformSupport::GetFrameScreenOrigin(*frame) : Point{};
    const Point d = popup ? popup->GetPopupOffset() : Point{0, Height() + 1};
    const Point at = GetFramePosition();
    Rect r;
    r.left = popupPosition.valid ? popupPosition.value.x : o.x + at.x + d.x;
    r.top = popupPosition.valid ? popupPosition.value.y : o.y + at.y + d.y;
    r.right = r.left + w;
    r.bottom = r.top + h;
    Native::NativeWindow owner = frame ? static_cast<Native::NativeWindow>(frame->GetHostWindowHandle()) : nullptr;
    const Rect work = Native::GetMonitorWorkArea(r, owner);
    if (r.bottom > work.bottom)
        r = r.Offset({0, -(Height() + r.Height())});
    return Native::FitRectToMonitor(r, owner);
}

Point ComboBox::LocalToScreen(Point p) const
{
    Frame* frame = GetFrame();
    const Point o = frame ? Native::PlatformSupport::GetFrameScreenOrigin(*frame) : Point{};
    const Point at = GetFramePosition();
    return {o.x + at.x + p.x, o.y + at.y + p.y};
}

Point ComboBox::ScreenToPopup(Point screen) const
{
    Frame* frame = popup ? popup->GetFrame() : nullptr;
    const Point o = frame ? Native::PlatformSupport::GetFrameScreenOrigin(*frame) : Point{};
    const Point at = popup ? popup->GetFramePosition() : Point{};
    return {screen.x - o.x - at.x, screen.y - o.y - at.y};
}

void ComboBox::OpenPopup(const Point& p, bool byMouse)
{
    // Without a list (an owner that never attached one) there is nothing to open.
    if (items.empty() || !popup || !popupHostWindow || !popupScrollView)
        return;
    SizePopup();
    const Rect r = ComputePopupScreenRect();
    popup->SetHighlightedItem(selection);
    if (GetValue<bool>(kSelectOnHover).ValueOr(false) && selection.valid)
        pendingChoice = selection;
    popup->IsShown.SetValue(true);

    Frame* frame = GetFrame();
    Native::HostWindow* host = popupHostWindow.get();
    if (host->GetHandle()) {
        host->SetWindowRect(r.left, r.top, r.Width(), r.Height());
    } else {
        Native::PlatformSupport::PreparePopupHostWindow(host);
        // Titled as accessibility clients name the list.
        AccessibilityInterface* ax = GetAccessibilityInterface();
        host->Create(frame ? static_cast<Native::NativeWindow>(frame->GetHostWindowHandle()) : nullptr, nullptr,
                     String("%1 Popup").Arg(ax ? ax->GetAccessibleName() : GetName()), r, false,
                     Native::PopupHostWindowStyle(), false);
        if (Frame* popupFrame = host->GetFrame(); popupFrame && frame) {
            popupFrame->SetDesignEnabled(frame->IsDesignEnabled());
            if (FrameDesignObserver* design = popupFrame->GetDesignObserver())
                design->UpdateActive();
        }
    }
    if (Frame* popupFrame = host->GetFrame()) {
        popupFrame->FocusHostWindow();
        popupFrame->SetFocusWindow(popup, 1);
    }
    OnPopupOpened();
    popup->OnPopupShown();
    // Still shown when it opens again before a posted close has run.
    if (host->IsVisible())
        host->BringToTop(false, true);
    else
        host->Show(true);
    // Focus given while the host was not active yet is only pending where activation does not
    // restore it.
    if (Frame* popupFrame = host->GetFrame())
        popupFrame->SetFocusWindow(popup, 1);

    m_ownerConnection.Disconnect();
    if (auto* owner = frame ? dynamic_cast<Native::HostWindow*>(frame->GetHostWindow()) : nullptr) {
        ComboBoxPopup* list = popup;
        m_ownerConnection = owner->DetachingSignal.Connect(*list, [list](Native::HostWindow*) { list->Dismiss(); });
    }

    pressPoint = checked_value<Point>(p);
    if (byMouse && frame) {
        frame->SetMouseCapture(this);
        dragOrigin = checked_value<Point>(p);
        pressed.SetValue(true);
    } else {
        dragOrigin = {};
    }
    releaseOverPopup = false;
    pointerMoved = false;
    Invalidate();
}

bool ComboBox::OnLeftMouseDown(Point p, int)
{
    Frame* frame = GetFrame();
    if (focusOnClick && frame)
        frame->SetFocusWindow(this, 1);
    if (Native::PlatformSupport::IsAltKeyDown()) {
        resetRequested.Emit();
        return true;
    }
    if (IsPopupShown()) {
        popup->Dismiss();
        return true;
    }
    // The press that took the activation from the list closed it; it must not open it again.
    if (popup && popup->IsClosePending())
        return true;
    if (!items.empty())
        OpenPopup(p, true);
    return true;
}

bool ComboBox::OnMouseMove(Point p, int modifiers)
{
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return false;
    if (!IsPopupShown() || !dragOrigin.valid)
        return false;
    const Point screen = LocalToScreen(p);
    if (!popupHostWindow->GetWindowRect().Contains(screen))
        return true;
    const Point inPopup = ScreenToPopup(screen);
    if (popup->GetLocalRect().Contains(inPopup) && FarFrom(dragOrigin.value, p)) {
        releaseOverPopup = true;
        pointerMoved = true;
    }
    return popup->OnMouseMove(inPopup, modifiers);
}

bool ComboBox::OnLeftMouseUp(Point p, int)
{
    pressed.SetValue(false);
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return false;
    if (releaseOverPopup && IsPopupShown())
        popup->ChooseItemAtPoint(ScreenToPopup(LocalToScreen(p)));
    dragOrigin = {};
    releaseOverPopup = false;
    frame->ReleaseMouseCapture();
    Invalidate();
    return true;
}

bool ComboBox::OnKeyDown(int key, int, bool)
{
    const bool open = key == 4096 || ((key == 38 || key == 40) && UpDownKeysOpenPopup()) ||
                      ((key == 37 || key == 39) && LeftRightKeysOpenPopup());
    if (open) {
        if (!items.empty()) {
            Frame* frame = GetFrame();
            const Point cursor = frame ? Native::PlatformSupport::GetMousePositionInFrame(*frame) : Point{};
            OpenPopup(FrameToLocal(cursor), false);
        }
        return true;
    }
    bool forward = false;
    switch (key) {
    case 37:
    case 38: forward = false; break;
    case 39:
    case 40: forward = true; break;
    default: return false;
    }
    const auto n = static_cast<unsigned int>(items.size());
    if (n == 0)
        return true;
    const unsigned int next = !selection.valid ? 0u : forward ? (selection.value + 1) % n : (selection.value + n - 1) % n;
    if (selection.valid && next == selection.value)
        return true;
    ChooseItem(next);
    return true;
}

} // namespace UI
