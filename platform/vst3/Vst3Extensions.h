#pragma once

#include "platform/vst3/Vst3Types.h"

// Interfaces beyond the VST 3 core that the module publishes or asks for: the ARA entry points,
// the parent company's metadata query interface and an identifier that some hosts answer.
namespace ARA {

struct ARAFactory;
struct ARAPlugInExtensionInstance;
struct ARADocumentControllerHostInstance;
using ARADocumentControllerRef = struct ARADocumentControllerRefMarkupType*;
using ARAPlugInInstanceRoleFlags = std::int32_t;

class IMainFactory : public Vst3::FUnknown {
public:
    virtual const ARAFactory* getFactory() = 0;

    static constexpr Vst3::Uid iid{0xDB2A1669, 0xFAFD42A5, 0xA82F864F, 0x7B6872EA};

protected:
    ~IMainFactory() = default;
};

class IPlugInEntryPoint : public Vst3::FUnknown {
public:
    virtual const ARAFactory* getFactory() = 0;
    virtual const ARAPlugInExtensionInstance* bindToDocumentController(
        ARADocumentControllerRef documentControllerRef) = 0;

    static constexpr Vst3::Uid iid{0x12814E54, 0xA1CE4076, 0x82B44A0D, 0x5C6B2574};

protected:
    ~IPlugInEntryPoint() = default;
};

class IPlugInEntryPoint2 : public Vst3::FUnknown {
public:
    virtual const ARAPlugInExtensionInstance* bindToDocumentControllerWithRoles(
        ARADocumentControllerRef documentControllerRef, ARAPlugInInstanceRoleFlags knownRoles,
        ARAPlugInInstanceRoleFlags assignedRoles) = 0;

    static constexpr Vst3::Uid iid{0xCD9A5913, 0xC9EB46D7, 0x96CA53AD, 0xD1DF88CF};

protected:
    ~IPlugInEntryPoint2() = default;
};

} // namespace ARA

namespace qms {

// Capability queries by opcode: the upper 16 bits name a category, the lower 16 a sub-code.
// Returns 1 when the query was handled, 0 otherwise.
class IQMS1Plugin : public Vst3::FUnknown {
public:
    virtual Vst3::int32 query(Vst3::uint32 opcode, Vst3::uint32 size, void* data) = 0;

    static constexpr Vst3::Uid iid{0x514D5331, 0x506C7567, 0x696E4D65, 0x74614461};

protected:
    ~IQMS1Plugin() = default;
};

} // namespace qms

namespace Vst3 {

// A host metadata interface; the component only records whether the host application answers it.
inline constexpr Uid kHostMetadataInterfaceIid{0x66CE0222, 0xEF124867, 0xA29B88E1, 0xF6565E61};

} // namespace Vst3
