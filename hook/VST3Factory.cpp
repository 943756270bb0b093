#include "hook/VST3Factory.h"

#include "hook/ModuleState.h"

#include "XqBase/common/HexDigit.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace Hook {
namespace {

using XqCore::Private::String;

// Cut on a UTF-8 boundary to fit a field of `capacity` bytes with its NUL.
void CopyCut(char* field, std::size_t capacity, const String& text)
{
    String cut = text;
    cut.TruncateUtf8(static_cast<unsigned int>(capacity - 1));
    std::memcpy(field, cut.data(), cut.size());
    field[cut.size()] = '\0';
}

String FieldText(const char* field, std::size_t capacity)
{
    return String::FromCharArray(field, static_cast<unsigned int>(capacity));
}

void CopyWide(Vst3::char16* field, std::size_t capacity, const char* utf8)
{
    const auto wide = String::ToWide(String(utf8), 1);
    Vst3::CopyString16(field, capacity, wide ? wide.get() : u"");
}

// The fields that every class information record begins with.
template <class Info>
void CopyClassIdentity(Info& info, const Vst3::PClassInfo2& source)
{
    std::memcpy(info.cid, source.cid, sizeof(info.cid));
    info.cardinality = source.cardinality;
    std::memcpy(info.category, source.category, sizeof(info.category));
}

constexpr const char* kSubCategoryNames[16] = {
    "|Analyzer",   "|Delay",      "|Distortion", "|Dynamics",   "|EQ",       "|Filter",
    "|Generator",  "|Mastering",  "|Modulation", "|Reverb",     "|Restoration", "|PitchShift",
    "|Surround",   nullptr,       "|Vocals",     "|Spatial",
};
constexpr unsigned kInstrumentBit = 13;

} // namespace

String MakeClassFUIDText(std::uint32_t tag, const PluginInfo& info)
{
    char buffer[64] = {};
    int used = std::snprintf(buffer, sizeof(buffer), "%06X%08X", tag, info.productCode);
    String result(std::string(buffer, static_cast<std::size_t>(used)));
    const std::size_t nameLength = strnlen(info.versionedProductName2, sizeof(info.versionedProductName2));
    for (std::size_t i = 0; i < 9; ++i) {
        const unsigned char byte =
            i < nameLength ? static_cast<unsigned char>(info.versionedProductName2[i]) : 0;
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02X", byte);
        result += pair;
    }
    return result;
}

ClassId MakeClassFUID(std::uint32_t tag, const PluginInfo& info)
{
    ClassId id{};
    const String text = MakeClassFUIDText(tag, info);
    if (text.size() != 32)
        return id;
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = XqCore::Private::HexDigitValue(text[static_cast<unsigned int>(2 * i)]);
        const int low = XqCore::Private::HexDigitValue(text[static_cast<unsigned int>(2 * i + 1)]);
        if (high < 0 || low < 0)
            return ClassId{};
        id[i] = static_cast<char>((high << 4) | low);
    }
    return id;
}

String MakeSubCategoryText(const PluginInfo& info)
{
    if (info.isInstrument != 0)
        return String("Instrument");
    String text("Fx");
    for (unsigned bit = 0; bit < 16; ++bit) {
        if ((info.subCategoryBits & (1u << bit)) == 0)
            continue;
        if (bit == kInstrumentBit)
            text = String("Instrument");
        else
            text += kSubCategoryNames[bit];
    }
    return text;
}

VST3Factory::VST3Factory(const Vst3::PFactoryInfo& factoryInfo, std::vector<ClassEntry> classes)
    : m_factoryInfo(factoryInfo), m_classes(std::move(classes))
{
}

VST3Factory::~VST3Factory()
{
    if (m_hostContext)
        m_hostContext->release();
}

VST3Factory* VST3Factory::Create(const PluginInfo& info)
{
    Vst3::PFactoryInfo factoryInfo{};
    CopyCut(factoryInfo.vendor, sizeof(factoryInfo.vendor), FieldText(info.makerName, sizeof(info.makerName)));
    CopyCut(factoryInfo.url, sizeof(factoryInfo.url), String(kMakerUrl));
    CopyCut(factoryInfo.email, sizeof(factoryInfo.email), String("mailto:") + kMakerSupportEmail);
    factoryInfo.flags = Vst3::PFactoryInfo::kUnicode;

    const String productName = FieldText(info.versionedProductName, sizeof(info.versionedProductName));
    const String version = FieldText(info.versionText, sizeof(info.versionText));
    const String subCategories = MakeSubCategoryText(info);

    auto makeEntry = [&](std::uint32_t tag, const char* category, const String& name, CreateInstanceFn create) {
        ClassEntry entry;
        const ClassId id = MakeClassFUID(tag, info);
        std::memcpy(entry.info.cid, id.data(), id.size());
        entry.info.cardinality = Vst3::PClassInfo::kManyInstances;
        CopyCut(entry.info.category, sizeof(entry.info.category), String(category));
        CopyCut(entry.info.name, sizeof(entry.info.name), name);
        entry.info.classFlags = 0;
        CopyCut(entry.info.subCategories, sizeof(entry.info.subCategories), subCategories);
        entry.info.vendor[0] = '\0';
        CopyCut(entry.info.version, sizeof(entry.info.version), version);
        CopyCut(entry.info.sdkVersion, sizeof(entry.info.sdkVersion), String(kVst3SdkVersion));
        entry.create = create;
        return entry;
    };

    std::vector<ClassEntry> classes;
    classes.push_back(makeEntry(kAudioModuleTag, Vst3::kVstAudioEffectClass, productName, &CreateVST3PluginInstance));
    if (info.hasSeparateController != 0)
        classes.push_back(makeEntry(kEditControllerTag, Vst3::kVstComponentControllerClass,
                                    productName + " Controller", &CreateVST3EditControllerInstance));
    if (info.hasAraBlock != 0)
        classes.push_back(
            makeEntry(kAraFactoryTag, kAraMainFactoryClass, productName + " ARAFactory", &CreateARAFactoryInstance));
    return new VST3Factory(factoryInfo, std::move(classes));
}

Vst3::tresult VST3Factory::queryInterface(const Vst3::TUID iid, void** obj)
{
    if (!obj)
        return Vst3::kInvalidArgument;
    void* found = nullptr;
    if (Vst3::FUnknown::iid.Matches(iid) || Vst3::IPluginFactory::iid.Matches(iid))
        found = static_cast<Vst3::IPluginFactory*>(this);
    else if (Vst3::IPluginFactory2::iid.Matches(iid))
        found = static_cast<Vst3::IPluginFactory2*>(this);
    else if (Vst3::IPluginFactory3::iid.Matches(iid))
        found = static_cast<Vst3::IPluginFactory3*>(this);
    return Detail::AnswerQuery(*this, found, obj);
}

Vst3::tresult VST3Factory::getFactoryInfo(Vst3::PFactoryInfo* info)
{
    if (!info)
        return Vst3::kInvalidArgument;
    *info = m_factoryInfo;
    return Vst3::kResultOk;
}

Vst3::int32 VST3Factory::countClasses()
{
    return static_cast<Vst3::int32>(m_classes.size());
}

const Vst3::PClassInfo2* VST3Factory::ClassAt(Vst3::int32 index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_classes.size())
        return nullptr;
    return &m_classes[static_cast<std::size_t>(index)].info;
}

Vst3::tresult VST3Factory::getClassInfo(Vst3::int32 index, Vst3::PClassInfo* info)
{
    const Vst3::PClassInfo2* source = ClassAt(index);
    if (!info || !source)
        return Vst3::kInvalidArgument;
    CopyClassIdentity(*info, *source);
    std::memcpy(info->name, source->name, sizeof(info->name));
    return Vst3::kResultOk;
}

Vst3::tresult VST3Factory::getClassInfo2(Vst3::int32 index, Vst3::PClassInfo2* info)
{
    const Vst3::PClassInfo2* source = ClassAt(index);
    if (!info || !source)
        return Vst3::kInvalidArgument;
    *info = *source;
    return Vst3::kResultOk;
}

Vst3::tresult VST3Factory::getClassInfoUnicode(Vst3::int32 index, Vst3::PClassInfoW* info)
{
    const Vst3::PClassInfo2* source = ClassAt(index);
    if (!info || !source)
        return Vst3::kInvalidArgument;
    try {
        *info = Vst3::PClassInfoW{};
        CopyClassIdentity(*info, *source);
        CopyWide(info->name, std::size(info->name), source->name);
        info->classFlags = source->classFlags;
        std::memcpy(info->subCategories, source->subCategories, sizeof(info->subCategories));
        CopyWide(info->vendor, std::size(info->vendor), source->vendor);
        CopyWide(info->version, std::size(info->version), source->version);
        CopyWide(info->sdkVersion, std::size(info->sdkVersion), source->sdkVersion);
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kOutOfMemory;
    }
}

Vst3::tresult VST3Factory::createInstance(Vst3::FIDString cid, Vst3::FIDString iid, void** obj)
{
    if (!obj)
        return Vst3::kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return Vst3::kInvalidArgument;
    for (const ClassEntry& entry : m_classes) {
        if (std::memcmp(entry.info.cid, cid, sizeof(entry.info.cid)) != 0)
            continue;
        if (!entry.create)
            return Vst3::kNotImplemented;
        Vst3::FUnknown* object = nullptr;
        try {
            object = entry.create();
        } catch (...) {
            object = nullptr;
        }
        if (!object)
            return Vst3::kResultFalse;
        const Vst3::tresult result = object->queryInterface(iid, obj);
        // The query added its own reference; the creation's one goes.
        object->release();
        if (result != Vst3::kResultOk) {
            *obj = nullptr;
            return Vst3::kNoInterface;
        }
        return Vst3::kResultOk;
    }
    return Vst3::kNoInterface;
}

Vst3::tresult VST3Factory::setHostContext(Vst3::FUnknown* context)
{
    if (context)
        context->addRef();
    if (m_hostContext)
        m_hostContext->release();
    m_hostContext = context;
    return Vst3::kResultOk;
}

Vst3::tresult ARAFactory::queryInterface(const Vst3::TUID iid, void** obj)
{
    if (!obj)
        return Vst3::kInvalidArgument;
    const bool offered = Vst3::FUnknown::iid.Matches(iid) || ARA::IMainFactory::iid.Matches(iid);
    return Detail::AnswerQuery(*this, offered ? static_cast<ARA::IMainFactory*>(this) : nullptr, obj);
}

const ARA::ARAFactory* ARAFactory::getFactory()
{
    try {
        return static_cast<const ARA::ARAFactory*>(GetAraFactoryInfo());
    } catch (...) {
        return nullptr;
    }
}

Vst3::FUnknown* CreateARAFactoryInstance()
{
    return static_cast<ARA::IMainFactory*>(new (std::nothrow) ARAFactory());
}

namespace {

std::mutex g_factoryMutex;
VST3Factory* g_factory = nullptr;

} // namespace

} // namespace Hook

extern "C" Vst3::IPluginFactory* GetPluginFactory()
{
    try {
        Hook::ModuleStartup(nullptr);
        std::lock_guard lock(Hook::g_factoryMutex);
        if (!Hook::g_factory) {
            const PluginInfo* info = Hook::GetValidPluginInfo();
            // Without a description there is nothing to publish: the host gets no factory.
            if (!info)
                return nullptr;
            Hook::g_factory = Hook::VST3Factory::Create(*info);
        }
        // One reference stays with the module; the host gets its own.
        Hook::g_factory->addRef();
        return Hook::g_factory;
    } catch (...) {
        return nullptr;
    }
}

extern "C" bool ModuleEntry(void* sharedLibraryHandle)
{
    try {
        Hook::ModuleStartup(sharedLibraryHandle);
        return true;
    } catch (...) {
        return false;
    }
}

extern "C" bool ModuleExit()
{
    try {
        Hook::VST3Factory* factory = nullptr;
        {
            std::lock_guard lock(Hook::g_factoryMutex);
            factory = std::exchange(Hook::g_factory, nullptr);
        }
        // The module's own reference; a host that still holds one keeps the factory alive.
        if (factory)
            factory->release();
        Hook::ModuleShutdown();
        return true;
    } catch (...) {
        return false;
    }
}
