#pragma once

#include <QRunnable>
#include <QThreadPool>

#include <functional>

namespace tessaly {

// The application's own worker threads, for every job it runs aside (large
// answers decoded, the cache file read and written, due lists and long
// bodies made). Never Qt's global pool: Qt's raster painter splits large
// fills over QThreadPool::globalInstance() and waits for them, so a window
// whose paint found that pool busy with the application's own jobs froze
// until they ended (on a one-processor machine, always).
//
// Its threads run at a lower priority than the GUI thread (on Linux a
// higher nice value, which the kernel keeps per thread), so that on a busy
// or a single processor the GUI thread and Qt's painting threads go first.
// Two threads: a long job never keeps a short one waiting for all of it,
// and the jobs' freed memory stays in two threads' heaps, not in one for
// every processor. The pool waits for its jobs when the application object
// goes.
QThreadPool& workPool();

// Which threads a job runs on: any of workPool()'s, or the one thread kept
// for jobs that lay out text. Qt loads fonts for each thread that lays out
// text (its font cache is the thread's own, some 3 MB for the interface's
// faces), so laying out on whichever worker was free loaded them again on
// each, and each kept them.
enum class Lane { Any, Text };

// The pool of Lane::Text: one thread, as low in priority as workPool()'s.
QThreadPool& textPool();

// Runs `job` on a thread of workPool(), or of textPool().
void runAside(std::function<void()> job, Lane lane = Lane::Any);

// Lowers the priority of the calling thread as workPool()'s threads run;
// for threads of the application's own making that do long work.
void lowerThreadPriority();

} // namespace tessaly
