#include "console/ConsoleCommand.h"

namespace ConsoleCommand {

bool Manager::Execute(const XqCore::Private::String&)
{
    return false;
}

} // namespace ConsoleCommand
