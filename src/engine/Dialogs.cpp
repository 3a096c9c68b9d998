/*
 * Gives callers the dialogs object held by the installed platform backends.
 */
#include "engine/Dialogs.h"

#include "engine/Backends.h"

namespace engine::Platform {

Dialogs& dialogs() { return *Installed().dialogs; }

}  // namespace engine::Platform
