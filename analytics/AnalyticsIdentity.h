#pragma once

#include "XqBase/common/ConfigFileImpl.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The identifiers attached to usage events. Nothing is cached: every call reads its settings
// store again. Any thread but the audio thread (they read and write settings files); no lock, so
// two first calls at once may both create a value and the later write wins.
namespace Analytics {

// The user id: "UserID" of the maker-wide store, a new UUID text written there when missing.
std::string GetOrCreateUserId();
// "GenteratedRandomID" of the given store: decimal text of 1 to 2147483647, created when missing.
std::string GetOrCreateRandomId(XqCore::Private::ConfigFileImpl& store);
// "qlam-machine-id" of the shared store, filled from GetHardwareUUID when missing; may be empty.
std::string GetMachineId();
// An id of this machine for this application, as upper-case UUID text: HMAC-SHA256 keyed with the
// machine's UUID over a fixed application id, cut to 16 bytes and marked version 4; the machine's
// own id cannot be recovered from it. Empty when the system names no machine id.
std::string GetHardwareUUID();
// The same from a given machine UUID text (32 hexadecimal digits, with or without '-').
std::string MachineSpecificUuid(std::string_view machineUuid);
// "qlam-distinct-id" of the shared store, created when missing; empty when it cannot be stored.
std::string GetOrCreateSharedDistinctId();
// Removes what the calls above stored: "UserID" of the maker-wide store, "qlam-machine-id" and
// "qlam-distinct-id" of the shared store.
void DeleteStoredIdentifiers();
// (source kind, hashed id): the kind is "user" (the installer's last user name), "machine" (the
// shared distinct id) or "random" (a fresh UUID, not stored); the id is "UID" followed by the
// SHA-256 hex digest of the salt and the lower-case name.
std::pair<std::string, std::string> SelectDistinctId();
// "<process id>-<process start in microseconds since 1970>"; the second number is 0 when unknown.
std::string GetHostSessionId();
// A fresh version-4 UUID as 36 lower-case characters.
std::string MakeRandomUuidText();
// SHA-256 of the bytes as 64 lower-case hexadecimal digits; empty when the digest fails.
std::optional<std::string> Sha256Hex(std::string_view bytes);
// The build's salt of the hashed id (24 characters, the base64 form of 16 bytes).
std::string_view DistinctIdSalt();

} // namespace Analytics
