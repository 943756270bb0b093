/*
 * Declares how a host talks to a plug-in's edit controller and its editor window. The host lists
 * the controller's parameters, exchanges their values in normalized form, and supplies a component
 * handler through which the controller reports user edits. An editor view is created by the
 * controller, given a frame, and attached to a native parent window; resize requests go back
 * through the frame. Optional abilities sit in interfaces of their own, which the other side has
 * to query for and may not get.
 */
#pragma once

#include "platform/vst3/Vst3Processing.h"

// The edit controller's interfaces, the host's component handler and the editor view contract.
namespace Vst3 {

using KnobMode = int32;
using CtrlNumber = int16;

// Describes one parameter. Hosts store automation by id, not by index, so an id has to keep its
// meaning between releases.
struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Zero means continuous; otherwise the number of steps, which is one less than the number of
    // states. A value of 3 gives four states at 0, 1/3, 2/3 and 1.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};
// Three 256-byte strings after the 4-byte id end at 772, and stepCount brings the offset to 776.
// That is a multiple of 8, so the double needs no padding in front of it.
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

// Separate bits, so several changes can be combined with OR and announced in a single
// restartComponent call.
enum RestartFlags : int32 {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9,
    kKeyswitchChanged = 1 << 10,
};

class IComponentHandler : public FUnknown {
public:
    // An edit by the user is bracketed: beginEdit, any number of performEdit calls, then endEdit
    // with the same id. Hosts rely on the pair to record one gesture, so a missing endEdit can
    // leave the parameter held.
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;

    static constexpr Uid iid{0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6};

protected:
    ~IComponentHandler() = default;
};

class IComponentHandler2 : public FUnknown {
public:
    virtual tresult setDirty(TBool state) = 0;
    // A default argument is taken from the static type of the pointer, so overrides should repeat
    // the same one. The text equals kEditorViewName.
    virtual tresult requestOpenEditor(FIDString name = "editor") = 0;
    // Encloses edits of several parameters that belong together; finishGroupEdit has to follow.
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;

    static constexpr Uid iid{0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC};

protected:
    ~IComponentHandler2() = default;
};

// Right and bottom lie just outside the area, so the size is a plain difference: left 10 and right
// 410 give a width of 400. Nothing enforces the order of the edges, and swapped ones give negative
// sizes.
struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
    int32 getWidth() const { return right - left; }
    int32 getHeight() const { return bottom - top; }
};
static_assert(sizeof(ViewRect) == 16);

// Platform types of IPlugView::attached.
inline constexpr const char* kPlatformTypeHWND = "HWND";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
inline constexpr const char* kEditorViewName = "editor";

// Needed because the view and the frame refer to each other.
class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // The meaning of parent depends on type: a window handle for HWND, a window id carried in the
    // pointer for X11. Hosts check isPlatformTypeSupported first and call removed before the
    // parent window goes away.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    // Comes before attached, so that a view can already use the frame while it builds its window.
    // Null takes the frame away again.
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    // Adjusts the rectangle in place to a size the view accepts, so the host has to read it back
    // after the call.
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;

    static constexpr Uid iid{0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29};

protected:
    ~IPlugView() = default;
};

class IPlugFrame : public FUnknown {
public:
    // Used when the view itself wants another size. The host resizes the parent and answers with
    // onSize, so a view should expect that call while its own request is still running.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;

    static constexpr Uid iid{0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3};

protected:
    ~IPlugFrame() = default;
};

class IPlugViewContentScaleSupport : public FUnknown {
public:
    using ScaleFactor = float;
    // 1 stands for 100 percent and 1.5 for 150 percent. The factor can change while the view is
    // open, for instance when its window moves to another screen.
    virtual tresult setContentScaleFactor(ScaleFactor factor) = 0;

    static constexpr Uid iid{0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F};

protected:
    ~IPlugViewContentScaleSupport() = default;
};

namespace Linux {

using FileDescriptor = int;
using TimerInterval = uint64;

// The host's run loop on Linux, which the plug frame offers: views watch descriptors and run
// timers on the host's UI thread through it.
class IEventHandler : public FUnknown {
public:
    // Runs on the UI thread, so a handler should take what is ready and return without blocking.
    virtual void onFDIsSet(FileDescriptor fd) = 0;

    static constexpr Uid iid{0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983};

protected:
    ~IEventHandler() = default;
};

class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;

    static constexpr Uid iid{0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9};

protected:
    ~ITimerHandler() = default;
};

class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    // Takes the handler alone, with no way to name a single descriptor. Handlers have to be
    // unregistered before they are destroyed, or the loop would call into a dead object.
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    // The interval is in milliseconds: 20 asks for about 50 calls a second.
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;

    static constexpr Uid iid{0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389};

protected:
    ~IRunLoop() = default;
};

} // namespace Linux

class IParameterFinder : public FUnknown {
public:
    // Coordinates are relative to the view. The id is meaningful just when the call succeeds.
    virtual tresult findParameter(int32 xPos, int32 yPos, ParamID& resultTag) = 0;

    static constexpr Uid iid{0x0F618302, 0x215D4587, 0xA512073C, 0x77B9D383};

protected:
    ~IParameterFinder() = default;
};

class IEditController : public IPluginBase {
public:
    // Receives the processing component's saved state so the controller can bring its parameters
    // into line. setState and getState carry the controller's own data, such as editor settings,
    // and are a separate stream.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // A String128 parameter decays to a pointer, so the compiler checks no length; the text and
    // its terminator have to stay within 128 characters.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    // Must be the inverse of plainParamToNormalized, or values drift when converted back and
    // forth. For a linear range from 20 to 220, normalized 0.5 is plain 120.
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    // The host uses this to update the controller, for example during automation. It must not be
    // answered with performEdit, as that would report the host's own change as a new user edit.
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // The caller receives a reference that it has to release. Null means that there is no view of
    // that name.
    virtual IPlugView* createView(FIDString name) = 0;

    static constexpr Uid iid{0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E};

protected:
    ~IEditController() = default;
};

class IEditController2 : public FUnknown {
public:
    enum KnobModes : KnobMode { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };
    virtual tresult setKnobMode(KnobMode mode) = 0;
    // With onlyCheck set, the call merely asks whether help exists and must not open anything.
    virtual tresult openHelp(TBool onlyCheck) = 0;
    virtual tresult openAboutBox(TBool onlyCheck) = 0;

    static constexpr Uid iid{0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038};

protected:
    ~IEditController2() = default;
};

class IMidiMapping : public FUnknown {
public:
    // The host has no controller events to send, so it asks which parameter stands for a
    // controller on a given bus and channel, then drives that parameter. Channels count from 0.
    // Numbers above 127 cover aftertouch and pitch bend.
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                CtrlNumber midiControllerNumber, ParamID& id) = 0;

    static constexpr Uid iid{0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5};

protected:
    ~IMidiMapping() = default;
};

// Units form a tree through parentUnitId. The root has id 0 and no parent, shown by -1, and a unit
// without programs uses -1 as its list id.
struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};
static_assert(sizeof(UnitInfo) == 268);

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264);

inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;

class IUnitInfo : public FUnknown {
public:
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    // Program indexes run from 0 to programCount - 1 of the list named by listId.
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                        String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                 UnitID& unitId) = 0;
    // The first argument is a program list id or a unit id, depending on which kind of data the
    // plug-in supports. For unit data the program index has no use and is passed as -1.
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

    static constexpr Uid iid{0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1};

protected:
    ~IUnitInfo() = default;
};

namespace ChannelContext {

// Host's channel (track) information, delivered as an attribute list.
class IInfoListener : public FUnknown {
public:
    // The host calls this again when the track changes, and a list need not hold every key, so
    // each lookup's result has to be checked before its value is used.
    virtual tresult setChannelContextInfos(IAttributeList* list) = 0;

    static constexpr Uid iid{0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0};

protected:
    ~IInfoListener() = default;
};

// Key for IAttributeList::getString, whose buffer size is given in bytes.
inline constexpr const char* kChannelNameKey = "channel name";

} // namespace ChannelContext

} // namespace Vst3
