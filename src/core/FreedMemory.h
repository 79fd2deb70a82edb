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

// For a process that runs all day: buffers of 128 KiB or more (a list of
// thousands of records, an answer's text, a long body) are mapped on their
// own and given back to the system when freed, and a heap gives back what
// frees at its end beyond 128 KiB. glibc's own rule raises both bounds to
// the largest buffer freed so far, after which such buffers stayed in the
// heaps, between the small blocks around them, for good.
inline void returnLargeBuffers()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

} // namespace tessaly
