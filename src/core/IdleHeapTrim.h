#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace tessaly {

// Gives the memory the heaps hold free back to the system once the
// application has been quiet a while, on the GUI thread.
//
// glibc gives back only what frees at a heap's end; what a job freed
// between blocks that stay (the strings of a list that was replaced, a long
// body's document left) stays resident for good, in the GUI thread's heap
// and in each worker's. A trim walks every heap and hands back the whole
// free pages in them. It holds each heap's lock while it walks it, so it
// runs only on the GUI thread (a worker trimming would hold the window's
// allocations behind a thread of low priority) and only when no input has
// come for quietMs and some work has ended since the last trim: after a
// burst of keys, clicks or answers, once. A trim takes a few milliseconds
// when it runs that often.
class IdleHeapTrim : public QObject {
    Q_OBJECT
public:
    // How long the application must have been quiet.
    static constexpr int quietMs = 1500;

    // Watches the application's input and trims while it is quiet; once,
    // on the GUI thread, before the first window.
    static void install();

    // Notes that work ended (a job aside, an answer read), so that the next
    // quiet moment trims. From any thread.
    static void noteWork();

    // What a trim calls: malloc_trim(0), or `trim` in its place (the tests
    // count with it); an empty function puts the heap's own back.
    static void setTrimForTesting(std::function<void()> trim);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IdleHeapTrim();
    void activity();
    void quietOrNot();

    QTimer m_timer;
    QElapsedTimer m_sinceActivity;
    bool m_due = false;
    std::function<void()> m_trim;
};

} // namespace tessaly
