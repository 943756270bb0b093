/*
 * Declares the binary contract through which a host loads a plug-in module, creates its objects
 * and passes streams and messages. A host asks the factory how many classes there are, reads their
 * descriptions, creates one by its id, and initializes it with a context object. The interfaces
 * are pure virtual and the structs are checked for size and offsets, because host and plug-in may
 * come from different compilers. Reordering methods or fields therefore breaks existing binaries
 * even where everything here still compiles.
 */
#pragma once

#include "platform/vst3/Vst3Types.h"

// Base interfaces: plug-in life cycle, byte streams, factories, host application, messages.
namespace Vst3 {

class IPluginBase : public FUnknown {
public:
    // Called once before the object is used; terminate is its counterpart and comes before the
    // last reference is released. References taken to the context have to be given back by then.
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

    static constexpr Uid iid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};

protected:
    // Protected and non-virtual: nobody can delete through an interface pointer, so lifetime stays
    // with reference counting, and no destructor entry is added to the method table.
    ~IPluginBase() = default;
};

class IBStream : public FUnknown {
public:
    enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

    // The count pointer defaults to null, so an implementation has to test it before storing
    // through it. Callers that need to notice a short read have to pass it.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result = nullptr) = 0;
    virtual tresult tell(int64* pos) = 0;

    static constexpr Uid iid{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};

protected:
    ~IBStream() = default;
};

struct PFactoryInfo {
    enum : int32 {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,
        kLicenseCheck = 1 << 1,
        kComponentNonDiscardable = 1 << 3,
        kUnicode = 1 << 4,
    };
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};
// 64 + 256 + 128 = 448 bytes of text, then four bytes of flags.
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, flags) == 448);

struct PClassInfo {
    enum : int32 { kManyInstances = 0x7FFFFFFF };
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};
// 16 bytes of id, 4 of cardinality, 32 of category and 64 of name. Text fields are fixed arrays,
// so longer strings have to be cut with room left for the terminator.
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16);
static_assert(offsetof(PClassInfo, name) == 52);

// Starts with the same 116 bytes as PClassInfo and appends to them.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

// The category and subcategories stay 8-bit while the other texts are 16-bit. The name thus takes
// 128 bytes, which moves classFlags from offset 116 to 52 + 128 = 180.
struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    // Valid indexes run from 0 to countClasses() - 1.
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // Both ids point to 16 raw bytes, not to text, and may contain zero bytes, so string functions
    // must not be used on them. On success the caller owns one reference to the object.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;

    static constexpr Uid iid{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F};

protected:
    ~IPluginFactory() = default;
};

// Each newer factory interface derives from the previous one, so its methods land after the
// inherited ones and older callers still find theirs in place.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;

    static constexpr Uid iid{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;

    static constexpr Uid iid{0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931};

protected:
    ~IPluginFactory3() = default;
};

// The class categories a VST 3 factory publishes.
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";
// Goes into the 32-byte category field, where its 26 characters and terminator fit.
inline constexpr const char* kVstComponentControllerClass = "Component Controller Class";

using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryFunc = bool (*)(void* sharedLibraryHandle);
using ModuleExitFunc = bool (*)();

class IHostApplication : public FUnknown {
public:
    virtual tresult getName(String128 name) = 0;
    // Lets a plug-in obtain host-made objects, such as an IMessage to send to its other half.
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;

    static constexpr Uid iid{0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5};

protected:
    ~IHostApplication() = default;
};

class IAttributeList : public FUnknown {
public:
    using AttrID = const char*;

    virtual tresult setInt(AttrID id, int64 value) = 0;
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    // The size counts bytes, not characters: a buffer of 128 16-bit characters is passed as 256.
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    // Hands out a pointer into the list's own storage instead of copying, so the data must be
    // copied if it is needed after the list changes or goes away.
    virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;

    static constexpr Uid iid{0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4};

protected:
    ~IAttributeList() = default;
};

class IMessage : public FUnknown {
public:
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;

    static constexpr Uid iid{0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613};

protected:
    ~IMessage() = default;
};

// Links the processing and the controlling half of a plug-in. The host connects both directions
// and may put itself in between, so neither side should assume that the other pointer is its own
// class.
class IConnectionPoint : public FUnknown {
public:
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;

    static constexpr Uid iid{0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1};

protected:
    ~IConnectionPoint() = default;
};

} // namespace Vst3
