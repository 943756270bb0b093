/*
 * Defines the messages for backgrounds, overlays, animations and view size as plain structs
 * gathered in one variant, and the queue that carries them. A command owns its data, so the sender
 * need not wait for it to be handled. Overlays and animations are numbered separately: the same id
 * may name one of each.
 */
#pragma once

#include "canvas/draw/VeruzorAruzovInterface.h"
#include "tasks/ReaderWriterQueue.h"

#include <map>
#include <memory>
#include <optional>
#include <variant>

// What the UI thread asks of the render thread, in the order it asked, through one
// single-producer single-consumer queue. Records with pixels are moved in and out.
namespace VeruzorAruzov::Internal {

using Interface = VeruzorAruzovInterface;
using AnimationFrames = std::map<unsigned, Interface::AnimationFrame>;

struct UpdateBackgroundCommand {
    PixelBuffer buffer;
};
struct UpdatePartialBackgroundCommand {
    PixelPatch patch;
};
struct CreateOverlayCommand {
    unsigned id = 0;
    // Without content the layer exists and takes updates, but is not drawn.
    std::optional<Interface::LayerSource> content;
    PixelPosition<float> position;
    bool visible = true;
};
struct UpdateOverlayCommand {
    unsigned id = 0;
    Interface::LayerUpdate update;
};
struct PartialUpdateOverlayCommand {
    unsigned id = 0;
    Interface::PartialLayerUpdate update;
};
struct UpdateAnimationCommand {
    unsigned id = 0;
    Interface::LayerUpdate update;
};
struct PartialUpdateAnimationCommand {
    unsigned id = 0;
    Interface::PartialLayerUpdate update;
};
struct DeleteOverlayCommand {
    unsigned id = 0;
};
struct CreateAnimationCommand {
    unsigned id = 0;
};
struct DeleteAnimationCommand {
    unsigned id = 0;
};
struct QueueAnimationFrameCommand {
    // One step in time for several animations at once, keyed by animation id.
    AnimationFrames frames;
};
struct UpdateViewSizeCommand {
    PixelSize<int> size;
    std::optional<float> scale;
};

using RenderCommand =
    std::variant<UpdateBackgroundCommand, UpdatePartialBackgroundCommand, CreateOverlayCommand, UpdateOverlayCommand,
                 PartialUpdateOverlayCommand, UpdateAnimationCommand, PartialUpdateAnimationCommand,
                 DeleteOverlayCommand, CreateAnimationCommand, DeleteAnimationCommand, QueueAnimationFrameCommand,
                 UpdateViewSizeCommand>;

// Grows by blocks of 512 commands; an enqueue never blocks.
using CommandQueue = moodycamel::ReaderWriterQueue<RenderCommand, 512>;
// The initial size only, not a limit.
inline constexpr std::size_t kCommandQueueCapacity = 256;

// Shared ownership lets either thread let go of the queue first.
inline std::shared_ptr<CommandQueue> MakeCommandQueue()
{
    return std::make_shared<CommandQueue>(kCommandQueueCapacity);
}

} // namespace VeruzorAruzov::Internal
