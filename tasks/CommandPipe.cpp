#include "tasks/CommandPipe.h"

#include "XqBase/Util/WaitCondition.h"

namespace Atomic::detail {

void NotifyAll(Tasks::WaitCondition* condition)
{
    if (condition != nullptr) {
        condition->NotifyAll();
    }
}

} // namespace Atomic::detail
