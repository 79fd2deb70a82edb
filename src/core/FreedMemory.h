#pragma once

// glibc keeps the memory a thread frees for that thread's later
// allocations: a large job done on a worker thread (a long text read, a
// cache file encoded) would leave its working memory in the process's
// resident set for good. Called at the end of such a job, this hands what
// is free back to the system.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessaly {

inline void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace tessaly
