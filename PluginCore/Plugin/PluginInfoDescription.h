#pragma once

#include "XqBase/common/String.h"

#include <cstddef>
#include <cstdint>

struct PluginInfo;

namespace XqPluginCore {

class PluginDefinition;

// Fills the description record from `definition` for a module of `format` in the host `host`
// (host detection code) whose trait D is `hostTraitD`. Ranges the core does not own are left as
// the module put them. Any thread.
void FillPluginInfo(const PluginDefinition& definition, std::uint32_t format, std::int64_t host,
                    bool hostTraitD, PluginInfo& info);

// Copies `text` and its NUL into a field of `width` bytes, cut on a UTF-8 character boundary when
// longer than width - 1 bytes; the rest of the field is left alone.
void CopyDescriptionText(char* field, std::size_t width, const XqCore::Private::String& text);

} // namespace XqPluginCore
