/*
 * Pins glibc's mapping threshold at 1 MiB, once per process; with other C libraries nothing
 * happens.
 */
#include "common/large_buffers.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cellora {

void returnLargeBuffersToTheSystem()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1 << 20); });
#endif
}

} // namespace cellora
