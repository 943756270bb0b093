#pragma once

namespace XqPluginCore {

// The core's composition root: installs the subsystems of the later layers (reference collection,
// target list, capture, assistant, messaging between instances, analytics, vocal separation, the
// canvas services and the editor) that the plug-in and its contexts reach through their factories.
// The core's entry calls it before it handles its first call; it runs once, whichever thread calls
// first, and later calls return at once. May throw; the entry catches it.
void StartCoreSubsystems();

} // namespace XqPluginCore
