/*
 * Debounces activity into one release of free heap memory. Input events seen by the
 * application-wide filter and notes of finished work both end in activity(), which stamps the
 * time, marks a trim as due and starts the timer if it is idle. When the timer runs out,
 * quietOrNot() either waits out the rest of the quiet time or trims once. Notes and input have no
 * effect until install() has run with an application object in place.
 */
#include "core/IdleHeapTrim.h"

#include "core/FreedMemory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>

namespace tessaly {

namespace {

// Debug lines (every trim and its time) only when asked for.
Q_LOGGING_CATEGORY(heapLog, "tessaly.heap", QtInfoMsg)

IdleHeapTrim* s_instance = nullptr;
// Atomic because noteWork() reads it on worker threads; s_instance is read there only on the
// application's thread.
std::atomic<bool> s_installed = false;
// A note from a worker on its way to the GUI thread: the notes of many jobs
// that end together make one event, not one each.
std::atomic<bool> s_notePosted = false;

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

IdleHeapTrim::IdleHeapTrim()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &IdleHeapTrim::quietOrNot);
    m_sinceActivity.start();
}

void IdleHeapTrim::install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || s_instance)
        return;
    s_instance = new IdleHeapTrim;
    s_instance->setParent(app);
    app->installEventFilter(s_instance);
    // The application owns the instance and deletes it; clearing both here turns later notes into
    // no-ops instead of uses of a dangling pointer.
    connect(s_instance, &QObject::destroyed, [] {
        s_instance = nullptr;
        s_installed = false;
    });
    s_installed = true;
}

void IdleHeapTrim::noteWork()
{
    if (!s_installed)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        if (s_instance)
            s_instance->activity();
        return;
    }
    if (s_notePosted.exchange(true))
        return;
    // Posted to the application object, so a worker never touches the instance. The flag is
    // cleared before activity() runs, so a note arriving from then on posts a new event.
    QMetaObject::invokeMethod(app, [] {
        s_notePosted = false;
        if (s_instance)
            s_instance->activity();
    }, Qt::QueuedConnection);
}

void IdleHeapTrim::setTrimForTesting(std::function<void()> trim)
{
    if (s_instance)
        s_instance->m_trim = std::move(trim);
}

bool IdleHeapTrim::eventFilter(QObject* watched, QEvent* event)
{
    if (isInput(event->type()))
        activity();
    return QObject::eventFilter(watched, event);
}

void IdleHeapTrim::activity()
{
    // A time stamp only: a timer restarted at every mouse move would cost
    // more than it saves.
    m_sinceActivity.restart();
    m_due = true;
    if (!m_timer.isActive())
        m_timer.start(quietMs);
}

void IdleHeapTrim::quietOrNot()
{
    if (!m_due)
        return;
    const qint64 quietFor = m_sinceActivity.elapsed();
    if (quietFor < quietMs) {
        // With activity at 0 and 1000 ms, the timer fires at 1500, finds 500 ms of quiet and waits
        // 1000 more, so the trim comes at about 2500.
        m_timer.start(int(quietMs - quietFor));
        return;
    }
    m_due = false;
    QElapsedTimer took;
    took.start();
    if (m_trim)
        m_trim();
    else
        releaseFreedMemory();
    const qint64 ms = took.elapsed();
    if (ms >= 16)
        qCInfo(heapLog, "giving the heaps' free memory back took %lld ms", static_cast<long long>(ms));
    else
        qCDebug(heapLog, "gave the heaps' free memory back in %lld ms", static_cast<long long>(ms));
}

} // namespace tessaly
