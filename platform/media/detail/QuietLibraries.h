#pragma once

namespace XqPlatform::Media::detail {

// FFmpeg prints nothing of its own, once for the process. Any thread.
void QuietLibraries();

} // namespace XqPlatform::Media::detail
