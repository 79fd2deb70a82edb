#include "core/WorkPool.h"

#include "core/IdleHeapTrim.h"

#include <QCoreApplication>

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tessaly {

namespace {

// How much nicer than the GUI thread the workers are: the scheduler gives
// a thread of nice 10 about a tenth of what one of nice 0 gets when both
// want the same processor.
constexpr int workerNiceness = 10;

// The threads of workPool().
constexpr int workThreads = 2;

} // namespace

QThreadPool& workPool()
{
    // Never destroyed: jobs may still be posted while static objects go.
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("tessaly-work"));
        // Two threads, whatever the processors: glibc gives each thread
        // that allocates a heap of its own (an arena), and each keeps the
        // memory its largest jobs freed; with a thread for every processor
        // a day's jobs spread over eight heaps and the process kept some
        // 30 MB more, freed but resident.
        made->setMaxThreadCount(workThreads);
        // The jobs end before the application object does, as the global
        // pool's do.
        qAddPostRoutine([] { workPool().waitForDone(); });
        return made;
    }();
    return *pool;
}

QThreadPool& textPool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("tessaly-text"));
        made->setMaxThreadCount(1);
        qAddPostRoutine([] { textPool().waitForDone(); });
        return made;
    }();
    return *pool;
}

void lowerThreadPriority()
{
#if defined(Q_OS_LINUX)
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // Relative to the process's own niceness; a thread may always be made nicer.
    const int base = getpriority(PRIO_PROCESS, 0);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(base + workerNiceness, 19));
#endif
}

void runAside(std::function<void()> job, Lane lane)
{
    QThreadPool& pool = lane == Lane::Text ? textPool() : workPool();
    pool.start([job = std::move(job)] {
        lowerThreadPriority();
        job();
        // What the job freed, and what its result replaces once it is taken,
        // goes back at the next quiet moment.
        IdleHeapTrim::noteWork();
    });
}

} // namespace tessaly
