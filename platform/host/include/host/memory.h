// Memory the process no longer uses, handed back to the system.
#pragma once

namespace host {

// Gives free heap pages back to the system; false where the platform offers
// no way to.
bool releaseUnusedMemory();

}  // namespace host
