#include "canvas/designtools/DesignAid.h"

#include "canvas/controls/SimpleComboBox.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/design/Design.h"
#include "canvas/designtools/PixelZoom.h"
#include "canvas/designtools/PropertyEditor.h"
#include "canvas/designtools/ToolSupport.h"
#include "canvas/designtools/WindowMaker.h"
#include "canvas/designtools/WindowTree.h"
#include "canvas/native/FileDialogs.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/SimpleSliderGroup.h"
#include "canvas/widgets/Text.h"
#include "controller/ParamConfigFile.h"

#include <algorithm>

namespace UI {

namespace {

const char* const kGuideHelp =
    "Double click in your UI to add a vertical guide.\n"
    "Alt+double click to add a horizontal guide. Click and drag to move guides.\n"
    "Press delete or backspace to delete the highlighted guide.\n"
    "Turn this option on to snap to guides when moving and resizing windows,\n"
    "and to snap guides to selected windows when moving guides.\n"
    "This will also enable snapping to the edges and centers of selected windows\n"
    "when dragging a single selected window (cmd/ctrl+drag).";

struct ButtonSpec {
    const char* name;
    const char* caption;
};
constexpr ButtonSpec kButtons[] = {
    {"Edit Properties Button", "Show/hide property editor (E)"},
    {"Save Current Layout Button", "Save current layout file (shift+S)"},
    {"Reload Style Sheet Button", "Reload Style Sheet"},
    {"Toggle Visibility Button", "Show/hide design aid (H)"},
    {"More Options Button", "More options..."},
};

const char* const kToolHostNames[] = {"Window Maker Host Window", "Window Tree Host Window",
                                      "Property Editor Host Window"};
const char* const kToolTitles[] = {"Window Maker", "Window Tree", "Property Editor"};

struct Hooks {
    std::array<DesignAid::ToolMaker, 3> tools;
    DesignAid::PaletteEditorOpener paletteEditor;
    DesignAid::FolderChooser folder;
    DesignAid::FileChooser file;
};
Hooks& GetHooks()
{
    static Hooks hooks;
    return hooks;
}

// The aid with the host window whose frame it lives in; the canvas keeps it.
struct AidHolder {
    std::unique_ptr<Native::HostWindow> host;
    DesignAid* aid = nullptr;
    ~AidHolder()
    {
        // The frame deletes the aid with its other windows.
        host.reset();
    }
};

// Right of `a` with `gap`, at a's top.
void PlaceRightOf(Window* w, const Window* a, int gap)
{
    w->SetPosition(a->GetRect().right + gap, a->GetRect().top);
}
// Below `a` with `gap`, at a's left.
void PlaceBelow(Window* w, const Window* a, int gap)
{
    w->SetPosition(a->GetRect().left, a->GetRect().bottom + gap);
}
// The top that centres `w` vertically on `a`.
int CentredTop(const Window* w, const Window* a)
{
    const Rect& r = a->GetRect();
    return r.top - (r.top + w->Height() - 1 - r.bottom) / 2;
}

} // namespace

void DesignAid::SetToolMaker(Tool tool, ToolMaker maker)
{
    GetHooks().tools.at(static_cast<std::size_t>(tool)) = std::move(maker);
}

void DesignAid::SetPaletteEditorOpener(PaletteEditorOpener opener)
{
    GetHooks().paletteEditor = std::move(opener);
}

const DesignAid::PaletteEditorOpener& DesignAid::GetPaletteEditorOpener()
{
    return GetHooks().paletteEditor;
}

const DesignAid::FileChooser& DesignAid::GetFileChooser()
{
    return GetHooks().file;
}

void DesignAid::SetDialogs(FolderChooser folder, FileChooser file)
{
    GetHooks().folder = std::move(folder);
    GetHooks().file = std::move(file);
}

std::shared_ptr<DesignAid> DesignAid::ForCanvas(Canvas* canvas)
{
    if (!canvas)
        return nullptr;
    std::shared_ptr<AidHolder> holder = std::static_pointer_cast<AidHolder>(canvas->GetDesignAidHolder());
    if (!holder) {
        auto made = std::make_shared<AidHolder>();
        made->host = Native::PlatformSupport::CreateHostWindow(canvas, String("Design Aid Host Window"), nullptr,
                                                              canvas->GetSettings().get());
        if (!made->host || !made->host->GetFrame())
            return nullptr;
        made->aid = new DesignAid(made->host->GetFrame());
        canvas->SetDesignAidHolder(made);
        holder = std::move(made);
    }
    return std::shared_ptr<DesignAid>(holder, holder->aid);
}

void DesignAid::Install()
{
    Design::SetDesignAidProvider([](Canvas* canvas) -> std::shared_ptr<DesignAidLink> { return ForCanvas(canvas); });
}

DesignAid::DesignAid(Frame* frame) : Window(frame, nullptr, String("DesignAid"))
{
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    XqCore::Private::ConfigFileImpl* settings = canvas ? canvas->GetSettings().get() : nullptr;

    auto text = [this](const char* name, const char* caption) {
        return new Text(GetFrame(), this, String(name), String(caption), {}, 4, {}, kToolBlack);
    };
    m_objectInfo = text("ObjectInfoText", "");
    m_nameText = text("Window Name Text", "");
    m_pointerLabel = text("Window Ptr label", "&");
    m_pointerEdit = new SimpleEdit(frame, this, String("Window ptr Edit"), String());
    m_pointerEdit->SetWidth(150);
    m_propertyPointerLabel = text("Window Property Ptr label", "PropertyHolder&");
    m_propertyPointerEdit = new SimpleEdit(frame, this, String("Window Property ptr Edit"), String());
    m_propertyPointerEdit->SetWidth(150);
    for (SimpleEdit* edit : {m_pointerEdit, m_propertyPointerEdit})
        edit->editCommitted.Connect(*this, [this] { RestorePointerTexts(); });

    m_pixelZoom = new PixelZoom(frame, canvas ? canvas->GetSettings() : nullptr);
    m_pixelZoom->SetParent(this);

    const char* const geometryNames[] = {"Geometry Edit X", "Geometry Edit Y", "Geometry Edit Width",
                                         "Geometry Edit Height"};
    const char* const geometryLetters[] = {"x", "y", "w", "h"};
    for (unsigned i = 0; i < 4; ++i) {
        auto* edit = new SimpleEdit(frame, this, String(geometryNames[i]), String());
        edit->SetWidth(48);
        auto* letter = new Text(frame, edit, String(geometryNames[i]) + String("Text"), String(geometryLetters[i]));
        letter->SetColor(kToolBlack);
        letter->SetPosition(3, 3);
        edit->editCommitted.Connect(*this, [this] { ApplyGeometryEdits(); });
        m_geometryEdits.push_back(edit);
    }

    m_snapToGuides = std::make_shared<Controller::BoolParamConfigFile>(true, settings, String("DesignSnapToGuides"),
                                                                      Controller::WriteOnDestruction);
    m_snapBox = new CheckBox(frame, this, String("Snap To Guides CheckBox"), String("Snap to guides (G) [?]"),
                             m_snapToGuides.get());
    m_forceBox = new CheckBox(frame, this, String("Force Design Enabled CheckBox"),
                              String("Force design mode on (D) [?]"), nullptr);
    m_hideBox = new CheckBox(frame, this, String("Hide Window CheckBox"), String("Hide Window"), nullptr);
    for (CheckBox* box : {m_snapBox, m_forceBox, m_hideBox})
        box->SetFixedSize(14, 14);
    SetToolTip(m_snapBox->GetLabelWindow(), kGuideHelp);
    SetToolTip(m_forceBox->GetLabelWindow(), "Forces live design mode to remain on while the checkbox is checked, so "
                                             "that caps lock can be turned off.");
    m_hideBox->UserChanged.Connect(*this, [this] { OnHideWindowToggled(); });

    m_propertyEditorVisible = std::make_shared<Controller::BoolParamConfigFile>(
        false, settings, String("DesignAidPropertyEditorVisible"), Controller::WriteOnDestruction);
    ApplyPropertyEditorVisibility();

    MakePathRow(0, "Resource Path Label", "Resource Path Edit", "Resource Folder", "Resource Path Browse Button",
                "Browse for Resource Override folder", "Resource Path Clear Button", "Clear Resource Override folder");
    MakePathRow(1, "Secondary Resource Path Label", "Secondary Resource Path Edit", "Secondary Resource Folder",
                "Secondary Resource Path Browse Button", "Browse for Secondary Resource Override folder",
                "Secondary Resource Path Clear Button", "Clear Secondary Resource Override folder");
    m_pathRows[0].label->SetText(String("Resource Override Path"));
    m_pathRows[1].label->SetText(String("Secondary Resource Override Path"));
    MakePathRow(2, "Guide Image Path Label", "GuideImage Path Edit", "Guide Image Path",
                "GuideImage Path Browse Button", "Browse for Guide Image path", "GuideImage Path Clear Button",
                "Clear Guide Image path");
    m_pathRows[2].label->SetText(String("Guide Image Path"));
    for (unsigned row = 0; row < 2; ++row) {
        const bool secondary = row == 1;
        SimpleEdit* edit = m_pathRows[row].edit;
        // Typed and programmatic texts both reach the folder setting.
        const auto store = [this, edit, secondary] {
            if (Controller::StringParamConfigFile* setting = OverrideSetting(secondary))
                if (setting->GetValue() != edit->GetText())
                    setting->SetValue(edit->GetText());
        };
        edit->textChanged.Connect(*this, store);
        edit->editCommitted.Connect(*this, store);
        m_pathRows[row].browse->Clicked.Connect(*this, [this, secondary] { BrowseResourceFolder(secondary); });
        m_pathRows[row].clear->Clicked.Connect(*this, [this, secondary] {
            if (Controller::StringParamConfigFile* setting = OverrideSetting(secondary))
                setting->SetValue(String());
        });
    }
    SimpleEdit* guideEdit = m_pathRows[2].edit;
    guideEdit->textChanged.Connect(*this, [this, guideEdit] { LoadGuideImage(guideEdit->GetText()); });
    guideEdit->editCommitted.Connect(*this, [this, guideEdit] { LoadGuideImage(guideEdit->GetText()); });
    m_pathRows[2].browse->Clicked.Connect(*this, [this] { BrowseGuideImage(); });
    m_pathRows[2].clear->Clicked.Connect(*this, [this, guideEdit] { guideEdit->SetText(String()); });

    m_guideOpacity = std::make_shared<Controller::FloatParamConfigFile>(
        20.0f, value_range<float>{0.0f, 100.0f}, settings, String("DesignAidGuideImageOpacity"));
    m_guideOpacity->GetValueChangedSignal().Connect(*this, [this](const float&) { ApplyGuideImageOpacity(); });
    m_opacitySlider = new SimpleSliderGroup(frame, this, String("GuideImage Opacity Slider"),
                                            String("Guide Image Opacity"), Orientation::Horizontal,
                                            m_guideOpacity.get());
    m_opacitySlider->SetFixedSize(200, 15);
    m_opacitySlider->SetValue<int>(String("Label X Offset"), -133);
    m_opacitySlider->SetValue<int>(String("Label Y Offset"), 1);
    m_opacitySlider->SetUnitLabelText(String("%"));
    m_opacitySlider->SetValue<int>(String("Unit Label X Offset"), 36);
    m_opacitySlider->SetValue<int>(String("Unit Label Y Offset"), 0);
    m_opacitySlider->SetValue<int>(String("Label X Offset"), -115);

    for (unsigned i = 0; i < 5; ++i) {
        auto* button = new SimplePushButton(frame, this, String(kButtons[i].name), String(kButtons[i].caption));
        button->SetFixedWidthFlag(false);
        if (button->Width() != 190)
            button->SetWidth(190);
        button->SetFixedWidthFlag(true);
        button->Clicked.Connect(*this, [this, i] { OnButton(i); });
        m_buttons.push_back(button);
    }

    m_hotDrawCombo = new SimpleComboBox(frame, this, String("Virerur ComboBox"), String("Virerur"),
                                        ComboBox::PopupFromCanvas);
    m_hotDrawCombo->SetColor(kToolBlack);
    if (m_hotDrawCombo->label)
        m_hotDrawCombo->label->SetColor(kToolBlack);
    m_hotDrawCombo->SetItems({String("Off"), String("On via CAPS Lock"), String("On via cursor in [0,0 20,20]"),
                              String("On")});
    const int mode = Frame::GetRedrawFlashMode();
    if (mode >= 0 && mode <= 3)
        m_hotDrawCombo->SetSelection(static_cast<unsigned>(mode));
    m_hotDrawCombo->itemChosenIndex.Connect(*this,
                                            [](unsigned index) { Frame::SetRedrawFlashMode(static_cast<int>(index)); });

    const char* const smoothNames[] = {"Smooth FPS Display Checkbox", "Smooth FPS Layer Checkbox",
                                       "Smooth FPS Virerur Checkbox"};
    const char* const smoothCaptions[] = {"Smooth Animation FPS Display", "Smooth Animation Explode Layers",
                                          "Smooth Animation Virerur"};
    for (unsigned i = 0; i < 3; ++i) {
        m_smoothBoxes[i] = new CheckBox(frame, this, String(smoothNames[i]), String(smoothCaptions[i]), nullptr);
        m_smoothBoxes[i]->UserChanged.Connect(*this, [this, i] { OnSmoothAnimationToggled(i); });
    }
    ReadSmoothAnimationSwitches();

    if (frame) {
        frame->SetBackgroundColor(0xFFBBBBBBu);
        // The aid can never be edited by design mode itself.
        if (auto* design = dynamic_cast<Design*>(frame->GetDesignObserver()))
            design->SetNever(true);
        frame->EnablePainting();
        if (!frame->GetRootWindow()) {
            frame->SetRootWindow(this);
            const Size size = frame->GetSize();
            SetGeometry(0, 0, size.width, size.height);
        }
    }

    m_selection.clear();
    UpdateStatus();
    m_selectionChanged.Emit();

    if (frame) {
        std::vector<Window*> order;
        m_pixelZoom->AppendFocusChain(order);
        order.insert(order.end(), {m_pointerEdit, m_propertyPointerEdit});
        order.insert(order.end(), m_geometryEdits.begin(), m_geometryEdits.end());
        order.insert(order.end(), {m_hideBox, m_snapBox, m_forceBox});
        for (const PathRow& row : m_pathRows)
            order.insert(order.end(), {row.edit, row.browse, row.clear});
        order.insert(order.end(), m_buttons.begin(), m_buttons.end());
        frame->SetTabOrder(order);
    }

    for (const bool secondary : {false, true}) {
        if (Controller::StringParamConfigFile* setting = OverrideSetting(secondary))
            setting->GetValueChangedSignal().Connect(*this,
                                                     [this, secondary](const String&) { OverrideChanged(secondary); });
        OverrideChanged(secondary);
    }
}

DesignAid::~DesignAid()
{
    for (const Tool tool : {WindowTreeTool, WindowMakerTool, PropertyEditorTool}) {
        m_tools[tool].tool = {};
        m_tools[tool].host.reset();
    }
    m_guideOpacity.reset();
    m_propertyEditorVisible.reset();
    m_snapToGuides.reset();
}

void DesignAid::MakePathRow(unsigned row, const char* label, const char* editName, const char* editTip,
                            const char* browse, const char* browseTip, const char* clear, const char* clearTip)
{
    Frame* frame = GetFrame();
    PathRow& r = m_pathRows[row];
    r.label = new Text(frame, this, String(label), String(), {}, 4, {}, kToolBlack);
    r.edit = new SimpleEdit(frame, this, String(editName), String());
    SetToolTip(r.edit, editTip);
    r.browse = new SimplePushButton(frame, this, String(browse), String("..."));
    SetToolTip(r.browse, browseTip);
    r.clear = new SimplePushButton(frame, this, String(clear), String("Clear"));
    SetToolTip(r.clear, clearTip);
    // As wide as the caption plus a margin; the secondary Clear takes the primary one's width.
    const int browseWidth = Text::GetTextSize(frame, String("..."), {}).width + 10;
    const int clearWidth =
        (row == 1 && m_pathRows[0].clear ? m_pathRows[0].clear->Width() - 10
                                         : Text::GetTextSize(frame, String("Clear"), {}).width) +
        10;
    r.browse->SetWidth(browseWidth);
    r.clear->SetWidth(clearWidth);
}

// Status, settings and switches.

Design* DesignAid::GetLiveDesign() const
{
    return m_liveFrame ? dynamic_cast<Design*>(m_liveFrame->GetDesignObserver()) : nullptr;
}

bool DesignAid::IsLiveDesignActive() const
{
    const Design* design = GetLiveDesign();
    return design && design->IsActive();
}

Native::HostWindow* DesignAid::GetAidHost() const
{
    Frame* frame = GetFrame();
    return frame ? dynamic_cast<Native::HostWindow*>(frame->GetHostWindow()) : nullptr;
}

void* DesignAid::GetAidNativeWindow() const
{
    Frame* frame = GetFrame();
    return frame ? frame->GetHostWindowHandle() : nullptr;
}

void DesignAid::SetLiveDesignFrame(Frame* frame)
{
    if (frame == m_liveFrame)
        return;
    m_liveFrame = frame;
    m_selection.clear();
    m_targetFrameChanged.Emit();
    UpdateStatus();
    ReadSmoothAnimationSwitches();
}

void DesignAid::SetSelection(const Selection& selection)
{
    if (!selection.empty() && selection.front() != nullptr)
        SetLiveDesignFrame(selection.front()->GetFrame());
    m_selection = selection;
    UpdateStatus();
    m_selectionChanged.Emit();
}

void DesignAid::WindowGoingAway(Vuzizi::DesignInterface* window)
{
    // Design mode reports every window of a frame that goes away: the aid lets go of that frame.
    if (m_liveFrame && m_liveFrame->IsBeingDestroyed() && window && window->GetFrame() == m_liveFrame)
        SetLiveDesignFrame(nullptr);
    const auto end = std::remove(m_selection.begin(), m_selection.end(), window);
    m_selection.erase(end, m_selection.end());
    auto* canvasWindow = dynamic_cast<WindowDesignInterface*>(window);
    m_windowRemoved.Emit(canvasWindow ? canvasWindow->GetWindow() : nullptr);
}

void DesignAid::SetMessage(const String& text)
{
    m_objectInfo->SetText(text);
}

void DesignAid::ToggleSnapToGuides()
{
    m_snapToGuides->SetValue(!m_snapToGuides->GetValue());
}

bool DesignAid::IsSnapToGuides() const
{
    return m_snapToGuides && m_snapToGuides->GetValue();
}

void DesignAid::SetSnapToGuides(bool on)
{
    m_snapToGuides->SetValue(on);
}

bool DesignAid::IsForceDesignOn() const
{
    return m_forceBox && m_forceBox->GetValue();
}

void DesignAid::ToggleForceDesign()
{
    m_forceBox->SetValue(!m_forceBox->GetValue());
}

void DesignAid::SetForceDesignOn(bool on)
{
    m_forceBox->SetValue(on);
}

void DesignAid::OnHideWindowToggled()
{
    if (m_selection.empty())
        return;
    const bool hidden = m_hideBox->GetValue();
    for (Vuzizi::DesignInterface* window : m_selection) {
        window->SetVisible(!hidden);
        window->SetHiddenInLayout(hidden);
    }
}

void DesignAid::ReadSmoothAnimationSwitches()
{
    VeruzorAruzov::VeruzorAruzovInterface* renderer = m_liveFrame ? m_liveFrame->GetAnimationRenderer() : nullptr;
    const VeruzorAruzov::Internal::DebugDrawOptions options =
        renderer ? renderer->GetDebugDrawOptions() : VeruzorAruzov::Internal::DebugDrawOptions{};
    const bool states[] = {options.showStatistics, options.explodedView, options.flashUpdates};
    for (unsigned i = 0; i < 3; ++i) {
        m_smoothBoxes[i]->SetEnabled(renderer != nullptr);
        m_smoothBoxes[i]->SetValue(states[i]);
    }
}

void DesignAid::OnSmoothAnimationToggled(unsigned index)
{
    VeruzorAruzov::VeruzorAruzovInterface* renderer = m_liveFrame ? m_liveFrame->GetAnimationRenderer() : nullptr;
    if (!renderer)
        return;
    VeruzorAruzov::Internal::DebugDrawOptions options = renderer->GetDebugDrawOptions();
    const bool on = m_smoothBoxes[index]->GetValue();
    (index == 0 ? options.showStatistics : index == 1 ? options.explodedView : options.flashUpdates) = on;
    renderer->SetDebugDrawOptions(options);
}

// Resource override folders.

Controller::StringParamConfigFile* DesignAid::OverrideSetting(bool secondary) const
{
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    if (!canvas)
        return nullptr;
    return secondary ? canvas->GetSecondaryOverridePathSetting() : canvas->GetOverridePathSetting();
}

void DesignAid::OverrideChanged(bool secondary)
{
    if (Controller::StringParamConfigFile* setting = OverrideSetting(secondary))
        m_pathRows[secondary ? 1 : 0].edit->SetText(setting->GetValue());
    UpdateSaveButtonToolTip();
}

void DesignAid::UpdateSaveButtonToolTip()
{
    SetToolTip(m_buttons.size() > 1 ? m_buttons[1] : nullptr,
               m_pathRows[0].edit->GetText().IsEmpty() ? "Set Resource Override Folder to specify where to save layout files"
                                                       : "Save current window's layout file to Override Folder");
}

void DesignAid::BrowseResourceFolder(bool secondary)
{
    const String title("Select Resource Directory");
    const String start = m_pathRows[secondary ? 1 : 0].edit->GetText();
    String chosen;
    if (const FolderChooser& chooser = GetHooks().folder)
        chosen = chooser(title, start);
    else
        chosen = Native::ShowFolderDialog(FolderPath(start), title, GetAidNativeWindow()).GetString();
    // A cancelled dialog changes nothing; folders keep their '/' separators.
    if (chosen.IsEmpty())
        return;
    if (Controller::StringParamConfigFile* setting = OverrideSetting(secondary))
        setting->SetValue(FolderPath(chosen).GetString());
}

// Host windows.

bool DesignAid::IsHostShown() const
{
    const Native::HostWindow* host = GetAidHost();
    return host && host->IsVisible();
}

void DesignAid::Show()
{
    Native::HostWindow* host = GetAidHost();
    if (!host)
        return;
    if (!m_hostConfigured) {
        Canvas* canvas = GetFrame()->GetCanvas();
        Frame* principal = canvas ? canvas->GetActiveFrame() : nullptr;
        void* owner = principal ? principal->GetHostWindowHandle() : nullptr;
        const Native::HostWindowStyle style;
        const Rect client{200, 449, 200, 749};
        const Rect outer = Native::PlatformSupport::GetWindowRectForClientRect(client, false, style, nullptr);
        host->SetGeometryKey(String("Design Aid"));
        host->LoadGeometry(owner, String("Design Aid"), outer, false, style, false);
        host->CloseRequestedSignal.Connect(*this, [this] {
            if (Native::HostWindow* h = GetAidHost())
                h->CancelClose();
            OnHostClosed();
        });
        const auto& limits = host->GetSizeLimits();
        host->SetSizeLimits(220, 0, limits.maxWidth, limits.maxHeight);
        host->SizeLimitsChangedSignal.Emit();
        host->SetTitle(String("Design Aid"), false);
        m_hostConfigured = true;
    }
    host->BringToTop(false, false);
    host->Show(true);
    if (Canvas* canvas = GetFrame()->GetCanvas())
        for (std::size_t i = 0; i < canvas->GetFrameCount(); ++i) {
            Frame* frame = canvas->GetFrame(i);
            const auto* design = dynamic_cast<const Design*>(frame->GetDesignObserver());
            if (frame->IsPointerInsideHost() && design && !design->IsNever())
                m_pixelZoom->SetTarget(frame);
        }
    UpdateStatus();
}

void DesignAid::OnHostClosed()
{
    if (!m_hostConfigured)
        return;
    if (Native::HostWindow* host = GetAidHost())
        host->Hide();
    m_forceBox->SetValue(false);
}

void DesignAid::HideTools()
{
    for (ToolSlot& slot : m_tools)
        if (slot.host)
            slot.host->Hide();
}

void DesignAid::HideAll()
{
    OnHostClosed();
    HideTools();
}

void DesignAid::ShowTool(Tool tool)
{
    ToolSlot& slot = m_tools[tool];
    if (!slot.host) {
        Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
        if (!canvas)
            return;
        slot.host = Native::PlatformSupport::CreateHostWindow(canvas, String(kToolHostNames[tool]), nullptr,
                                                              canvas->GetSettings().get());
        if (!slot.host || !slot.host->GetFrame()) {
            slot.host.reset();
            return;
        }
        Native::HostWindow* host = slot.host.get();
        if (auto* design = dynamic_cast<Design*>(host->GetFrame()->GetDesignObserver()))
            design->SetNever(true);
        // Closing only hides a tool; the property editor also stops being wanted.
        host->CloseRequestedSignal.Connect(*this, [this, host, tool] {
            host->CancelClose();
            host->Hide();
            if (tool == PropertyEditorTool)
                m_propertyEditorVisible->SetValue(false);
        });
        slot.tool = MakeTool(tool, host->GetFrame());
        // The tools open their host windows themselves; this only serves one that did not.
        const Native::HostWindowStyle style = Native::ToolHostWindowStyle();
        const Rect client{460, 759, 200, 699};
        const Rect outer = Native::PlatformSupport::GetWindowRectForClientRect(client, false, style, nullptr);
        host->LoadGeometry(GetAidNativeWindow(), String(kToolTitles[tool]), outer, false, style, false);
        host->SetTitle(String(kToolTitles[tool]), false);
    }
    slot.host->BringToTop(false, true);
    slot.host->Show(true);
}

DesignAid::ToolWindow DesignAid::MakeTool(Tool tool, Frame* toolFrame)
{
    if (const ToolMaker& maker = GetHooks().tools[tool])
        return maker(toolFrame, this);
    ToolWindow made;
    switch (tool) {
    case WindowMakerTool:
        made.window = new WindowMaker(toolFrame, this);
        break;
    case WindowTreeTool: {
        auto* tree = new WindowTree(toolFrame, this);
        made.window = tree;
        made.stepSelection = [tree](bool forward) {
            forward ? tree->SelectNextWindow() : tree->SelectPreviousWindow();
        };
        made.setSelectedExpanded = [tree](bool expand) { tree->ShowChildrenOfSelection(expand); };
        break;
    }
    case PropertyEditorTool:
        made.window = new PropertyEditor(toolFrame, this);
        break;
    }
    return made;
}

void DesignAid::ShowWindowMaker()
{
    ShowTool(WindowMakerTool);
}

void DesignAid::ShowWindowTree()
{
    ShowTool(WindowTreeTool);
}

void DesignAid::ShowPropertyEditor()
{
    if (!IsLiveDesignActive())
        return;
    ShowTool(PropertyEditorTool);
    if (m_tools[PropertyEditorTool].host)
        m_propertyEditorVisible->SetValue(true);
}

void DesignAid::TogglePropertyEditor()
{
    m_propertyEditorVisible->SetValue(!m_propertyEditorVisible->GetValue());
    ApplyPropertyEditorVisibility();
}

void DesignAid::ApplyPropertyEditorVisibility()
{
    if (m_propertyEditorVisible->GetValue()) {
        ShowPropertyEditor();
        return;
    }
    if (m_tools[PropertyEditorTool].host)
        m_tools[PropertyEditorTool].host->Hide();
    m_propertyEditorVisible->SetValue(false);
}

void DesignAid::SelectInWindowTree(bool next)
{
    if (const auto& step = m_tools[WindowTreeTool].tool.stepSelection)
        step(next);
}

void DesignAid::ShowChildrenInWindowTree(bool show)
{
    if (const auto& expand = m_tools[WindowTreeTool].tool.setSelectedExpanded)
        expand(show);
}

void DesignAid::ToggleLoupeFreeze()
{
    m_pixelZoom->ToggleFreeze();
}

DesignAidLink::DesignGrids DesignAid::GetDesignGrids() const
{
    return m_pixelZoom->GetDesignGrids();
}

void DesignAid::ConnectDesignGridsChanged(const Trackable& owner, std::function<void()> slot)
{
    m_pixelZoom->DesignGridsChangedSignal().Connect(owner, std::move(slot));
}

bool DesignAid::HandleAltF(KeyboardMessage message, unsigned key)
{
    if (!IsHostShown() || message != KeyDown || key != 70 || !Native::PlatformSupport::IsAltKeyDown())
        return false;
    ToggleLoupeFreeze();
    return true;
}

void DesignAid::OnButton(unsigned index)
{
    Design* design = GetLiveDesign();
    if (!design)
        return;
    switch (index) {
    case 0:
        TogglePropertyEditor();
        break;
    case 1:
        design->SaveCurrentLayout();
        break;
    case 2:
        if (Canvas* canvas = m_liveFrame->GetCanvas())
            canvas->ReloadStyleSheet();
        break;
    case 3:
        design->ToggleDesignAid();
        break;
    case 4:
        showMoreOptionsMenu();
        break;
    default:
        break;
    }
}

// Layout.

void DesignAid::OnResized()
{
    if (m_buttons.size() < 5 || !m_pixelZoom)
        return;
    const int buttonHeight = m_buttons[0]->Height();
    const int fixedHeights = m_nameText->Height() + m_geometryEdits[0]->Height() + m_snapBox->Height() +
                             m_forceBox->Height() + m_pathRows[0].edit->Height() + m_pathRows[1].edit->Height() +
                             m_pathRows[2].edit->Height() + m_opacitySlider->Height() + m_objectInfo->Height();
    const int zoomHeight = Height() - 56 - fixedHeights - 5 * buttonHeight;
    m_pixelZoom->SetGeometry(0, 0, Width(), zoomHeight);
    m_nameText->SetPosition(5, m_pixelZoom->GetRect().bottom + 4);
    PlacePointerItems();

    PlaceBelow(m_geometryEdits[0], m_nameText, 5);
    for (unsigned i = 1; i < 4; ++i) {
        const Rect& previous = m_geometryEdits[i - 1]->GetRect();
        m_geometryEdits[i]->SetGeometry(previous.right + 5, previous.top, previous.Width(), previous.Height());
    }
    PlaceRightOf(m_hideBox, m_geometryEdits[3], 5);

    PlaceBelow(m_snapBox, m_geometryEdits[0], 5);
    PlaceBelow(m_forceBox, m_snapBox, 5);
    Window* previous = m_forceBox;
    for (const PathRow& row : m_pathRows) {
        PlaceBelow(row.label, previous, 5);
        previous = row.label;
    }
    PlaceBelow(m_opacitySlider, previous, 5);
    PlaceBelow(m_buttons[0], m_opacitySlider, 5);
    for (unsigned i = 1; i < 5; ++i)
        PlaceBelow(m_buttons[i], m_buttons[i - 1], 3);
    PlaceBelow(m_objectInfo, m_buttons[4], 5);

    const int editLeft = m_pathRows[1].label->GetRect().right + 4;
    for (const PathRow& row : m_pathRows) {
        row.edit->SetGeometry(editLeft, CentredTop(row.edit, row.label), 200, row.edit->Height());
        row.browse->SetPosition(row.edit->GetRect().right + 4, CentredTop(row.browse, row.edit));
        row.clear->SetPosition(row.browse->GetRect().right + 4, CentredTop(row.clear, row.edit));
    }
    m_opacitySlider->SetPosition(editLeft, m_opacitySlider->GetRect().top);
    m_opacitySlider->SetValue<int>(String("Label X Offset"), 4 - editLeft);
    m_opacitySlider->SetValue<int>(String("Label Y Offset"), 0);

    const Rect& b0 = m_buttons[0]->GetRect();
    m_hotDrawCombo->SetGeometry(b0.right + 46, b0.top, b0.Width(), b0.Height());
    PlaceBelow(m_smoothBoxes[2], m_hotDrawCombo, 5);
    PlaceBelow(m_smoothBoxes[0], m_smoothBoxes[2], 5);
    PlaceBelow(m_smoothBoxes[1], m_smoothBoxes[0], 5);
}

void DesignAid::PlacePointerItems()
{
    const Rect& name = m_nameText->GetRect();
    m_pointerLabel->SetGeometry(name.right + 51, name.top, 10, name.Height());
    const Rect& label = m_pointerLabel->GetRect();
    m_pointerEdit->SetGeometry(label.right + 3, label.top, 120, label.Height());
    const Rect& edit = m_pointerEdit->GetRect();
    m_propertyPointerLabel->SetGeometry(edit.right + 3, edit.top, 120, m_propertyPointerLabel->Height());
    const Rect& propertyLabel = m_propertyPointerLabel->GetRect();
    m_propertyPointerEdit->SetGeometry(propertyLabel.right + 3, propertyLabel.top, 120, m_propertyPointerEdit->Height());
}

} // namespace UI
