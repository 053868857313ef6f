#include "host/memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace host {

bool releaseUnusedMemory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
  return true;
#else
  return false;
#endif
}

}  // namespace host
