#pragma once

// How the heap gives memory back to the system. Nothing here trims the
// heaps from a worker thread: malloc_trim() walks every arena under its
// lock, the GUI thread's too, and a worker of low priority trimming a large
// heap held every allocation of the window for tens of milliseconds.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessaly {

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

// Hands what the heaps hold free back to the system now. For a process's
// own main thread after a large job of its own (the reminder agent's), or
// while the application is quiet (IdleHeapTrim), never for a worker (see
// above).
inline void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace tessaly
