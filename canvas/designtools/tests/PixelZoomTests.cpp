/*
 * Checks a pixel zoom tool from the outside: which target pixels it shows and where, its controls,
 * menus, mouse handling, grids, stored settings and the pictures it exports. Most tests follow one
 * path: set the target and pointer, draw so that the zoom area and view are up to date, then send
 * input or advance the scripted clock and look at the new drawing. Enlarged and exported pictures
 * are judged by Python scripts that work out the expected pixels independently. Freezing,
 * destroyed targets and late renderer answers get their own tests, because there the order of
 * calls decides the result.
 */
#include "canvas/designtools/tests/PixelZoomFixture.h"

#include "canvas/native/NativeMenu.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/SimpleSliderGroup.h"
#include "canvas/widgets/Text.h"
#include "controller/Clipboard.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace PixelZoomTests {

namespace {

using namespace ZoomTest;

// Compares whole strings, not parts of them, so a text that merely contains the wanted one does
// not count.
bool Drew(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

void WriteWords(const std::string& path, const std::vector<std::uint32_t>& words)
{
    // Writes the words in the machine's byte order, which the scripts read as little-endian. The
    // temporary stream closes at the end of the statement, so the file is complete before a script
    // opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
}

// Rows 0..269 of a 300-wide picture: the part above the controls.
void AppendTop(std::vector<std::uint32_t>& out, const UI::OffscreenMemoryDrawContext& dc)
{
    // 270 rows are the 500 of the tool less the 230 kept for the controls; the script reshapes the
    // file to exactly 270 x 300 per case.
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 300; ++x)
            out.push_back(PixelOf(dc, x, y));
}

// Recomputes, for each zoom level and pointer, which pixels a 300 x 500 loupe shows and where,
// enlarges them with numpy's repeat, frames the pointer's cell in white and black and compares
// with the drawn picture; prints the number of differing pixels per case.
const char* const kZoomOracle = R"(
import sys, numpy as np
W, H = int(sys.argv[4]), int(sys.argv[5])
img = np.fromfile(sys.argv[1], dtype='<u4').reshape(H, W)
cases = np.loadtxt(sys.argv[2], dtype=int, ndmin=2)
pics = np.fromfile(sys.argv[3], dtype='<u4').reshape(len(cases), 270, 300)
for (step, px, py), pic in zip(cases, pics):
    cols, rows = min((300 - 8) // step, W), min((500 - 234) // step, H)
    ax, ay = min(max(px, 0), W - 1), min(max(py, 0), H - 1)
    left = min(max(ax - cols // 2, 0), W - cols)
    top = min(max(ay - rows // 2, 0), H - rows)
    view = np.repeat(np.repeat(img[top:top + rows, left:left + cols], step, axis=0), step, axis=1)
    vl, vt = (300 - cols * step) // 2, (500 - rows * step - 230) // 2
    expected = np.full((rows * step + 2, cols * step + 2), 0xFFEEEEEE, dtype=np.uint32)
    expected[1:-1, 1:-1] = view
    cl, ct = 1 + (ax - left) * step, 1 + (ay - top) * step
    def ring(l, t, r, b, colour):
        expected[t, l:r + 1] = colour; expected[b, l:r + 1] = colour
        expected[t:b + 1, l] = colour; expected[t:b + 1, r] = colour
    ring(cl - 1, ct - 1, cl + step, ct + step, 0xFF000000)
    ring(cl, ct, cl + step - 1, ct + step - 1, 0xFFFFFFFF)
    drawn = pic[vt - 1:vt + rows * step + 1, vl - 1:vl + cols * step + 1]
    print(int(np.count_nonzero(drawn != expected)))
)";

TEST(PixelZoomPixels, ZoomViewIsTheTargetAreaRepeatedAtEveryZoomLevel)
{
    ZoomScene scene("PixelZoomPixels");
    scene.HideDesignGrids();
    // An odd-sized target smaller than the view at low zoom. At step 4 there is room for 73
    // columns and 66 rows, but the target has only 61 rows, so its full height is shown and
    // centred.
    TargetFrame target(scene.canvas, 97, 61);
    const std::vector<std::uint32_t> image = target.FillRandom(7);
    scene.zoom->SetTarget(&target.frame);

    // Inside, near each corner and outside the target, so the area is pushed back inside too.
    const Point pointers[] = {{48, 30}, {1, 2}, {95, 60}, {-10, 200}, {70, 5}};
    std::ostringstream cases;
    std::vector<std::uint32_t> pictures;
    for (int step = 4; step <= 32; ++step) {
        // Cycles through the pointers as the zoom grows. Step 4 takes (70, 5): 73 columns centred
        // there would start at 34, but the last possible start is 97 - 73 = 24. Step 8 takes (-10,
        // 200), clamped to (0, 60), and shows columns from 0 and rows from 28.
        const Point p = pointers[step % 5];
        target.host.pointer = p;
        scene.zoom->GetZoomFactorParam()->SetValue(static_cast<float>(step));
        pictures.reserve(pictures.size() + 270 * 300);
        AppendTop(pictures, *scene.Draw());
        // One line per picture, in the same order, because the script pairs cases and pictures by
        // position.
        cases << step << " " << p.x << " " << p.y << "\n";
    }
    XqTest::TempFolder folder;
    WriteWords(folder.Join("image"), image);
    std::ofstream(folder.Join("cases")) << cases.str();
    WriteWords(folder.Join("pictures"), pictures);
    const XqTest::PythonResult result = XqTest::RunPython(
        kZoomOracle, {folder.Join("image"), folder.Join("cases"), folder.Join("pictures"), "97", "61"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream counts(result.out);
    int step = 4;
    for (int differing; counts >> differing; ++step)
        EXPECT_EQ(differing, 0) << "zoom " << step;
    // The script prints one count for each of the 29 levels from 4 to 32, so the counter must end
    // at 33. Without this check, missing output would pass unnoticed.
    EXPECT_EQ(step, 33);
}

TEST(PixelZoom, AreaAndViewOfA300By500Tool)
{
    ZoomScene scene("PixelZoomArea");
    TargetFrame target(scene.canvas, 400, 300);
    target.FillRandom(1);
    scene.zoom->SetTarget(&target.frame);
    target.host.pointer = Point{200, 150};
    scene.Draw();
    // At zoom 8 the tool fits (300 - 8) / 8 = 36 columns and (500 - 234) / 8 = 33 rows. Half of
    // each, rounded down, lies before the pointer: 200 - 18 = 182 and 150 - 16 = 134. The ends are
    // inclusive, so the area reaches 217 and 166.
    EXPECT_EQ(scene.zoom->GetZoomArea(), (Rect{200 - 18, 200 + 17, 150 - 16, 150 + 16}));
    // 36 cells take 288 pixels and leave 12, so the view starts at 6; 33 cells take 264 of the 270
    // rows above the controls, so it starts at 3.
    EXPECT_EQ(scene.zoom->GetZoomView(), (Rect{6, 6 + 287, 3, 3 + 263}));
    EXPECT_TRUE(Drew(scene.TextsDrawn(), "Pos in frame: (200, 150)"));
}

TEST(PixelZoom, WithoutTargetOrRoomOnlyTheBackgroundOrTheMessage)
{
    ZoomScene scene("PixelZoomEmpty", 120, 240);
    auto picture = scene.Draw();
    EXPECT_EQ(PixelOf(*picture, 60, 120), 0xFFEEEEEEu);
    EXPECT_TRUE(scene.font->drawn.empty()); // the controls are not drawn either

    TargetFrame target(scene.canvas, 50, 50);
    scene.zoom->SetTarget(&target.frame);
    // 120 x 240 at zoom 8: (240 - 234) div 8 leaves no row.
    picture = scene.Draw();
    EXPECT_EQ(scene.TextsDrawn(), (std::vector<std::string>{"Make this window larger to", "use the Pixel Zoom tool."}));
    // The mask drops the alpha: the message only has to be black.
    EXPECT_EQ(scene.font->drawn[0].colour & 0xFFFFFFu, 0u);

    // A back buffer that is not in memory leaves nothing to show.
    target.frame.AttachToHost(target.host.handle, nullptr);
    // Back to a size with enough room, so that the absent buffer is the only reason left for
    // showing nothing, not even the message about the window size.
    scene.zoom->SetGeometry(0, 0, 300, 500);
    scene.Draw();
    EXPECT_TRUE(scene.font->drawn.empty());
}

TEST(PixelZoom, ControlsSitAtTheirPlaces)
{
    ZoomScene scene("PixelZoomLayout");
    UI::PixelZoom& z = *scene.zoom;
    // The last row of a 500-high tool. The controls are measured up from the bottom edge, so the
    // zoom slider's top is 499 - 216 = 283.
    const int h = 499;
    // A missing child is reported by name and gives an empty rectangle, so the remaining places
    // are still checked.
    auto rect = [&](const char* name) {
        UI::Window* w = z.FindChild(String(name));
        EXPECT_NE(w, nullptr) << name;
        return w ? w->GetRect() : Rect{};
    };
    EXPECT_EQ(rect("Zoom Factor Slider"), (Rect{220, 220 + 154, h - 216, h - 216 + 13}));
    const Rect g1x = rect("Design Grid 1 Dim 0 Size Slider");
    EXPECT_EQ(g1x, (Rect{5, 5 + 154, h - 166, h - 166 + 13}));
    const Rect g1y = rect("Design Grid 1 Dim 1 Size Slider");
    // The two sliders of one grid are 20 apart, while 24 separates one group from the next.
    EXPECT_EQ(g1y.top, g1x.bottom + 20);
    const Rect g2x = rect("Design Grid 2 Dim 0 Size Slider");
    EXPECT_EQ(g2x.top, g1y.bottom + 24);
    EXPECT_EQ(rect("Design Grid 2 Dim 1 Size Slider").top, g2x.bottom + 20);
    EXPECT_EQ(rect("Design Grid Opacity Slider").top, rect("Design Grid 2 Dim 1 Size Slider").bottom + 24);
    // Link boxes are numbered from 0 and the sliders' grids from 1, so this box belongs to Design
    // Grid 1. It spans 164 to 173 across and 351 to 360 down, which fits the 20 rows between that
    // grid's sliders.
    const Rect link0 = rect("Link Grid 0 Dimensions CheckBox");
    EXPECT_EQ(link0, (Rect{g1x.right + 5, g1x.right + 14, g1x.bottom + 5, g1x.bottom + 14}));
    EXPECT_EQ(rect("Link Grid 1 Dimensions CheckBox").left, g2x.right + 5);

    auto* onWindow = dynamic_cast<UI::CheckBox*>(z.FindChild(String("Show Pixel Grid On Window CheckBox")));
    ASSERT_NE(onWindow, nullptr);
    EXPECT_EQ(onWindow->GetLabelWindow()->GetRect().right, 300 - 2);
    const Rect freeze = rect("Freeze CheckBox");
    EXPECT_EQ(freeze.top, h - 85);
    EXPECT_EQ(freeze.Width(), 14);
    const char* column[] = {"Freeze CheckBox", "Show Pixel Grid CheckBox", "Show Pixel Grid On Window CheckBox",
                            "Show Design Grid 1 CheckBox", "Show Design Grid 2 CheckBox"};
    // Starts at the second box, since each one is placed against the bottom of the one before it.
    for (std::size_t i = 1; i < std::size(column); ++i) {
        EXPECT_EQ(rect(column[i]).left, freeze.left) << column[i];
        EXPECT_EQ(rect(column[i]).top, rect(column[i - 1]).bottom + 5) << column[i];
    }
    auto* freezeBox = dynamic_cast<UI::CheckBox*>(z.FindChild(String("Freeze CheckBox")));
    EXPECT_EQ(freezeBox->GetLabelWindow()->GetValue<String>(String("ToolTip")).value,
              String("When frozen, click in the zoom view to see colors and coordinates.\nClick and drag to measure."));
    auto* show1 = dynamic_cast<UI::CheckBox*>(z.FindChild(String("Show Design Grid 1 CheckBox")));
    // The literal is split because a hex escape swallows every hex digit that follows: written in
    // one piece, the D and e of "Design" would become part of \x10.
    EXPECT_EQ(show1->GetLabel(), String("Show \x10" "Design Grid 1"));

    std::vector<UI::Window*> chain;
    // The chain is compared in order and in full. The link boxes and the box for showing the grid
    // on the window are absent from it.
    z.AppendFocusChain(chain);
    std::vector<std::string> names;
    for (UI::Window* w : chain)
        names.push_back(w->GetName().StdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Zoom Factor Slider", "Design Grid 1 Dim 0 Size Slider",
                                               "Design Grid 1 Dim 1 Size Slider", "Design Grid 2 Dim 0 Size Slider",
                                               "Design Grid 2 Dim 1 Size Slider", "Design Grid Opacity Slider",
                                               "Freeze CheckBox", "Show Pixel Grid CheckBox",
                                               "Show Design Grid 1 CheckBox", "Show Design Grid 2 CheckBox"}));
}

TEST(PixelZoom, FrozenClicksPickAndDragsMeasure)
{
    ZoomScene scene("PixelZoomMeasure");
    TargetFrame target(scene.canvas, 400, 300);
    target.FillRandom(3);
    target.SetPixel(12, 11, 0xFFFF8000u);
    scene.zoom->SetTarget(&target.frame);
    target.host.pointer = Point{12, 11};
    scene.Paint();
    const Rect area = scene.zoom->GetZoomArea();
    const Rect view = scene.zoom->GetZoomView();
    // Gives a point 3 pixels inside the cell of a target pixel. The pointer at (12, 11) is near
    // the target's corner, so the area starts at (0, 0) and the view at (6, 3): pixel (10, 10) is
    // hit at (89, 86).
    auto cell = [&](int x, int y) { return Point{view.left + (x - area.left) * 8 + 3, view.top + (y - area.top) * 8 + 3}; };

    // Live, a click changes nothing but is taken.
    EXPECT_TRUE(scene.zoom->OnLeftMouseDown(cell(10, 10), 0));
    EXPECT_EQ(scene.frame->GetCaptureWindow(), nullptr);

    scene.zoom->ToggleFreeze();
    target.host.pointer = Point{300, 200}; // frozen: the area stays
    EXPECT_TRUE(scene.zoom->OnLeftMouseDown(cell(10, 10), 0));
    // The capture is what marks a measuring drag; the live click above was taken without one. It
    // has to be given back on release.
    EXPECT_EQ(scene.frame->GetCaptureWindow(), scene.zoom);
    EXPECT_TRUE(scene.zoom->OnMouseMove(cell(14, 12), 0));
    scene.Paint();
    // The pointer moved to (300, 200) after the freeze, so an area that still followed it would
    // differ here.
    EXPECT_EQ(scene.zoom->GetZoomArea(), area);
    const std::vector<std::string> texts = scene.TextsDrawn();
    // Both end pixels count: 10 to 14 is 5 columns and 10 to 12 is 3 rows. The position shown is
    // the pixel where the drag began.
    EXPECT_TRUE(Drew(texts, "5 x 3"));
    EXPECT_TRUE(Drew(texts, "Pos in frame: (10, 10)"));
    EXPECT_TRUE(scene.zoom->OnLeftMouseUp(cell(14, 12), 0));
    EXPECT_EQ(scene.frame->GetCaptureWindow(), nullptr);

    // A single click on the orange pixel: no size label, its colour read out.
    scene.zoom->OnLeftMouseDown(cell(12, 11), 0);
    scene.zoom->OnLeftMouseUp(cell(12, 11), 0);
    scene.Paint();
    const std::vector<std::string> single = scene.TextsDrawn();
    EXPECT_FALSE(Drew(single, "1 x 1"));
    // Three readings of one pixel: 0xFFFF8000 has red 0xFF = 255, green 0x80 = 128 and blue 0.
    for (const char* text : {"0xFF 0x80 0x00", "(255 128 0)", "Pos in frame: (12, 11)"})
        EXPECT_TRUE(Drew(single, text)) << text;
    EXPECT_EQ(scene.zoom->GetLastColor(), 0xFFFF8000u);
}

TEST(PixelZoom, MenusCopyColourTextsAndTheCornerSwitchesToCircles)
{
    ZoomScene scene("PixelZoomMenus");
    TargetFrame target(scene.canvas, 100, 100);
    target.FillRandom(5);
    target.SetPixel(50, 50, 0xFFFF8000u);
    scene.zoom->SetTarget(&target.frame);
    target.host.pointer = Point{50, 50};
    scene.Paint();

    std::vector<std::vector<std::string>> shown;
    // The index of the item to pick in the next menu; empty stands for a menu closed without a
    // choice.
    std::optional<std::size_t> choose;
    // Replaces the popup menu: records the item texts, then answers with the chosen item's id, not
    // its index. The lambda reads `choose` by reference, so changing it steers later menus. An
    // index past the end throws from at().
    scene.platform->SetPopupMenuAnswerer([&](const UI::Native::PopupMenu& menu, Point) {
        std::vector<std::string> texts;
        for (const auto& item : menu.GetItems())
            texts.push_back(item.text.StdString());
        shown.push_back(texts);
        return choose ? std::optional<std::uint32_t>(menu.GetItems().at(*choose).id) : std::nullopt;
    });
    choose = 0;
    const int h = 499;
    for (const Point at : {Point{5, h - 221}, Point{220, h - 206}}) {
        // Resets the clipboard on each pass; otherwise the second point could pass on the text
        // copied by the first.
        Util::SetClipboardText(nullptr, String("old"));
        EXPECT_TRUE(scene.zoom->OnRightMouseDown(at, 0));
        EXPECT_EQ(Util::GetClipboardText(nullptr, 100), String("FF8000"));
    }
    EXPECT_EQ(shown.back(), (std::vector<std::string>{"Copy 'FF8000'", "Copy '0xFF, 0x80, 0x00'", "Copy '255, 128, 0'",
                                                      "Copy 'MakePixel(0xFF, 0x80, 0x00)'",
                                                      "Copy 'MakePixel(255, 128, 0)'"}));
    choose = 4;
    scene.zoom->OnRightMouseDown({100, h - 210}, 0);
    EXPECT_EQ(Util::GetClipboardText(nullptr, 100), String("MakePixel(255, 128, 0)"));

    // From here the menus are only looked at: an empty answer means that nothing gets copied or
    // saved.
    choose.reset();
    const Rect view = scene.zoom->GetZoomView();
    // A point inside the view opens the picture menu, whereas the points below it opened the
    // colour menu.
    EXPECT_TRUE(scene.zoom->OnRightMouseDown({view.left + 4, view.top + 4}, 0));
    EXPECT_EQ(shown.back(), (std::vector<std::string>{"Copy zoom area to clipboard", "Save zoom area as a PNG"}));

    const std::size_t menus = shown.size();
    // The corner switch answers false although it acts. In this 300-wide tool (295, 5) still hits
    // it, while (294, 6), one pixel further in on both axes, leaves the mode alone.
    EXPECT_FALSE(scene.zoom->OnRightMouseDown({295, 5}, 0));
    EXPECT_TRUE(scene.zoom->IsCircleMode());
    EXPECT_FALSE(scene.zoom->OnRightMouseDown({294, 6}, 0));
    EXPECT_TRUE(scene.zoom->IsCircleMode());
    EXPECT_FALSE(scene.zoom->OnRightMouseDown({299, 0}, 0));
    EXPECT_FALSE(scene.zoom->IsCircleMode());
    // None of the three clicks in or near the corner may have opened a menu.
    EXPECT_EQ(shown.size(), menus);
}

TEST(PixelZoom, CirclesShowEachPixelRoundOnTheBackground)
{
    ZoomScene scene("PixelZoomCircles");
    scene.HideDesignGrids();
    TargetFrame target(scene.canvas, 100, 100);
    target.FillRandom(9);
    scene.zoom->SetTarget(&target.frame);
    target.host.pointer = Point{50, 50};
    // (299, 0) is the outermost corner pixel; one right click there turns the circles on for this
    // scene.
    scene.zoom->OnRightMouseDown({299, 0}, 0);
    auto picture = scene.Draw();
    const Rect area = scene.zoom->GetZoomArea();
    const Rect view = scene.zoom->GetZoomView();
    auto source = target.dc.GetBuffer();
    // Away from the selection: each cell's centre has its pixel, its corner the background.
    for (const Point p : {Point{area.left, area.top}, Point{area.left + 3, area.top + 7}, Point{area.right, area.bottom}}) {
        // The cell's top left pixel in the picture. For the pixel 3 right of and 7 below the
        // area's corner that is 24 and 56 from the view's corner. A circle in an 8 x 8 cell covers
        // its middle at +4 but not +0.
        const int x = view.left + (p.x - area.left) * 8, y = view.top + (p.y - area.top) * 8;
        EXPECT_EQ(PixelOf(*picture, x + 4, y + 4), source->bits[p.y * source->stride + p.x] | 0xFF000000u);
        EXPECT_EQ(PixelOf(*picture, x, y), 0xFFEEEEEEu);
    }
}

TEST(PixelZoom, WheelZoomsInsideTheViewWithinRange)
{
    ZoomScene scene("PixelZoomWheel");
    TargetFrame target(scene.canvas, 200, 200);
    target.FillRandom(2);
    scene.zoom->SetTarget(&target.frame);
    scene.Draw();
    const Rect view = scene.zoom->GetZoomView();
    Controller::FloatParam* factor = scene.zoom->GetZoomFactorParam();
    // A delta of 120 raises the zoom by 3, here from 8 to 11, and the view's first pixel already
    // counts as inside.
    EXPECT_TRUE(scene.zoom->OnMouseWheelSteps({view.left, view.top}, 120, 0));
    EXPECT_EQ(factor->GetValue(), 11.0f);
    // One column outside the view the wheel is not taken and the zoom stays as it was.
    EXPECT_FALSE(scene.zoom->OnMouseWheelSteps({view.left - 1, view.top}, 120, 0));
    EXPECT_EQ(factor->GetValue(), 11.0f);
    factor->SetValue(31.0f);
    // 31 + 3 would be 34 and stops at 32. The view's right and bottom ends are inclusive, so its
    // last pixel takes the wheel too.
    EXPECT_TRUE(scene.zoom->OnMouseWheelSteps({view.right, view.bottom}, 120, 0));
    EXPECT_EQ(factor->GetValue(), 32.0f);
    // Twenty steps down from 32 would go far below zero; the value stops at 4.
    EXPECT_TRUE(scene.zoom->OnMouseWheelSteps({view.right, view.bottom}, -120 * 20, 0));
    EXPECT_EQ(factor->GetValue(), 4.0f);
}

TEST(PixelZoom, SettingsStartAtTheirDefaultsAndAreKept)
{
    // Has to come before the values are written below. The scene makes the same call again, and
    // those values survive it: the zoom starts from the stored 50, not from its default.
    XqTest::IsolatedRegistryRoots();
    const String key("SOFTWARE/Korvane/PixelZoomSettings");
    // Both stored values are out of range on purpose: 50 must be read as the upper limit 32, and
    // the size 2 as the lower limit 4.
    XqCore::Private::ConfigFileImpl(key).SetFloat(String("PixelZoomFactor"), 50.0f);
    // The key counts the grid and the dimension from 0: "1-0" is the second grid's X size.
    XqCore::Private::ConfigFileImpl(key).SetFloat(String("PixelZoomRulerSize 1-0"), 2.0f);
    {
        // The inner scope destroys the tool before the store is read again, since the switches are
        // only written at that point.
        ZoomScene scene("PixelZoomSettings");
        UI::PixelZoom& z = *scene.zoom;
        EXPECT_EQ(z.GetZoomFactorParam()->GetValue(), 32.0f);
        EXPECT_EQ(z.GetDesignGridSizeParam(1, 0)->GetValue(), 4.0f);
        EXPECT_FALSE(z.GetPixelGridParam()->GetValue());
        ASSERT_EQ(z.GetDesignGridCount(), 2u);
        for (unsigned g = 0; g < 2; ++g) {
            EXPECT_TRUE(z.GetShowDesignGridParam(g)->GetValue());
            EXPECT_EQ(z.GetDesignGridSizeParam(g, 1)->GetValue(), 10.0f);
        }
        // An index past the last grid or dimension gives null, not a neighbouring parameter.
        EXPECT_EQ(z.GetShowDesignGridParam(2), nullptr);
        EXPECT_EQ(z.GetDesignGridSizeParam(0, 2), nullptr);
        EXPECT_EQ(z.GetDesignGridSizeParam(2, 0), nullptr);
        EXPECT_EQ(z.GetDesignGridOpacityParam()->GetValue(), 255.0f);
        EXPECT_FALSE(z.GetShowGridsOnWindowParam()->GetValue());
        EXPECT_FALSE(z.IsFrozen());

        z.GetZoomFactorParam()->SetValue(12.0f);
        z.GetPixelGridParam()->SetValue(true);
        z.GetShowGridsOnWindowParam()->SetValue(true);
        z.GetShowDesignGridParam(1)->SetValue(false);
        // Switches are written when the tool goes, sizes at once.
        EXPECT_EQ(XqCore::Private::ConfigFileImpl(key).GetFloat(String("PixelZoomFactor"), 0.0f), 12.0f);
        // A fresh reader on the same key returns the passed default as long as nothing has been
        // stored.
        EXPECT_FALSE(XqCore::Private::ConfigFileImpl(key).GetBool(String("PixelZoomShowGrid"), false));
    }
    const XqCore::Private::ConfigFileImpl store(key);
    // Each read passes the opposite of the expected value as its default, so a missing entry
    // fails. The link switch was never touched and is still stored as true.
    EXPECT_TRUE(store.GetBool(String("PixelZoomShowGrid"), false));
    EXPECT_TRUE(store.GetBool(String("ShowDesignGridsOnWindow"), false));
    EXPECT_FALSE(store.GetBool(String("PixelZoomShowDesignGrid 1"), true));
    EXPECT_TRUE(store.GetBool(String("LinkDesignGridDimensions 0"), false));
}

TEST(PixelZoomGrids, LinkedSizesMoveTogetherUntilUnlinked)
{
    ZoomScene scene("PixelZoomLink");
    UI::PixelZoom& z = *scene.zoom;
    int changes = 0;
    z.DesignGridsChangedSignal().Connect(z, [&] { ++changes; });
    // Finds a slider by its visible grid number, which starts at 1, while the parameters count
    // from 0: slider(1, 1) is the control for parameter (0, 1).
    auto slider = [&](int grid, int dim) {
        auto* s = dynamic_cast<UI::SimpleSliderGroup*>(
            z.FindChild(String("Design Grid %1 Dim %2 Size Slider").Arg(grid).Arg(dim)));
        EXPECT_NE(s, nullptr);
        return s->GetController();
    };
    auto* link = dynamic_cast<UI::CheckBox*>(z.FindChild(String("Link Grid 0 Dimensions CheckBox")));
    ASSERT_NE(link, nullptr);
    Controller::FloatParam* x = z.GetDesignGridSizeParam(0, 0);
    Controller::FloatParam* y = z.GetDesignGridSizeParam(0, 1);

    slider(1, 0)->SetValue(12.0f);
    EXPECT_EQ(y->GetValue(), 12.0f);
    EXPECT_EQ(z.GetDesignGridSizeParam(1, 1)->GetValue(), 10.0f); // the other grid stays
    link->SetValue(false);
    // With the link off, Y moves to 16 and X keeps its 12.
    slider(1, 1)->SetValue(16.0f);
    EXPECT_EQ(x->GetValue(), 12.0f);
    // Linking again does not level the two sizes; the next slider move does.
    link->SetValue(true);
    EXPECT_EQ(x->GetValue(), 12.0f);
    EXPECT_EQ(y->GetValue(), 16.0f);
    slider(1, 0)->SetValue(40.0f); // clamped for both
    EXPECT_EQ(x->GetValue(), 32.0f);
    EXPECT_EQ(y->GetValue(), 32.0f);
    // A lower bound: the moves above change five values, two for 12, one for 16 and two for 40,
    // and a linked move may signal more often.
    EXPECT_GE(changes, 5);
    const int before = changes;
    z.GetDesignGridOpacityParam()->SetValue(100.0f);
    z.GetShowGridsOnWindowParam()->SetValue(true);
    z.GetShowDesignGridParam(1)->SetValue(false);
    // Opacity, the window switch and a grid's own switch signal exactly once each.
    EXPECT_EQ(changes, before + 3);

    // What design mode draws over the frames it edits.
    const UI::DesignAidLink::DesignGrids grids = z.GetDesignGrids();
    // `shown` follows the window switch set above. A disabled grid stays in the list with its
    // sizes, so indexes keep their meaning.
    EXPECT_TRUE(grids.shown);
    EXPECT_EQ(grids.opacity, 100.0f);
    ASSERT_EQ(grids.grids.size(), 2u);
    EXPECT_TRUE(grids.grids[0].enabled);
    EXPECT_EQ(grids.grids[0].x, 32.0f);
    EXPECT_FALSE(grids.grids[1].enabled);
    EXPECT_EQ(grids.grids[1].y, 10.0f);
}

TEST(PixelZoomGrids, LinesEverySizeTimesStepBeyondTheViewAtTheirOpacity)
{
    ZoomScene scene("PixelZoomGridLines");
    TargetFrame target(scene.canvas, 300, 300);
    target.FillRandom(4);
    scene.zoom->SetTarget(&target.frame);
    target.host.pointer = Point{150, 150};
    UI::PixelZoom& z = *scene.zoom;
    // The second grid would lie over the first one's lines, so it is off until the order of the
    // two is tested.
    z.GetShowDesignGridParam(1)->SetValue(false);
    auto* xSlider = dynamic_cast<UI::SimpleSliderGroup*>(z.FindChild(String("Design Grid 1 Dim 0 Size Slider")));
    ASSERT_NE(xSlider, nullptr);
    // Goes through the slider of the linked grid, so Y becomes 5 as well. At zoom 8 that puts a
    // line every 5 * 8 = 40 pixels.
    xSlider->GetController()->SetValue(5.0f);
    auto picture = scene.Draw();
    const Rect v = z.GetZoomView();
    ASSERT_EQ(v.Width(), 288);
    const std::uint32_t grey = 0xFF898989u;
    // Lines count from the view's left edge: k = 7 is at 280, inside the 288 columns, and k = 8
    // would be at 320. The rows checked lie 2 above the view, within it and 2 below it.
    for (int k = 0; k <= 7; ++k)
        for (const int y : {v.top - 2, v.top + 17, v.bottom + 2})
            EXPECT_EQ(PixelOf(*picture, v.left + 40 * k, y), grey) << k << " " << y;
    // The lines are one pixel wide and end 2 pixels below the view, so the next column and the
    // next row are free of grey.
    EXPECT_NE(PixelOf(*picture, v.left + 41, v.top + 17), grey);
    EXPECT_NE(PixelOf(*picture, v.left, v.bottom + 3), grey);
    EXPECT_EQ(PixelOf(*picture, v.left + 17, v.top - 2), 0xFFEEEEEEu); // lines are vertical only every 40
    EXPECT_EQ(PixelOf(*picture, v.left - 2, v.top + 40), grey);        // the linked Y size is 5 too
    EXPECT_EQ(PixelOf(*picture, v.right + 2, v.top + 40), grey);

    // The pixel grid stretches them by one; the second grid lies on top; opacity 0 hides them.
    z.GetPixelGridParam()->SetValue(true);
    z.GetShowDesignGridParam(1)->SetValue(true);
    picture = scene.Draw();
    // With the pixel grid on, the same line reaches row bottom + 3, which was free before.
    EXPECT_EQ(PixelOf(*picture, v.left + 40, v.bottom + 3), grey);
    // Both grids have a line at the view's left edge, and the second one's white covers the grey
    // there.
    EXPECT_EQ(PixelOf(*picture, v.left, v.top - 2), 0xFFFFFFFFu);
    z.GetDesignGridOpacityParam()->SetValue(0.0f);
    picture = scene.Draw();
    // Alpha 0 leaves the background within the drawing layer's one level of rounding.
    const std::uint32_t hidden = PixelOf(*picture, v.left + 40, v.top - 2);
    // Compares channel by channel, because a difference of one in red or green would look huge in
    // the packed value.
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((hidden >> shift) & 0xFF), 0xEE, 1) << shift;
}

TEST(PixelZoom, FreezeHoldsNewTargetsUntilItEnds)
{
    ZoomScene scene("PixelZoomPending");
    TargetFrame a(scene.canvas, 50, 50);
    TargetFrame b(scene.canvas, 50, 50);
    scene.zoom->SetTarget(&a.frame);
    scene.zoom->ToggleFreeze();
    scene.zoom->SetTarget(&b.frame);
    // The new target is kept aside while frozen and takes effect when the freeze ends; without a
    // freeze, as with null below, it applies at once.
    EXPECT_EQ(scene.zoom->GetTarget(), &a.frame);
    scene.zoom->ToggleFreeze();
    EXPECT_EQ(scene.zoom->GetTarget(), &b.frame);
    scene.zoom->SetTarget(nullptr);
    EXPECT_EQ(scene.zoom->GetTarget(), nullptr);
}

TEST(PixelZoom, FrozenZoomLetsGoOfDestroyedFrames)
{
    ZoomScene scene("PixelZoomDestroyed");
    // Declared before the targets, so it outlives the host that points at it.
    FakeRenderer renderer;
    // Both targets are on the heap so that they can be destroyed in the middle of the test.
    auto a = std::make_unique<TargetFrame>(scene.canvas, 60, 60, &renderer);
    auto b = std::make_unique<TargetFrame>(scene.canvas, 60, 60);
    a->FillRandom(1);
    scene.zoom->SetTarget(&a->frame);
    scene.Draw();
    scene.zoom->ToggleFreeze();
    // The zoom now holds two frames, `a` as its target and `b` waiting for the end of the freeze;
    // both links must be dropped.
    scene.zoom->SetTarget(&b->frame);
    scene.ticks.Advance(50);
    ASSERT_EQ(renderer.requests.size(), 1u);

    a.reset();
    b.reset();
    EXPECT_EQ(scene.zoom->GetTarget(), nullptr);
    // A late delivery, ticks and paints reach neither frame.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(60 * 60), 0xFF00FF00u);
    // The callback outlives the frame it was made for. Its pixels are solid green, so using them
    // would show in the picture drawn below.
    renderer.requests[0].callback({{}, pixels.data(), {60, 60}, 60});
    scene.ticks.Advance(200);
    EXPECT_EQ(renderer.requests.size(), 1u);
    auto picture = scene.Draw();
    EXPECT_EQ(PixelOf(*picture, 150, 100), 0xFFEEEEEEu);
    // Ending the freeze would bring in the waiting target, which has been destroyed, so the zoom
    // must end up with none.
    scene.zoom->ToggleFreeze();
    EXPECT_EQ(scene.zoom->GetTarget(), nullptr);
    scene.Draw();
    EXPECT_TRUE(scene.font->drawn.empty());
}

TEST(PixelZoom, RendererPixelsAreShownWhileTheyBelongToTheTarget)
{
    ZoomScene scene("PixelZoomReadBack");
    scene.HideDesignGrids();
    FakeRenderer renderer;
    TargetFrame target(scene.canvas, 200, 200, &renderer);
    target.FillRandom(6);
    scene.zoom->SetTarget(&target.frame);
    target.host.pointer = Point{100, 100};
    scene.Draw();
    const Rect area = scene.zoom->GetZoomArea();
    scene.ticks.Advance(50);
    ASSERT_EQ(renderer.requests.size(), 1u);
    // The renderer is asked for just the visible area, here 36 x 33 pixels from (82, 84).
    EXPECT_EQ(renderer.requests[0].at, (VeruzorAruzov::PixelPosition<int>{area.left, area.top}));
    EXPECT_EQ(renderer.requests[0].size, (VeruzorAruzov::PixelSize<int>{area.Width(), area.Height()}));

    // The renderer's pixels, rows 40 apart, differ from the back buffer's.
    const int w = area.Width(), h = area.Height();
    // Rows are 40 words apart although only 36 are used, so code that took the width for the
    // stride would show shifted rows.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(40 * h));
    // Each value spells its own place, row in the second byte and column in the lowest: row 9,
    // column 5 is 0xFF000905. A misplaced pixel therefore names where it came from.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y * 40 + x)] = 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
    renderer.requests[0].callback({{}, pixels.data(), {w, h}, 40});
    auto picture = scene.Draw();
    const Rect v = scene.zoom->GetZoomView();
    for (const Point p : {Point{0, 0}, Point{5, 9}, Point{w - 1, h - 1}})
        EXPECT_EQ(PixelOf(*picture, v.left + p.x * 8 + 4, v.top + p.y * 8 + 4),
                  0xFF000000u | static_cast<std::uint32_t>(p.y << 8 | p.x));
    // The read-out names the target's pixel, not the read-back's.
    EXPECT_TRUE(Drew(scene.TextsDrawn(), "Pos in frame: (100, 100)"));
    // The selection (100, 100) is 16 rows and 18 columns into the area, so its word is at 16 * 40
    // + 18 = 658 and holds 0xFF001012.
    EXPECT_EQ(scene.zoom->GetLastColor(), pixels[static_cast<std::size_t>((100 - area.top) * 40 + 100 - area.left)]);

    // Pixels asked for the frame before are dropped when they come.
    scene.ticks.Advance(50);
    ASSERT_EQ(renderer.requests.size(), 2u);
    // Has no renderer of its own, so the picture can only come from its back buffer.
    TargetFrame other(scene.canvas, 200, 200);
    other.FillRandom(8);
    other.host.pointer = Point{100, 100};
    scene.zoom->SetTarget(&other.frame);
    // Answers the request made for the first target after the switch to this one.
    renderer.requests[1].callback({{}, pixels.data(), {w, h}, 40});
    picture = scene.Draw();
    const auto otherBits = other.dc.GetBuffer();
    // Size, pointer and zoom equal the first target's, so `area` and `v` still describe what is
    // shown.
    EXPECT_EQ(PixelOf(*picture, v.left + 4, v.top + 4), otherBits->bits[area.top * otherBits->stride + area.left]);
}

} // namespace

namespace {

using namespace ZoomTest;

// Pillow reads the copied bitmap and the saved PNG; each must be the zoom view as painted.
const char* const kPictureOracle = R"(
import sys, io, numpy as np
from PIL import Image
w, h = int(sys.argv[4]), int(sys.argv[5])
view = np.fromfile(sys.argv[1], dtype='<u4').reshape(h, w)
rgb = np.stack([(view >> 16) & 255, (view >> 8) & 255, view & 255], axis=-1).astype(np.uint8)
for path in sys.argv[2:4]:
    picture = np.asarray(Image.open(path).convert('RGB'))
    print(picture.shape[1], picture.shape[0], int(np.count_nonzero(np.any(picture != rgb, axis=-1))) if picture.shape == rgb.shape else -1)
)";

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // Reads four bytes, lowest first. The last one is cast before the shift, as a byte of 0x80 or
    // more shifted by 24 would not fit an int. The caller makes sure that at + 3 exists.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST(PixelZoom, ZoomAreaCopiesAsABitmapAndSavesAsAPng)
{
    XqTest::TempFolder folder;
    const std::string bin = folder.Join("bin");
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    // The save dialog is a dialog program that answers with a name without its extension.
    {
        // The inner scope closes the script before it is run, as a file still open for writing
        // cannot be executed.
        std::ofstream script(bin + "/zenity");
        script << "#!/bin/sh\nprintf '%s\\n' '" << folder.Join("zoom area") << "'\n";
    }
    ::chmod((bin + "/zenity").c_str(), 0700);
    // PATH now holds just this folder. The script still works, since it names /bin/sh in full and
    // uses the shell's own printf.
    XqTest::EnvScope path("PATH", bin);
    XqTest::EnvScope bus("DBUS_SESSION_BUS_ADDRESS", "");

    ZoomScene scene("PixelZoomPictures");
    scene.HideDesignGrids();
    TargetFrame target(scene.canvas, 120, 90);
    target.FillRandom(11);
    scene.zoom->SetTarget(&target.frame);
    target.host.pointer = Point{60, 40};
    // Painted into the frame's back buffer, not drawn into a separate picture, because the
    // exported files are compared with scene.dc below.
    scene.Paint();
    const Rect view = scene.zoom->GetZoomView();

    std::size_t choose = 0;
    scene.platform->SetPopupMenuAnswerer([&](const UI::Native::PopupMenu& menu, Point) {
        return std::optional<std::uint32_t>(menu.GetItems().at(choose).id);
    });
    const Point inView{view.left + 10, view.top + 10};
    ASSERT_TRUE(scene.zoom->OnRightMouseDown(inView, 0));
    std::vector<std::uint8_t> bmp;
    Util::GetClipboardData(nullptr, Util::RegisterClipboardFormat(String("image/bmp")), bmp, 1u << 24);
    // 54 bytes are the 14 of the file header and the 40 of the bitmap header; the check also
    // covers the fixed offsets read below.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(Word(bmp, 14), 40u); // the device-independent bitmap's header
    // Offset 28 holds the bits per pixel.
    EXPECT_EQ(bmp[28], 32);
    EXPECT_EQ(Word(bmp, 22), static_cast<std::uint32_t>(view.Height())); // positive: bottom-up
    // Offset 38 holds the horizontal resolution in pixels per metre; 2835 is 72 dots per inch.
    EXPECT_EQ(Word(bmp, 38), 2835u);
    // At 4 bytes per pixel no row needs padding: 288 x 264 pixels give 304128 bytes, and 304182
    // with the headers.
    EXPECT_EQ(bmp.size(), 54u + static_cast<std::size_t>(view.Width()) * view.Height() * 4);
    {
        std::ofstream(folder.Join("copy.bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    }

    choose = 1;
    ASSERT_TRUE(scene.zoom->OnRightMouseDown(inView, 0));
    // The dialog answered without an extension, so finding this name shows that the tool added
    // one.
    const std::string png = folder.Join("zoom area.png");
    ASSERT_TRUE(std::ifstream(png).good());

    std::vector<std::uint32_t> painted;
    // The view's ends are inclusive, hence <=; width times height words are what the script
    // reshapes.
    for (int y = view.top; y <= view.bottom; ++y)
        for (int x = view.left; x <= view.right; ++x)
            painted.push_back(PixelOf(scene.dc, x, y));
    WriteWords(folder.Join("view"), painted);
    const XqTest::PythonResult result =
        XqTest::RunPython(kPictureOracle, {folder.Join("view"), folder.Join("copy.bmp"), png,
                                           std::to_string(view.Width()), std::to_string(view.Height())});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string size = std::to_string(view.Width()) + " " + std::to_string(view.Height());
    // One line per file, bitmap first: its size and the number of differing pixels. A picture of
    // another size would print -1.
    EXPECT_EQ(result.out, size + " 0\n" + size + " 0\n");
}

} // namespace

namespace {

using namespace ZoomTest;

TEST(PixelZoom, ZoomingInWhileFrozenKeepsTheSelectionInView)
{
    ZoomScene scene("PixelZoomFrozenZoom");
    TargetFrame target(scene.canvas, 400, 300);
    target.FillRandom(12);
    scene.zoom->SetTarget(&target.frame);
    target.host.pointer = Point{200, 150};
    UI::PixelZoom& z = *scene.zoom;
    scene.Draw();
    ASSERT_EQ(z.GetZoomArea(), (Rect{182, 217, 134, 166}));
    z.ToggleFreeze();
    const Rect view = z.GetZoomView();
    // Selects pixel (215, 136), 33 columns and 2 rows into the area, by the first pixel of its
    // cell at (264, 16).
    z.OnLeftMouseDown({view.left + (215 - 182) * 8, view.top + (136 - 134) * 8}, 0);
    // The release point is far from the cell, yet the read-out below still names (215, 136):
    // letting go does not move the selection.
    z.OnLeftMouseUp({}, 0);

    // Right of and above the centre: the area keeps its right and top edges, narrowing at each step.
    struct Step {
        float zoom;
        Rect area;
    };
    // Zoom 16 fits 18 columns and 16 rows, so right edge 217 and top edge 134 give 200 to 217 and
    // 134 to 149. Zoom 24 fits 12 by 11, giving 206 to 217 and 134 to 144.
    for (const Step& s : {Step{16.0f, {200, 217, 134, 149}}, Step{24.0f, {206, 217, 134, 144}},
                          // Zooming out centres on the last centre again.
                          Step{8.0f, {194, 229, 123, 155}}}) {
        // The steps build on each other. The area at zoom 24 is centred on 206 + 6 = 212 and 134 +
        // 5 = 139, so going back to 8 starts at 212 - 18 = 194 and 139 - 16 = 123, not at the
        // first area.
        z.GetZoomFactorParam()->SetValue(s.zoom);
        scene.Draw();
        EXPECT_EQ(z.GetZoomArea(), s.area) << s.zoom;
        EXPECT_TRUE(Drew(scene.TextsDrawn(), "Pos in frame: (215, 136)")) << s.zoom;
    }
}

// The read-out names the selection's pixel in the target's device pixels and reads its colour
// there, from the back buffer or from the renderer's copy of the area.
TEST(PixelZoom, ReadOutIsInDevicePixelsWithEitherSource)
{
    for (const float scale : {1.0f, 2.0f})
        for (const bool readBack : {false, true}) {
            SCOPED_TRACE(std::to_string(scale) + (readBack ? " read back" : " back buffer"));
            ZoomScene scene("PixelZoomDevice");
            FakeRenderer renderer;
            TargetFrame target(scene.canvas, 120, 90, readBack ? &renderer : nullptr, scale);
            // The expected colours for both sources, indexed in device pixels with no gap between
            // rows.
            const std::vector<std::uint32_t> device = target.FillRandom(13);
            const int deviceWidth = static_cast<int>(120 * scale);
            scene.zoom->SetTarget(&target.frame);
            // The pointer is in the frame's own units; at scale 2 it stands for device pixel (60,
            // 40).
            target.host.pointer = Point{30, 20};
            scene.Draw();
            if (readBack) {
                scene.ticks.Advance(50);
                ASSERT_EQ(renderer.requests.size(), 1u);
                const auto& r = renderer.requests[0];
                // Cuts the requested rectangle out of the device picture, so the renderer's answer
                // agrees with the back buffer and only a wrong offset or scale can change the
                // colour read.
                std::vector<std::uint32_t> copy;
                for (int y = r.at.y; y < r.at.y + r.size.height; ++y)
                    for (int x = r.at.x; x < r.at.x + r.size.width; ++x)
                        copy.push_back(device[static_cast<std::size_t>(y * deviceWidth + x)]);
                // The copy has no gaps between rows, so its stride is its width.
                r.callback({{}, copy.data(), r.size, r.size.width});
                scene.Draw();
            }
            const int x = static_cast<int>(30 * scale), y = static_cast<int>(20 * scale);
            EXPECT_TRUE(Drew(scene.TextsDrawn(), "Pos in frame: (" + std::to_string(x) + ", " + std::to_string(y) + ")"));
            // At scale 2 the index is 40 * 240 + 60 = 9660, whichever source supplied the pixels.
            EXPECT_EQ(scene.zoom->GetLastColor(), device[static_cast<std::size_t>(y * deviceWidth + x)]);
        }
}

} // namespace

} // namespace PixelZoomTests
