/*
 * Saves and loads a plug-in's state as a 12-byte header followed by the core's own chunk. Saving
 * asks the core for the size, writes the header, then lets the core fill the space behind it.
 * Loading compares the header with the plug-in's description: a match sends the payload as a state
 * chunk, and anything else goes whole to the core's legacy loader. Each core call is judged by
 * both its return value and the record's failure field.
 */
#include "hook/HookStateBlob.h"

#include "PluginCore/Protocol/CoreRecords.h"
#include "hook/PluginHook.h"

#include <limits>

namespace Hook {
namespace {

// The value 0x01020304 is stored as 04 03 02 01.
void PutU32(std::uint8_t* out, std::uint32_t v)
{
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t GetU32(const std::uint8_t* in)
{
    // Each byte is widened before the shift; otherwise it would promote to a signed int, and a top
    // byte of 0x80 or more would reach the sign bit.
    return std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) | (std::uint32_t(in[2]) << 16) |
           (std::uint32_t(in[3]) << 24);
}

constexpr char kSizeFailed[] =
    "Korvane Pellmar Log: PT 20026 PluginHook::getPluginState() PluginCore failed to return param size";
constexpr char kSaveFailed[] = "Korvane Pellmar Log: PT 20026 PluginHook::getPluginState() PluginCore failed to save params";
constexpr char kTooShort[] =
    "Korvane Pellmar Log: PT 20026 PluginHook::setPluginState() bytes are smaller than header size";
constexpr char kInvalidHeader[] = "Korvane Pellmar Log: PT 20026 PluginHook::setPluginState() invalid param header";
constexpr char kLoadFailed[] = "Korvane Pellmar Log: PT 20026 PluginHook::setPluginState() plugincore load failure";

} // namespace

// The caller must provide at least kSize writable bytes.
void StateBlobHeader::WriteTo(std::uint8_t* out) const
{
    PutU32(out, pluginId);
    PutU32(out + 4, formatVersion);
    PutU32(out + 8, payloadSize);
}

// Bytes beyond the header are ignored and payloadSize is not compared with them; setPluginState
// does that.
std::optional<StateBlobHeader> StateBlobHeader::Read(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kSize)
        return std::nullopt;
    StateBlobHeader header;
    header.pluginId = GetU32(bytes.data());
    header.formatVersion = GetU32(bytes.data() + 4);
    header.payloadSize = GetU32(bytes.data() + 8);
    return header;
}

bool PluginHook::getPluginState(std::vector<std::uint8_t>& out)
{
    StateChunkData sizeRequest{};
    sizeRequest.subOperation = static_cast<std::uint32_t>(StateChunkOp::GetStateSize);
    // A refused call counts as a failure too: an instance the core never created must not save an
    // empty state over the host's copy.
    const CoreRetval sized = CallCore(CoreCallbackSelector::StateChunk, kUIThread, &sizeRequest);
    if (sizeRequest.failure != 0 || sized != CoreRetval::Success) {
        LogMessage(kSizeFailed);
        return false;
    }
    const std::uint32_t n = sizeRequest.size;
    // Keeps payload plus header within 32 bits, the width of the sizes exchanged with the core.
    if (n > std::numeric_limits<std::uint32_t>::max() - StateBlobHeader::kSize) {
        LogMessage(kSaveFailed);
        return false;
    }
    // For n = 100 the result is 112 bytes: the header at 0 to 11 and the payload from 12. A later
    // failure leaves this buffer partly filled, so callers must heed the return value.
    out.resize(std::size_t(n) + StateBlobHeader::kSize);
    StateBlobHeader header;
    header.pluginId = GetDescription().pluginId;
    header.formatVersion = GetDescription().stateFormatVersion;
    header.payloadSize = n;
    header.WriteTo(out.data());
    // An empty state is a header alone and needs no second call.
    if (n == 0)
        return true;

    StateChunkData save{};
    save.subOperation = static_cast<std::uint32_t>(StateChunkOp::SaveState);
    save.size = n;
    save.buffer = out.data() + StateBlobHeader::kSize;
    const CoreRetval saved = CallCore(CoreCallbackSelector::StateChunk, kUIThread, &save);
    // The core must report the same size it announced; otherwise payloadSize in the header would
    // not describe the bytes that follow.
    if (save.failure != 0 || save.size != n || saved != CoreRetval::Success) {
        LogMessage(kSaveFailed);
        return false;
    }
    return true;
}

bool PluginHook::setPluginState(const std::uint8_t* bytes, std::size_t count)
{
    if (!bytes || count < StateBlobHeader::kSize) {
        LogMessage(kTooShort);
        return false;
    }
    const StateBlobHeader header = *StateBlobHeader::Read({bytes, count});
    // All three fields must agree. A blob of 112 bytes is taken as its own only with a payloadSize
    // of 100.
    const bool own = header.pluginId == GetDescription().pluginId &&
                     header.formatVersion == GetDescription().stateFormatVersion &&
                     std::size_t(header.payloadSize) == count - StateBlobHeader::kSize;
    if (own) {
        if (header.payloadSize == 0)
            return true;
        StateChunkData load{};
        load.subOperation = static_cast<std::uint32_t>(StateChunkOp::LoadState);
        load.size = header.payloadSize;
        // The core only reads the chunk it is asked to load.
        load.buffer = const_cast<std::uint8_t*>(bytes + StateBlobHeader::kSize);
        load.formatVersion = header.formatVersion;
        const CoreRetval loaded = CallCore(CoreCallbackSelector::StateChunk, kUIThread, &load);
        if (load.failure != 0 || loaded != CoreRetval::Success) {
            LogMessage(kLoadFailed);
            return false;
        }
        return true;
    }
    // The legacy record carries a 32-bit size, so a longer blob cannot be described to the core.
    if (count > std::numeric_limits<std::uint32_t>::max()) {
        LogMessage(kInvalidHeader);
        return false;
    }
    LegacyChunkData legacy{};
    legacy.size = static_cast<std::uint32_t>(count);
    // The legacy loader gets the bytes from the very start, since here the first 12 are not known
    // to be a header.
    legacy.data = bytes;
    const CoreRetval loaded = CallCore(CoreCallbackSelector::LoadLegacyChunk, kUIThread, &legacy);
    if (legacy.failure != 0 || loaded != CoreRetval::Success) {
        LogMessage(kInvalidHeader);
        return false;
    }
    return true;
}

} // namespace Hook
