#include "platform/memory.h"

#include <malloc.h>

namespace platform {

void ReturnFreedMemory() { malloc_trim(0); }

void OneHeapForAllThreads() { mallopt(M_ARENA_MAX, 1); }

} // namespace platform
