#include "editor/main/UpdateCheckThreads.h"

// A module holding only the check threads' owner, as the core holds it: one check started through
// the module's own owner stays in `wait` until the module unloads. Its statics go in reverse order
// of construction, so the release made below runs just before the owner's destructor, which must
// then join the thread while it still runs the module's code.
namespace {

struct ReleaseAtUnload {
    void (*release)();
    ~ReleaseAtUnload() { release(); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) bool StartBlockedCheck(void (*wait)(), void (*release)(),
                                                                         void (*done)())
{
    UI::UpdateCheckThreads& threads = UI::UpdateCheckThreads::Instance();
    static ReleaseAtUnload releaser{release};
    return threads.Start([wait, done] {
        wait();
        done();
    });
}
